/*
 * Lists the store's folders in a lazily built row stack, or shows an empty state with a "New
 * Folder" button when there are none. refresh turns the folder list into stack items with dividers
 * between them, plus a parallel list m_rowFolders. createRow and updateRow read that list by the
 * same index to build each row's State. Each row is a flat button around a FolderRowView with no
 * toggle and no add action, and a click on it opens the folder's editor. Store signals reach
 * refresh through m_storeChanged. The context menu offers Edit and Delete, and Delete resizes the
 * popover before the store removes the folder.
 */
#include "FoldersListView.h"

#include "FolderRowView.h"
#include "Helpers/BackButton.h"
#include "Helpers/Colors.h"
#include "Helpers/Fonts.h"
#include "Helpers/NoHighlightButtonStyle.h"
#include "Helpers/PopoverHost.h"
#include "Helpers/Symbol.h"
#include "Helpers/TextLabel.h"
#include "Helpers/UserTextLabel.h"
#include "LazyRowStack.h"
#include "MainPopoverSizing.h"
#include "Services/EnvironmentStore.h"
#include "SettingsView/SettingDivider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The height of each folder row's stack item; dividers take 1.
constexpr int rowHeight = 48;

// Counts the folder's environments and marks the folder running when any of them runs; the row is
// never expanded here. For example, 3 members with one running gives {folder, 3, false, true}.
FolderRowView::State rowState(const EnvironmentStore &store, const EnvironmentFolder &folder) {
    const QList<DevEnvironment> members = store.environments(folder.id);
    const bool running = std::any_of(members.cbegin(), members.cend(), [](const DevEnvironment &member) {
        return member.status == RunStatus::Running;
    });
    return {folder, int(members.size()), false, running};
}

} // namespace

FoldersListView::FoldersListView(EnvironmentStore *store, std::function<void()> onBack,
                                 std::function<void()> onAddFolder,
                                 std::function<void(const EnvironmentFolder &)> onEditFolder, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_onAddFolder(std::move(onAddFolder))
    , m_onEditFolder(std::move(onEditFolder))
    // While the popover is open no parentless widget may be shown (it would take the popup's grab and
    // close it): the stack has its widget before its first page, which it shows.
    , m_content(new QStackedLayout(new QWidget(this)))
    , m_empty(emptyState())
    , m_rows(new LazyRowStack([this](int index) { return createRow(index); },
                              [this](QWidget *widget, int index) { updateRow(widget, index); }))
    , m_storeChanged(
          store, [this] { refresh(); }, this) {
    setObjectName(QStringLiteral("foldersListView"));
    m_rows->setObjectName(QStringLiteral("folderRows"));

    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 10);
    listLayout->addWidget(m_rows);
    // The order of these adds sets the pages: 0 is the empty state and 1 is the list, as refresh
    // picks them.
    m_content->addWidget(m_empty);
    m_content->addWidget(list);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header(std::move(onBack)));
    layout->addWidget(new SettingDivider(nullptr, 12, 0));
    // The stack's holder widget takes all the height left below the header and divider.
    layout->addWidget(m_content->parentWidget(), 1);

    // Both store signals go to m_storeChanged's schedule rather than straight to refresh.
    connect(m_store, &EnvironmentStore::foldersChanged, &m_storeChanged, &NextTurnCall::schedule);
    connect(m_store, &EnvironmentStore::environmentsChanged, &m_storeChanged, &NextTurnCall::schedule);
    // Fills the list once at construction, before any store change.
    refresh();
}

QWidget *FoldersListView::header(std::function<void()> onBack) {
    QFont titleFont = Fonts::system(12, QFont::Bold);
    // Spaces the title's capital letters 1.5 pixels apart.
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    auto *title = TextLabel::create(QStringLiteral("FOLDERS"), titleFont, Colors::secondary());
    title->setObjectName(QStringLiteral("foldersTitle"));
    // On the line of the Back button's 13-pixel text, so that the two share their baseline.
    title->setFixedHeight(Fonts::lineHeight(13));
    title->setAlignment(Qt::AlignCenter);

    auto *add = new QPushButton;
    add->setObjectName(QStringLiteral("addFolderButton"));
    add->setAccessibleName(QStringLiteral("Add folder"));
    add->setStyle(NoHighlightButtonStyle::shared());
    add->setFocusPolicy(Qt::NoFocus);
    add->setCursor(Qt::PointingHandCursor);
    add->setIcon(QIcon(
        Symbol::pixmap(QStringLiteral("folder.badge.plus"), 13, Colors::secondary(), devicePixelRatioF())));
    add->setIconSize(QSize(Symbol::sideFor(13), Symbol::sideFor(13)));
    // On one line of the header's 13-pixel text, as the Back button.
    add->setFixedHeight(Fonts::lineHeight(13));
    connect(add, &QPushButton::clicked, this, [this] { m_onAddFolder(); });

    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(16, 10, 16, 10);
    row->addWidget(new BackButton(std::move(onBack)));
    row->addStretch(1);
    row->addWidget(add);

    auto *titleLine = new QWidget;
    auto *titleLayout = new QHBoxLayout(titleLine);
    titleLayout->setContentsMargins(16, 10, 16, 10);
    titleLayout->addWidget(title);

    // The title lies centred beneath the row of buttons, on their line.
    auto *bar = new QWidget;
    // StackAll lays both lines over each other. Raising the buttons keeps the title line from
    // covering the Back and add buttons, so clicks reach them.
    auto *layers = new QStackedLayout(bar);
    layers->setStackingMode(QStackedLayout::StackAll);
    layers->addWidget(buttons);
    layers->addWidget(titleLine);
    buttons->raise();
    return bar;
}

QWidget *FoldersListView::emptyState() {
    auto *symbol = new QLabel;
    symbol->setPixmap(Symbol::pixmap(QStringLiteral("folder"), 32,
                                     Colors::withOpacity(Colors::secondary(), 0.4), devicePixelRatioF()));
    auto *title = TextLabel::create(QStringLiteral("No folders yet"), Fonts::system(13, QFont::Medium),
                                    Colors::secondary());
    auto *text = new UserTextLabel(Fonts::system(11), Colors::withOpacity(Colors::secondary(), 0.7), 0);
    text->setText(QStringLiteral("Create a folder to group related environments."));
    text->setAlignment(Qt::AlignCenter);
    text->setContentsMargins(24, 0, 24, 0);

    auto *add = new QPushButton(QStringLiteral("New Folder"));
    add->setObjectName(QStringLiteral("newFolderButton"));
    add->setFont(Fonts::system(12, QFont::Medium));
    add->setCursor(Qt::PointingHandCursor);
    add->setFocusPolicy(Qt::NoFocus);
    add->setIcon(QIcon(
        Symbol::pixmap(QStringLiteral("folder.badge.plus"), 12, Colors::primary(), devicePixelRatioF())));
    // The text uses the primary color, the border is primary at 25% opacity, and the pressed
    // background is primary at 10%. The last two are written with alpha.
    add->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                       "border-radius: 6px; padding: 4px 10px; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(Colors::primary().name(), Colors::primaryAt(0.25).name(QColor::HexArgb),
                 Colors::primaryAt(0.1).name(QColor::HexArgb)));
    // As high as a bordered button of its size, whatever the font.
    add->setFixedHeight(26);
    connect(add, &QPushButton::clicked, this, [this] { m_onAddFolder(); });

    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("foldersEmptyState"));
    auto *layout = new QVBoxLayout(empty);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addWidget(add, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return empty;
}

void FoldersListView::refresh() {
    const QList<EnvironmentFolder> &folders = m_store->folders();
    // Page 0 is the empty state and page 1 is the row list.
    m_content->setCurrentIndex(folders.isEmpty() ? 0 : 1);
    QList<LazyRowStack::Item> items;
    // m_rowFolders stays index for index with the items: nullopt for a divider, the folder for a
    // row. Folders A and B give the items [A, divider, B] and the entries [A, nullopt, B].
    m_rowFolders.clear();
    for (qsizetype index = 0; index < folders.size(); ++index) {
        const EnvironmentFolder &folder = folders.at(index);
        if (index > 0) {
            // A divider goes before every folder but the first, keyed by that folder's id, 1 pixel
            // high and inset on both sides.
            items.append({LazyRowStack::Key{folder.id}.divider(), 1, LazyRowStack::dividerInset,
                          LazyRowStack::dividerInset, true});
            m_rowFolders.append(std::nullopt);
        }
        items.append({{folder.id}, rowHeight, 0, 0, false});
        m_rowFolders.append(folder);
    }
    m_rows->setItems(std::move(items));
}

QPushButton *FoldersListView::createRow(int index) {
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("folderRowButton"));
    button->setStyle(NoHighlightButtonStyle::shared());
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    // Expects a folder row's index, since a divider's entry is empty. Passing no actions gives a
    // right chevron, no "+" button and no press handling of its own, so clicks reach the button.
    auto *row = new FolderRowView(rowState(*m_store, *m_rowFolders.at(index)), {}, {}, button);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    // Reads the folder from the row's current State, so a row that updateRow has refreshed opens
    // the latest values.
    connect(button, &QPushButton::clicked, this, [this, row] { m_onEditFolder(row->state().folder); });
    // The position arrives in the button's coordinates and is mapped to the screen in showMenu.
    connect(button, &QWidget::customContextMenuRequested, this,
            [this, button](const QPoint &position) { showMenu(button, position); });
    return button;
}

void FoldersListView::updateRow(QWidget *widget, int index) {
    // Gives a reused row a new State and again no actions; a widget without a FolderRowView is
    // left as it is.
    if (auto *row = widget->findChild<FolderRowView *>())
        row->setState(rowState(*m_store, *m_rowFolders.at(index)), {}, {});
}

void FoldersListView::showMenu(QWidget *row, const QPoint &position) {
    const auto *view = row->findChild<FolderRowView *>();
    if (!view)
        return;
    // Copies the folder, so the menu's actions keep it even if the row is rebuilt before the user
    // picks one.
    const EnvironmentFolder folder = view->state().folder;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("folderMenu"));
    // The menu deletes itself when it closes, so each right-click makes a new one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Edit"), this, [this, folder] { m_onEditFolder(folder); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, folder] { deleteFolder(folder); });
    menu->popup(row->mapToGlobal(position));
}

void FoldersListView::deleteFolder(const EnvironmentFolder &folder) {
    // Animates the popover to the height for one folder fewer before deleting. With no current
    // host, the folder is only deleted.
    if (PopoverHost *host = PopoverHost::current())
        host->animatePopoverHeight(MainPopoverSizing::foldersListHeight(int(m_store->folders().size()) - 1),
                                   true);
    m_store->deleteFolder(folder);
}
