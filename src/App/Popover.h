#pragma once

#include "Platform/KeyboardFocus.h"

#include <QDeadlineTimer>
#include <QRect>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

// The panel under the tray icon, or, on a desktop without a tray, an ordinary window that only its own
// close hides. Where the application places its windows (X11) the popup is an unmanaged frameless window
// that takes no grab: it takes the keyboard when shown and gives it back to the window that had it when it
// closes, closes on Escape, when the keyboard goes to another window (another window comes up, another
// workspace), and is closed by the application on a click elsewhere, which still reaches what was clicked.
// Where it cannot (Wayland) the popup is a frameless window that the compositor places; it takes the
// keyboard when shown and closes on Escape and when it stops being the active window, which is all a
// client learns of a click elsewhere. It is logically shown or closed; while a modal panel runs it stays
// shown with its window hidden ("ordered out"). As a window it has a frame: the window system's, or a title
// bar of its own above the content where the window system draws none.
class WindowTitleBar;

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
    // Closes the popover; didClose() follows when it was shown. The keyboard goes back where it was.
    void performClose();
    // Closes the popover for a press elsewhere: the keyboard goes back where it was unless that press sends
    // it elsewhere. A press whose place is not known to be off the tray icon may have been on it.
    void closeForClickElsewhere(bool mayHaveBeenOnTheIcon = false);
    // Closes the popover because another workspace shows: the keyboard is left to the window manager.
    void closeForWorkspaceSwitch();
    // Whether the last close came from a press that may have been on the tray icon, which the tray tells
    // the application of next: one said to be so, or the one that took the activation from the window
    // where nothing tells where it went.
    bool mayHaveClosedForTheIconsPress() const { return m_mayHaveClosedForTheIconsPress; }
    // Hide and show the window again without closing the popover.
    void orderOut();
    void orderFront();

    // Where a popover of the given size goes for an anchor on a screen whose available area is given:
    // centred under the anchor, above it when it does not fit below, then moved into the area.
    static QPoint placement(const QRect &anchor, const QSize &size, const QRect &available);
    // The most height a popover placed so has beside the anchor, above or below it, without covering it:
    // a panel that reserves no room on the screen lies inside the available area.
    static int heightRoom(const QRect &anchor, const QRect &available);

Q_SIGNALS:
    void didClose();
    // The user closed the window (window mode only).
    void windowCloseRequested();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();
    void applyContentSize();
    // The screen the popover shows on: the anchor's where the application places it.
    QScreen *shownScreen() const;
    // Raises the window and gives it the keyboard.
    void activate();
    // Gives the window the keyboard once the window manager has answered the panel that hid it going.
    void activateOnceWindowManagerHasAnswered();
    enum class Close { Asked, PressElsewhere, Deactivated, WorkspaceSwitched };
    void closeWindow(Close reason, bool byPressThatMayBeOnTheIcon = false);
    // Asks the desktop what its compositor does, then shapes the window for it.
    void findCompositing();
    // The popup the application places keeps its rounded outline: cut out of the window where nothing
    // composites (the corners would show black), taken as the window's shape also where something does
    // (so that a shadow follows it). Any popup's outline is the area the compositor blurs behind, where
    // it can.
    void applyOutline();

    Mode m_mode = Mode::Popup;
    Behavior m_behavior = Behavior::Transient;
    QSizeF m_contentSize;
    QWidget *m_content = nullptr;
    WindowTitleBar *m_titleBar = nullptr; // shown while a window the window system does not frame
    QRect m_anchor;
    bool m_shown = false;
    // A popup the compositor places: an active window rather than an unmanaged one.
    bool m_isActiveWindowPopup = false;
    bool m_mayHaveClosedForTheIconsPress = false;
    bool m_compositing = false;
    bool m_blurBehind = false;
    bool m_blurAsked = false;
    KeyboardFocus m_keyboardFocus;
    QTimer m_answerWait;
    QDeadlineTimer m_answerDeadline;
};
