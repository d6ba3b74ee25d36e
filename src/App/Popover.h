#pragma once

#include <QRect>
#include <QSizeF>
#include <QWidget>

// The panel under the tray icon: a frameless popup that closes on a click elsewhere, or, on a desktop
// without a tray, an ordinary window. Where the application cannot place its windows (Wayland) the
// popup is a frameless window that the compositor places; it takes the keyboard when shown and closes on
// Escape and when it stops being the active window, which is all a client learns of a click elsewhere.
// It is logically shown or closed; while a modal panel runs it stays shown with its window hidden
// ("ordered out").
class Popover : public QWidget {
    Q_OBJECT

public:
    enum class Behavior {
        Transient,         // closes on a click outside it
        ApplicationDefined // closes only when asked (while a modal panel runs)
    };
    enum class Mode { Popup, Window };

    explicit Popover(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    // Chosen once, before the first show.
    void setMode(Mode mode);

    void setContentWidget(QWidget *content);

    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(const QSizeF &size);

    Behavior behavior() const { return m_behavior; }
    void setBehavior(Behavior behavior) { m_behavior = behavior; }

    bool isShown() const { return m_shown; }
    // Where the popover was last shown from (global coordinates); invalid before the first show.
    QRect anchor() const { return m_anchor; }
    // Shows the popover under the anchor (global coordinates: the tray icon, or the cursor as a 1 x 1
    // rectangle), above it when there is no room below, always on the anchor's screen.
    void showRelativeTo(const QRect &anchor);
    // Closes the popover; didClose() follows when it was shown.
    void performClose();
    // Whether the last close came from the window losing the activation, through a click elsewhere that
    // can still be on its way to the application (a click on the tray icon, told by the tray).
    bool closedOnDeactivation() const { return m_closedOnDeactivation; }
    // Hide and show the window again without closing the popover.
    void orderOut();
    void orderFront();

    // Where a popover of the given size goes for an anchor on a screen whose available area is given:
    // centred under the anchor, above it when it does not fit below, then moved into the area.
    static QPoint placement(const QRect &anchor, const QSize &size, const QRect &available);

Q_SIGNALS:
    void didClose();
    // The user closed the window (window mode only).
    void windowCloseRequested();
    // A press outside the popup closed it. The press itself reaches nothing else.
    void closedByPress(Qt::MouseButton button, const QPoint &globalPosition);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void place();
    void applyContentSize();
    // Raises and activates the window where it is one of its own (not a Qt::Popup).
    void activate();
    void closeWindow(bool onDeactivation);

    Mode m_mode = Mode::Popup;
    Behavior m_behavior = Behavior::Transient;
    QSizeF m_contentSize;
    QWidget *m_content = nullptr;
    QRect m_anchor;
    bool m_shown = false;
    // A popup the compositor places: an active window rather than a Qt::Popup.
    bool m_isActiveWindowPopup = false;
    bool m_closedOnDeactivation = false;
};
