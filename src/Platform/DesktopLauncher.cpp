#include "DesktopLauncher.h"

#include <QDesktopServices>
#include <QProcess>

namespace {

class SystemLauncher final : public DesktopLauncher {
public:
    void startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override {
        QProcess::startDetached(program, arguments, workingDirectory);
    }

    void openUrl(const QUrl &url) override { QDesktopServices::openUrl(url); }
};

DesktopLauncher *replacement = nullptr;

} // namespace

DesktopLauncher &DesktopLauncher::current() {
    static SystemLauncher system;
    return replacement ? *replacement : system;
}

void DesktopLauncher::setCurrent(DesktopLauncher *launcher) {
    replacement = launcher;
}
