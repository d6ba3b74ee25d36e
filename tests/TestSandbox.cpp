#include "TestSandbox.h"

#include "Platform/SystemPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace TestSandbox {

QString root() {
    return qEnvironmentVariable("TOLVIN_TEST_SANDBOX");
}

void require() {
    const QString sandbox = root();
    const char *variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"};
    bool ok = !sandbox.isEmpty() && sandbox.startsWith('/');
    for (const char *variable : variables) {
        ok = ok && qEnvironmentVariable(variable).startsWith(sandbox + '/');
    }
    if (!ok) {
        std::fputs("Refusing to run: tests must start through tests/run-isolated.sh (ctest does this).\n",
                   stderr);
        std::exit(2);
    }
    // The user's own login shell reads start-up files of its own: the tests write zsh's.
    SystemPrograms::setLoginShell(QStringLiteral("/bin/zsh"));
}

QString makeFolder(const QString &name) {
    const QString path = root() + "/cases/" + name + '-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkpath(path)) {
        qFatal("cannot create %s", qPrintable(path));
    }
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QByteArray captureStdout(const std::function<void()> &work) {
    const QString path = makeFolder("stdout") + "/out";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (saved < 0 || file == nullptr) {
        qFatal("cannot capture standard output");
    }
    dup2(fileno(file), STDOUT_FILENO);
    work();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(file);
    return readFile(path);
}

namespace {

// Fields of /proc/<pid>/stat after the command name, which may itself hold blanks and parentheses.
QList<QByteArray> statFields(qint64 pid) {
    const QByteArray stat = readFile(QString("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 ? stat.mid(close + 2).split(' ') : QList<QByteArray>();
}

} // namespace

Process identify(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    // Field 22 of the whole line, the start time, is the 20th after the name.
    return {pid, fields.size() > 19 ? fields.at(19).toLongLong() : -1};
}

bool isGone(const Process &process) {
    if (process.pid < 1 || process.startTime < 0 || ::kill(pid_t(process.pid), 0) != 0) {
        return true;
    }
    const QList<QByteArray> fields = statFields(process.pid);
    return fields.size() <= 19 || fields.at(19).toLongLong() != process.startTime || fields.at(0) == "Z";
}

} // namespace TestSandbox
