/*
 * Grabs the X server's screen, saves pictures of it as PNG, and names a failed case's screenshot
 * after its function, data tag and window manager. It also lists the GL driver libraries a process
 * has mapped.
 */
#include "SessionScreens.h"

#include "SessionWindowManager.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>

#include "SessionDisplay.h"

namespace RealSession {

QImage grabScreen() {
    return grab(inputDisplay, screenArea());
}

QString screenshot(const QString &name, const QImage &screen) {
    const QString folder = QStringLiteral(TOLVIN_SCREENS_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/session-") + name + QStringLiteral(".png");
    // When saving fails, the path is still printed and an empty string comes back.
    const bool saved = screen.save(path, "PNG");
    std::printf("%s: %s\n", saved ? "Screenshot" : "Screenshot failed", qPrintable(path));
    std::fflush(stdout);
    return saved ? path : QString();
}

void screenshotIfFailed() {
    // The name is taken before the pass check, so it is cleared after every case, not only failed
    // ones.
    const QString windowManagerOfCase = takeStartedWindowManager();
    if (!QTest::currentTestFailed())
        return;
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *tag = QTest::currentDataTag())
        name += '-' + QString::fromUtf8(tag);
    if (!windowManagerOfCase.isEmpty())
        name += '-' + windowManagerOfCase;
    // Each run of other characters becomes one underscore: "opens", tag "two rows" and "openbox"
    // give "opens-two_rows-openbox".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    screenshot(name);
}

QStringList mappedGLDrivers(pid_t pid) {
    QFile maps(pid ? QStringLiteral("/proc/%1/maps").arg(pid) : QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no map of process %1)").arg(pid)};
    static const QRegularExpression driver(QStringLiteral(
        "/(libEGL_[^/]*|[^/]*_dri\\.so[^/]*|libgallium[^/]*|libLLVM[^/]*|libwayland-egl[^/]*)$"));
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QRegularExpressionMatch match = driver.match(QString::fromUtf8(line));
        // Only the file name is kept, each library once, in the order of the map.
        if (match.hasMatch() && !found.contains(match.captured(1)))
            found.append(match.captured(1));
    }
    return found;
}

} // namespace RealSession
