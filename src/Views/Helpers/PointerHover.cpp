/*
 * One Tracker, created on first use and installed as an application-wide event filter, holds a
 * callback for each tracked widget, keyed by the widget and dropped when the widget is destroyed.
 * A Show of a tracked widget reports its hover at the current cursor position. A mouse move on any
 * widget re-evaluates every tracked widget in that widget's window at the move's global position.
 * A Leave of a window reports false to all of that window's tracked widgets. isOver() decides each
 * answer by hit-testing the window.
 */
#include "PointerHover.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace {

// Watches the application's pointer events once for all tracked widgets.
class Tracker : public QObject {
public:
    static Tracker &shared() {
        static auto *tracker = [] {
            auto *created = new Tracker(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(created);
            return created;
        }();
        return *tracker;
    }

    void add(QWidget *widget, std::function<void(bool)> setHovering) {
        // Tracking a widget again replaces its callback under the same key.
        m_tracked.insert(widget, {widget, std::move(setHovering)});
        connect(widget, &QObject::destroyed, this, [this, widget] { m_tracked.remove(widget); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Show: {
            const auto found = m_tracked.constFind(watched);
            if (found != m_tracked.cend() && found->widget) {
                // The entry is copied before the call because the callback may change m_tracked
                // and invalidate the iterator.
                const Entry entry = *found;
                entry.setHovering(PointerHover::isOver(entry.widget, QCursor::pos()));
            }
            break;
        }
        case QEvent::MouseMove:
            if (watched->isWidgetType())
                update(static_cast<QWidget *>(watched)->window(),
                       static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            break;
        case QEvent::Leave:
            if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
                update(static_cast<QWidget *>(watched), std::nullopt);
            break;
        default:
            break;
        }
        // Returns false so that every event still reaches its target.
        return false;
    }

private:
    using QObject::QObject;

    struct Entry {
        QPointer<QWidget> widget;
        std::function<void(bool)> setHovering;
    };

    void update(const QWidget *window, std::optional<QPoint> position) {
        // A hover change may rebuild widgets and track new ones: work on a copy.
        const QHash<const QObject *, Entry> tracked = m_tracked;
        for (const Entry &entry : tracked) {
            if (entry.widget && entry.widget->window() == window)
                entry.setHovering(position && PointerHover::isOver(entry.widget, *position));
        }
    }

    QHash<const QObject *, Entry> m_tracked;
};

} // namespace

namespace PointerHover {

bool isOver(const QWidget *widget, const QPoint &globalPosition) {
    if (!widget->isVisible() || !widget->rect().contains(widget->mapFromGlobal(globalPosition)))
        return false;
    const QWidget *window = widget->window();
    // childAt() gives the topmost child of the window at the point. The widget counts as hovered
    // only if that child is the widget itself or one of its descendants, so an overlapping sibling
    // or overlay gives false.
    const QWidget *top = window->childAt(window->mapFromGlobal(globalPosition));
    return top && (top == widget || widget->isAncestorOf(top));
}

void track(QWidget *widget, std::function<void(bool)> setHovering) {
    Tracker::shared().add(widget, std::move(setHovering));
}

} // namespace PointerHover
