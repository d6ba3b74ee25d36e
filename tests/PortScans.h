#pragma once

class PortScanner;

namespace PortScans {

// Starts a scan and waits for its end; false when it did not end in time.
bool scanToEnd(PortScanner &scanner);

} // namespace PortScans
