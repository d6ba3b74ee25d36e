/*
 * Builds one row of the ports list and keeps it in step with its entry. refresh writes the icon,
 * port, process name and process id from the stored entry, and setPortInfo calls it only when the
 * entry differs. The kill button and the chevron each carry an opacity effect, and one animation
 * drives both: its value sets the kill button's opacity and its complement sets the chevron's.
 * hoverChanged, called by the hover base class, switches the kill button's mouse handling on or
 * off and restarts that animation toward the new end.
 */
#include "PortRowView.h"

#include "Helpers/Colors.h"
#include "Helpers/Fonts.h"
#include "Helpers/RowAction.h"
#include "Helpers/Symbol.h"
#include "Helpers/UserTextLabel.h"
#include "ProcessIconView.h"
#include "Services/FaviconService.h"
#include "Services/PortScanner.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The icon view gets the shared favicon service's address and draws at 32 px.
PortRowView::PortRowView(const PortInfo &portInfo, PortScanner *portScanner, QWidget *parent)
    : HoverRow(parent)
    , m_portInfo(portInfo)
    , m_portScanner(portScanner)
    , m_icon(new ProcessIconView(&FaviconService::shared(), portInfo.processName, portInfo.processType, 32,
                                 this))
    , m_port(new UserTextLabel(Fonts::monospaced(13), Colors::primary(), 1, this))
    , m_processName(new UserTextLabel(Fonts::system(11), Colors::secondary(), 1, this))
    , m_pid(new QLabel(this))
    , m_killButton(new RowAction(
          QStringLiteral("xmark.circle.fill"), Colors::red(), QStringLiteral("Kill Process"),
          [this] { kill(); }, this))
    , m_chevron(new QLabel(this))
    , m_killOpacity(new QGraphicsOpacityEffect(m_killButton))
    , m_chevronOpacity(new QGraphicsOpacityEffect(m_chevron)) {
    setObjectName(QStringLiteral("portRowView"));
    m_port->setObjectName(QStringLiteral("portText"));
    QFont portFont = Fonts::monospaced(13);
    portFont.setWeight(QFont::Medium);
    m_port->setFont(portFont);
    m_processName->setObjectName(QStringLiteral("processNameText"));
    m_pid->setObjectName(QStringLiteral("pidText"));
    m_pid->setFont(Fonts::monospaced(10));
    Colors::setTextColor(m_pid, Colors::secondary());
    // The process id and the chevron let mouse events pass through to the row.
    m_pid->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_killButton->setObjectName(QStringLiteral("killButton"));
    m_chevron->setObjectName(QStringLiteral("chevron"));
    m_chevron->setPixmap(Symbol::pixmap(QStringLiteral("chevron.right"), 10,
                                        Colors::withOpacity(Colors::secondary(), 0.3), devicePixelRatioF()));
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hidden, the kill button takes no clicks: they reach the row's holder like any other.
    m_killOpacity->setOpacity(0);
    m_killButton->setGraphicsEffect(m_killOpacity);
    m_killButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevronOpacity->setOpacity(1);
    m_chevron->setGraphicsEffect(m_chevronOpacity);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    texts->addWidget(m_port);
    texts->addWidget(m_processName);
    texts->addStretch(1);

    auto *trailing = new QHBoxLayout;
    trailing->setSpacing(2);
    trailing->addWidget(m_pid);
    trailing->addWidget(m_killButton);
    trailing->addWidget(m_chevron);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(12);
    layout->addWidget(m_icon);
    layout->addLayout(texts, 1);
    layout->addLayout(trailing);

    // The kill button and the chevron cross-fade with the row's fill.
    m_fade.setDuration(150);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    // One value drives both effects: at 0.4 the kill button shows at 40 % and the chevron at 60 %.
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_killOpacity->setOpacity(value.toReal());
        m_chevronOpacity->setOpacity(1 - value.toReal());
    });
    // First fill from the entry passed in.
    refresh();
}

// Equal entries return early, so a rebuild that hands the same entry to a reused row leaves it
// untouched.
void PortRowView::setPortInfo(const PortInfo &portInfo) {
    if (portInfo == m_portInfo)
        return;
    m_portInfo = portInfo;
    refresh();
}

void PortRowView::refresh() {
    m_icon->setProcess(m_portInfo.processName, m_portInfo.processType);
    // The port is shown with a leading colon, e.g. :3000, and the process id as PID 42.
    m_port->setText(QStringLiteral(":") + QString::number(m_portInfo.port));
    m_processName->setText(m_portInfo.processName);
    m_pid->setText(QStringLiteral("PID ") + QString::number(m_portInfo.pid));
}

// Does nothing once the scanner is gone.
void PortRowView::kill() {
    if (m_portScanner)
        m_portScanner->killPort(m_portInfo);
}

// The kill button takes clicks only while the row is hovered. The fade restarts from the button's
// current opacity, so leaving halfway through a fade-in, at 0.6, fades from 0.6 to 0 instead of
// jumping.
void PortRowView::hoverChanged(bool hovering) {
    m_killButton->setAttribute(Qt::WA_TransparentForMouseEvents, !hovering);
    m_fade.stop();
    m_fade.setStartValue(m_killOpacity->opacity());
    m_fade.setEndValue(hovering ? 1.0 : 0.0);
    m_fade.start();
}
