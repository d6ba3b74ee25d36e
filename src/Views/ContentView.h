#pragma once

#include "AppTab.h"
#include "EnvironmentsListModel.h"
#include "Helpers/NextTurnCall.h"
#include "Models/TopLevelItem.h"
#include "PopoverScreen.h"
#include "StoreChangeCall.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class EnvironmentStore;
class PortScanner;
class TunnelManager;

// The popover's root: holds which screen shows and the list screen's state, builds the screen for the
// current value with plain callbacks, slides a new screen in from the side, asks the application for
// the popover height whenever what the height depends on changes, and reacts to the application's
// notifications. Draws the dark backdrop behind everything.
class ContentView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal slideOffset READ slideOffset)

public:
    ContentView(EnvironmentStore *store, PortScanner *portScanner, TunnelManager *tunnelManager,
                QWidget *parent = nullptr);

    EnvironmentStore *store() const;
    TunnelManager *tunnelManager() const;
    PortScanner *portScanner() const;

    const PopoverScreen &screen() const { return m_screen; }
    // The widget built for the current screen.
    QWidget *screenWidget() const { return m_screenWidget; }

    AppTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(AppTab tab);
    QString searchText() const { return m_searchText; }
    // The environments list's entries and search, kept across the list screens this view shows.
    EnvironmentsListModel &environmentsList() { return m_environmentsList; }
    void setSearchText(const QString &text) { m_searchText = text; }
    const QSet<QUuid> &expandedFolderIds() const { return m_expandedFolderIds; }
    // The top-level entry being dragged in the environments list, if a drag of it is known.
    std::optional<TopLevelItem> &draggedTopLevelItem() { return m_draggedTopLevelItem; }

    // Horizontal offset of the shown screen; 0 at rest.
    qreal slideOffset() const { return m_slideOffset; }
    bool navigatesFromLeft() const { return m_navigateFromLeft; }

    // Forward navigation: the target screen slides in from the right, or from the left.
    void navigate(const PopoverScreen &target, bool fromLeft);
    // Back to the screen a Back, Done or Cancel leads to, sliding in from the side opposite to the last
    // forward move.
    void navigateBack();
    // Expands or collapses a folder of the environments list.
    void toggleExpand(const QUuid &folderId);

    // The height the current screen asks for, before the popover's clamp.
    int currentScreenHeight() const;
    // The environments tab's height for the store's state changed by the two deltas (used to pre-size
    // the popover just before a row is added or removed).
    int currentEnvListHeight(int envDelta, int topLevelDelta) const;

    // The slide: starts 400 pixels to the side and settles like a spring of response 0.5 s and
    // damping fraction 0.85.
    static constexpr qreal slideDistance = 400;
    static constexpr int slideDuration = 700;

Q_SIGNALS:
    void selectedTabChanged(AppTab tab);
    void expandedFolderIdsChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Counts {
        qsizetype environments = 0;
        qsizetype folders = 0;
        qsizetype topLevelItems = 0;
        qsizetype filteredPorts = 0;
        bool operator==(const Counts &) const = default;
    };

    void setScreen(const PopoverScreen &target);
    void rebuildScreen();
    QWidget *screenContent();
    QWidget *listScreen();
    void slideFrom(qreal offset);
    void layoutScreen();
    void updatePopoverHeight();
    Counts counts() const;
    void countsMayHaveChanged();
    void checkCounts();
    // The detail screen shows the list while its environment is not in the store.
    void checkDetailFallback();
    void handleNotification(const QString &name, const QVariant &object);

    QPointer<EnvironmentStore> m_store;
    QPointer<PortScanner> m_portScanner;
    QPointer<TunnelManager> m_tunnelManager;
    QString m_searchText;
    EnvironmentsListModel m_environmentsList;
    PopoverScreen m_screen = PopoverScreen::list();
    AppTab m_selectedTab = AppTab::Environments;
    qreal m_slideOffset = 0;
    bool m_navigateFromLeft = false;
    QSet<QUuid> m_expandedFolderIds;
    std::optional<TopLevelItem> m_draggedTopLevelItem;

    Counts m_counts;
    // One change of the store publishes several signals (environments, then the order); the height is
    // taken once all of it is in, so that no half-done state asks for a height of its own.
    NextTurnCall m_countsCheck{[this] { checkCounts(); }, this};
    bool m_showsDetailFallback = false;
    StoreChangeCall m_detailFallbackCheck;
    QWidget *m_screenWidget = nullptr;
    QVariantAnimation m_slide;
};
