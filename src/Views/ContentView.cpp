/*
 * Hosts the popover's single visible screen and swaps it when the PopoverScreen value changes,
 * sliding the new one in sideways along a spring curve. setScreen rebuilds the widget only for a
 * different target, then asks the PopoverHost for that screen's height. Changes in the store and
 * the port scanner schedule checks, so the height follows the counts of environments, folders,
 * order entries and ports. A detail screen whose environment is missing shows the list until the
 * environment returns. Posted notifications open the settings, the list, or a prefilled
 * environment form.
 */
#include "ContentView.h"

#include "BackgroundModifier.h"
#include "EnvironmentDetailView.h"
#include "EnvironmentFormView.h"
#include "Extensions/CreateFromFolderPayload.h"
#include "Extensions/NotificationCenter.h"
#include "FolderFormView.h"
#include "FoldersListView.h"
#include "Helpers/Colors.h"
#include "Helpers/PopoverHost.h"
#include "ListContentView.h"
#include "MainPopoverSizing.h"
#include "PortDetailView.h"
#include "SaveFailureAlert.h"
#include "ScreenPlaceholder.h"
#include "Services/EnvironmentStore.h"
#include "Services/PortScanner.h"
#include "Services/TunnelManager.h"
#include "SettingsView/InlineSettingsView.h"

#include <QPainter>
#include <QtMath>

namespace {

// A damped spring released 1 unit from its rest position, as progress from 0 to 1 over the slide's
// duration: response 0.5 s (undamped period), damping fraction 0.85.
qreal springProgress(qreal progress) {
    // The end returns exactly 1, so the slide lands on its end value even though an underdamped
    // spring is still moving.
    if (progress >= 1.0)
        return 1.0;
    constexpr qreal response = 0.5;
    constexpr qreal damping = 0.85;
    const qreal omega = 2 * M_PI / response;
    const qreal decay = damping * omega;
    const qreal dampedOmega = omega * qSqrt(1 - damping * damping);
    const qreal t = progress * ContentView::slideDuration / 1000.0;
    // At t = 0 this gives 1 − 1·(1 + 0) = 0. With ω ≈ 12.57, decay ≈ 10.68 and damped ω ≈ 6.62,
    // the curve overshoots 1 slightly before settling.
    return 1 - qExp(-decay * t) * (qCos(dampedOmega * t) + decay / dampedOmega * qSin(dampedOmega * t));
}

qreal popoverCornerRadius(const QWidget *widget) {
    // Rounded corners only when the window is translucent; an opaque window gets a plain
    // rectangle.
    return widget->window()->testAttribute(Qt::WA_TranslucentBackground)
               ? BackgroundModifier::popoverCornerRadius
               : 0;
}

} // namespace

ContentView::ContentView(EnvironmentStore *store, PortScanner *portScanner, TunnelManager *tunnelManager,
                         QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_portScanner(portScanner)
    , m_tunnelManager(tunnelManager)
    , m_environmentsList(store, this)
    , m_detailFallbackCheck(
          store, [this] { checkDetailFallback(); }, this) {
    setObjectName(QStringLiteral("contentView"));
    setFixedWidth(MainPopoverSizing::popoverWidth);
    Colors::applyDarkPalette(this);
    // paintEvent paints the backdrop itself.
    setAutoFillBackground(false);

    QEasingCurve spring;
    spring.setCustomType(springProgress);
    m_slide.setEasingCurve(spring);
    m_slide.setDuration(slideDuration);
    // A slide always ends with the screen at x 0; slideFrom sets the start.
    m_slide.setEndValue(0.0);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_slideOffset = value.toReal();
        layoutScreen();
    });

    // Taken before the connections, so the first check compares against the counts at start-up.
    m_counts = counts();
    connect(m_store, &EnvironmentStore::environmentsChanged, this, [this] {
        // Also while no list shows: the next one must not take entries from before the change.
        m_environmentsList.environmentsChanged();
        // The detail fallback is checked only while a detail screen shows.
        if (m_screen.kind() == PopoverScreen::Kind::Detail)
            m_detailFallbackCheck.schedule();
        countsMayHaveChanged();
    });
    for (const auto layoutSignal :
         {&EnvironmentStore::foldersChanged, &EnvironmentStore::topLevelOrderChanged}) {
        connect(m_store, layoutSignal, this, [this] {
            m_environmentsList.layoutChanged();
            countsMayHaveChanged();
        });
    }
    connect(m_portScanner, &PortScanner::portsChanged, this, &ContentView::countsMayHaveChanged);
    connect(m_portScanner, &PortScanner::hideSystemProcessesChanged, this,
            &ContentView::countsMayHaveChanged);
    connect(NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
            &ContentView::handleNotification);

    rebuildScreen();
    // Parented to the view, which owns it.
    new SaveFailureAlert(m_store, this);
}

EnvironmentStore *ContentView::store() const {
    return m_store;
}

TunnelManager *ContentView::tunnelManager() const {
    return m_tunnelManager;
}

PortScanner *ContentView::portScanner() const {
    return m_portScanner;
}

void ContentView::setSelectedTab(AppTab tab) {
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    Q_EMIT selectedTabChanged(tab);
    // The ports tab has its own height.
    updatePopoverHeight();
}

void ContentView::navigate(const PopoverScreen &target, bool fromLeft) {
    // Remembered so navigateBack slides in from the opposite side: a screen entered from the left
    // leaves back towards it.
    m_navigateFromLeft = fromLeft;
    // The offset is set before the screen changes, so the new widget's first geometry is already
    // offset. For a target equal to the current screen, the existing widget slides instead.
    slideFrom(fromLeft ? -slideDistance : slideDistance);
    setScreen(target);
}

void ContentView::navigateBack() {
    slideFrom(m_navigateFromLeft ? slideDistance : -slideDistance);
    // A folder form goes back to the folders list, an edit form to its environment's detail, and
    // every other screen to the list.
    switch (m_screen.kind()) {
    case PopoverScreen::Kind::FolderForm:
        setScreen(PopoverScreen::foldersList());
        break;
    case PopoverScreen::Kind::Form:
        if (m_screen.formMode().kind() == FormMode::Kind::Edit)
            setScreen(PopoverScreen::detail(m_screen.formMode().environment()));
        else
            setScreen(PopoverScreen::list());
        break;
    default:
        setScreen(PopoverScreen::list());
        break;
    }
}

void ContentView::toggleExpand(const QUuid &folderId) {
    // remove returns false when the id is absent, which toggles the folder.
    if (!m_expandedFolderIds.remove(folderId))
        m_expandedFolderIds.insert(folderId);
    Q_EMIT expandedFolderIdsChanged();
    updatePopoverHeight();
}

void ContentView::setScreen(const PopoverScreen &target) {
    // The same screen (same kind and identity) keeps its widget and its height.
    if (target == m_screen)
        return;
    m_screen = target;
    rebuildScreen();
    updatePopoverHeight();
}

// Also called by checkDetailFallback to rebuild the same screen.
void ContentView::rebuildScreen() {
    if (m_screenWidget) {
        // The old screen may be running the callback that led here.
        m_screenWidget->hide();
        m_screenWidget->deleteLater();
    }
    m_screenWidget = screenContent();
    m_screenWidget->setParent(this);
    layoutScreen();
    m_screenWidget->show();
}

QWidget *ContentView::screenContent() {
    // Reset on each build; only a detail screen whose environment is missing sets it.
    m_showsDetailFallback = false;
    const auto back = [this] { navigateBack(); };
    switch (m_screen.kind()) {
    case PopoverScreen::Kind::List:
        return listScreen();
    case PopoverScreen::Kind::Detail: {
        const DevEnvironment *environment = m_store->environment(m_screen.environment().id);
        if (!environment) {
            m_showsDetailFallback = true;
            return listScreen();
        }
        return new EnvironmentDetailView(*environment, m_store, m_tunnelManager, back,
                                         [this](const DevEnvironment &current) {
                                             navigate(PopoverScreen::form(FormMode::edit(current)), false);
                                         });
    }
    case PopoverScreen::Kind::Form:
        return new EnvironmentFormView(m_store, m_screen.formMode(), back, back);
    case PopoverScreen::Kind::FolderForm:
        return new FolderFormView(m_store, m_screen.folderFormMode(), back, back);
    case PopoverScreen::Kind::PortDetail:
        return new PortDetailView(m_screen.port(), m_portScanner, back);
    case PopoverScreen::Kind::FoldersList:
        return new FoldersListView(
            m_store, back, [this] { navigate(PopoverScreen::folderForm(FolderFormMode::create()), false); },
            [this](const EnvironmentFolder &folder) {
                navigate(PopoverScreen::folderForm(FolderFormMode::edit(folder)), false);
            });
    case PopoverScreen::Kind::Settings:
        return new InlineSettingsView(m_store, back);
    }
    return new QWidget;
}

QWidget *ContentView::listScreen() {
    return new ListContentView(this);
}

void ContentView::slideFrom(qreal offset) {
    m_slide.stop();
    m_slideOffset = offset;
    m_slide.setStartValue(offset);
    m_slide.start();
    layoutScreen();
}

void ContentView::layoutScreen() {
    if (m_screenWidget)
        m_screenWidget->setGeometry(qRound(m_slideOffset), 0, width(), height());
}

int ContentView::currentScreenHeight() const {
    using namespace MainPopoverSizing;
    switch (m_screen.kind()) {
    case PopoverScreen::Kind::Detail:
        return detailHeight;
    case PopoverScreen::Kind::Form:
    case PopoverScreen::Kind::FolderForm:
        return formHeight;
    case PopoverScreen::Kind::PortDetail:
        return portDetailHeight;
    case PopoverScreen::Kind::Settings:
        return settingsHeight;
    case PopoverScreen::Kind::FoldersList:
        return foldersListHeight(int(m_store->folders().size()));
    case PopoverScreen::Kind::List:
        if (m_selectedTab == AppTab::Ports)
            return portsTabHeight(int(m_portScanner->filteredPorts().size()));
        // With zero deltas this is the current list; a topLevelDelta of 1 would size it for one
        // more top-level entry.
        return currentEnvListHeight(0, 0);
    }
    return detailHeight;
}

int ContentView::currentEnvListHeight(int envDelta, int topLevelDelta) const {
    int children = 0;
    for (const EnvironmentFolder &folder : m_store->folders()) {
        if (m_expandedFolderIds.contains(folder.id))
            children += int(m_store->environments(folder.id).size());
    }
    const int topLevelItems = int(m_store->topLevelOrder().size()) + topLevelDelta;
    const int environments = int(m_store->environments().size()) + envDelta;
    return MainPopoverSizing::environmentsTabHeight(topLevelItems, topLevelItems + children, environments);
}

void ContentView::updatePopoverHeight() {
    // Without a current host, no height is requested.
    if (PopoverHost *host = PopoverHost::current())
        host->animatePopoverHeight(currentScreenHeight(), false);
}

ContentView::Counts ContentView::counts() const {
    return {m_store->environments().size(), m_store->folders().size(), m_store->topLevelOrder().size(),
            m_portScanner->filteredPorts().size()};
}

void ContentView::countsMayHaveChanged() {
    m_countsCheck.schedule();
}

void ContentView::checkCounts() {
    const Counts now = counts();
    // Equal counts request no height change.
    if (now == m_counts)
        return;
    m_counts = now;
    updatePopoverHeight();
}

void ContentView::checkDetailFallback() {
    // Rebuilds when whether the environment is missing differs from what is shown: a vanished
    // environment gets the list, and one that returns gets its detail again.
    if (m_screen.kind() == PopoverScreen::Kind::Detail &&
        (m_store->environment(m_screen.environment().id) == nullptr) != m_showsDetailFallback)
        rebuildScreen();
}

void ContentView::handleNotification(const QString &name, const QVariant &object) {
    if (name == NotificationName::openSettingsRequest) {
        navigate(PopoverScreen::settings(), true);
    } else if (name == NotificationName::openListRequest) {
        // The popover opens on it, at rest.
        m_slide.stop();
        m_slideOffset = 0;
        setScreen(PopoverScreen::list());
        // Needed because setScreen returns early when the list already shows, which would leave
        // its widget where the stopped slide left it.
        layoutScreen();
    } else if (name == NotificationName::createEnvironmentFromFolder) {
        // A payload of any other type is ignored.
        if (object.metaType() != QMetaType::fromType<CreateFromFolderPayload>())
            return;
        const auto payload = object.value<CreateFromFolderPayload>();
        navigate(PopoverScreen::form(FormMode::createPrefilled(payload.lastPathComponent(), payload.path())),
                 false);
    }
}

void ContentView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    BackgroundModifier::paint(painter, rect(), popoverCornerRadius(this));
}

void ContentView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Keeps the screen widget matching the view's new size.
    layoutScreen();
}

void ContentView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Requests the current screen's height each time the view is shown.
    updatePopoverHeight();
}
