#pragma once

#include "Models/DevEnvironment.h"

#include <QByteArray>
#include <QList>

// The records the benchmarks fill the store with.
namespace BenchRecords {

// "service <index>", its command and working directory numbered alike.
DevEnvironment environmentNamed(int index);

// An export bundle of `count` environments. With `folderMembers`, the first that many sit in a folder
// "Clients" that comes first in the display order, the others at the top level after it; with none, the
// bundle has no folder and an empty display order (the store appends an entry for each environment).
QByteArray bundle(int count, int folderMembers);

double median(QList<double> values);

} // namespace BenchRecords
