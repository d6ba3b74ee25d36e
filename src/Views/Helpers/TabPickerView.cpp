/*
 * Builds two equal-width TabButtons, Environments and Ports, in a row. Each button's click calls
 * setSelectedTab(), which returns early when the tab is already selected. Otherwise it updates
 * both buttons' selection and emits selectedTabChanged. The buttons are stored as QWidget pointers
 * and cast back when their selection changes. Each button centres its symbol and title together
 * and sizes itself from them.
 */
#include "TabPickerView.h"

#include "Colors.h"
#include "Fonts.h"
#include "Symbol.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

constexpr qreal symbolSize = 9;
constexpr qreal titleSize = 11;
constexpr int iconSpacing = 4;
constexpr int verticalPadding = 5;

// One tab: symbol and title, primary on an 8 % rounded background when selected, else secondary.
class TabButton : public QAbstractButton {
public:
    TabButton(const QString &title, const QString &icon, std::function<void()> action, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon) {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::NoFocus);
        setFont(Fonts::system(titleSize, QFont::Medium));
        // Expanding width, together with stretch 1 in the layout, splits the row evenly; the zero
        // minimum width lets the buttons shrink below their content.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, std::move(action));
    }

    void setSelected(bool selected) {
        m_selected = selected;
        update();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // The width is the symbol's side plus the spacing plus the title's advance; the height is
        // one title line plus 5 above and 5 below.
        return {Symbol::sideFor(symbolSize) + iconSpacing + metrics.horizontalAdvance(text()),
                Fonts::lineHeight(titleSize) + 2 * verticalPadding};
    }

    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 5, 5);
            painter.fillPath(path, Colors::primaryAt(0.08));
        }
        const QColor color = m_selected ? Colors::primary() : Colors::secondary();
        const QPixmap symbol = Symbol::pixmap(m_icon, symbolSize, color, devicePixelRatioF());
        const QFontMetrics metrics(font());
        const qreal symbolWidth = symbol.deviceIndependentSize().width();
        const qreal contentWidth = symbolWidth + iconSpacing + metrics.horizontalAdvance(text());
        // Centres symbol and title as one block: for a 100-pixel button and 60 pixels of content,
        // drawing starts at 20.
        const qreal left = (width() - contentWidth) / 2;
        painter.drawPixmap(QPointF(left, (height() - symbol.deviceIndependentSize().height()) / 2), symbol);
        painter.setPen(color);
        const qreal lineTop = (height() - Fonts::lineHeight(titleSize)) / 2.0;
        // The text is placed by its baseline: the line box is centred vertically, and the font's
        // baseline offset is added to its top.
        painter.drawText(
            QPointF(left + symbolWidth + iconSpacing, lineTop + Fonts::baselineOffset(titleSize)), text());
    }

private:
    QString m_icon;
    bool m_selected = false;
};

} // namespace

TabPickerView::TabPickerView(AppTab selectedTab, QWidget *parent)
    : QWidget(parent)
    , m_selectedTab(selectedTab) {
    auto *environments = new TabButton(
        QStringLiteral("Environments"), QStringLiteral("terminal"),
        [this] { setSelectedTab(AppTab::Environments); }, this);
    auto *ports = new TabButton(
        QStringLiteral("Ports"), QStringLiteral("network"), [this] { setSelectedTab(AppTab::Ports); }, this);
    environments->setObjectName(QStringLiteral("environmentsTab"));
    ports->setObjectName(QStringLiteral("portsTab"));
    // Selection is set directly here rather than through setSelectedTab(), which would return
    // early because m_selectedTab already equals selectedTab.
    environments->setSelected(selectedTab == AppTab::Environments);
    ports->setSelected(selectedTab == AppTab::Ports);
    m_environments = environments;
    m_ports = ports;

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(2);
    layout->addWidget(environments, 1);
    layout->addWidget(ports, 1);
}

void TabPickerView::setSelectedTab(AppTab tab) {
    // Clicking the tab already shown does nothing and emits nothing.
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    static_cast<TabButton *>(m_environments)->setSelected(tab == AppTab::Environments);
    static_cast<TabButton *>(m_ports)->setSelected(tab == AppTab::Ports);
    Q_EMIT selectedTabChanged(tab);
}
