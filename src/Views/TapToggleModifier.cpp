/*
 * Filters a widget's left-button clicks and calls the toggle when press and release are less than
 * the start-drag distance apart and the release is inside the widget. A press records its position
 * and is consumed. A move that far cancels the press, and a consumed release stays silent. Other
 * buttons and other events pass through.
 */
#include "TapToggleModifier.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

TapToggleModifier *TapToggleModifier::apply(QWidget *widget, std::function<void()> onToggle) {
    // With no callback, nothing is installed and null is returned.
    if (!onToggle)
        return nullptr;
    auto *modifier = new TapToggleModifier(widget, std::move(onToggle));
    widget->installEventFilter(modifier);
    return modifier;
}

TapToggleModifier::TapToggleModifier(QWidget *widget, std::function<void()> onToggle)
    : QObject(widget)
    , m_onToggle(std::move(onToggle)) {}

bool TapToggleModifier::eventFilter(QObject *watched, QEvent *event) {
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressPosition = mouse->position().toPoint();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressed && (mouse->position().toPoint() - m_pressPosition).manhattanLength() >=
                             QApplication::startDragDistance())
            m_pressed = false;
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_pressed) {
            m_pressed = false;
            const QPoint position = mouse->position().toPoint();
            if (widget->rect().contains(position) &&
                (position - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
                m_onToggle();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
