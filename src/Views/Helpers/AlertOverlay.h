#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// A confirmation shown inside the popover, over the screen that asks: a dimmed cover and a card with a
// title, a message, "Cancel" and a destructive button. It stays inside the popover because a separate
// dialog window would close the popup. Either button closes it; the destructive one then runs its action.
// A notice has one button, "OK". It is modal: it takes the keyboard from the screen beneath (and from any
// screen that replaces it meanwhile) and gives it back when it closes. Tab goes from button to button,
// Return or Space presses the one that has the keyboard (Cancel or OK at first), Escape answers Cancel or
// OK. It stays above the widgets that `over` gains meanwhile (a screen that replaces another).
class AlertOverlay : public QWidget {
    Q_OBJECT

public:
    // Covers `over` until a button is pressed.
    static AlertOverlay *present(QWidget *over, const QString &title, const QString &message,
                                 const QString &destructiveText, std::function<void()> onDestructive);
    static AlertOverlay *notify(QWidget *over, const QString &title, const QString &message);

    QString title() const;
    // Closes it as Cancel does, without the destructive action, and gives the keyboard back.
    void dismiss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AlertOverlay(QWidget *over, const QString &title, const QString &message, const QString &destructiveText,
                 std::function<void()> onDestructive);
    // Keeps the keyboard on the alert's buttons while it shows; `now` is the widget that got it.
    void keepKeyboard(QWidget *now);

    QLabel *m_title;
    QWidget *m_card;
    QList<QPushButton *> m_buttons;
    // Where the keyboard was before the alert took it.
    QPointer<QWidget> m_keyboardBefore;
};
