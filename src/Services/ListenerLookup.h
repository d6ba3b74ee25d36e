#pragma once

#include "Platform/SystemPrograms.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <chrono>

// Which processes listen on a set of TCP ports, found with one lsof run for all of them, and no run at all
// when the kernel's socket tables show none of them listening. A run blocks its thread: callers on the
// GUI thread look up on the thread pool.
namespace ListenerLookup {

// Port -> the id of the first process that lsof lists as listening on it. Ports nobody listens on have
// no entry.
using Listeners = QHash<qint64, qint32>;

// The scanner's bound on an lsof run.
constexpr std::chrono::milliseconds defaultTimeout{10000};

// askLister() for those of the ports that the kernel lists as listening (all of them when its tables
// cannot be read).
Listeners find(const QList<qint64> &ports);

// Runs `lsof -iTCP:<ports joined by commas> -sTCP:LISTEN -nP -F pn`. A run that cannot start, or is still
// going when the time-out expires (it is then terminated), finds no listeners. Tests give another
// program in lsof's place.
Listeners askLister(const QList<qint64> &ports, const QString &program = SystemPrograms::lsof(),
                    std::chrono::milliseconds timeout = defaultTimeout);

// Reads lsof's field output: "p<pid>" starts a process, "n<address>:<port>" is one of its sockets.
// Only the given ports count; the first process listed for a port is its listener.
Listeners parse(QByteArrayView output, const QList<qint64> &ports);

} // namespace ListenerLookup
