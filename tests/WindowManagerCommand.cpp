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
                                                               "session.screen0.toolbar.visible: false\n"
                                                               "session.screen0.allowRemoteActions: true\n");
}

// fluxbox ends on its own Exit command, which a shell sends it when the session ends the shell: its
// handler of SIGTERM calls Xlib, and when the signal lands while its event loop is inside Xlib it waits on
// the display's lock that loop holds, for ever.
const char *const fluxboxEndingOnExit = "trap 'fluxbox-remote Exit' TERM; fluxbox & wait $!; wait $!";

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
        command.insert(command.end(), {"sh", "-c", fluxboxEndingOnExit, "fluxbox"});
        break;
    case RealSession::WindowManager::KWin:
        // On the session's bus, without compositing (the screen has no GL).
        command.insert(command.end(), {"KWIN_COMPOSE=N", "kwin_x11", "--replace"});
        break;
    }
    return command;
}

QString program(const std::vector<std::string> &command) {
    auto program = std::find_if(command.begin() + 1, command.end(),
                                [](const std::string &part) { return part.find('=') == std::string::npos; });
    // A shell's script is named by the argument after it, its $0.
    if (command.end() - program == 4 && *program == "sh")
        program += 3;
    return program == command.end() ? QString() : QString::fromStdString(*program);
}

} // namespace WindowManagerCommand
