// Argument buffers in the KERN_PROCARGS2 layout.
#include "FuzzCheck.h"

#include "Services/ProcessCommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The fuzzer's own exactly sized buffer, so that any read past its end is caught.
    const QByteArrayView buffer(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> commandLine = ProcessCommandLine::fromArgumentBuffer(buffer);
    if (commandLine) {
        FUZZ_CHECK(!commandLine->isEmpty());
        FUZZ_CHECK(commandLine->isValidUtf16());
        FUZZ_CHECK(size >= 6);
    }
    return 0;
}
