#include "AppDelegate.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char *argv[]) {
    static Tolvin_Launcher::AppDelegate delegate;
    // The arguments go to the application unchanged; the launcher reads none of them.
    QCoreApplication application(argc, argv);
    QTimer::singleShot(0, &application, [] { delegate.applicationDidFinishLaunching(); });
    return QCoreApplication::exec();
}
