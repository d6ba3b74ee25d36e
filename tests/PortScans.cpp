/*
 * Starts one scan, then polls isScanning for up to 20 seconds; true once it clears.
 */
#include "PortScans.h"

#include "Services/PortScanner.h"

#include <QTest>

namespace PortScans {

bool scanToEnd(PortScanner &scanner) {
    scanner.scan();
    return QTest::qWaitFor([&] { return !scanner.isScanning(); }, 20'000);
}

} // namespace PortScans
