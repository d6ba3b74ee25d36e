/*
 * Shows the environments list screen: an empty-state view when the store has neither environments
 * nor folders, otherwise a search bar (from four environments up) above a LazyRowStack. The
 * stack's rows are made and refreshed from the shared EnvironmentsListModel's entries. Store
 * signals are gathered through m_storeChanged and shown by showStoreChanges, which refreshes the
 * built rows in place when the places still hold and rebuilds otherwise; search text and folder
 * toggles rebuild at once. Rows pass their mouse events to the view, which turns a press and move
 * on a top-level row into a QDrag, and the viewport passes drag events to a TopLevelDropDelegate
 * for the row under the pointer. m_animatedChange, set around a change, tells the row stack to
 * animate the next setItems.
 */
#include "EnvironmentsListView.h"

#include "BackgroundModifier.h"
#include "ContentView.h"
#include "EmptyStateView.h"
#include "EnvironmentRowView.h"
#include "Helpers/Colors.h"
#include "Helpers/Fade.h"
#include "Helpers/NoHighlightButtonStyle.h"
#include "Helpers/PopoverHost.h"
#include "Helpers/SearchBar.h"
#include "LazyRowStack.h"
#include "Models/UuidString.h"
#include "Platform/DesktopReduceMotion.h"
#include "Platform/WindowCompositing.h"
#include "Services/EnvironmentStore.h"
#include "TopLevelDropDelegate.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Example: with 3 environments no search bar shows; adding a fourth fades it in.
constexpr int searchBarThreshold = 4;
constexpr int dragPreviewWidth = 338;
// Size of the drag picture of an environment row, in device-independent pixels; the corner radius
// also shapes the picture's window in cutDragPicture.
constexpr qreal dragPreviewCornerRadius = 8;

// A dynamic property holding each row widget's position in m_entries. It is rewritten on every
// update, because the stack can reuse a widget for another position.
const char *entryIndexProperty = "entryIndex";

// Cuts the drag's picture window of that size to the rounded outline of the picture.
void cutDragPicture(const QSize &size) {
    // Every top-level window that ignores input and has the picture's size is taken for the drag's
    // picture window. The shape is given in device pixels, hence the scaling by the window's
    // ratio.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!window->flags().testFlag(Qt::WindowTransparentForInput) || window->size() != size)
            continue;
        const qreal ratio = window->devicePixelRatio();
        WindowCompositing::setShape(window, BackgroundModifier::outlineRegion((QSizeF(size) * ratio).toSize(),
                                                                              dragPreviewCornerRadius * ratio,
                                                                              false));
    }
}

} // namespace

EnvironmentsListView::EnvironmentsListView(ContentView *root, QWidget *parent)
    : QWidget(parent)
    , m_root(root)
    , m_store(root->store())
    , m_empty(new EmptyStateView([root] { root->navigate(PopoverScreen::form(FormMode::create()), false); },
                                 this))
    , m_searchArea(new QWidget(this))
    , m_searchBar(new SearchBar(root->searchText(), m_searchArea))
    , m_rows(new LazyRowStack([this](int index) { return createRow(index); },
                              [this](QWidget *widget, int index) { updateRow(widget, index); }, this))
    , m_list(new QWidget(this))
    , m_model(root->environmentsList())
    , m_storeChanged(
          m_store, [this] { showStoreChanges(); }, this) {
    setObjectName(QStringLiteral("environmentsList"));
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    auto *searchLayout = new QHBoxLayout(m_searchArea);
    searchLayout->setContentsMargins(12, 8, 12, 8);
    searchLayout->addWidget(m_searchBar);
    m_rows->setObjectName(QStringLiteral("environmentRows"));
    // The viewport accepts drags and passes their events to eventFilter, which sends them to
    // handleDropEvent.
    m_rows->viewport()->setAcceptDrops(true);
    m_rows->viewport()->installEventFilter(this);

    auto *listLayout = new QVBoxLayout(m_list);
    listLayout->setContentsMargins(0, 0, 0, 10);
    listLayout->setSpacing(0);
    listLayout->addWidget(m_searchArea);
    listLayout->addWidget(m_rows, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_list, 1);

    // The text goes to the root view first, because the model's build and isCurrent read the
    // search from it.
    connect(m_searchBar, &SearchBar::textChanged, this, [this](const QString &text) {
        m_root->setSearchText(text);
        rebuild();
    });
    // The root view tells the model first, having connected before any list.
    for (const auto changeSignal : {&EnvironmentStore::environmentsChanged, &EnvironmentStore::foldersChanged,
                                    &EnvironmentStore::topLevelOrderChanged})
        connect(m_store, changeSignal, this, &EnvironmentsListView::storeChanged);
    // A folder opens and closes inside its own animation.
    connect(m_root, &ContentView::expandedFolderIdsChanged, this, [this] {
        // The flag is set only for the duration of this rebuild, so the row stack animates this
        // change and not later ones.
        const QScopedValueRollback animated(m_animatedChange, true);
        rebuild();
    });
    // The first rebuild may take the entries another list screen left in the model, when isCurrent
    // still holds for them.
    rebuild();
}

// Reordering works on the saved top-level order, which shows only without a search.
bool EnvironmentsListView::canReorder() const {
    return m_root->searchText().isEmpty();
}

// The pending flag is ORed, so several changes before the scheduled update are animated if any one
// of them was.
void EnvironmentsListView::storeChanged() {
    // A change made inside an animation (a live move) keeps it when the list follows.
    m_pendingChangeAnimated = m_pendingChangeAnimated || m_animatedChange;
    m_storeChanged.schedule();
}

void EnvironmentsListView::showStoreChanges() {
    // m_shownBuild equal to the build count means no other screen has rebuilt the shared model
    // since this one took its entries; only then can the existing widgets be refreshed in place.
    if (m_model.keepsPlaces() && m_shownBuild == m_model.buildCount()) {
        m_pendingChangeAnimated = false;
        m_rows->refreshBuiltRows();
        return;
    }
    const QScopedValueRollback animated(m_animatedChange, m_pendingChangeAnimated);
    rebuild();
}

void EnvironmentsListView::rebuild() {
    // A direct rebuild shows any pending store change, so the scheduled update is dropped along
    // with its animation flag.
    m_storeChanged.cancel();
    m_pendingChangeAnimated = false;
    const bool empty = m_store->environments().isEmpty() && m_store->folders().isEmpty();
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
    const bool searchBar = m_store->environments().size() >= searchBarThreshold;
    // The bar fades only when its visibility changes while the list itself shows; behind the empty
    // state it just switches.
    if (searchBar != m_searchArea->isVisibleTo(this) && m_list->isVisibleTo(this)) {
        if (searchBar) {
            m_searchArea->show();
            Fade::in(m_searchArea);
        } else {
            Fade::outAndHide(m_searchArea);
        }
    }
    m_searchArea->setVisible(searchBar);
    // The entries built for the last list screen stand while nothing they depend on changed.
    const bool reduceMotion = DesktopReduceMotion::shared().isOn();
    if (!m_model.isCurrent(reduceMotion))
        m_model.build(reduceMotion);
    // The entries are kept here because createRow, updateRow and the drag code read them by row
    // position, while the model may be rebuilt for another screen.
    m_entries = m_model.entries();
    m_shownBuild = m_model.buildCount();
    m_rows->setItems(m_model.items(), m_animatedChange);
}

QWidget *EnvironmentsListView::createRow(int index) {
    const Entry &entry = m_entries.at(index);
    // Environments get a flat button that wraps an EnvironmentRowView; folders get a
    // FolderRowView.
    QWidget *row =
        entry.kind == Entry::Kind::Folder ? static_cast<QWidget *>(folderRow(entry)) : envRowButton(entry);
    row->setProperty(entryIndexProperty, index);
    // Every row, not only a top-level one: a row keeps its widget when the search that built it is
    // cleared and it shows the same environment at the top level. A drag starts from top-level entries
    // only.
    row->installEventFilter(this);
    return row;
}

void EnvironmentsListView::updateRow(QWidget *widget, int index) {
    const Entry &entry = m_entries.at(index);
    widget->setProperty(entryIndexProperty, index);
    // A row whose record went keeps what it shows until the rebuild that follows takes it away.
    if (!m_model.holdsRecord(entry))
        return;
    // A folder also gets a fresh toggle and add action, because the add action captures whether
    // the folder was open.
    if (entry.kind == Entry::Kind::Folder) {
        static_cast<FolderRowView *>(widget)->setState(
            m_model.folderState(entry), [this, id = entry.id] { m_root->toggleExpand(id); },
            addEnvironmentAction(entry));
        return;
    }
    // The button's EnvironmentRowView is looked up among its children; the kind check above has
    // already sent folders elsewhere.
    if (auto *row = widget->findChild<EnvironmentRowView *>())
        row->setEnvironment(m_model.environment(entry));
}

QPushButton *EnvironmentsListView::envRowButton(const Entry &entry) {
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("environmentRow"));
    button->setStyle(NoHighlightButtonStyle::shared());
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    // entry.compact selects the member layout of the row.
    auto *row = new EnvironmentRowView(m_model.environment(entry), entry.compact, m_store,
                                       m_root->tunnelManager(), button);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    // The click opens the detail screen of the environment the row shows at that moment, which
    // updateRow keeps current, not of the one the row was made with.
    connect(button, &QPushButton::clicked, this,
            [this, row] { m_root->navigate(PopoverScreen::detail(row->environment()), false); });
    connect(button, &QWidget::customContextMenuRequested, this,
            [this, button](const QPoint &position) { showEnvironmentMenu(button, position); });
    return button;
}

FolderRowView *EnvironmentsListView::folderRow(const Entry &entry) {
    auto *row = new FolderRowView(
        m_model.folderState(entry), [this, id = entry.id] { m_root->toggleExpand(id); },
        addEnvironmentAction(entry));
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this,
            [this, row](const QPoint &position) { showFolderMenu(row, position); });
    return row;
}

// The folder's first-member directory and whether the folder was closed are captured when the row
// is made or updated. When run, the action opens a folder that was closed, then opens the form for
// a new environment in it with that directory.
std::function<void()> EnvironmentsListView::addEnvironmentAction(const Entry &entry) const {
    const QString workingDirectory = m_model.firstMemberDirectory(entry.id);
    return [root = m_root, id = entry.id, collapsed = !m_root->expandedFolderIds().contains(entry.id),
            workingDirectory] {
        if (collapsed)
            root->toggleExpand(id);
        root->navigate(PopoverScreen::form(FormMode::createInFolder(id, workingDirectory)), false);
    };
}

void EnvironmentsListView::showEnvironmentMenu(QWidget *row, const QPoint &position) {
    const auto *view = row->findChild<EnvironmentRowView *>();
    if (!view)
        return;
    // The record is copied when the menu opens, so the actions work on it as it was shown then,
    // even if the row is reused meanwhile.
    const DevEnvironment environment = view->environment();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("environmentMenu"));
    // The menu deletes itself once closed, so each right-click makes a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Edit"), this, [this, environment] { edit(environment); });
    menu->addAction(QStringLiteral("Duplicate"), this, [this, environment] { duplicate(environment); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, environment] { deleteEnvironment(environment); });
    menu->popup(row->mapToGlobal(position));
}

void EnvironmentsListView::showFolderMenu(FolderRowView *row, const QPoint &position) {
    const EnvironmentFolder folder = row->state().folder;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("folderMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Edit"), this, [this, folder] { editFolder(folder); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, folder] { deleteFolder(folder); });
    menu->popup(row->mapToGlobal(position));
}

// Asks the popover for the height the list will have after the change; envDelta and topLevelDelta
// count rows added (positive) or removed. Each caller below calls it before changing the store.
void EnvironmentsListView::requestHeight(int envDelta, int topLevelDelta) const {
    if (PopoverHost *host = PopoverHost::current())
        host->animatePopoverHeight(m_root->currentEnvListHeight(envDelta, topLevelDelta), true);
}

void EnvironmentsListView::edit(const DevEnvironment &environment) {
    m_root->navigate(PopoverScreen::form(FormMode::edit(environment)), false);
}

void EnvironmentsListView::duplicate(const DevEnvironment &environment) {
    DevEnvironment copy = environment;
    copy.id = QUuid::createUuid();
    copy.name = environment.name + QStringLiteral(" (copy)");
    // A copy never takes over the running state or the process id.
    copy.status = RunStatus::Stopped;
    copy.pid.reset();
    // The copy adds a top-level row only when it sits outside a folder.
    requestHeight(1, copy.folderId ? 0 : 1);
    m_store->add(copy);
}

void EnvironmentsListView::deleteEnvironment(const DevEnvironment &environment) {
    requestHeight(-1, environment.folderId ? 0 : -1);
    m_store->deleteEnvironment(environment);
}

void EnvironmentsListView::editFolder(const EnvironmentFolder &folder) {
    m_root->navigate(PopoverScreen::folderForm(FolderFormMode::edit(folder)), false);
}

void EnvironmentsListView::deleteFolder(const EnvironmentFolder &folder) {
    // Example: a folder with 3 environments gives a top-level delta of +2, with the folder's own
    // row gone and its three environments counted at the top level.
    requestHeight(0, int(m_store->environments(folder.id).size()) - 1);
    m_store->deleteFolder(folder);
}

// Made anew on each call; it shares the dragged item through the root view, which startDrag sets.
TopLevelDropDelegate EnvironmentsListView::dropDelegate(const TopLevelItem &target) const {
    return TopLevelDropDelegate(target, m_store, &m_root->draggedTopLevelItem(), canReorder());
}

bool EnvironmentsListView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_rows->viewport())
        return handleDropEvent(event);
    // Any other watched widget is a row, since createRow installs the filter on each one.
    if (watched->isWidgetType())
        return handleDragSource(static_cast<QWidget *>(watched), event);
    return false;
}

bool EnvironmentsListView::handleDragSource(QWidget *row, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Only the left button arms a drag; the row and position are kept so the move can be
            // measured against them.
            m_pressedRow = row;
            m_pressPosition = mouse->position().toPoint();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressedRow != row || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - m_pressPosition).manhattanLength() <
                QApplication::startDragDistance())
            return false;
        // The press is disarmed at once, so further moves of the same press start no second drag.
        m_pressedRow = nullptr;
        const int index = row->property(entryIndexProperty).toInt();
        // Members, search results and stale positions are never dragged.
        if (!canReorder() || index < 0 || index >= m_entries.size() || !m_entries.at(index).topLevel)
            return false;
        // The drag runs its own event loop: start it once this event is done with. The row sees the move
        // too, so that it takes the press for a drag and not for the start of a click: the release that
        // ends the drag comes to it afterwards, at the place where the drag left it.
        QMetaObject::invokeMethod(
            this,
            [this, row = QPointer<QWidget>(row), item = *m_entries.at(index).topLevel] {
                startDrag(row, item);
            },
            Qt::QueuedConnection);
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_pressedRow = nullptr;
        return false;
    default:
        return false;
    }
}

void EnvironmentsListView::startDrag(QPointer<QWidget> row, const TopLevelItem &item) {
    // The row may have been deleted, or a search started, between queueing this call and now.
    if (!row || !canReorder())
        return;
    // The drop delegates read this item to know what is being dragged.
    m_root->draggedTopLevelItem() = item;
    auto *mime = new QMimeData;
    // The id travels as text, since handleDropEvent refuses any drag without text.
    mime->setText(UuidString::format(item.id));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap preview = dragPreview(row, item);
    drag->setPixmap(preview);
    // The hot spot keeps the pointer over the same point of the picture as on the row.
    drag->setHotSpot(row->mapFromGlobal(QCursor::pos()));
    if (!WindowCompositing::isActive()) {
        // The window that shows the picture under the pointer draws it over white, square: it is cut to
        // the picture's rounded outline once the drag has made it.
        QMetaObject::invokeMethod(
            this, [size = preview.deviceIndependentSize().toSize()] { cutDragPicture(size); },
            Qt::QueuedConnection);
    }
    // exec blocks until the drop or cancel, while the queued cut and the drop events are handled
    // inside its event loop.
    drag->exec(Qt::MoveAction);
    // The release went to the drag, so without this the button would stay drawn pressed.
    if (auto *button = qobject_cast<QPushButton *>(row.data()))
        button->setDown(false);
}

QPixmap EnvironmentsListView::dragPreview(QWidget *row, const TopLevelItem &item) const {
    const auto *view = row->findChild<EnvironmentRowView *>();
    // Folder rows, and any row without an EnvironmentRowView, are grabbed as they are drawn.
    if (item.kind != TopLevelItem::Kind::Env || !view)
        return row->grab();
    // Laid out and drawn without ever being shown: a parentless widget shown while the popover is open
    // would take the popup's grab and close it.
    EnvironmentRowView preview(view->environment(), false, m_store, m_root->tunnelManager());
    Colors::applyDarkPalette(&preview);
    preview.resize(dragPreviewWidth, HoverRow::height);
    preview.ensurePolished();
    // Parents before children, so that each layout works in the size its parent's gave it.
    QList<QWidget *> widgets{&preview};
    widgets += preview.findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        if (QLayout *layout = widget->layout())
            layout->activate();
    }
    const qreal ratio = row->devicePixelRatioF();
    // The pixmap is sized in device pixels with its ratio set, so it stays sharp and still
    // measures 338 by the row height.
    QPixmap pixmap(QSize(dragPreviewWidth, HoverRow::height) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, dragPreviewWidth, HoverRow::height), dragPreviewCornerRadius,
                        dragPreviewCornerRadius);
    painter.setClipPath(clip);
    painter.fillPath(clip, preview.palette().color(QPalette::Window));
    // Only the children are drawn, without the widget's own background: the rounded fill above
    // serves as the background.
    preview.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap;
}

// Gives no target for members, dividers, search results and points off any row, none of which
// accept a drop.
std::optional<TopLevelItem> EnvironmentsListView::dropTargetAt(const QPoint &position) const {
    const int index = m_rows->indexAt(position);
    if (index < 0 || index >= m_entries.size())
        return std::nullopt;
    return m_entries.at(index).topLevel;
}

bool EnvironmentsListView::handleDropEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // A drag without text did not come from this list, and is refused.
        if (!drag->mimeData()->hasText()) {
            drag->ignore();
            return true;
        }
        const std::optional<TopLevelItem> target = dropTargetAt(drag->position().toPoint());
        // Delegates are told only when the pointer crosses into another row: the old target exits,
        // and the new one enters if it validates.
        if (target != m_dropTarget) {
            if (m_dropTarget)
                dropDelegate(*m_dropTarget).dropExited();
            m_dropTarget = target;
            if (target && dropDelegate(*target).validateDrop()) {
                // The live move runs inside its own animation: the rows passed slide to their places.
                const QScopedValueRollback animated(m_animatedChange, true);
                dropDelegate(*target).dropEntered();
            }
        }
        // The viewport takes the drag as a whole; only top-level rows accept the drop.
        drag->accept();
        if (!target || !dropDelegate(*target).validateDrop()) {
            drag->setDropAction(Qt::IgnoreAction);
            // A DragEnter stays accepted even over a non-target, so the viewport keeps getting
            // moves; a move there is ignored, so the pointer shows no drop.
            if (event->type() == QEvent::DragMove)
                drag->ignore();
            return true;
        }
        const Qt::DropAction action = dropDelegate(*target).dropUpdated();
        drag->setDropAction(action);
        if (action == Qt::IgnoreAction && event->type() == QEvent::DragMove)
            drag->ignore();
        return true;
    }
    case QEvent::DragLeave:
        // The pointer left the viewport: the current target is told, so it can undo whatever it
        // did on entering.
        if (m_dropTarget)
            dropDelegate(*m_dropTarget).dropExited();
        m_dropTarget.reset();
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const std::optional<TopLevelItem> target = dropTargetAt(drop->position().toPoint());
        // The hover target is cleared without dropExited; the drop is then judged for the row
        // under the drop point alone.
        m_dropTarget.reset();
        if (target && dropDelegate(*target).validateDrop()) {
            TopLevelDropDelegate delegate = dropDelegate(*target);
            if (delegate.performDrop()) {
                drop->setDropAction(Qt::MoveAction);
                drop->accept();
                return true;
            }
        }
        // Every drag event is consumed here by returning true, so the viewport never handles one
        // itself.
        drop->ignore();
        return true;
    }
    default:
        return false;
    }
}
