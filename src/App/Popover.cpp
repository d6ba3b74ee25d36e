#include "Popover.h"

#include "Platform/WindowCompositing.h"
#include "Platform/WindowSystem.h"
#include "Views/BackgroundModifier.h"
#include "Views/Helpers/WindowTitleBar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

#include <algorithm>

namespace {
constexpr int anchorGap = 4;
// How long the keyboard waits for the window manager's answer to a panel going, for one that never gives it.
constexpr std::chrono::milliseconds answerWaitLimit{1000};
constexpr std::chrono::milliseconds answerPoll{10};
} // namespace

Popover::Popover(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                          Qt::NoDropShadowWindowHint) {
    setObjectName(QStringLiteral("popover"));
    // With the application's id, what window rules of a compositor find the popover by.
    setWindowTitle(QStringLiteral("Tolvin"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_answerWait.setSingleShot(true);
    m_answerWait.setInterval(answerPoll);
    connect(&m_answerWait, &QTimer::timeout, this, &Popover::activateOnceWindowManagerHasAnswered);
    setMode(Mode::Popup);
}

void Popover::setMode(Mode mode) {
    m_mode = mode;
    m_isActiveWindowPopup = mode == Mode::Popup && !WindowSystem::canPlaceWindows();
    const bool drawsOwnFrame = mode == Mode::Window && !WindowSystem::framesWindows();
    if (drawsOwnFrame && !m_titleBar) {
        m_titleBar = new WindowTitleBar(this);
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_titleBar);
    }
    if (m_titleBar)
        m_titleBar->setVisible(drawsOwnFrame);
    if (mode == Mode::Window) {
        setWindowFlags(drawsOwnFrame ? Qt::Window | Qt::FramelessWindowHint : Qt::Window);
        setAttribute(Qt::WA_TranslucentBackground, false);
    } else if (m_isActiveWindowPopup) {
        // A popup without a window of the application to hang from is refused there.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        // Unmanaged and without a grab: no window manager frames, moves or lists it, and a click elsewhere
        // goes where it was meant to.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                       Qt::NoDropShadowWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    applyContentSize();
    applyOutline();
}

void Popover::setContentWidget(QWidget *content) {
    m_content = content;
    layout()->addWidget(content);
}

void Popover::setContentSize(const QSizeF &size) {
    // The window system shows a window that shrinks with the picture it last got, cut at the new edge,
    // until the next one comes: what changed before the shrink (a row deleted) is drawn first.
    if (isVisible() && size.height() < m_contentSize.height())
        repaint();
    m_contentSize = size;
    applyContentSize();
    if (m_shown)
        place();
}

void Popover::applyContentSize() {
    QSize size = m_contentSize.toSize();
    if (size.isEmpty())
        return;
    const int titleBarHeight = m_titleBar && !m_titleBar->isHidden() ? WindowTitleBar::barHeight : 0;
    // Never taller than the room it has: the screen's content scrolls instead.
    if (const QScreen *screen = shownScreen()) {
        const QRect available = screen->availableGeometry();
        const bool placedHere = m_mode != Mode::Window && !m_isActiveWindowPopup && m_anchor.isValid();
        const int room = placedHere ? heightRoom(m_anchor, available) : available.height();
        size.setHeight(qMin(size.height(), room - titleBarHeight));
    }
    size.rheight() += titleBarHeight;
    setFixedSize(size);
}

void Popover::showRelativeTo(const QRect &anchor) {
    m_anchor = anchor;
    m_shown = true;
    place();
    show();
    activate();
}

void Popover::activate() {
    raise();
    if (m_mode == Mode::Window || m_isActiveWindowPopup)
        activateWindow();
    else
        m_keyboardFocus.take(windowHandle());
}

void Popover::performClose() {
    closeWindow(Close::Asked);
}

void Popover::closeForClickElsewhere(bool mayHaveBeenOnTheIcon) {
    closeWindow(Close::PressElsewhere, mayHaveBeenOnTheIcon);
}

void Popover::closeForWorkspaceSwitch() {
    closeWindow(Close::WorkspaceSwitched);
}

void Popover::closeWindow(Close reason, bool byPressThatMayBeOnTheIcon) {
    if (!m_shown)
        return;
    m_shown = false;
    m_answerWait.stop();
    // A lost activation under Wayland is not taken for the icon's press: the panels there (Plasma's,
    // layer-shell bars) do not take the activation, so the tray's next click is the user's own.
    m_mayHaveClosedForTheIconsPress = byPressThatMayBeOnTheIcon;
    // Given back while the window still shows: gone first, it would leave the keyboard to the root window
    // a moment, and a window manager that sees that takes it from every window. Where the activation went
    // to another window, that window has the keyboard already and keeps it; where it only went with a
    // grab (a window manager's window switcher that stayed), it comes back.
    if (reason == Close::PressElsewhere)
        m_keyboardFocus.giveBackAsOfTaking();
    else if (reason == Close::WorkspaceSwitched)
        m_keyboardFocus.letGo();
    else
        m_keyboardFocus.giveBack();
    hide();
    Q_EMIT didClose();
}

void Popover::orderOut() {
    m_answerWait.stop();
    if (m_shown)
        hide();
}

void Popover::orderFront() {
    if (m_shown && !isVisible()) {
        place();
        show();
        raise();
        m_answerDeadline.setRemainingTime(answerWaitLimit);
        activateOnceWindowManagerHasAnswered();
    }
}

void Popover::activateOnceWindowManagerHasAnswered() {
    if (!m_shown || !isVisible())
        return;
    // Once the panel that had the keyboard has gone, the window manager gives it to a window of its choice:
    // taken before that, the keyboard would go there. A window it manages asks it for the keyboard instead.
    const bool asksForTheKeyboard = m_mode == Mode::Window || m_isActiveWindowPopup;
    if (!asksForTheKeyboard && !m_answerDeadline.hasExpired() &&
        KeyboardFocus::windowManagerHasYetToAnswer()) {
        m_answerWait.start();
        return;
    }
    activate();
}

QPoint Popover::placement(const QRect &anchor, const QSize &size, const QRect &available) {
    int x = anchor.center().x() - size.width() / 2;
    int y = anchor.bottom() + 1 + anchorGap;
    if (y + size.height() > available.bottom() + 1 &&
        anchor.top() - anchorGap - size.height() >= available.top())
        y = anchor.top() - anchorGap - size.height();
    x = qBound(available.left(), x, qMax(available.left(), available.right() + 1 - size.width()));
    y = qBound(available.top(), y, qMax(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

int Popover::heightRoom(const QRect &anchor, const QRect &available) {
    const int below = available.bottom() - anchor.bottom() - anchorGap;
    const int above = anchor.top() - anchorGap - available.top();
    return std::clamp(std::max(below, above), 0, available.height());
}

QScreen *Popover::shownScreen() const {
    if (m_mode == Mode::Window || m_isActiveWindowPopup || !m_anchor.isValid())
        return screen();
    QScreen *anchorScreen = QGuiApplication::screenAt(m_anchor.center());
    return anchorScreen ? anchorScreen : QGuiApplication::primaryScreen();
}

void Popover::place() {
    applyContentSize();
    // The compositor places the window where the application cannot.
    if (m_mode == Mode::Window || m_isActiveWindowPopup)
        return;
    if (const QScreen *screen = shownScreen())
        move(placement(m_anchor, size(), screen->availableGeometry()));
}

bool Popover::event(QEvent *event) {
    // The keyboard went to another program's window: the user went elsewhere (another window came up,
    // another workspace, a click elsewhere where that is all the window system tells). A menu of the
    // popover's own takes no activation from it.
    if (event->type() == QEvent::WindowDeactivate && m_mode == Mode::Popup && isVisible() &&
        m_behavior == Behavior::Transient)
        closeWindow(Close::Deactivated);
    return QWidget::event(event);
}

void Popover::keyPressEvent(QKeyEvent *event) {
    if (m_mode == Mode::Popup && event->matches(QKeySequence::Cancel)) {
        event->accept();
        performClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::closeEvent(QCloseEvent *event) {
    // While a modal panel runs the popover must stay.
    if (m_behavior == Behavior::ApplicationDefined) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_mode == Mode::Window && m_shown) {
        Q_EMIT windowCloseRequested();
        return;
    }
    if (m_shown) {
        m_shown = false;
        m_mayHaveClosedForTheIconsPress = false;
        m_keyboardFocus.giveBack();
        Q_EMIT didClose();
    }
}

void Popover::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyOutline();
}

void Popover::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    findCompositing();
}

void Popover::findCompositing() {
    m_compositing = WindowCompositing::isActive();
    m_blurBehind = WindowCompositing::blursBehindWindows();
    applyOutline();
}

void Popover::applyOutline() {
    QWindow *window = windowHandle();
    if (!window)
        return;
    if (m_mode != Mode::Popup) {
        WindowCompositing::setShape(window, {});
        return;
    }
    if (size().isEmpty())
        return;
    // In device pixels, so that no row of them falls between two of the outline's at a fractional scale.
    // A compositor draws the outline's antialiased edge; without one, a pixel is in or out.
    const qreal ratio = window->devicePixelRatio();
    const QRegion outline =
        BackgroundModifier::outlineRegion(QSize(qCeil(width() * ratio), qCeil(height() * ratio)),
                                          BackgroundModifier::popoverCornerRadius * ratio, m_compositing);
    WindowCompositing::setShape(window, m_isActiveWindowPopup ? QRegion() : outline);
    if (m_blurBehind || m_blurAsked) {
        WindowCompositing::setBlurBehind(window, m_blurBehind ? outline : QRegion());
        m_blurAsked = m_blurBehind;
    }
}
