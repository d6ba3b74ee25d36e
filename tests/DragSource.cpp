/*
 * Runs the drag source program as a child that ends with the test and collects its standard output
 * to learn when it is ready and how the drag ended. The static helpers move the real pointer
 * through RealSession to carry the drag to its target.
 */
#include "DragSource.h"

#include "DropFolders.h"
#include "EndWithParent.h"
#include "SessionInput.h"

#include <unistd.h>

DragSource::DragSource(QStringList arguments) {
    for (QString &argument : arguments) {
        // Placeholders are lower-cased to DropFolders names, so FOLDER becomes the file URL of the
        // my-api folder.
        if (QStringList{"FOLDER", "FILE"}.contains(argument))
            argument = DropFolders::url(argument.toLower()).toString();
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The test's pid is taken before the fork, so the child can compare it with its own parent.
    m_process.setChildProcessModifier([test = ::getpid()] { endWithParent(test); });
    m_process.start(QStringLiteral(TOLVIN_DRAG_SOURCE), QStringList{"--at", "100,300"} + arguments);
    m_started = RealSession::waitFor([this] { return output().contains("ready\n"); });
}

DragSource::~DragSource() {
    m_process.closeWriteChannel();
    // After its input closes, the program gets ten seconds to finish before it is killed, and the
    // last wait reaps it either way.
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished();
}

QString DragSource::finished() {
    RealSession::waitFor([this] { return output().contains("finished "); });
    const int at = m_output.indexOf("finished ");
    // 9 is the length of "finished ", so the action is the rest of that line. If the wait times
    // out first, the result is empty.
    return at < 0 ? QString() : QString::fromLatin1(m_output.mid(at + 9).split('\n').first());
}

const QByteArray &DragSource::output() {
    m_output += m_process.readAllStandardOutput();
    return m_output;
}

void DragSource::glide(const QPoint &from, const QPoint &to, int steps) {
    for (int step = 1; step <= steps; ++step) {
        // Step k of n lands at from + (to - from) * k / n, so 12 steps from (0,0) to (120,0) visit
        // x = 10, 20, and so on up to 120.
        RealSession::moveTo(from + (to - from) * step / steps);
        RealSession::settle();
    }
}

bool DragSource::reach(const QPoint &point, const std::function<bool()> &taken, int timeoutMs) {
    int nudge = 0;
    return RealSession::waitFor(
        [&] {
            if (taken())
                return true;
            // The one-pixel offset alternates, so every attempt is a real move that the source can
            // report.
            RealSession::moveTo(point + QPoint(nudge++ % 2, 0));
            RealSession::settle();
            return taken();
        },
        timeoutMs);
}
