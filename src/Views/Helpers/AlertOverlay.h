#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// A confirmation shown inside the popover, over the screen that asks: a dimmed cover and a card with a
// title, a message, "Cancel" and a destructive button. It stays inside the popover because a separate
// dialog window would close the popup. Either button closes it; the destructive one then runs its action.
// Escape answers Cancel. A notice has one button, "OK", which Escape answers. It stays above the widgets
// that `over` gains meanwhile (a screen that replaces another).
class AlertOverlay : public QWidget {
    Q_OBJECT

public:
    // Covers `over` until a button is pressed.
    static AlertOverlay *present(QWidget *over, const QString &title, const QString &message,
                                 const QString &destructiveText, std::function<void()> onDestructive);
    static AlertOverlay *notify(QWidget *over, const QString &title, const QString &message);

    QString title() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AlertOverlay(QWidget *over, const QString &title, const QString &message, const QString &destructiveText,
                 std::function<void()> onDestructive);
    void dismiss();

    QLabel *m_title;
    QWidget *m_card;
};
