/*
 * Stands in as the process's desktop launcher while it lives: each launch call appends a Request
 * to requests instead of acting, and toString renders a Request for QCOMPARE's failure messages.
 */
#include "RecordingLauncher.h"

#include <QtTest>

// Fields follow Request's declaration order (kind, target, arguments, workingDirectory, url); the
// other factories leave the fields they do not use empty.
RecordingLauncher::Request RecordingLauncher::Request::start(const QString &program,
                                                             const QStringList &arguments,
                                                             const QString &workingDirectory) {
    return {Kind::Start, program, arguments, workingDirectory, {}};
}

RecordingLauncher::Request RecordingLauncher::Request::openUrl(const QUrl &url) {
    return {Kind::OpenUrl, {}, {}, {}, url};
}

RecordingLauncher::Request RecordingLauncher::Request::revealFile(const QString &filePath) {
    return {Kind::RevealFile, filePath, {}, {}, {}};
}

RecordingLauncher::Request RecordingLauncher::Request::openFolder(const QString &folderPath) {
    return {Kind::OpenFolder, folderPath, {}, {}, {}};
}

// Saves the launcher current at construction and restores it in the destructor, so instances nest
// only when destroyed in reverse order.
RecordingLauncher::RecordingLauncher()
    : m_previous(&DesktopLauncher::current()) {
    DesktopLauncher::setCurrent(this);
}

RecordingLauncher::~RecordingLauncher() {
    DesktopLauncher::setCurrent(m_previous);
}

void RecordingLauncher::startDetached(const QString &program, const QStringList &arguments,
                                      const QString &workingDirectory) {
    requests.append(Request::start(program, arguments, workingDirectory));
}

void RecordingLauncher::openUrl(const QUrl &url) {
    requests.append(Request::openUrl(url));
}

void RecordingLauncher::revealFile(const QString &filePath) {
    requests.append(Request::revealFile(filePath));
}

void RecordingLauncher::openFolder(const QString &folderPath) {
    requests.append(Request::openFolder(folderPath));
}

// Example: start("code", {"-n"}, "/tmp") renders as "start code -n in /tmp"; without a working
// folder the " in" part is left off.
char *toString(const RecordingLauncher::Request &request) {
    using Kind = RecordingLauncher::Request::Kind;
    QString text;
    switch (request.kind) {
    case Kind::Start:
        text = QStringLiteral("start ") + (QStringList{request.target} + request.arguments).join(u' ');
        if (!request.workingDirectory.isEmpty())
            text += QStringLiteral(" in ") + request.workingDirectory;
        break;
    case Kind::OpenUrl:
        text = QStringLiteral("open ") + request.url.toString();
        break;
    case Kind::RevealFile:
        text = QStringLiteral("reveal ") + request.target;
        break;
    case Kind::OpenFolder:
        text = QStringLiteral("open folder ") + request.target;
        break;
    }
    // QTest takes ownership of the string and frees it with delete[], which matches qstrdup's
    // allocation.
    return qstrdup(text.toUtf8().constData());
}
