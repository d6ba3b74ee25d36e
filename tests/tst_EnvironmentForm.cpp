/*
 * Tests the environment form through the running application: each test gets a fresh fixture,
 * opens the form on the popover's content view in a given mode, types into its fields by object
 * name, clicks its buttons and then checks the store and the screen it navigated to. The static
 * port parser is tested on its own, with no form. The folder picker is a popup menu, read through
 * the application's active popup. The browse button goes through a fake panel that reads its
 * answer from the shared PanelScript member and records what it was asked. A held process stands
 * in for a running record and is ended only after the application is gone.
 */
#include "AppFixture.h"
#include "FakePanel.h"
#include "HeldProcess.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentFormView.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/FormField.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>

// Registers FormMode as a metatype so it can be a QTest data column in the mode table below.
Q_DECLARE_METATYPE(FormMode)

namespace {} // namespace

// The environment form, driven through the popover's root view.
class TestEnvironmentForm : public QObject {
    Q_OBJECT

private:
    // Built and started anew in init for every test function and data row, and destroyed in
    // cleanup.
    std::unique_ptr<AppFixture> m_app;
    // The process of a record a case shows as running; it outlives the application, which ends it.
    std::unique_ptr<HeldProcess> m_process;
    // Not owned: it points into the fixture's content view, so cleanup clears it before the
    // fixture is destroyed.
    ContentView *m_content = nullptr;
    // Shared script for the fake save panel: the factory in initTestCase hands each FakePanel a
    // pointer to this member, so a test sets answer and path before clicking browse and reads ran,
    // fileMode and directory afterwards.
    PanelScript m_panel;

    EnvironmentStore *store() const { return m_app->store(); }

    // Shows the form screen for the mode and returns its widget, or null if the shown screen is
    // not an EnvironmentFormView.
    EnvironmentFormView *open(const FormMode &mode) {
        m_content->navigate(PopoverScreen::form(mode), false);
        return qobject_cast<EnvironmentFormView *>(m_content->screenWidget());
    }

    // Finds a child by object name; a missing name gives null, and callers dereference the result
    // without checking.
    static QLineEdit *field(QWidget *form, const char *name) {
        return form->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    static QPushButton *button(QWidget *form, const char *name) {
        return form->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Sets all four text fields at once; leaving out the port writes an empty port field rather
    // than leaving the old text.
    static void fill(QWidget *form, const QString &name, const QString &command, const QString &directory,
                     const QString &port = {}) {
        field(form, "nameField")->setText(name);
        field(form, "commandField")->setText(command);
        field(form, "directoryField")->setText(directory);
        field(form, "portField")->setText(port);
    }
    // All editor picker segments share the object name "ideSegment", so this gives every segment
    // the form built.
    static QList<QPushButton *> segments(QWidget *form) {
        return form->findChildren<QPushButton *>(QStringLiteral("ideSegment"));
    }
    // Texts of the checked segments in find order; an empty list means no segment is selected.
    static QStringList checkedSegments(QWidget *form) {
        QStringList checked;
        for (QPushButton *segment : segments(form)) {
            if (segment->isChecked())
                checked.append(segment->text());
        }
        return checked;
    }

    // An item's title as the menu shows it: "&&" reads "&", a single "&" marks a shortcut and is not drawn.
    static QString shownTitle(const QAction *item) { return item->iconText(); }

    // Opens the folder menu and gives its items as "title" or "title ✓", separators as "-".
    static QMenu *openFolderMenu(QWidget *form, QStringList *titles) {
        // The click opens the menu as the active popup; if no QMenu is active the result is null
        // and titles is left untouched.
        button(form, "folderMenuButton")->click();
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The form marks the current folder by giving its item an icon, which is written here as a
        // trailing check mark.
        if (menu) {
            for (QAction *item : menu->actions())
                titles->append(item->isSeparator() ? QStringLiteral("-")
                                                   : shownTitle(item) + (item->icon().isNull() ? "" : " ✓"));
        }
        return menu;
    }

    // Triggers the first item whose shown title matches, then closes the menu whether or not any
    // item matched.
    static void choose(QMenu *menu, const QString &title) {
        for (QAction *item : menu->actions()) {
            if (shownTitle(item) == title) {
                item->trigger();
                break;
            }
        }
        menu->close();
    }

    // Text of the label that shows the chosen folder's name, or "None" when there is none.
    QString folderMenuText(QWidget *form) const {
        return form->findChild<QLabel *>(QStringLiteral("folderMenuText"))->text();
    }

    // With no name this returns the first stored record; otherwise the first with that name, or a
    // default-constructed record when none matches.
    DevEnvironment stored(const QString &name = {}) const {
        for (const DevEnvironment &record : store()->environments()) {
            if (name.isEmpty() || record.name == name)
                return record;
        }
        return {};
    }

private Q_SLOTS:
    // Installed once for all tests, so every panel the application asks for is a FakePanel bound
    // to m_panel and no real dialog opens.
    void initTestCase() {
        AppDelegate::setPanelFactory([this] { return std::make_unique<FakePanel>(&m_panel); });
    }

    // The script is reset by assignment after start, which keeps m_panel's address, so a panel
    // made during start still sees the reset values.
    void init() {
        m_app = std::make_unique<AppFixture>();
        m_app->start();
        m_content = m_app->content();
        QVERIFY(m_content);
        m_panel = PanelScript();
    }

    // The fixture goes before the held process: the application ends that process, so the process
    // must still exist while the fixture is torn down.
    void cleanup() {
        m_content = nullptr;
        m_app.reset();
        m_process.reset();
    }

    // portFromText accepts an optional sign and ASCII digits within qint64 range and does no port
    // range check, so -1, 0 and 70000 all parse. It gives no value for whitespace anywhere,
    // including a line feed, for a sign alone, a hex prefix, non-ASCII digits or overflow.
    void portText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("port");
        const std::optional<qint64> none;
        QTest::newRow("plain") << "3000" << std::optional<qint64>(3000);
        QTest::newRow("plus") << "+3000" << std::optional<qint64>(3000);
        QTest::newRow("leading zeros") << "0080" << std::optional<qint64>(80);
        QTest::newRow("negative") << "-1" << std::optional<qint64>(-1);
        QTest::newRow("zero") << "0" << std::optional<qint64>(0);
        QTest::newRow("above 65535") << "70000" << std::optional<qint64>(70000);
        // The largest value that parses; the "beyond 64 bits" row is this plus one and gives no
        // value.
        QTest::newRow("64-bit maximum") << "9223372036854775807" << std::optional<qint64>(LLONG_MAX);
        QTest::newRow("64-bit minimum") << "-9223372036854775808" << std::optional<qint64>(LLONG_MIN);
        QTest::newRow("empty") << "" << none;
        QTest::newRow("space before") << " 3000" << none;
        QTest::newRow("space after") << "3000 " << none;
        QTest::newRow("inner space") << "30 00" << none;
        QTest::newRow("letter") << "3000a" << none;
        QTest::newRow("plus alone") << "+" << none;
        QTest::newRow("minus alone") << "-" << none;
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << none;
        QTest::newRow("arabic-indic digits") << "\u0663\u0660\u0660\u0660" << none;
        QTest::newRow("hexadecimal") << "0x10" << none;
        QTest::newRow("final line feed") << "4000\n" << none;
        QTest::newRow("leading line feed") << "\n4000" << none;
        QTest::newRow("inner line feed") << "40\n00" << none;
    }

    // Static parser, so no form is opened for these rows.
    void portText() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, port);
        QCOMPARE(EnvironmentFormView::portFromText(text), port);
    }

    // A field counts as empty when only whitespace is left after trimming, including a tab and a
    // no-break space; padding around real text still enables Add.
    void addIsEnabledOnlyWithNameCommandAndDirectory_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("valid");
        QTest::newRow("all empty") << ""
                                   << ""
                                   << "" << false;
        QTest::newRow("all given") << "a"
                                   << "b"
                                   << "c" << true;
        QTest::newRow("no name") << ""
                                 << "b"
                                 << "c" << false;
        QTest::newRow("no command") << "a"
                                    << ""
                                    << "c" << false;
        QTest::newRow("no directory") << "a"
                                      << "b"
                                      << "" << false;
        QTest::newRow("blank name") << " \t "
                                    << "b"
                                    << "c" << false;
        QTest::newRow("blank command") << "a"
                                       << "\t"
                                       << "c" << false;
        QTest::newRow("no-break space directory") << "a"
                                                  << "b"
                                                  << "\u00a0" << false;
        QTest::newRow("padded") << " a "
                                << "\tb"
                                << "c\t" << true;
    }

    void addIsEnabledOnlyWithNameCommandAndDirectory() {
        QFETCH(QString, name);
        QFETCH(QString, command);
        QFETCH(QString, directory);
        QFETCH(bool, valid);
        // Create mode also gets its title, the "Add" label and a confirm button that starts
        // disabled.
        EnvironmentFormView *form = open(FormMode::create());
        QVERIFY(form);
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("formTitle"))->text(), "New Environment");
        QPushButton *confirm = button(form, "confirmButton");
        QCOMPARE(confirm->text(), "Add");
        QVERIFY(!confirm->isEnabled());
        fill(form, name, command, directory);
        QCOMPARE(confirm->isEnabled(), valid);
    }

    // Adding trims every field, parses the port, appends the record to the end of the top-level
    // order and returns to the list.
    void addStoresTrimmedValuesAndGoesBackToTheList() {
        // A folder exists here so that the folder field is shown, and the new record must still
        // land in no folder because create mode starts with "None".
        const EnvironmentFolder tools{QUuid::createUuid(), QStringLiteral("Tools")};
        store()->addFolder(tools);
        EnvironmentFormView *form = open(FormMode::create());
        // The "+3000" port text stores as 3000, as the parser table shows.
        fill(form, "  api  ", "\t npm run dev ", " /srv/api\t", "+3000");
        QTest::mouseClick(button(form, "confirmButton"), Qt::LeftButton);
        QCOMPARE(store()->environments().size(), 1);
        const DevEnvironment record = stored();
        QCOMPARE(record.name, "api");
        QCOMPARE(record.command, "npm run dev");
        QCOMPARE(record.workingDirectory, "/srv/api");
        QCOMPARE(record.port, std::optional<qint64>(3000));
        QCOMPARE(record.ide, IDEType::None);
        QCOMPARE(record.folderId, std::nullopt);
        QCOMPARE(record.status, RunStatus::Stopped);
        // The new record's entry is the last in the top-level order.
        QCOMPARE(store()->topLevelOrder().last(), (TopLevelItem{TopLevelItem::Kind::Env, record.id}));
        QCOMPARE(m_content->screen(), PopoverScreen::list());
    }

    // Each mode decides what the fields start with. createPrefilled fills name and directory;
    // createInFolder selects the folder and puts its directory text in unchanged, leading space
    // included; edit shows every value, the negative port as "-42". Edit is the only row with a
    // command, so it is the only one that starts valid.
    void fieldsStartFromTheMode_data() {
        QTest::addColumn<FormMode>("mode");
        QTest::addColumn<QStringList>("texts"); // name, command, directory, port
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("valid");
        // A fixed id, because the data rows are built before the folder exists; the test body adds
        // a folder with this same id so the menu can show "Tools".
        const QUuid tools = QUuid::fromString(QStringLiteral("{6B1E6C1A-0000-4000-8000-000000000001}"));
        DevEnvironment web;
        web.name = QStringLiteral("web");
        web.command = QStringLiteral("bun dev");
        web.workingDirectory = QStringLiteral("/srv/web");
        web.port = -42;
        web.folderId = tools;
        QTest::newRow("create") << FormMode::create() << QStringList{"", "", "", ""} << "None" << false;
        QTest::newRow("dropped folder") << FormMode::createPrefilled("site", "/srv/site")
                                        << QStringList{"site", "", "/srv/site", ""} << "None" << false;
        QTest::newRow("empty folder")
            << FormMode::createInFolder(tools, "") << QStringList{"", "", "", ""} << "Tools" << false;
        QTest::newRow("folder with environments")
            << FormMode::createInFolder(tools, " /srv/site") << QStringList{"", "", " /srv/site", ""}
            << "Tools" << false;
        QTest::newRow("edit") << FormMode::edit(web) << QStringList{"web", "bun dev", "/srv/web", "-42"}
                              << "Tools" << true;
    }

    void fieldsStartFromTheMode() {
        QFETCH(FormMode, mode);
        QFETCH(QStringList, texts);
        QFETCH(QString, folder);
        QFETCH(bool, valid);
        // Same id as in the data table, so the folder chosen by the createInFolder and edit rows
        // resolves to a name.
        store()->addFolder({QUuid::fromString(QStringLiteral("{6B1E6C1A-0000-4000-8000-000000000001}")),
                            QStringLiteral("Tools")});
        EnvironmentFormView *form = open(mode);
        QCOMPARE((QStringList{field(form, "nameField")->text(), field(form, "commandField")->text(),
                              field(form, "directoryField")->text(), field(form, "portField")->text()}),
                 texts);
        QCOMPARE(folderMenuText(form), folder);
        QCOMPARE(button(form, "confirmButton")->isEnabled(), valid);
        QCOMPARE(checkedSegments(form), QStringList{"None"});
    }

    // Saving an edit writes the form's fields but keeps the store's id, status and pid, even
    // though the record was stopped when the form opened, and then shows that record's detail.
    void saveKeepsTheRunStateAndIdAndReturnsToTheDetail() {
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("npm run dev");
        api.workingDirectory = QStringLiteral("/srv/api");
        api.port = 3000;
        store()->add(api);
        // Opened while stopped, saved while running.
        EnvironmentFormView *form = open(FormMode::edit(api));
        // Kept in the member so it outlives the application, as that member's comment requires.
        m_process = std::make_unique<HeldProcess>();
        const qint32 pid = m_process->pid();
        store()->setRunning(api.id, pid);
        QCOMPARE(button(form, "confirmButton")->text(), "Save");
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("formTitle"))->text(), "Edit Environment");
        field(form, "commandField")->setText(QStringLiteral("npm start"));
        // Text that does not parse as a port, so the saved record has no port.
        field(form, "portField")->setText(QStringLiteral("port"));
        QTest::mouseClick(button(form, "confirmButton"), Qt::LeftButton);
        const DevEnvironment record = stored();
        QCOMPARE(store()->environments().size(), 1);
        QCOMPARE(record.id, api.id);
        QCOMPARE(record.command, "npm start");
        QCOMPARE(record.port, std::nullopt);
        QCOMPARE(record.status, RunStatus::Running);
        QCOMPARE(record.pid, std::optional<qint32>(pid));
        QCOMPARE(m_content->screen(), PopoverScreen::detail(api));
        // Marks the record stopped again before cleanup tears down the application and the
        // process.
        store()->setStopped(api.id);
    }

    void anEditorNotInstalledStaysUnlessASegmentIsPicked_data() {
        QTest::addColumn<bool>("pick");
        QTest::newRow("untouched") << false;
        QTest::newRow("None picked") << true;
    }

    // A record whose editor is not offered as a segment keeps that editor on save unless the user
    // clicks a segment; clicking "None" replaces it with None.
    void anEditorNotInstalledStaysUnlessASegmentIsPicked() {
        QFETCH(bool, pick);
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("x");
        api.workingDirectory = QStringLiteral("/srv/api");
        api.ide = IDEType::Zed;
        store()->add(api);
        EnvironmentFormView *form = open(FormMode::edit(api));
        // Nothing is installed in the sandbox: "None" is the only segment, and it is not selected.
        QCOMPARE(segments(form).size(), 1);
        QCOMPARE(segments(form).first()->text(), "None");
        QCOMPARE(checkedSegments(form), QStringList());
        if (pick)
            QTest::mouseClick(segments(form).first(), Qt::LeftButton);
        QCOMPARE(checkedSegments(form), pick ? QStringList{"None"} : QStringList());
        QTest::mouseClick(button(form, "confirmButton"), Qt::LeftButton);
        QCOMPARE(stored().ide, pick ? IDEType::None : IDEType::Zed);
    }

    // The folder field is hidden while there are no folders and appears as soon as one is added,
    // without reopening the form. The menu lists "None", a separator and the folders in order,
    // with a check mark on the current choice. The "Site & Co" name checks that an ampersand is
    // shown as typed, through shownTitle.
    void folderMenuChoosesAndClearsTheFolder() {
        EnvironmentFormView *form = open(FormMode::create());
        auto *folderField = form->findChild<FormField *>(QStringLiteral("folderField"));
        QVERIFY(!folderField->isVisibleTo(form));
        const EnvironmentFolder tools{QUuid::createUuid(), QStringLiteral("Tools")};
        const EnvironmentFolder site{QUuid::createUuid(), QStringLiteral("Site & Co")};
        store()->addFolder(tools);
        store()->addFolder(site);
        QVERIFY(folderField->isVisibleTo(form));
        QCOMPARE(folderMenuText(form), "None");

        QStringList titles;
        QMenu *menu = openFolderMenu(form, &titles);
        QVERIFY(menu);
        // With no folder chosen, "None" carries the mark.
        QCOMPARE(titles, (QStringList{"None ✓", "-", "Tools", "Site & Co"}));
        choose(menu, QStringLiteral("Site & Co"));
        QCOMPARE(form->folderId(), std::optional<QUuid>(site.id));
        QCOMPARE(folderMenuText(form), "Site & Co");
        titles.clear();
        menu = openFolderMenu(form, &titles);
        QCOMPARE(titles, (QStringList{"None", "-", "Tools", "Site & Co ✓"}));
        // Closed without choosing, so the selection stays on "Site & Co".
        menu->close();

        fill(form, "api", "x", "/srv/api");
        QTest::mouseClick(button(form, "confirmButton"), Qt::LeftButton);
        QCOMPARE(stored().folderId, std::optional<QUuid>(site.id));
        // In a folder, the environment has no top-level entry.
        QVERIFY(!store()->topLevelOrder().contains(TopLevelItem{TopLevelItem::Kind::Env, stored().id}));

        // Opening the edit form replaces the create form as the shown screen.
        EnvironmentFormView *edit = open(FormMode::edit(stored()));
        titles.clear();
        menu = openFolderMenu(edit, &titles);
        choose(menu, QStringLiteral("None"));
        QTest::mouseClick(button(edit, "confirmButton"), Qt::LeftButton);
        QCOMPARE(stored().folderId, std::nullopt);
    }

    // A folder id that matches no folder is shown as "None" in the primary text color, with no
    // item marked in the menu, and saving keeps that id unchanged.
    void aFolderIdOfNoFolderReadsNoneAndIsKept() {
        store()->addFolder({QUuid::createUuid(), QStringLiteral("Tools")});
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("x");
        api.workingDirectory = QStringLiteral("/srv/api");
        api.folderId = QUuid::createUuid();
        store()->add(api);
        EnvironmentFormView *form = open(FormMode::edit(api));
        QCOMPARE(folderMenuText(form), "None");
        const QColor textColor = form->findChild<QLabel *>(QStringLiteral("folderMenuText"))
                                     ->palette()
                                     .color(QPalette::WindowText);
        QCOMPARE(textColor, Colors::primary());
        QStringList titles;
        openFolderMenu(form, &titles)->close();
        // No item has the check mark, "None" included, because the stored id is not empty.
        QCOMPARE(titles, (QStringList{"None", "-", "Tools"}));
        QTest::mouseClick(button(form, "confirmButton"), Qt::LeftButton);
        QCOMPARE(stored().folderId, api.folderId);
    }

    void browseReplacesTheDirectoryOnlyWhenAFolderIsChosen_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("chosen") << int(QDialog::Accepted) << true;
        QTest::newRow("cancelled") << int(QDialog::Rejected) << false;
    }

    // The panel is opened in directory mode; only an accepted answer replaces the directory field,
    // with the absolute form of the chosen path, and the other fields stay as typed.
    void browseReplacesTheDirectoryOnlyWhenAFolderIsChosen() {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        const QString chosen = TestSandbox::makeFolder(QStringLiteral("project"));
        m_panel.answer = answer;
        m_panel.path = chosen;
        EnvironmentFormView *form = open(FormMode::create());
        fill(form, "api", "x", "/typed/path");
        QTest::mouseClick(button(form, "browseButton"), Qt::LeftButton);
        QVERIFY(m_panel.ran);
        QCOMPARE(m_panel.fileMode, QFileDialog::Directory);
        QCOMPARE(field(form, "directoryField")->text(),
                 replaced ? QFileInfo(chosen).absoluteFilePath() : QStringLiteral("/typed/path"));
        QCOMPARE(field(form, "nameField")->text(), "api");
    }

    void browseStartsInTheTypedFolderElseHome_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("inTyped");
        QTest::newRow("a folder") << "the project" << true;
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("no such folder") << "a folder in the project that is gone" << false;
    }

    // The panel starts in the typed directory when that folder exists, otherwise in the home
    // directory, even when the typed path's parent exists.
    void browseStartsInTheTypedFolderElseHome() {
        QFETCH(QString, typed);
        QFETCH(bool, inTyped);
        const QString project = TestSandbox::makeFolder(QStringLiteral("project"));
        const QHash<QString, QString> paths = {{"the project", project},
                                               {"a folder in the project that is gone", project + "/gone"}};
        // Started elsewhere: the panel must not open where the application happened to start.
        const QString previous = QDir::currentPath();
        // The working directory is changed to a separate folder so that a panel starting there
        // would show up as a failure.
        QDir::setCurrent(TestSandbox::makeFolder(QStringLiteral("started here")));
        m_panel.answer = QDialog::Rejected;
        EnvironmentFormView *form = open(FormMode::create());
        // The "nothing" row has no key in paths, so value() gives an empty directory.
        fill(form, "api", "x", paths.value(typed));
        QTest::mouseClick(button(form, "browseButton"), Qt::LeftButton);
        // Restored before any check, because a failing QVERIFY returns at once and would leave the
        // working directory changed for later tests.
        QDir::setCurrent(previous);
        QVERIFY(m_panel.ran);
        QCOMPARE(m_panel.directory, inTyped ? project : QDir::homePath());
    }

    // Text fields, the directory row, the editor picker and the folder menu stand in boxes of one height.
    // (A text field spans its box's padding, where its glyphs may reach.)
    void everyFieldOfTheFormIsOneHeight() {
        // A folder is added so that the folder field is shown and counted among the boxes.
        store()->addFolder({QUuid::createUuid(), QStringLiteral("Tools")});
        QWidget *form = open(FormMode::create());
        QVERIFY(form);
        QList<int> heights;
        for (const FormField *field : form->findChildren<FormField *>()) {
            const QWidget *box = field->findChild<QWidget *>(QStringLiteral("formFieldBox"));
            heights.append(box->sizeHint().height());
            // Each field's content widget must lie inside its box.
            QVERIFY(box->rect().contains(field->content()->geometry()));
        }
        // Six FormField boxes are expected, the folder field among them.
        QCOMPARE(heights.size(), 6);
        // 7 above and below one line of 13-pixel text, whatever the face.
        QCOMPARE(heights, QList<int>(6, 7 + 16 + 7));
    }

    // Cancelling from edit mode returns to the record's detail screen and leaves the record and
    // its data file exactly as they were.
    void cancelLeavesTheStoreAndItsFilesAlone() {
        DevEnvironment api;
        api.name = QStringLiteral("api");
        api.command = QStringLiteral("x");
        api.workingDirectory = QStringLiteral("/srv/api");
        store()->add(api);
        // Byte snapshot of the data file taken before the form opens, to compare after cancel.
        const QByteArray bytes = TestSandbox::readFile(store()->storageURL());
        QVERIFY(!bytes.isEmpty());
        EnvironmentFormView *form = open(FormMode::edit(api));
        fill(form, "renamed", "y", "/elsewhere", "1");
        QTest::mouseClick(button(form, "cancelButton"), Qt::LeftButton);
        QCOMPARE(m_content->screen(), PopoverScreen::detail(api));
        QCOMPARE(store()->environments(), QList<DevEnvironment>{api});
        QCOMPARE(TestSandbox::readFile(store()->storageURL()), bytes);
    }
};

TOLVIN_TEST_MAIN(TestEnvironmentForm)
#include "tst_EnvironmentForm.moc"
