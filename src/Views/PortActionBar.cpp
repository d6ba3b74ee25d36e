/*
 * Lays out, in one row, the system-process toggle, a stretch, the port-count badge and an
 * icon-only refresh button, all drawn from three values the bar holds. Clicks do not change those
 * values: the toggle passes the opposite of the held flag to setHideSystem, and refresh calls
 * onRefresh. The bar shows the outcome only when its owner passes the new state to setState.
 */
#include "PortActionBar.h"

#include "Helpers/Capsule.h"
#include "Helpers/Colors.h"
#include "Helpers/Fonts.h"
#include "Helpers/Symbol.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int toggleVerticalPadding = 5;

// Writes a colour in style-sheet rgba() form, with alpha as a fraction: an opaque colour gives 1
// in the last field, and alpha 128 gives about 0.502.
QString rgba(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

} // namespace

PortActionBar::PortActionBar(bool hideSystem, int portCount, bool isScanning,
                             std::function<void(bool)> setHideSystem, std::function<void()> onRefresh,
                             QWidget *parent)
    : QWidget(parent)
    , m_hideSystem(hideSystem)
    , m_portCount(portCount)
    , m_isScanning(isScanning)
    , m_systemToggle(new QPushButton(QStringLiteral("System"), this))
    , m_countBadge(new Capsule(Colors::secondary(), Colors::primaryAt(0.06), this))
    , m_refresh(new QToolButton(this)) {
    setObjectName(QStringLiteral("portActionBar"));
    m_systemToggle->setObjectName(QStringLiteral("systemToggle"));
    m_systemToggle->setFont(Fonts::system(10, QFont::Medium));
    // One 10-point line tall, with 5 pixels above and below; the style sheet set in refresh pads
    // only the sides.
    m_systemToggle->setFixedHeight(toggleVerticalPadding + Fonts::lineHeight(10) + toggleVerticalPadding);
    m_systemToggle->setIconSize(QSize(Symbol::sideFor(9), Symbol::sideFor(9)));
    m_systemToggle->setFocusPolicy(Qt::NoFocus);
    m_systemToggle->setCursor(Qt::PointingHandCursor);
    connect(m_systemToggle, &QPushButton::clicked, this,
            [this, setHideSystem = std::move(setHideSystem)] { setHideSystem(!m_hideSystem); });

    m_countBadge->setObjectName(QStringLiteral("portCount"));

    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setText(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    m_refresh->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_refresh->setAutoRaise(true);
    m_refresh->setFocusPolicy(Qt::NoFocus);
    m_refresh->setIconSize(QSize(Symbol::sideFor(11), Symbol::sideFor(11)));
    m_refresh->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(m_refresh, &QToolButton::clicked, this, [onRefresh = std::move(onRefresh)] { onRefresh(); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(m_systemToggle);
    layout->addStretch(1);
    layout->addWidget(m_countBadge);
    layout->addWidget(m_refresh);
    // Draws the initial state; without this call the toggle would have no icon and the badge no
    // number until the first setState.
    refresh();
}

void PortActionBar::setState(bool hideSystem, int portCount, bool isScanning) {
    // All three values are replaced together and the whole bar is redrawn, even when only one of
    // them changed.
    m_hideSystem = hideSystem;
    m_portCount = portCount;
    m_isScanning = isScanning;
    refresh();
}

void PortActionBar::refresh() {
    const QColor toggleColor = m_hideSystem ? Colors::secondary() : Colors::primary();
    m_systemToggle->setIcon(
        Symbol::icon(m_hideSystem ? QStringLiteral("eye.slash") : QStringLiteral("eye"), toggleColor));
    m_systemToggle->setToolTip(m_hideSystem ? QStringLiteral("Show system processes")
                                            : QStringLiteral("Hide system processes"));
    // With system processes hidden, the text is secondary on a 0.03 background; with them shown,
    // it is primary on 0.08.
    m_systemToggle->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 4px; "
                       "padding: 0 8px; }")
            .arg(rgba(toggleColor), rgba(Colors::primaryAt(m_hideSystem ? 0.03 : 0.08))));

    m_countBadge->setText(QString::number(m_portCount));

    // Tertiary: the secondary colour dimmed once more.
    const QColor refreshColor =
        m_isScanning ? Colors::withOpacity(Colors::secondary(), 0.5) : Colors::secondary();
    const QPixmap symbol =
        Symbol::pixmap(QStringLiteral("arrow.clockwise"), 11, refreshColor, devicePixelRatioF());
    QIcon icon;
    icon.addPixmap(symbol, QIcon::Normal);
    // The same pixmap is given for the disabled mode, so the style does not substitute a greyed
    // icon of its own; during a scan, the dimming comes from refreshColor at half opacity.
    icon.addPixmap(symbol, QIcon::Disabled);
    m_refresh->setIcon(icon);
    m_refresh->setEnabled(!m_isScanning);
}
