/*
 * Builds the list screen from top to bottom: the toolbar, an inset divider, the tab picker and a
 * content area that takes the remaining height. When the root's selected tab changes, the toolbar
 * is rebuilt and the content is replaced by a new view for that tab. The toolbar is rebuilt
 * because its add actions are given only on the environments tab. The outgoing view stays stacked
 * with the incoming one until it is deleted. The toolbar's running count is recomputed through
 * m_storeChanged, which the store's change signal schedules rather than calls directly.
 */
#include "ListContentView.h"

#include "ContentView.h"
#include "EnvironmentsListView.h"
#include "Helpers/Colors.h"
#include "Helpers/Fade.h"
#include "Helpers/Hairline.h"
#include "Helpers/TabPickerView.h"
#include "PortListView.h"
#include "Services/EnvironmentStore.h"
#include "ToolbarView.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// A 1-pixel line inset by 12 at both sides.
class InsetDivider : public QWidget {
public:
    explicit InsetDivider(QWidget *parent)
        : QWidget(parent) {
        // Fixed at one pixel, so the vertical layout gives the divider exactly the hairline's
        // height.
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // The 12-pixel inset at each side keeps the line short of both edges; in a 340-wide
        // widget, for example, it spans x 12 to 328.
        Hairline::fill(painter, rect().adjusted(12, 0, -12, 0), Colors::primaryAt(0.1));
    }
};

} // namespace

ListContentView::ListContentView(ContentView *root, QWidget *parent)
    : QWidget(parent)
    , m_root(root)
    , m_layout(new QVBoxLayout(this))
    , m_tabs(new TabPickerView(root->selectedTab(), this))
    , m_contentArea(new QWidget(this))
    , m_storeChanged(
          root->store(), [this] { updateRunningCount(); }, this) {
    setObjectName(QStringLiteral("listContent"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Called before the divider is added, so the first toolbar is the layout's first item; later
    // rebuilds swap it in at the same index.
    buildToolbar();
    m_layout->addWidget(new InsetDivider(this));
    m_tabs->setObjectName(QStringLiteral("tabPicker"));
    m_layout->addWidget(m_tabs);
    m_layout->addWidget(m_contentArea, 1);
    // The outgoing and the incoming content overlap while they fade.
    auto *stack = new QStackedLayout(m_contentArea);
    stack->setStackingMode(QStackedLayout::StackAll);
    // No fade here: m_content is still null, so showTab only adds and shows the new view.
    showTab(root->selectedTab(), false);

    // The picker only asks the root to change tab. The picker, toolbar and content are updated
    // when the root reports the change back, so a tab change that starts anywhere else takes the
    // same path.
    connect(m_tabs, &TabPickerView::selectedTabChanged, root, &ContentView::setSelectedTab);
    connect(root, &ContentView::selectedTabChanged, this, [this](AppTab tab) {
        m_tabs->setSelectedTab(tab);
        buildToolbar();
        showTab(tab, true);
    });
    connect(root->store(), &EnvironmentStore::environmentsChanged, &m_storeChanged, &NextTurnCall::schedule);
}

void ListContentView::updateRunningCount() {
    const int count = runningCount();
    // Only a changed count reaches the toolbar, so store changes that leave it equal go no
    // further.
    if (count != m_toolbar->runningCount())
        m_toolbar->setRunningCount(count);
}

int ListContentView::runningCount() const {
    const QList<DevEnvironment> &environments = m_root->store()->environments();
    return int(
        std::count_if(environments.cbegin(), environments.cend(), [](const DevEnvironment &environment) {
            return environment.status == RunStatus::Running;
        }));
}

void ListContentView::buildToolbar() {
    // On the ports tab, onAdd and onAddFolder stay empty std::function values; only the settings
    // action is given on both tabs.
    const bool environments = m_root->selectedTab() == AppTab::Environments;
    ContentView *root = m_root;
    std::function<void()> onAdd;
    std::function<void()> onAddFolder;
    if (environments) {
        onAdd = [root] { root->navigate(PopoverScreen::form(FormMode::create()), false); };
        onAddFolder = [root] { root->navigate(PopoverScreen::foldersList(), false); };
    }
    auto *toolbar = new ToolbarView(
        onAdd, onAddFolder, [root] { root->navigate(PopoverScreen::settings(), true); }, runningCount(),
        this);
    if (m_toolbar) {
        // replaceWidget puts the new toolbar at the old one's index and returns the layout item
        // that held the old one, which is deleted here. The old widget is hidden at once and
        // deleted on a later turn of the event loop.
        delete m_layout->replaceWidget(m_toolbar, toolbar);
        m_toolbar->hide();
        m_toolbar->deleteLater();
        // A layout shows a child added to a shown widget only on the event loop's next turn: a frame drawn
        // meanwhile would have the screen without its toolbar, everything below moved up.
        toolbar->show();
    } else {
        m_layout->addWidget(toolbar);
    }
    m_toolbar = toolbar;
}

void ListContentView::showTab(AppTab tab, bool animated) {
    // The constructor gave the content area a QStackedLayout, so this cast holds.
    auto *stack = static_cast<QStackedLayout *>(m_contentArea->layout());
    QWidget *old = m_content;
    if (tab == AppTab::Environments) {
        m_content = new EnvironmentsListView(m_root, m_contentArea);
    } else {
        ContentView *root = m_root;
        m_content = new PortListView(
            root->portScanner(),
            [root](const PortInfo &port) { root->navigate(PopoverScreen::portDetail(port), false); },
            m_contentArea);
    }
    stack->addWidget(m_content);
    stack->setCurrentWidget(m_content);
    if (!old)
        return;
    // The outgoing view lets mouse events pass through it, so while both views overlap no click is
    // taken by the view that is leaving.
    old->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (animated) {
        Fade::outAndDelete(old);
        Fade::in(m_content);
        // Raised so the incoming view is drawn above the outgoing one while both are visible in
        // the StackAll layout.
        m_content->raise();
    } else {
        // Even without animation, the old view is removed on a later turn of the event loop rather
        // than at once.
        old->deleteLater();
    }
}
