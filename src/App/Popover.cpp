#include "Popover.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int anchorGap = 4;
} // namespace

Popover::Popover(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    setObjectName(QStringLiteral("popover"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void Popover::setMode(Mode mode) {
    m_mode = mode;
    if (mode == Mode::Window) {
        setWindowFlags(Qt::Window);
        setAttribute(Qt::WA_TranslucentBackground, false);
        setWindowTitle(QStringLiteral("Tolvin"));
    } else {
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
    }
}

void Popover::setContentWidget(QWidget *content) {
    m_content = content;
    layout()->addWidget(content);
}

void Popover::setContentSize(const QSizeF &size) {
    m_contentSize = size;
    setFixedSize(size.toSize());
    if (m_shown)
        place();
}

void Popover::showRelativeTo(const QRect &anchor) {
    m_anchor = anchor;
    m_shown = true;
    place();
    show();
    if (m_mode == Mode::Window) {
        raise();
        activateWindow();
    }
}

void Popover::performClose() {
    if (!m_shown)
        return;
    m_shown = false;
    hide();
    Q_EMIT didClose();
}

void Popover::orderOut() {
    if (m_shown)
        hide();
}

void Popover::orderFront() {
    if (m_shown && !isVisible()) {
        place();
        show();
    }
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

void Popover::place() {
    if (m_mode == Mode::Window)
        return;
    const QScreen *screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    move(placement(m_anchor, size(), screen->availableGeometry()));
}

void Popover::mousePressEvent(QMouseEvent *event) {
    const bool outside = !rect().contains(event->position().toPoint());
    const bool wasShown = m_shown;
    QWidget::mousePressEvent(event); // a popup closes on a press outside it
    if (outside && wasShown && !m_shown)
        Q_EMIT closedByPress(event->button(), event->globalPosition().toPoint());
}

void Popover::closeEvent(QCloseEvent *event) {
    // A popup is closed by Qt on a click outside it; while a modal panel runs it must stay.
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
        Q_EMIT didClose();
    }
}
