#include "WindowManagerCommand.h"

#include "TestSandbox.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace WindowManagerCommand {

namespace {

// Its task bar and tray stay off: the tray selection is trayer's.
std::string icewmSettings() {
    const QString settings = TestSandbox::makeFolder(QStringLiteral("icewm"));
    TestSandbox::writeFile(settings + QStringLiteral("/preferences"), "ShowTaskBar=0\n");
    return "ICEWM_PRIVCFG=" + QFile::encodeName(settings).toStdString();
}

// Its settings in the throw-away HOME, where it copies the system's own only for those missing: the
// style sets no wallpaper (without one set before, its setter covers the screen with an error box), and
// its tool bar, with a tray of its own, stays off.
void writeFluxboxSettings() {
    const QString settings = QDir::home().filePath(QStringLiteral(".fluxbox"));
    TestSandbox::writeFile(settings + QStringLiteral("/overlay"), "background: none\n");
    TestSandbox::writeFile(settings + QStringLiteral("/init"), "session.configVersion: 13\n"
                                                               "session.screen0.toolbar.visible: false\n");
}

} // namespace

std::vector<std::string> of(RealSession::WindowManager windowManager) {
    std::vector<std::string> command{"env", "XDG_CONFIG_DIRS=/etc/xdg",
                                     "XDG_DATA_DIRS=/usr/local/share:/usr/share"};
    switch (windowManager) {
    case RealSession::WindowManager::Openbox:
        command.insert(command.end(), {"openbox", "--sm-disable"});
        break;
    case RealSession::WindowManager::Icewm:
        command.insert(command.end(), {icewmSettings(), "icewm"});
        break;
    case RealSession::WindowManager::Metacity:
        command.insert(command.end(), {"metacity", "--replace"});
        break;
    case RealSession::WindowManager::Xfwm4:
        command.insert(command.end(), {"xfwm4", "--compositor=off"});
        break;
    case RealSession::WindowManager::Fluxbox:
        writeFluxboxSettings();
        command.push_back("fluxbox");
        break;
    case RealSession::WindowManager::KWin:
        // On the session's bus, without compositing (the screen has no GL).
        command.insert(command.end(), {"KWIN_COMPOSE=N", "kwin_x11", "--replace"});
        break;
    }
    return command;
}

QString program(const std::vector<std::string> &command) {
    const auto program = std::find_if(command.begin() + 1, command.end(), [](const std::string &part) {
        return part.find('=') == std::string::npos;
    });
    return program == command.end() ? QString() : QString::fromStdString(*program);
}

} // namespace WindowManagerCommand
