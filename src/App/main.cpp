#include "TolvinApp.h"

#include "Platform/SingleInstanceLock.h"

int main(int argc, char *argv[]) {
    // One instance per user: a second one ends at once, quietly. Without a usable lock file the
    // application runs unguarded.
    SingleInstanceLock instanceLock(QStringLiteral("com.tolvin.app"));
    if (instanceLock.tryAcquire() == SingleInstanceLock::Result::HeldByAnother) {
        return 0;
    }
    TolvinApp app(argc, argv);
    app.launch();
    return app.exec();
}
