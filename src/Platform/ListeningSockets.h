#pragma once

#include <QByteArrayView>
#include <QSet>

#include <optional>

// The local TCP ports that sockets of this network namespace listen on, as the kernel lists them in
// /proc/net/tcp and /proc/net/tcp6. Reading them costs a few kilobytes of text, far less than lsof.
namespace ListeningSockets {

// Nothing when neither table can be read.
std::optional<QSet<qint64>> ports();

// The listening ports of one table: lines after the header whose state column is 0A (LISTEN); the port
// is the hexadecimal number after the colon of the local address.
QSet<qint64> parse(QByteArrayView table);

} // namespace ListeningSockets
