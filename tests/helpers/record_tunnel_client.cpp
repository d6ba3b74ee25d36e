// Records a process as a tunnel client of this program, then ends: an application that started a client
// and is gone.
//   record_tunnel_client PID START_TIME
#include "Services/TunnelClientRegistry.h"

#include <QByteArray>

int main(int argc, char *argv[]) {
    if (argc != 3) {
        return 2;
    }
    TunnelClientRegistry::record(
        {pid_t(QByteArray(argv[1]).toLongLong()), QByteArray(argv[2]).toULongLong()});
    return 0;
}
