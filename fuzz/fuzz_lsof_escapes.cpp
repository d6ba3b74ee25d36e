// The escape decoder of command names and the UTF-8 decoder under it.
#include "FuzzCheck.h"

#include "Extensions/Utf8Text.h"
#include "Services/LsofOutput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString lossy = Utf8Text::decodeLossy(bytes);
    FUZZ_CHECK(lossy.isValidUtf16());
    FUZZ_CHECK(lossy.size() <= bytes.size());
    if (QString::fromUtf8(bytes).toUtf8() == bytes) { // valid UTF-8 decodes as it is
        FUZZ_CHECK(lossy == QString::fromUtf8(bytes));
    }

    const QString name = QString::fromUtf8(bytes);
    const QString decoded = LsofOutput::decodeEscapes(name);
    FUZZ_CHECK(decoded.isValidUtf16());
    if (!name.contains(u'\\')) {
        FUZZ_CHECK(decoded == name);
    }
    return 0;
}
