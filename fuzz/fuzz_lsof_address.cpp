// One address column.
#include "FuzzCheck.h"

#include "Services/LsofOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString address = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<PortInfo> record =
        LsofOutput::parseAddress(address, QStringLiteral("node"), 42, QStringLiteral("me"),
                                 QStringLiteral("node"), QStringLiteral("3u"));
    if (record) {
        FUZZ_CHECK(record->port >= 1 && record->port <= 65535);
        FUZZ_CHECK(!record->address.isEmpty());
        FUZZ_CHECK(address.startsWith(record->address) || record->address == QLatin1String("*"));
        FUZZ_CHECK(address.endsWith(QString::number(record->port)));
    }
    return 0;
}
