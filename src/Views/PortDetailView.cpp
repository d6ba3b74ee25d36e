/*
 * Builds the detail screen for one port entry: a fixed header row with the back button over a
 * scrolling column that stacks the process header, a two-column grid of the entry's fields, the
 * command section and the action rows, separated by inset dividers. The entry is copied at
 * construction and every widget is filled from that copy, so later scans do not change what is
 * shown. The back callback is stored once and called both by the back button and after a kill. The
 * scanner is held through a guarded pointer, so a kill after the scanner is destroyed only goes
 * back.
 */
#include "PortDetailView.h"

#include "Helpers/ActionRow.h"
#include "Helpers/BackButton.h"
#include "Helpers/Capsule.h"
#include "Helpers/Colors.h"
#include "Helpers/Fonts.h"
#include "Helpers/Hairline.h"
#include "Helpers/ScreenScrollArea.h"
#include "Helpers/TextLabel.h"
#include "Helpers/UserTextLabel.h"
#include "IconEditorView.h"
#include "PortCommandSection.h"
#include "ProcessIconView.h"
#include "Services/FaviconService.h"
#include "Services/PortScanner.h"
#include "Services/ProcessManager.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A 1-pixel line inset at both sides.
class Divider : public QWidget {
public:
    // The inset is kept only for painting, not for layout, so the widget still spans the full
    // width of its layout slot.
    Divider(int inset, QWidget *parent)
        : QWidget(parent)
        , m_inset(inset) {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // Fills the rectangle narrowed by the inset on the left and right, in the primary colour
        // at 10 % opacity; e.g. inset 4 on a 300 px wide divider gives a 292 px line starting at x
        // 4.
        Hairline::fill(painter, rect().adjusted(m_inset, 0, -m_inset, 0), Colors::primaryAt(0.1));
    }

private:
    int m_inset;
};

} // namespace

PortDetailView::PortDetailView(const PortInfo &portInfo, PortScanner *portScanner,
                               std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_portInfo(portInfo)
    , m_portScanner(portScanner)
    , m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("portDetail"));
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(16, 10, 16, 10);
    // The lambda calls through the stored member instead of capturing the callback, so the back
    // button and killProcess share one callback.
    headerRow->addWidget(new BackButton([this] { m_onBack(); }, this));
    headerRow->addStretch(1);

    // Only this column goes into the scroll area; the header row with the back button is added
    // outside it, so it stays put while the content scrolls.
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 8, 16, 16);
    stack->setSpacing(12);
    stack->addWidget(buildHeader());
    stack->addWidget(new Divider(4, content));
    stack->addWidget(buildGrid());
    stack->addWidget(new Divider(4, content));
    stack->addWidget(new PortCommandSection(portInfo.command, content));
    stack->addWidget(new Divider(4, content));
    auto *actions = new QVBoxLayout;
    actions->setSpacing(6);
    // The browser row appears only for a port of 1 or more; an entry with port 0 shows just the
    // kill row.
    if (portInfo.port >= 1) {
        auto *browser = new ActionRow(
            QStringLiteral("globe"), Colors::primary(),
            QStringLiteral("Open localhost:") + QString::number(portInfo.port), [this] { openInBrowser(); },
            content);
        browser->setObjectName(QStringLiteral("openInBrowserButton"));
        actions->addWidget(browser);
    }
    auto *kill = new ActionRow(
        QStringLiteral("xmark.circle.fill"), Colors::red(), QStringLiteral("Kill Process"),
        [this] { killProcess(); }, content);
    kill->setObjectName(QStringLiteral("killProcessButton"));
    actions->addWidget(kill);
    stack->addLayout(actions);
    // The trailing stretch keeps the sections packed at the top when they need less height than
    // they are given.
    stack->addStretch(1);

    auto *scroll = new ScreenScrollArea(content, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(headerRow);
    layout->addWidget(new Divider(12, this));
    // Stretch factor 1 gives the scroll area all the height left after the header row and its
    // divider.
    layout->addWidget(scroll, 1);
}

// The icon editor supplies two widgets that are placed separately: its icon button sits left of
// the name and port texts, and its editor goes below the whole row.
QWidget *PortDetailView::buildHeader() {
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("portDetailHeader"));
    // Icon sizes for this screen; the supplied icon below is drawn at 36 to match iconSide.
    IconEditorView::Style style;
    style.iconSide = 36;
    style.customIconSide = 31;
    style.badgeSymbolSize = 12;
    style.badgeCircle = 13;
    style.centredEditor = false;
    style.editorRowSpacing = 6;
    style.exampleDomain = QStringLiteral("nodejs.org");
    m_iconEditor = new IconEditorView(m_portInfo.processName, style, header);
    // The lambda captures copies of the name and type, so it does not depend on this view's
    // member. It draws through ProcessIconView::pixmap at 36 with the ratio the editor passes in,
    // so a custom icon or the type circle looks the same here as in the list.
    m_iconEditor->setSuppliedIcon(
        [name = m_portInfo.processName, type = m_portInfo.processType](qreal ratio) {
            return ProcessIconView::pixmap(FaviconService::shared(), name, type, 36, ratio);
        });

    auto *name = new UserTextLabel(Fonts::system(14, QFont::DemiBold), Colors::primary(), 1, header);
    name->setObjectName(QStringLiteral("processNameText"));
    name->setText(m_portInfo.processName);
    auto *port = TextLabel::create(QStringLiteral("Port ") + QString::number(m_portInfo.port),
                                   Fonts::monospaced(11), Colors::secondary(), header);
    port->setObjectName(QStringLiteral("portText"));
    // The badge uses the same type colour as the icon's circle, with a 15 % fill behind the text.
    const QColor tint = ProcessIconView::color(m_portInfo.processType);
    auto *badge = new Capsule(tint, Colors::withOpacity(tint, 0.15), header);
    badge->setObjectName(QStringLiteral("typeBadge"));
    badge->setText(toRaw(m_portInfo.processType));
    auto *portRow = new QHBoxLayout;
    portRow->setSpacing(6);
    portRow->addWidget(port);
    portRow->addWidget(badge);
    portRow->addStretch(1);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(name);
    texts->addLayout(portRow);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_iconEditor->iconButton());
    row->addLayout(texts, 1);

    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0); // the editor brings its own
    layout->addLayout(row);
    layout->addWidget(m_iconEditor->editor());
    return header;
}

// Lays out six caption and value cells in two columns, filling row by row: cell i goes to row i /
// 2, column i % 2. For example, PID (index 1) lands at row 0, column 1, and Type (index 5) lands
// at row 2, column 1.
QWidget *PortDetailView::buildGrid() {
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("portDetailGrid"));
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(10);
    // Port, PID, Address and FD use a monospaced font; User and Type use the system font.
    const struct {
        const char *label;
        QString value;
        bool monospaced;
    } cells[] = {{"Port", QString::number(m_portInfo.port), true},
                 {"PID", QString::number(m_portInfo.pid), true},
                 {"Address", m_portInfo.address, true},
                 {"User", m_portInfo.user, false},
                 {"FD", m_portInfo.fd, true},
                 {"Type", toRaw(m_portInfo.processType), false}};
    int index = 0;
    for (const auto &cell : cells) {
        auto *box = new QWidget(grid);
        // Each cell is named after its caption, e.g. gridCellPID, while every value label shares
        // the name value, so a value is found through its cell.
        box->setObjectName(QStringLiteral("gridCell") + QLatin1String(cell.label));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        // The caption's descenders reach into the 2 points above the value.
        boxLayout->setSpacing(1);
        boxLayout->addWidget(
            TextLabel::create(QLatin1String(cell.label), Fonts::system(10), Colors::secondary(), box, 1));
        QFont font = cell.monospaced ? Fonts::monospaced(12) : Fonts::system(12);
        font.setWeight(QFont::Medium);
        auto *value = new UserTextLabel(font, Colors::primary(), 1, box);
        value->setObjectName(QStringLiteral("value"));
        value->setText(cell.value);
        value->setSelectable(true);
        // An explicit minimum width takes the place of the label's minimum size hint in the
        // layout, so a long address or user can be squeezed down to 10 px instead of widening its
        // column.
        value->setMinimumWidth(10);
        boxLayout->addWidget(value);
        layout->addWidget(box, index / 2, index % 2, Qt::AlignTop);
        ++index;
    }
    // Equal stretch on both columns splits the spare width evenly between them.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    return grid;
}

void PortDetailView::openInBrowser() {
    ProcessManager::openInBrowser(m_portInfo.port);
}

// Goes back even when the scanner is gone, in which case nothing is killed.
void PortDetailView::killProcess() {
    if (m_portScanner)
        m_portScanner->killPort(m_portInfo);
    m_onBack();
}
