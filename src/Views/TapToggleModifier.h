#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QWidget;

// Turns a click on a widget (press and release inside it, with the left button) into a toggle. A click
// that a child button takes does not reach it; a drag that starts from the press is not a click.
class TapToggleModifier : public QObject {
    Q_OBJECT

public:
    // Installs the modifier on the widget when onToggle is set and gives it back (owned by the widget;
    // deleting it removes it); leaves the widget as it is otherwise and gives null.
    static TapToggleModifier *apply(QWidget *widget, std::function<void()> onToggle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TapToggleModifier(QWidget *widget, std::function<void()> onToggle);

    std::function<void()> m_onToggle;
    bool m_pressed = false;
    QPoint m_pressPosition;
};
