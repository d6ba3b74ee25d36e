/*
 * Builds an in-window alert: a translucent black cover the size of its parent, with a rounded card
 * that holds the title, the message and one or two buttons. present builds and shows it, records
 * the widget that had the keyboard and moves focus to the first button. From then on, every focus
 * change in the application runs keepKeyboard, which pulls focus back onto the buttons. dismiss
 * stops that, hides the cover, returns focus to the recorded widget if it still shows, and deletes
 * the overlay later. An event filter on the parent keeps the cover matching the parent's size and
 * above any widgets added later.
 */
#include "AlertOverlay.h"

#include "Colors.h"
#include "Fonts.h"
#include "UserTextLabel.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// A card behind the alert's texts and buttons.
class AlertCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The path is inset by half a pixel so that the 1-pixel border falls on whole pixels
        // inside the widget rather than being cut at its edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(path, QColor(40, 40, 42));
        painter.setPen(Colors::primaryAt(0.12));
        painter.drawPath(path);
    }
};

// A button of the alert; the one that has the keyboard is ringed in the accent colour.
class AlertButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // The ring is drawn over the normal button, inset by 1 so that the 2-pixel pen stays within
    // the button's rectangle.
    void paintEvent(QPaintEvent *event) override {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Colors::accent(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
};

QPushButton *alertButton(const QString &text, const QColor &color) {
    auto *button = new AlertButton(text);
    button->setFont(Fonts::system(13, QFont::Medium));
    // The height is the 13-pixel line plus 4 above and 4 below.
    button->setFixedHeight(4 + Fonts::lineHeight(13) + 4);
    // StrongFocus lets both Tab and a click give the button the keyboard, which the ring and the
    // Return handling rely on.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    Colors::setTextColor(button, color);
    return button;
}

} // namespace

AlertOverlay *AlertOverlay::present(QWidget *over, const QString &title, const QString &message,
                                    const QString &destructiveText, std::function<void()> onDestructive) {
    // The window's keyboard widget, also while the window is not the active one.
    QWidget *keyboardBefore = over->window()->focusWidget();
    auto *alert = new AlertOverlay(over, title, message, destructiveText, std::move(onDestructive));
    alert->show();
    alert->raise();
    // The earlier keyboard widget was read before the overlay was built and shown, so it is the
    // screen's own widget and not one of the alert's new widgets.
    alert->m_keyboardBefore = keyboardBefore;
    alert->m_buttons.first()->setFocus(Qt::OtherFocusReason);
    // With the alert as the context object, this connection ends by itself when the alert is
    // deleted.
    connect(qApp, &QApplication::focusChanged, alert,
            [alert](QWidget *, QWidget *now) { alert->keepKeyboard(now); });
    return alert;
}

AlertOverlay *AlertOverlay::notify(QWidget *over, const QString &title, const QString &message) {
    // An empty destructive text makes the constructor build a notice with a single OK button; the
    // empty action is never stored or called.
    return present(over, title, message, QString(), {});
}

AlertOverlay::AlertOverlay(QWidget *over, const QString &title, const QString &message,
                           const QString &destructiveText, std::function<void()> onDestructive)
    : QWidget(over)
    , m_title(new UserTextLabel(Fonts::system(13, QFont::Bold), Colors::primary(), 0))
    , m_card(new AlertCard(this)) {
    setObjectName(QStringLiteral("alertOverlay"));
    m_card->setObjectName(QStringLiteral("alertCard"));
    // The cover starts at the parent's full rectangle; eventFilter keeps it there on each resize.
    setGeometry(over->rect());
    over->installEventFilter(this);

    m_title->setObjectName(QStringLiteral("alertTitle"));
    // The title names what the user named.
    m_title->setText(title);
    m_title->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(message);
    text->setObjectName(QStringLiteral("alertMessage"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(Fonts::system(11));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);

    const bool notice = destructiveText.isEmpty();
    auto *cancel = alertButton(notice ? QStringLiteral("OK") : QStringLiteral("Cancel"), Colors::primary());
    cancel->setObjectName(notice ? QStringLiteral("alertOkButton") : QStringLiteral("alertCancelButton"));
    connect(cancel, &QPushButton::clicked, this, &AlertOverlay::dismiss);
    // Cancel has the cancel role: Escape answers it, before the popup would take Escape to close itself.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // WindowShortcut lets Escape fire wherever focus is in the window, not only inside the
    // overlay.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, cancel, &QPushButton::click);

    // Cancel or OK is always first in m_buttons, because it takes the keyboard at first and is the
    // fallback for Return.
    m_buttons.append(cancel);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(cancel, 1);
    if (!notice) {
        auto *destructive = alertButton(destructiveText, Colors::red());
        destructive->setObjectName(QStringLiteral("alertDestructiveButton"));
        // dismiss runs before the action, so the keyboard is handed back before onDestructive
        // runs. Because deleteLater defers the deletion, the lambda and its moved-in action stay
        // alive until the lambda returns.
        connect(destructive, &QPushButton::clicked, this, [this, onDestructive = std::move(onDestructive)] {
            dismiss();
            onDestructive();
        });
        buttons->addWidget(destructive, 1);
        m_buttons.append(destructive);
    }
    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(text);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    auto *outer = new QVBoxLayout(this);
    // The horizontal margins of 36 set the card's width from the cover's width, and the stretches
    // above and below centre it vertically.
    outer->setContentsMargins(36, 0, 36, 0);
    outer->addStretch(1);
    outer->addWidget(m_card);
    outer->addStretch(1);
}

QString AlertOverlay::title() const {
    return m_title->text();
}

void AlertOverlay::dismiss() {
    // Disconnecting first, and then hiding, means the focus moves that follow no longer run
    // keepKeyboard and are not pulled back onto the buttons.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    hide();
    // m_keyboardBefore is a QPointer, so a widget deleted in the meantime reads as null and is
    // skipped. A hidden widget is skipped too.
    if (m_keyboardBefore && m_keyboardBefore->isVisible())
        m_keyboardBefore->setFocus(Qt::OtherFocusReason);
    deleteLater();
}

void AlertOverlay::keepKeyboard(QWidget *now) {
    // Focus that moves within the alert is left alone, and so is any change while the alert is
    // hidden.
    if (!isVisible() || (now && isAncestorOf(now)))
        return;
    // Only the keyboard of this window: a menu or another application keeps what it takes.
    if (now && now->window() != window())
        return;
    // When focus leaves all widgets (now is null), the recorded widget is kept. Otherwise the
    // widget that took focus, such as a field on a replacing screen, becomes the one to return to,
    // and focus is then pulled back to the alert.
    if (now)
        m_keyboardBefore = now;
    m_buttons.first()->setFocus(Qt::OtherFocusReason);
}

bool AlertOverlay::focusNextPrevChild(bool next) {
    const qsizetype at = m_buttons.indexOf(QApplication::focusWidget());
    const qsizetype count = m_buttons.size();
    // Steps in a cycle: adding count - 1 moves back one place without going negative. With two
    // buttons and Cancel (0) focused, either direction gives 1; with one button, focus stays at 0.
    // Focus outside the buttons counts as the first button.
    m_buttons.at(((at < 0 ? 0 : at) + (next ? 1 : count - 1)) % count)->setFocus(Qt::TabFocusReason);
    return true;
}

void AlertOverlay::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
        (m_buttons.contains(button) ? button : m_buttons.first())->click();
    }
    // No key goes past the alert to the screen beneath.
    event->accept();
}

bool AlertOverlay::eventFilter(QObject *watched, QEvent *event) {
    // Each resize of the parent keeps the cover over the parent's whole rectangle.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // A widget child added to the parent would be stacked above the cover, so the cover raises
    // itself again.
    if (watched == parent() && event->type() == QEvent::ChildAdded &&
        static_cast<QChildEvent *>(event)->child()->isWidgetType())
        raise();
    return QWidget::eventFilter(watched, event);
}

void AlertOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QColor cover(Qt::black);
    cover.setAlphaF(0.45f);
    painter.fillRect(rect(), cover);
}
