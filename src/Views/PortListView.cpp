/*
 * Drives the ports tab from the scanner: any change of the ports, the system-process filter, the
 * scanning state or the search text runs one full rebuild. A rebuild narrows the scanner's
 * filtered ports by the search text into m_displayed and turns them into alternating row and
 * divider items for the lazy stack. It then updates the action bar, the search bar's visibility
 * and the empty state. The stack creates and refreshes row widgets through createRow and
 * updateRow, which read m_displayed by item index, so m_displayed is set before the items. A kill
 * from the context menu resizes the popover before the scanner drops the entries.
 */
#include "PortListView.h"

#include "Extensions/LocalizedSearch.h"
#include "Helpers/HoverRow.h"
#include "Helpers/NoHighlightButtonStyle.h"
#include "Helpers/PopoverHost.h"
#include "Helpers/SearchBar.h"
#include "LazyRowStack.h"
#include "MainPopoverSizing.h"
#include "PortActionBar.h"
#include "PortEmptyState.h"
#include "PortRowView.h"
#include "Services/PortScanner.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The search bar shows once the filter leaves at least this many ports.
constexpr int searchBarThreshold = 4;

// Dynamic property holding a row button's entry index in m_displayed, rewritten whenever the stack
// reuses the button for another item.
const char *portIndexProperty = "portIndex";

void copyText(const QString &text) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

// The action bar and the empty state read the scanner's current state in the initialiser list, so
// portScanner must not be null here. Their callbacks go through the guarded pointer afterwards and
// do nothing once the scanner is gone.
PortListView::PortListView(PortScanner *portScanner, std::function<void(const PortInfo &)> onSelectPort,
                           QWidget *parent)
    : QWidget(parent)
    , m_portScanner(portScanner)
    , m_onSelectPort(std::move(onSelectPort))
    , m_actionBar(new PortActionBar(
          portScanner->hideSystemProcesses(), 0, portScanner->isScanning(),
          [this](bool hide) {
              if (m_portScanner)
                  m_portScanner->setHideSystemProcesses(hide);
          },
          [this] {
              if (m_portScanner)
                  m_portScanner->scan();
          },
          this))
    , m_searchArea(new QWidget(this))
    , m_searchBar(new SearchBar({}, m_searchArea))
    , m_empty(new PortEmptyState(
          portScanner->isScanning(),
          [this] {
              if (m_portScanner)
                  m_portScanner->scan();
          },
          this))
    , m_rows(new LazyRowStack([this](int index) { return createRow(index); },
                              [this](QWidget *widget, int index) { updateRow(widget, index); }, this)) {
    setObjectName(QStringLiteral("portsList"));
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    auto *searchLayout = new QHBoxLayout(m_searchArea);
    searchLayout->setContentsMargins(12, 0, 12, 8);
    searchLayout->addWidget(m_searchBar);
    m_rows->setObjectName(QStringLiteral("portRows"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_actionBar);
    layout->addWidget(m_searchArea);
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_rows, 1);
    layout->addSpacing(10);

    // Each change of the text stores it and rebuilds at once.
    connect(m_searchBar, &SearchBar::textChanged, this, [this](const QString &text) {
        m_searchText = text;
        rebuild();
    });
    // All three scanner signals lead to the same full rebuild.
    connect(portScanner, &PortScanner::portsChanged, this, &PortListView::rebuild);
    connect(portScanner, &PortScanner::hideSystemProcessesChanged, this, &PortListView::rebuild);
    connect(portScanner, &PortScanner::isScanningChanged, this, &PortListView::rebuild);
    // One rebuild now, so the screen matches the scanner before any signal arrives.
    rebuild();

    // The first scan, once the screen is up; never when the scanner already holds ports, even if the
    // filter hides them all.
    QTimer::singleShot(0, this, [this] {
        if (m_portScanner && m_portScanner->ports().isEmpty())
            m_portScanner->scan();
    });
}

// Lower-cases the query once, then keeps each entry whose port number, process name, process id or
// user contains it. For example, the query 30 keeps port 3000 and also pid 1302.
QList<PortInfo> PortListView::displayedPorts(const QList<PortInfo> &filteredPorts,
                                             const QString &searchText) {
    if (searchText.isEmpty())
        return filteredPorts;
    const QString query = searchText.toLower();
    QList<PortInfo> matches;
    for (const PortInfo &port : filteredPorts) {
        if (LocalizedSearch::standardContains(QString::number(port.port), query) ||
            LocalizedSearch::standardContains(port.processName, query) ||
            LocalizedSearch::standardContains(QString::number(port.pid), query) ||
            LocalizedSearch::standardContains(port.user, query))
            matches.append(port);
    }
    return matches;
}

// With no scanner it returns early, leaving the last state on screen.
void PortListView::rebuild() {
    if (!m_portScanner)
        return;
    const QList<PortInfo> filtered = m_portScanner->filteredPorts();
    m_displayed = displayedPorts(filtered, m_searchText);

    QList<LazyRowStack::Item> items;
    items.reserve(m_displayed.size() * 2);
    // The last entry gets no divider after it, so dividers appear only between rows.
    const QString lastId = m_displayed.isEmpty() ? QString() : m_displayed.last().id();
    for (const PortInfo &port : std::as_const(m_displayed)) {
        const QString id = port.id();
        // Name-based UUID from the entry id, so the same id gives the same key on every rebuild.
        const QUuid key = QUuid::createUuidV5(QUuid(), id);
        // With a divider after every entry but the last, entry n sits at item 2n and its divider
        // at 2n + 1. For example, three entries give row, divider, row, divider, row, and item 4
        // maps back to entry 2 by index / 2.
        items.append({{key}, HoverRow::height, 0, 0, false});
        if (id != lastId)
            items.append({LazyRowStack::Key{key}.divider(), 1, LazyRowStack::dividerInset,
                          LazyRowStack::dividerInset, true});
    }
    // The rows match the displayed entries before any layout runs.
    m_rows->setItems(std::move(items));
    const bool scanning = m_portScanner->isScanning();
    m_actionBar->setState(m_portScanner->hideSystemProcesses(), int(m_displayed.size()), scanning);
    // The threshold is checked against the filtered count, not the displayed one, so a search that
    // matches nothing still keeps the bar visible for editing the query.
    m_searchArea->setVisible(filtered.size() >= searchBarThreshold);
    m_empty->setScanning(scanning);
    // Exactly one of the empty state and the rows is visible; an empty search result also shows
    // the empty state.
    m_empty->setVisible(m_displayed.isEmpty());
    m_rows->setVisible(!m_displayed.isEmpty());
}

// Wraps a PortRowView in a flat button that takes the clicks and the context menu for the whole
// row.
QWidget *PortListView::createRow(int index) {
    const PortInfo &port = m_displayed.at(index / 2);
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("portRow"));
    button->setStyle(NoHighlightButtonStyle::shared());
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    button->setProperty(portIndexProperty, index / 2);
    auto *row = new PortRowView(port, m_portScanner, button);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    // The click reads the entry from the row at click time, so a reused button opens the entry it
    // shows now, not the one it was built for.
    connect(button, &QPushButton::clicked, this, [this, row] { m_onSelectPort(row->portInfo()); });
    connect(button, &QWidget::customContextMenuRequested, this,
            [this, button](const QPoint &position) { showMenu(button, position); });
    return button;
}

// A reused button gets the new entry index and data; setPortInfo skips the redraw when the entry
// is unchanged.
void PortListView::updateRow(QWidget *widget, int index) {
    widget->setProperty(portIndexProperty, index / 2);
    if (auto *row = widget->findChild<PortRowView *>())
        row->setPortInfo(m_displayed.at(index / 2));
}

// The menu copies the entry when it opens, so its actions work on that copy even if the list
// rebuilds while it is open; the menu deletes itself on close.
void PortListView::showMenu(QWidget *row, const QPoint &position) {
    const auto *view = row->findChild<PortRowView *>();
    if (!view)
        return;
    const PortInfo port = view->portInfo();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("portMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Copy Port"), this, [port] { copyPort(port); });
    menu->addAction(QStringLiteral("Copy PID"), this, [port] { copyPid(port); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Kill Process"), this, [this, port] { killProcess(port); });
    menu->popup(row->mapToGlobal(position));
}

void PortListView::copyPort(const PortInfo &port) {
    copyText(QString::number(port.port));
}

void PortListView::copyPid(const PortInfo &port) {
    copyText(QString::number(port.pid));
}

// Counts the filtered entries with this port and process id, or none for a pid below 2. Only when
// something will be removed does it animate the popover to the height for the remaining count,
// e.g. 5 filtered entries with two matches sizes it for 3. The kill runs afterwards, so the resize
// starts first.
void PortListView::killProcess(const PortInfo &port) {
    if (!m_portScanner)
        return;
    // The scanner removes every entry of this port and process, and none when it will not signal.
    const QList<PortInfo> filtered = m_portScanner->filteredPorts();
    const auto removed =
        port.pid < 2 ? 0 : std::count_if(filtered.cbegin(), filtered.cend(), [&](const PortInfo &entry) {
            return entry.port == port.port && entry.pid == port.pid;
        });
    if (removed > 0) {
        if (PopoverHost *host = PopoverHost::current())
            host->animatePopoverHeight(MainPopoverSizing::portsTabHeight(int(filtered.size() - removed)),
                                       true);
    }
    m_portScanner->killPort(port);
}
