/*
 * Tests the folder form and the folders list through the popover's ContentView. init starts a
 * fresh AppFixture, and the tests navigate to the folders list and then the form in create or edit
 * mode, find widgets by object name, click them, and check the EnvironmentStore and its
 * folders.json afterwards. The cases cover name checks and trimming, the working folder id a new
 * form gets (which also keys its icon), delete asking first and moving the folder's environments
 * out, rows with counts, running marks and dividers, and the popover's height when a folder is
 * deleted from the row menu.
 */
#include "AppFixture.h"
#include "HeldProcess.h"
#include "IconFixtures.h"
#include "LocalHttpServer.h"
#include "RowMenu.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Models/UuidString.h"
#include "Services/EnvironmentStore.h"
#include "Services/FaviconService.h"
#include "Views/ContentView.h"
#include "Views/FolderFormView.h"
#include "Views/FolderRowView.h"
#include "Views/FoldersListView.h"
#include "Views/Helpers/AlertOverlay.h"
#include "Views/IconEditorView.h"
#include "Views/LazyRowStack.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

using TestRecords::environment;
using TestRecords::folder;

} // namespace

// The folder form and the folders list, driven through the popover's root view.
class TestFolderScreens : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<AppFixture> m_app;
    // The process of a record a case shows as running; it outlives the application, which ends it.
    std::unique_ptr<HeldProcess> m_process = std::make_unique<HeldProcess>();
    // Not owned; cleared in cleanup before the application that holds it goes away.
    ContentView *m_content = nullptr;

    EnvironmentStore *store() const { return m_app->store(); }
    qreal popoverHeight() const { return m_app->popover()->contentSize().height(); }
    // folders.json lies in the same directory as the store's storage file.
    QString foldersFile() const { return QFileInfo(store()->storageURL()).absolutePath() + "/folders.json"; }

    // Null when another kind of screen is shown, which the tests check with QVERIFY or QCOMPARE.
    template <typename View> View *shown() const { return qobject_cast<View *>(m_content->screenWidget()); }

    FolderFormView *openForm(const FolderFormMode &mode) {
        // The folders list comes first, then the form; the result is null if the form did not
        // become the shown screen.
        m_content->navigate(PopoverScreen::foldersList(), false);
        m_content->navigate(PopoverScreen::folderForm(mode), false);
        return shown<FolderFormView>();
    }

    static QPushButton *button(QWidget *screen, const QString &name) {
        // Returns null when no such button exists, which is how a create form is shown to lack a
        // delete button.
        return screen->findChild<QPushButton *>(name);
    }

    static void setName(FolderFormView *form, const QString &text) {
        form->findChild<QLineEdit *>(QStringLiteral("nameField"))->setText(text);
    }

    QList<QPushButton *> rowButtons() const {
        auto *rows = shown<FoldersListView>()->rows();
        QList<QPushButton *> buttons;
        for (int index = 0; index < rows->items().size(); ++index) {
            // Anything at an index that is not a push button, such as a divider, is skipped: two
            // folders give three items but two buttons.
            if (auto *widget = qobject_cast<QPushButton *>(rows->widgetAt(index)))
                buttons.append(widget);
        }
        return buttons;
    }

    // Opens a row's context menu and runs the item with the given title.
    static void chooseFromMenu(QWidget *row, const QString &title) {
        // The menu must hold exactly Edit, a separator and Delete before the item with the given
        // title is chosen.
        QCOMPARE(RowMenu::open(row), QStringList({"Edit", "-", "Delete"}));
        QVERIFY(RowMenu::choose(title));
    }

private Q_SLOTS:
    void init() {
        // Each test gets a new application and store, so records from one test never reach the
        // next.
        m_app = std::make_unique<AppFixture>();
        m_app->start();
        m_content = m_app->content();
        QVERIFY(m_content);
    }

    void cleanup() {
        m_content = nullptr;
        m_app.reset();
        // A fresh process for the next test, since the application that just ended finished the
        // old one.
        m_process = std::make_unique<HeldProcess>();
    }

    void newFormIsValidOnlyWithANonBlankName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        // Tabs and a no-break space count as blank.
        QTest::newRow("blanks and tabs") << " \t \u00a0" << false;
        QTest::newRow("one letter") << "x" << true;
        QTest::newRow("padded") << "  Kit\t" << true;
        // A line break alone is accepted as a name.
        QTest::newRow("line break") << "\n" << true;
    }

    void newFormIsValidOnlyWithANonBlankName() {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        FolderFormView *form = openForm(FolderFormMode::create());
        QVERIFY(form);
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("formTitle"))->text(),
                 QStringLiteral("New Folder"));
        QVERIFY(!button(form, QStringLiteral("deleteButton")));
        QPushButton *confirm = button(form, QStringLiteral("confirmButton"));
        QCOMPARE(confirm->text(), QStringLiteral("Add"));
        // A new form starts with an empty name, so the Add button is disabled until a name is
        // typed.
        QVERIFY(!confirm->isEnabled());
        setName(form, name);
        QCOMPARE(confirm->isEnabled(), valid);
        QCOMPARE(form->isValid(), valid);
    }

    void addCreatesTheFolderUnderTheWorkingIdWithATrimmedName() {
        // An environment is added first so that the top-level order has an earlier entry, and the
        // new folder must be appended after it.
        store()->add(environment(QStringLiteral("api")));
        FolderFormView *form = openForm(FolderFormMode::create());
        const QUuid workingId = form->workingFolderId();
        QVERIFY(!workingId.isNull());
        setName(form, QStringLiteral(" \tProject  Kit \t"));
        QTest::mouseClick(button(form, QStringLiteral("confirmButton")), Qt::LeftButton);
        QCOMPARE(store()->folders().size(), 1);
        // Only the ends are trimmed: " \tProject  Kit \t" becomes "Project  Kit", keeping the
        // inner double space, and the folder takes the working id.
        QCOMPARE(store()->folders().first(), (EnvironmentFolder{workingId, QStringLiteral("Project  Kit")}));
        QCOMPARE(store()->topLevelOrder().last(), (TopLevelItem{TopLevelItem::Kind::Folder, workingId}));
        QCOMPARE(m_content->screen(), PopoverScreen::foldersList());
        // Every opening of a new form has a new working id.
        QVERIFY(openForm(FolderFormMode::create())->workingFolderId() != workingId);
    }

    void editRenamesTheFolderKeepingItsId() {
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        store()->addFolder(folder(QStringLiteral("Other")));
        FolderFormView *form = openForm(FolderFormMode::edit(tools));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("formTitle"))->text(),
                 QStringLiteral("Edit Folder"));
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("nameField"))->text(), QStringLiteral("Tools"));
        QCOMPARE(form->workingFolderId(), tools.id);
        QVERIFY(button(form, QStringLiteral("deleteButton")));
        QPushButton *confirm = button(form, QStringLiteral("confirmButton"));
        QCOMPARE(confirm->text(), QStringLiteral("Save"));
        QVERIFY(confirm->isEnabled());
        // The name of another folder is accepted.
        setName(form, QStringLiteral("  Other "));
        QTest::mouseClick(confirm, Qt::LeftButton);
        // Names need not be unique; the folder keeps its id and its place.
        QCOMPARE(store()->folders().first(), (EnvironmentFolder{tools.id, QStringLiteral("Other")}));
        QCOMPARE(store()->folders().size(), 2);
        QCOMPARE(m_content->screen(), PopoverScreen::foldersList());
    }

    void cancelLeavesTheStoreAndItsFilesAlone_data() {
        QTest::addColumn<bool>("editing");
        QTest::newRow("create") << false;
        QTest::newRow("edit") << true;
    }

    void cancelLeavesTheStoreAndItsFilesAlone() {
        QFETCH(bool, editing);
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        const QList<EnvironmentFolder> before = store()->folders();
        // Not empty, because adding the folder wrote the file; the same bytes must still be there
        // after the cancel.
        const QByteArray bytes = TestSandbox::readFile(foldersFile());
        QVERIFY(!bytes.isEmpty());
        FolderFormView *form = openForm(editing ? FolderFormMode::edit(tools) : FolderFormMode::create());
        setName(form, QStringLiteral("Changed"));
        QTest::mouseClick(button(form, QStringLiteral("cancelButton")), Qt::LeftButton);
        QCOMPARE(m_content->screen(), PopoverScreen::foldersList());
        QCOMPARE(store()->folders(), before);
        QCOMPARE(TestSandbox::readFile(foldersFile()), bytes);
    }

    void anIconSetBeforeAddBelongsToTheNewFolder_data() {
        QTest::addColumn<bool>("add");
        QTest::newRow("add") << true;
        QTest::newRow("cancel") << false;
    }

    void anIconSetBeforeAddBelongsToTheNewFolder() {
        QFETCH(bool, add);
        LocalHttpServer server;
        // The local page links an icon that the server answers as a 32 by 32 PNG.
        server.setAnswer("/",
                         LocalHttpServer::Answer{.body = "<html><head><link rel=icon href='/icon.png'>"});
        server.setAnswer("/icon.png", LocalHttpServer::Answer{.body = IconFixtures::image(32, 32, Qt::blue),
                                                              .contentType = "image/png"});
        FolderFormView *form = openForm(FolderFormMode::create());
        const QUuid workingId = form->workingFolderId();
        // The icon is keyed by the working id before any folder with that id exists.
        QCOMPARE(form->iconEditor()->rawKey(), "folder_" + UuidString::format(workingId));
        form->iconEditor()->iconButton()->click();
        auto *url = form->findChild<QLineEdit *>(QStringLiteral("iconURLField"));
        // The blanks around the URL check that the field is trimmed before fetching; Return
        // submits it.
        url->setText("  " + server.url("/").toString() + "\t");
        QTest::keyClick(url, Qt::Key_Return);
        // Waits up to 15 seconds for the shared service to finish the fetch.
        QVERIFY(QTest::qWaitFor([] { return !FaviconService::shared().isFetching(); }, 15000));
        QVERIFY(FaviconService::shared().hasIconForFolder(workingId));
        // A success closes the editor and empties its field.
        QVERIFY(!form->iconEditor()->isEditing());
        QCOMPARE(url->text(), QString());

        setName(form, QStringLiteral("Kit"));
        QTest::mouseClick(
            button(form, add ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton")),
            Qt::LeftButton);
        QCOMPARE(store()->folders().size(), add ? 1 : 0);
        if (add)
            QCOMPARE(store()->folders().first().id, workingId);
        // Cancelled, the icon stays cached under a key no folder uses.
        QVERIFY(FaviconService::shared().hasIconForFolder(workingId));
        // The shared service keeps icons between tests, so this one is removed here.
        FaviconService::shared().removeIcon("folder_" + UuidString::format(workingId));
    }

    void deleteAlertTitleFollowsTheNameField_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("saved name") << "Tools"
                                    << "Delete \"Tools\"?";
        QTest::newRow("typed, padded") << "  Kit\t"
                                       << "Delete \"Kit\"?";
        // A blank or cleared field makes the title fall back to "folder".
        QTest::newRow("blank") << " \t"
                               << "Delete \"folder\"?";
        QTest::newRow("cleared") << ""
                                 << "Delete \"folder\"?";
    }

    void deleteAlertTitleFollowsTheNameField() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        FolderFormView *form = openForm(FolderFormMode::edit(tools));
        setName(form, name);
        // The title follows the field as typed, not the saved name.
        QTest::mouseClick(button(form, QStringLiteral("deleteButton")), Qt::LeftButton);
        auto *alert = form->findChild<AlertOverlay *>();
        QVERIFY(alert);
        QCOMPARE(alert->title(), title);
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("alertMessage"))->text(),
                 QStringLiteral("The environments inside will be moved out of the folder."));
    }

    void deleteAsksFirstAndMovesTheEnvironmentsOut() {
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->add(environment(QStringLiteral("top")));
        store()->addFolder(tools);
        store()->add(environment(QStringLiteral("member"), tools.id));
        const QUuid memberId = store()->environments().last().id;
        FolderFormView *form = openForm(FolderFormMode::edit(tools));
        // A blank name does not stop the delete; it only changes the alert's title.
        setName(form, QString());

        QTest::mouseClick(button(form, QStringLiteral("deleteButton")), Qt::LeftButton);
        QTest::mouseClick(button(form, QStringLiteral("alertCancelButton")), Qt::LeftButton);
        // Waits, since the overlay may be removed later than the click.
        QTRY_VERIFY(!form->findChild<AlertOverlay *>());
        QCOMPARE(store()->folders().size(), 1);
        QCOMPARE(shown<FolderFormView>(), form);

        QTest::mouseClick(button(form, QStringLiteral("deleteButton")), Qt::LeftButton);
        QTest::mouseClick(button(form, QStringLiteral("alertDestructiveButton")), Qt::LeftButton);
        // Confirming removes the folder, takes the member out of it, appends the member to the end
        // of the top-level order, and returns to the list.
        QVERIFY(store()->folders().isEmpty());
        QCOMPARE(store()->environments().last().folderId, std::nullopt);
        QCOMPARE(store()->topLevelOrder().last(), (TopLevelItem{TopLevelItem::Kind::Env, memberId}));
        QCOMPARE(m_content->screen(), PopoverScreen::foldersList());
    }

    void emptyListOffersTwoWaysToANewFolder_data() {
        QTest::addColumn<QString>("buttonName");
        QTest::newRow("empty state") << "newFolderButton";
        QTest::newRow("header") << "addFolderButton";
    }

    void emptyListOffersTwoWaysToANewFolder() {
        QFETCH(QString, buttonName);
        m_content->navigate(PopoverScreen::foldersList(), false);
        auto *list = shown<FoldersListView>();
        QVERIFY(list);
        // With no folders, the empty state is shown in the list and the rows are hidden;
        // visibility is checked relative to the list.
        QVERIFY(list->findChild<QWidget *>(QStringLiteral("foldersEmptyState"))->isVisibleTo(list));
        QVERIFY(!list->rows()->isVisibleTo(list));
        QTest::mouseClick(button(list, buttonName), Qt::LeftButton);
        QCOMPARE(m_content->screen(), PopoverScreen::folderForm(FolderFormMode::create()));
    }

    void rowsShowCountsRunningMarksAndDividersBetween() {
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        const EnvironmentFolder empty = folder(QStringLiteral("Empty"));
        store()->addFolder(tools);
        store()->addFolder(empty);
        for (const char *name : {"a", "b", "c"})
            store()->add(environment(QString::fromLatin1(name), tools.id));
        const QUuid running = store()->environments().at(1).id;
        // The second of the three Tools environments is marked as running, using the held
        // process's pid.
        store()->setRunning(running, m_process->pid());
        m_content->navigate(PopoverScreen::foldersList(), false);
        auto *list = shown<FoldersListView>();
        list->resize(340, 300);
        // Waits for the rows to be built once the list has room for them.
        QTRY_COMPARE(rowButtons().size(), 2);
        // Row, divider, row: no divider after the last.
        const QList<LazyRowStack::Item> items = list->rows()->items();
        QCOMPARE(items.size(), 3);
        QVERIFY(!items.at(0).divider && items.at(1).divider && !items.at(2).divider);

        auto *first = rowButtons().first()->findChild<FolderRowView *>();
        // Tools holds three environments, one of them running, so the text reads "3 envs" and the
        // add-environment button is hidden.
        QCOMPARE(first->state(), (FolderRowView::State{tools, 3, false, true}));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("countText"))->text(), QStringLiteral("3 envs"));
        QVERIFY(!first->findChild<QWidget *>(QStringLiteral("addEnvironmentButton"))->isVisibleTo(first));
        QCOMPARE(rowButtons().last()->findChild<FolderRowView *>()->state(),
                 (FolderRowView::State{empty, 0, false, false}));

        store()->setStopped(running);
        // Stopping the environment clears the running mark on the next read of the row's state.
        QVERIFY(!rowButtons().first()->findChild<FolderRowView *>()->state().hasRunningChild);
    }

    void clickAndEditOpenTheFormThatComesBackHere_data() {
        QTest::addColumn<bool>("viaMenu");
        QTest::newRow("click") << false;
        QTest::newRow("menu") << true;
    }

    void clickAndEditOpenTheFormThatComesBackHere() {
        QFETCH(bool, viaMenu);
        const EnvironmentFolder tools = folder(QStringLiteral("Tools"));
        store()->addFolder(tools);
        m_content->navigate(PopoverScreen::foldersList(), false);
        shown<FoldersListView>()->resize(340, 300);
        QTRY_COMPARE(rowButtons().size(), 1);
        QPushButton *row = rowButtons().first();
        if (viaMenu)
            chooseFromMenu(row, QStringLiteral("Edit"));
        else
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 20));
        // Both ways open the form in edit mode for the row's folder, and its cancel returns to the
        // list.
        QCOMPARE(m_content->screen(), PopoverScreen::folderForm(FolderFormMode::edit(tools)));
        QTest::mouseClick(button(m_content->screenWidget(), QStringLiteral("cancelButton")), Qt::LeftButton);
        QCOMPARE(m_content->screen(), PopoverScreen::foldersList());
    }

    void menuDeleteSizesThePopoverFirstWithoutAsking_data() {
        QTest::addColumn<int>("folders");
        // The expected popover content height at the moment foldersChanged first fires.
        QTest::addColumn<int>("heightAtChange");
        QTest::newRow("the only folder") << 1 << 237;
        QTest::newRow("one of five") << 5 << 251;
    }

    void menuDeleteSizesThePopoverFirstWithoutAsking() {
        QFETCH(int, folders);
        QFETCH(int, heightAtChange);
        const EnvironmentFolder first = folder(QStringLiteral("first"));
        store()->addFolder(first);
        store()->add(environment(QStringLiteral("member"), first.id));
        for (int index = 1; index < folders; ++index)
            store()->addFolder(folder(QStringLiteral("f%1").arg(index)));
        m_content->navigate(PopoverScreen::foldersList(), false);
        QCoreApplication::processEvents();
        // From the smallest popover every asked-for height is a growth, applied at once.
        m_app->popover()->setContentSize(QSizeF(340, 200));
        std::optional<qreal> seenAtChange;
        // The connection's context: it ends when this object goes out of scope, before the locals
        // the lambda captures by reference do.
        QObject watching;
        connect(store(), &EnvironmentStore::foldersChanged, &watching, [&] {
            // Only the first change is recorded, so a later resize cannot overwrite it.
            if (!seenAtChange)
                seenAtChange = popoverHeight();
        });
        QTRY_VERIFY(!rowButtons().isEmpty());
        // Delete from the menu asks nothing: the store changes at once, and the folder's
        // environment is moved out.
        chooseFromMenu(rowButtons().first(), QStringLiteral("Delete"));
        QCOMPARE(seenAtChange, std::optional<qreal>(heightAtChange));
        QCOMPARE(store()->folders().size(), folders - 1);
        QCOMPARE(store()->environments().first().folderId, std::nullopt);
        // The empty state shows only when the deleted folder was the last one.
        QCOMPARE(shown<FoldersListView>()
                     ->findChild<QWidget *>(QStringLiteral("foldersEmptyState"))
                     ->isVisibleTo(m_content->screenWidget()),
                 folders == 1);
    }
};

TOLVIN_TEST_MAIN(TestFolderScreens)
#include "tst_FolderScreens.moc"
