/*
 * Builds the scan-unique identifier string of a listening socket.
 */
#include "PortInfo.h"

QString PortInfo::id() const {
    return QString::number(port) + '-' + QString::number(pid) + '-' + fd;
}
