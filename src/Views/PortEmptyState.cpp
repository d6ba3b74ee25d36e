/*
 * Builds both faces of the empty ports list up front, a column of four skeleton rows and a centred
 * no-ports message with a scan button, and shows exactly one of them. setScanning is the only
 * switch between the two faces. It runs once at the end of the constructor to apply the starting
 * state, and the ports list calls it again on every rebuild.
 */
#include "PortEmptyState.h"

#include "Helpers/Colors.h"
#include "Helpers/Fonts.h"
#include "Helpers/Symbol.h"
#include "Helpers/TextLabel.h"
#include "SkeletonRow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PortEmptyState::PortEmptyState(bool isScanning, std::function<void()> onScan, QWidget *parent)
    : QWidget(parent)
    , m_isScanning(isScanning)
    , m_skeleton(new QWidget(this))
    , m_noPorts(new QWidget(this)) {
    setObjectName(QStringLiteral("portEmptyState"));
    m_skeleton->setObjectName(QStringLiteral("skeletonRows"));
    auto *skeletonLayout = new QVBoxLayout(m_skeleton);
    skeletonLayout->setContentsMargins(0, 4, 0, 4);
    skeletonLayout->setSpacing(0);
    // The trailing stretch keeps the four placeholder rows at the top instead of spreading them
    // over the height.
    for (int row = 0; row < 4; ++row)
        skeletonLayout->addWidget(new SkeletonRow(m_skeleton));
    skeletonLayout->addStretch(1);

    m_noPorts->setObjectName(QStringLiteral("noPorts"));
    auto *symbol = new QLabel(m_noPorts);
    symbol->setPixmap(Symbol::pixmap(QStringLiteral("network"), 24,
                                     Colors::withOpacity(Colors::secondary(), 0.4), devicePixelRatioF()));
    QLabel *text = TextLabel::create(QStringLiteral("No ports found"), Fonts::system(12), Colors::secondary(),
                                     m_noPorts);
    auto *scan = new QPushButton(QStringLiteral("Scan Ports"), m_noPorts);
    scan->setObjectName(QStringLiteral("scanPortsButton"));
    scan->setFont(Fonts::system(11, QFont::Medium));
    scan->setFixedHeight(Fonts::lineHeight(11));
    scan->setCursor(Qt::PointingHandCursor);
    scan->setFocusPolicy(Qt::NoFocus);
    // The stylesheet strips the button's frame and background so it reads as accent-coloured text,
    // and the no-focus policy keeps it out of keyboard focus.
    scan->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                            .arg(Colors::accent().name()));
    // The callback is moved into the lambda, which owns it from here on; the connection ends with
    // this widget as its context.
    connect(scan, &QPushButton::clicked, this, [onScan = std::move(onScan)] { onScan(); });
    auto *noPortsLayout = new QVBoxLayout(m_noPorts);
    noPortsLayout->setSpacing(8);
    // Equal stretches above and below centre the symbol, text and button vertically.
    noPortsLayout->addStretch(1);
    noPortsLayout->addWidget(symbol, 0, Qt::AlignHCenter);
    noPortsLayout->addWidget(text, 0, Qt::AlignHCenter);
    noPortsLayout->addWidget(scan, 0, Qt::AlignHCenter);
    noPortsLayout->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Both faces sit in the same layout with equal stretch; since one is always hidden, the
    // visible one takes the full height.
    layout->addWidget(m_skeleton, 1);
    layout->addWidget(m_noPorts, 1);
    setScanning(isScanning);
}

// Keeps the flag and the visibility of the two faces in step: true shows only the skeleton rows,
// false shows only the message and button.
void PortEmptyState::setScanning(bool isScanning) {
    m_isScanning = isScanning;
    m_skeleton->setVisible(isScanning);
    m_noPorts->setVisible(!isScanning);
}
