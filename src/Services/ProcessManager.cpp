#include "ProcessManager.h"

#include "Extensions/Utf8Text.h"
#include "Models/UuidString.h"
#include "Platform/AtomicFile.h"
#include "Platform/ChildProcess.h"
#include "Platform/Console.h"
#include "Platform/DesktopEntry.h"
#include "Platform/DesktopLauncher.h"
#include "Platform/PlatformPaths.h"
#include "Platform/ProcessSignals.h"
#include "Platform/SystemPrograms.h"
#include "Platform/TerminalEmulator.h"
#include "Platform/UserDefaults.h"
#include "Services/ListenerLookup.h"
#include "Services/ShellQuoting.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

const QString registryKey = QStringLiteral("runningPIDs");

// %1 the directory, %2 the process id, %3 the log path; the texts are inserted escaped for the
// double-quoted strings around them. Each \033 stays four characters for zsh's echo to turn into ESC.
// A process found running on its port has no log: tail then has nothing to follow and says nothing.
const char liveOutputScript[] = R"(#!/bin/zsh
cd "%1"
TOLVIN_PID=%2

cleanup() {
    echo ""
    echo "\033[33m[Tolvin] Stopping process (PID: $TOLVIN_PID)...\033[0m"
    kill -TERM -- -$TOLVIN_PID 2>/dev/null
    kill -TERM $TOLVIN_PID 2>/dev/null
    # Kill children
    pkill -TERM -P $TOLVIN_PID 2>/dev/null
    sleep 1
    kill -0 $TOLVIN_PID 2>/dev/null && kill -KILL $TOLVIN_PID 2>/dev/null
    echo "\033[32m[Tolvin] Process stopped.\033[0m"
    exit 0
}

trap cleanup INT TERM

echo "\033[2m[Tolvin] Showing live output — Ctrl+C stops the process\033[0m"
echo ""
tail -f "%3" 2>/dev/null &
TAIL_PID=$!

# Wait until the real process dies or user hits Ctrl+C
while kill -0 $TOLVIN_PID 2>/dev/null; do
    sleep 1
done

kill $TAIL_PID 2>/dev/null
echo ""
echo "\033[2m[Tolvin] Process has exited.\033[0m")";

// %1 the directory, %2 the log path, escaped likewise; %3 the user's login shell as a word.
const char lastOutputScript[] = R"(#!/bin/zsh
cd "%1"
echo "\033[2m[Tolvin] Last output:\033[0m"
echo ""
sleep 0.5
if [ -s "%2" ]; then
    cat "%2"
else
    echo "\033[2m(no output)\033[0m"
fi
echo ""
echo "\033[2m[Tolvin] Process finished.\033[0m"
exec %3)";

// Output of a system program as text; output that is not valid UTF-8 counts as empty.
QString decodeOutput(const QByteArray &bytes) {
    return Utf8Text::decodeStrict(bytes).value_or(QString());
}

// A decimal 32-bit integer with an optional sign and nothing else (no blanks).
std::optional<qint32> readInt32(const QString &text) {
    int position = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
    if (position == text.size()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (; position < text.size(); ++position) {
        const QChar c = text.at(position);
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
        if (value > qint64(INT_MAX) + 1) {
            return std::nullopt;
        }
    }
    value = text.startsWith(u'-') ? -value : value;
    if (value > INT_MAX) {
        return std::nullopt;
    }
    return qint32(value);
}

QList<qint32> readIds(const QString &text) {
    QList<qint32> ids;
    for (const QString &piece : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (const std::optional<qint32> id = readInt32(piece)) {
            ids.append(*id);
        }
    }
    return ids;
}

// The process and every descendant that pgrep finds now, deepest first, the process last; each one
// identified before anything is signalled.
void collectTree(const ProcessSignals::Identity &process, QList<ProcessSignals::Identity> &tree) {
    if (const auto children =
            ChildProcess::run(SystemPrograms::pgrep(), {"-P", QString::number(process.pid)})) {
        for (const qint32 child : readIds(decodeOutput(children->output))) {
            if (const std::optional<ProcessSignals::Identity> identified = ProcessSignals::identify(child)) {
                collectTree(*identified, tree);
            }
        }
    }
    tree.append(process);
}

bool sendSignal(const ProcessSignals::Identity &process, int signal) {
    return ProcessSignals::send(process, signal);
}

// Sends the signal to the tree, deepest first; gives the members that it went to.
QList<ProcessSignals::Identity> signalTree(const ProcessSignals::Identity &root, int signal,
                                           const ProcessManager::SignalSender &send) {
    QList<ProcessSignals::Identity> tree;
    collectTree(root, tree);
    for (const ProcessSignals::Identity &member : std::as_const(tree)) {
        send(member, signal);
    }
    return tree;
}

QList<ProcessSignals::Identity> signalTree(qint32 pid, int signal, const ProcessManager::SignalSender &send) {
    const std::optional<ProcessSignals::Identity> root = ProcessSignals::identify(pid);
    return root ? signalTree(*root, signal, send) : QList<ProcessSignals::Identity>();
}

// SIGKILL to the tree of each member still running, with what it started since.
void killSurvivors(const QList<ProcessSignals::Identity> &members, const ProcessManager::SignalSender &send) {
    for (const ProcessSignals::Identity &member : members) {
        if (ProcessSignals::isRunning(member)) {
            signalTree(member, SIGKILL, send);
        }
    }
}

// The application's environment as the bytes it holds (values need not be UTF-8), PATH prefixed.
QList<QByteArray> commandEnvironment() {
    QList<QByteArray> environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        QByteArray variable(*entry);
        if (variable.startsWith("PATH=")) {
            variable.insert(5, "/opt/homebrew/bin:/usr/local/bin:");
        }
        environment.append(variable);
    }
    return environment;
}

// The registry by its reading rule: anything but a dictionary of whole numbers counts as empty.
QVariantMap readRegistry() {
    const QVariant value = UserDefaults::value(registryKey);
    if (value.typeId() != QMetaType::QVariantMap) {
        return {};
    }
    const QVariantMap registry = value.toMap();
    for (const QVariant &entry : registry) {
        switch (entry.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double number = entry.toDouble();
            if (number != std::trunc(number)) {
                return {};
            }
            break;
        }
        default:
            return {};
        }
    }
    return registry;
}

// The entry's process id, or nothing when the value lies outside the 32-bit range.
std::optional<qint32> registeredPid(const QVariant &value) {
    const double number = value.toDouble();
    if (number < INT_MIN || number > INT_MAX) {
        return std::nullopt;
    }
    return qint32(value.toLongLong());
}

// <temporary directory>/Tolvin/logs, both levels private to the user; nothing when either is not.
std::optional<QString> logFolder() {
    const QString temporary = PlatformPaths::temporaryDirectory();
    QDir().mkpath(temporary);
    const QString parent = temporary + "/Tolvin";
    const QString folder = parent + "/logs";
    if (!PlatformPaths::makePrivateFolder(parent) || !PlatformPaths::makePrivateFolder(folder)) {
        return std::nullopt;
    }
    return folder;
}

QString scriptPath(const QString &prefix, const QUuid &environmentId) {
    return PlatformPaths::temporaryDirectory() + '/' + prefix + UuidString::format(environmentId) + ".sh";
}

// Writes the script atomically, executable (0755); gives the reason when that fails.
std::optional<QString> writeScript(const QString &path, const QString &script) {
    return AtomicFile::write(path, script.toUtf8(), 0755);
}

} // namespace

namespace ProcessManager {

QString logFileURL(const QUuid &environmentId) {
    return logFolder().value_or(PlatformPaths::temporaryDirectory() + "/Tolvin/logs") + '/' +
           UuidString::format(environmentId) + ".log";
}

std::optional<qint32> runCommand(const QString &command, const QString &workingDirectory,
                                 const QUuid &environmentId) {
    // A new file for every run: a process of an earlier run that still holds the old log keeps writing
    // into the old file, not into this one at its old offset. Nothing at the path is followed.
    const QByteArray logPath = QFile::encodeName(logFileURL(environmentId));
    int logFd = -1;
    if (logFolder()) {
        ::unlink(logPath.constData());
        logFd = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    }
    if (logFd < 0) {
        Console::printLine("Failed to open log file for writing");
        return std::nullopt;
    }
    const ChildProcess::Launch launch = ChildProcess::startDetached(
        SystemPrograms::loginShell(), {"-l", "-c", command}, workingDirectory, commandEnvironment(), logFd);
    ::close(logFd);
    if (launch.pid == 0) {
        Console::printLine("Failed to run command: " + launch.error);
        return std::nullopt;
    }
    return qint32(launch.pid);
}

void terminateProcessTree(qint32 pid) {
    signalTree(pid, SIGTERM, sendSignal);
}

void stopProcess(qint32 pid) {
    stopProcess(pid, sendSignal);
}

void stopProcess(qint32 pid, SignalSender send) {
    const std::optional<ProcessSignals::Identity> root = ProcessSignals::identify(pid);
    if (root) {
        stopProcess(*root, std::move(send));
    }
}

void stopProcess(const ProcessSignals::Identity &process) {
    stopProcess(process, sendSignal);
}

void stopProcess(const ProcessSignals::Identity &process, SignalSender send) {
    // The second pass goes to every member of the tree that got SIGTERM, whatever became of the root
    // (its children outlive it, moved to another parent), and to what those members started since.
    const QList<ProcessSignals::Identity> tree = signalTree(process, SIGTERM, send);
    if (tree.isEmpty()) {
        return;
    }
    std::thread([tree, send = std::move(send)] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        killSurvivors(tree, send);
    }).detach();
}

void endProcessTrees(const QList<qint32> &pids, std::chrono::milliseconds grace) {
    QList<ProcessSignals::Identity> members;
    for (const qint32 pid : pids) {
        members += signalTree(pid, SIGTERM, sendSignal);
    }
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::any_of(members.cbegin(), members.cend(), ProcessSignals::isRunning) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    killSurvivors(members, sendSignal);
}

std::optional<qint32> findPIDListening(qint64 port) {
    const ListenerLookup::Listeners listeners = ListenerLookup::find({port});
    const auto listener = listeners.constFind(port);
    return listener == listeners.cend() ? std::nullopt : std::optional<qint32>(*listener);
}

void savePID(qint32 pid, const QUuid &environmentId) {
    QVariantMap registry = readRegistry();
    registry.insert(UuidString::format(environmentId), pid);
    UserDefaults::setValue(registryKey, registry);
}

void removePID(const QUuid &environmentId) {
    QVariantMap registry = readRegistry();
    registry.remove(UuidString::format(environmentId));
    UserDefaults::setValue(registryKey, registry);
}

QList<RunningProcess> recoverRunningProcesses() {
    const QVariantMap registry = readRegistry();
    QList<RunningProcess> running;
    QVariantMap kept;
    for (auto entry = registry.cbegin(); entry != registry.cend(); ++entry) {
        const std::optional<QUuid> id = UuidString::parse(entry.key());
        const std::optional<qint32> pid = registeredPid(entry.value());
        if (id && pid && ProcessSignals::exists(*pid)) {
            running.append({*id, *pid});
            if (entry.key() == UuidString::format(*id)) {
                kept.insert(entry.key(), entry.value());
            }
        }
    }
    UserDefaults::setValue(registryKey, kept);
    return running;
}

void showTerminal(const QUuid &environmentId, qint32 pid, const QString &directory) {
    const QString script = QString::fromUtf8(liveOutputScript)
                               .arg(ShellQuoting::escapeInDoubleQuotes(directory), QString::number(pid),
                                    ShellQuoting::escapeInDoubleQuotes(logFileURL(environmentId)));
    const QString path = scriptPath("tolvin_tail_", environmentId);
    if (const std::optional<QString> error = writeScript(path, script)) {
        Console::printLine("Failed to create tail script: " + *error);
        return;
    }
    TerminalEmulator::runScript(path);
}

void showLastOutput(const QUuid &environmentId, const QString &directory) {
    const QString log = logFileURL(environmentId);
    if (!QFile::exists(log)) {
        return;
    }
    const QString script =
        QString::fromUtf8(lastOutputScript)
            .arg(ShellQuoting::escapeInDoubleQuotes(directory), ShellQuoting::escapeInDoubleQuotes(log),
                 ShellQuoting::quoteWord(SystemPrograms::loginShell()));
    const QString path = scriptPath("tolvin_output_", environmentId);
    if (!writeScript(path, script)) {
        TerminalEmulator::runScript(path);
    }
}

void openTerminalAt(const QString &directory) {
    TerminalEmulator::openAt(directory);
}

void openIDE(IDEType ide, const QString &path) {
    const std::optional<QString> bundle = bundleIdentifier(ide);
    if (!bundle) {
        return;
    }
    const std::optional<DesktopEntry> entry = DesktopEntry::forBundleIdentifier(*bundle);
    const std::optional<QStringList> command = entry ? entry->commandLine(path) : std::nullopt;
    if (command) {
        DesktopLauncher::current().startDetached(command->first(), command->mid(1), {});
    }
}

void openInBrowser(qint64 port) {
    const QUrl url("http://localhost:" + QString::number(port), QUrl::StrictMode);
    if (url.isValid()) {
        DesktopLauncher::current().openUrl(url);
    }
}

} // namespace ProcessManager
