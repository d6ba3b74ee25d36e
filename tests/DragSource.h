#pragma once

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QStringList>

#include <functional>

// The drag source program: a window at a fixed place that starts a real drag when pressed and moved. With
// the pointer moves that carry a drag to its target.
class DragSource {
public:
    // FOLDER and FILE stand for the URLs of the drop folders.
    explicit DragSource(QStringList arguments);
    ~DragSource();
    DragSource(const DragSource &) = delete;
    DragSource &operator=(const DragSource &) = delete;

    bool started() const { return m_started; }
    QPoint centre() const { return QPoint(160, 360); }

    // The action the drag ended with ("copy", "none", ...), once it has ended.
    QString finished();

    // Moves the pointer in small steps, letting each one reach the drag's source and targets.
    static void glide(const QPoint &from, const QPoint &to, int steps = 12);
    // Keeps the pointer moving by a pixel at the point until the target takes the drag: a drag's source
    // tells its targets only of moves it sees after their answer to the one before, so the last move of a
    // glide can go unheard.
    static bool reach(const QPoint &point, const std::function<bool()> &taken, int timeoutMs = 15000);

private:
    const QByteArray &output();

    QProcess m_process;
    QByteArray m_output;
    bool m_started = false;
};
