/*
 * Tests the icon editor view by placing its icon button and editor on a small host screen, then
 * driving it with clicks and Return presses. A local HTTP server answers with a page whose icon
 * link points at a blue 32×32 PNG, so fetches run through the shared favicon service without the
 * outside network. That service is one instance shared by every editor: init clears its error, and
 * cleanup waits for any fetch, removes the icons of both test keys and clears the error again, so
 * no case inherits another's state. Cases that check the open and close transition move it forward
 * with AnimationClock::step.
 */
#include "AnimationClock.h"
#include "IconFixtures.h"
#include "LocalHttpServer.h"
#include "ScreenImage.h"
#include "TestSandbox.h"

#include "Services/FaviconService.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/TopEdgeTransition.h"
#include "Views/IconEditorView.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using Answer = LocalHttpServer::Answer;

namespace {

// A screen holding one icon editor, as the environment detail screen places it.
struct Screen {
    // Parent of the editor and of both layouts, so destroying the Screen deletes them with it.
    QWidget widget;
    // Not owned here; the host widget is its parent.
    IconEditorView *editor;

    explicit Screen(const QString &rawKey) {
        Colors::applyDarkPalette(&widget);
        widget.setFixedWidth(340);
        IconEditorView::Style style;
        style.exampleDomain = QStringLiteral("github.com");
        // The example domain becomes the field's placeholder, which
        // opensAndClosesWithTheIconButton checks.
        editor = new IconEditorView(rawKey, style, &widget);
        auto *layout = new QVBoxLayout(&widget);
        layout->setSpacing(8);
        auto *icon = new QVBoxLayout;
        icon->setSpacing(0);
        // The host places the editor's button and editor itself, stacked with no spacing. The
        // outer layout's 8-point spacing above this column is the gap that the transition test
        // expects to move with the editor's place.
        icon->addWidget(editor->iconButton(), 0, Qt::AlignHCenter);
        icon->addWidget(editor->editor(), 0, Qt::AlignHCenter);
        layout->addLayout(icon);
        widget.show();
    }

    // Finds a child by object name anywhere under the host. qFatal ends the whole run instead of
    // failing one case, so a renamed child shows up at once.
    template <typename T> T *child(const char *name) {
        T *found = widget.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    QAbstractButton *iconButton() { return editor->iconButton(); }
    QLineEdit *field() { return child<QLineEdit>("iconURLField"); }
    QPushButton *fetchButton() { return child<QPushButton>("iconFetchButton"); }
    QPushButton *removeButton() { return child<QPushButton>("iconRemoveButton"); }
    QWidget *progress() { return child<QWidget>("iconFetchProgress"); }
    QLabel *errorLine() { return child<QLabel>("iconErrorLine"); }
    // isVisibleTo the host answers from the widget's own visibility flags, so during a transition
    // it stays true until the editor is actually hidden.
    bool editorShown() { return editor->editor()->isVisibleTo(&widget); }
    bool errorShown() { return errorLine()->isVisibleTo(&widget); }

    // The icon button toggles the editor, so clicking it while the editor is open would close it;
    // hence the check.
    void open() {
        if (!editor->isEditing())
            iconButton()->click();
    }
    // Submits the way a user's Enter does, without the fetch button.
    void type(const QString &text) {
        field()->setText(text);
        QTest::keyClick(field(), Qt::Key_Return);
    }
};

} // namespace

class TestIconEditorView : public QObject {
    Q_OBJECT

private:
    // A fresh server for every case: made in init, destroyed in cleanup once no fetch is running.
    std::unique_ptr<LocalHttpServer> m_server;

    // delayMs only holds back the page, keeping the service busy long enough to see the progress
    // state. The icon is served at once as blue pixels, which successfulFetchClosesTheEditor then
    // looks for in the drawn button.
    void serveSite(int delayMs = 0) {
        m_server->setAnswer(
            "/", Answer{.body = "<html><head><link rel=icon href='/icon.png'>", .delayMs = delayMs});
        m_server->setAnswer(
            "/icon.png", Answer{.body = IconFixtures::image(32, 32, Qt::blue), .contentType = "image/png"});
    }

    // Polls the shared service for up to 15 s. A QVERIFY failure here returns only from this
    // helper: the case is marked failed, but the caller goes on.
    static void waitUntilIdle() {
        QVERIFY(QTest::qWaitFor([] { return !FaviconService::shared().isFetching(); }, 15000));
    }

    // Gives the screen's key the fixture site's icon through its editor.
    void setIcon(Screen &screen) {
        serveSite();
        screen.open();
        screen.type(m_server->url("/").toString());
        waitUntilIdle();
        QVERIFY(screen.editor->hasCustomIcon());
    }

private Q_SLOTS:
    // Clears any error the shared service kept from an earlier case or test.
    void init() {
        m_server = std::make_unique<LocalHttpServer>();
        FaviconService::shared().setFetchError(std::nullopt);
    }

    void cleanup() {
        // Waiting first lets a fetch that is still under way finish before its key's icon is
        // removed, so the fetch cannot store the icon afterwards.
        waitUntilIdle();
        FaviconService &service = FaviconService::shared();
        for (const QString &key : {QStringLiteral("env_api"), QStringLiteral("env_web")})
            service.removeIcon(key);
        service.setFetchError(std::nullopt);
        m_server.reset();
    }

    void opensAndClosesWithTheIconButton() {
        AnimationClock clock;
        Screen screen("env_api");
        QVERIFY(!screen.editorShown());
        QCOMPARE(screen.iconButton()->toolTip(), "Set icon from URL");
        screen.iconButton()->click();
        QVERIFY(screen.editor->isEditing());
        QVERIFY(screen.editorShown());
        QCOMPARE(screen.field()->placeholderText(), "e.g. github.com");
        QVERIFY(!screen.removeButton()->isVisibleTo(&screen.widget));
        QVERIFY(!screen.errorShown());
        screen.field()->setText("example");
        // The error is set on the service directly; the editor's error line follows the service.
        FaviconService::shared().setFetchError(QString("Could not fetch icon"));
        QVERIFY(screen.errorShown());
        // Closing through the icon button clears both the typed text and the shared error, as the
        // last two checks show.
        screen.iconButton()->click();
        QVERIFY(!screen.editor->isEditing());
        // It goes through its transition, and then takes no room.
        QVERIFY(screen.editorShown());
        // While closing, the editor stays visible until the whole transition duration has been
        // stepped.
        clock.step(TopEdgeTransition::duration);
        QVERIFY(!screen.editorShown());
        QCOMPARE(screen.field()->text(), "");
        QCOMPARE(FaviconService::shared().fetchError(), std::nullopt);
    }

    // The editor comes and goes with a fade and a move from the top edge over 0.15 s, easing out: its place
    // opens (closes) while the editor hangs from the place's bottom, cut to it, and what lies below moves
    // with the place, the 8 points above the editor included: nothing below jumps as the editor comes or
    // goes.
    void editorMovesInAndOutFromTheTopEdge_data() {
        QTest::addColumn<bool>("opening");
        QTest::newRow("opening") << true;
        QTest::newRow("closing") << false;
    }

    void editorMovesInAndOutFromTheTopEdge() {
        QFETCH(bool, opening);
        AnimationClock clock;
        Screen screen("env_api");
        auto *below = new QLabel(QStringLiteral("below"));
        below->setFixedHeight(20);
        auto *layout = static_cast<QVBoxLayout *>(screen.widget.layout());
        layout->addWidget(below);
        // As on the screens, room to spare lies at the bottom.
        layout->addStretch(1);
        screen.widget.resize(340, 400);
        // Delivers queued layout requests so that the geometry read afterwards belongs to the
        // current frame.
        const auto settleLayout = [] { QCoreApplication::sendPostedEvents(); };
        settleLayout();
        // Position of the label while the editor takes no room. Every frame expects this plus the
        // place's current height.
        const int belowClosed = below->y();
        if (!opening) {
            screen.open();
            clock.step(TopEdgeTransition::duration);
            settleLayout();
        }
        QWidget *place = screen.editor->editor();
        QWidget *content = screen.child<QWidget>("iconEditorContent");
        const int fullHeight = content->height();
        QVERIFY(fullHeight > 30);

        screen.iconButton()->click();
        QList<int> heights;
        QList<qreal> opacities;
        // Samples every 16 ms up to one frame past the duration, so the last sample is at rest. A
        // 150 ms duration would give 10 samples, at 16 through 160 ms.
        for (int elapsed = 16; elapsed <= TopEdgeTransition::duration + 16; elapsed += 16) {
            clock.step(16);
            settleLayout();
            const auto *effect = qobject_cast<QGraphicsOpacityEffect *>(content->graphicsEffect());
            // A hidden widget keeps its last geometry, so a hidden place counts as height 0.
            const int height = place->isVisibleTo(&screen.widget) ? place->height() : 0;
            heights.append(height);
            // When there is no opacity effect, the content is drawn either fully or not at all, so
            // its opacity is taken from whether it has height.
            opacities.append(effect ? effect->opacity() : (height > 0 ? 1.0 : 0.0));
            const QString frame = QStringLiteral("frame at %1 ms: place %2 at %5, content at %3, below at %4")
                                      .arg(elapsed)
                                      .arg(height)
                                      .arg(content->y())
                                      .arg(below->y())
                                      .arg(place->y());
            // Hangs from the bottom of its place, and the row below moves by the place, gap and all.
            if (height > 0)
                QVERIFY2(content->y() == height - fullHeight, qPrintable(frame));
            // This also holds at height 0, so the label must come back to exactly belowClosed once
            // the place is gone.
            QVERIFY2(below->y() == belowClosed + height, qPrintable(frame));
            // A picture of the 48 ms frame is saved under the data tag, to be looked at by eye.
            // Failing to save fails the case.
            if (elapsed == 48)
                QVERIFY(
                    ScreenImage::save(screen.widget.grab().toImage(),
                                      QStringLiteral("icon-editor-%1-48ms").arg(QTest::currentDataTag())));
            // Under way from the first frame; an ease-out comes within a pixel of its end before the end.
            if (elapsed <= TopEdgeTransition::duration / 2)
                QVERIFY2(height > 0 && height < fullHeight, qPrintable(frame));
        }
        qDebug() << (opening ? "opening" : "closing") << "place heights" << heights << "opacities"
                 << opacities;
        // Each step must move one way only: heights and opacities never shrink while opening and
        // never grow while closing.
        for (qsizetype index = 1; index < heights.size(); ++index) {
            QVERIFY(opening ? heights.at(index) >= heights.at(index - 1)
                            : heights.at(index) <= heights.at(index - 1));
            QVERIFY(opening ? opacities.at(index) >= opacities.at(index - 1)
                            : opacities.at(index) <= opacities.at(index - 1));
        }
        // Eases out: by a third of the time the place has gone more than half its way.
        const int third = int(TopEdgeTransition::duration / 3 / 16) - 1;
        QVERIFY(opening ? heights.at(third) > fullHeight / 2 : heights.at(third) < fullHeight / 2);
        QVERIFY(opening ? opacities.at(third) > 0.5 : opacities.at(third) < 0.5);
        // At rest: drawn plainly in its whole place, or gone with no room kept.
        QVERIFY(!content->graphicsEffect());
        QCOMPARE(heights.last(), opening ? fullHeight : 0);
        QCOMPARE(screen.editorShown(), opening);
        QCOMPARE(below->y(), opening ? belowClosed + fullHeight : belowClosed);
    }

    // Whitespace-only text counts as blank, just as empty text does.
    void blankTextFetchesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("spaces and tabs") << " \t \t";
    }

    // For blank text the fetch button is disabled, and Return starts no fetch and sets no error.
    // Adding one visible character enables the button.
    void blankTextFetchesNothing() {
        QFETCH(QString, text);
        Screen screen("env_api");
        screen.open();
        screen.field()->setText(text);
        QVERIFY(!screen.fetchButton()->isEnabled());
        QTest::keyClick(screen.field(), Qt::Key_Return);
        QVERIFY(!FaviconService::shared().isFetching());
        QCOMPARE(FaviconService::shared().fetchError(), std::nullopt);
        screen.field()->setText(text + "x");
        QVERIFY(screen.fetchButton()->isEnabled());
    }

    // The progress indicator stands in for the fetch button during the download; success closes the
    // editor, empties the field and shows the icon, which can then be removed.
    void successfulFetchClosesTheEditor() {
        AnimationClock clock;
        // The 300 ms page delay keeps the fetch running through the checks right after Return.
        serveSite(300);
        Screen screen("env_api");
        screen.open();
        // The surrounding spaces and tab are trimmed: the source URL stored later equals the bare
        // address.
        screen.type("  " + m_server->url("/").toString() + "\t");
        QVERIFY(FaviconService::shared().isFetching());
        QVERIFY(screen.progress()->isVisibleTo(&screen.widget));
        QVERIFY(!screen.fetchButton()->isVisibleTo(&screen.widget));
        waitUntilIdle();
        QVERIFY(!screen.editor->isEditing());
        clock.step(TopEdgeTransition::duration);
        QVERIFY(!screen.editorShown());
        QCOMPARE(screen.field()->text(), "");
        QVERIFY(screen.editor->hasCustomIcon());
        QCOMPARE(FaviconService::shared().sourceURLs().value("env_api"), m_server->url("/").toString());
        QCOMPARE(screen.iconButton()->toolTip(), "Change or remove icon");
        const QImage drawn = screen.iconButton()->grab().toImage();
        // Samples a pixel near the button's centre. Strong blue with little red means the fetched
        // blue icon is drawn there.
        const QColor centre = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2 + 1);
        QVERIFY2(centre.blue() > 200 && centre.red() < 60, qPrintable(centre.name()));

        screen.open();
        QVERIFY(screen.removeButton()->isVisibleTo(&screen.widget));
        QVERIFY(screen.fetchButton()->isVisibleTo(&screen.widget));
        QVERIFY(!screen.progress()->isVisibleTo(&screen.widget));
        // The address already stored for the key closes the editor without a download.
        const int requests = m_server->requestedPaths().size();
        screen.type(m_server->url("/").toString());
        QVERIFY(!screen.editor->isEditing());
        QVERIFY(!FaviconService::shared().isFetching());
        QCOMPARE(m_server->requestedPaths().size(), requests);
    }

    void failedFetchKeepsTheEditorOpen() {
        // The link leads to an HTML page instead of an image, so the download yields no icon.
        m_server->setAnswer("/", Answer{.body = "<html><head><link rel=icon href=/icon>"});
        m_server->setAnswer("/icon", Answer{.body = "<html>sorry</html>"});
        Screen screen("env_api");
        screen.open();
        const QString address = m_server->url("/").toString();
        screen.type(address);
        waitUntilIdle();
        QVERIFY(screen.editor->isEditing());
        // After a failure the address stays in the field so it can be corrected.
        QCOMPARE(screen.field()->text(), address);
        QVERIFY(screen.errorShown());
        QCOMPARE(screen.errorLine()->text(), "No icon found");
        QVERIFY(!screen.editor->hasCustomIcon());
    }

    // Remove closes the editor but keeps the text and the error; the icon button's close clears both.
    void removeKeepsTextAndError() {
        Screen screen("env_api");
        setIcon(screen);
        screen.open();
        screen.field()->setText("typed");
        // Sets the error on the service directly, so there is something for removal to keep.
        FaviconService::shared().setFetchError(QString("Invalid URL"));
        screen.removeButton()->click();
        QVERIFY(!screen.editor->hasCustomIcon());
        QVERIFY(!FaviconService::shared().icons().contains("env_api"));
        QVERIFY(!screen.editor->isEditing());
        QCOMPARE(screen.iconButton()->toolTip(), "Set icon from URL");
        screen.open();
        QCOMPARE(screen.field()->text(), "typed");
        QCOMPARE(screen.errorLine()->text(), "Invalid URL");
        QVERIFY(screen.errorShown());
        QVERIFY(!screen.removeButton()->isVisibleTo(&screen.widget));
    }

    // The busy flag, the error and successes belong to the shared service: they reach every editor.
    void otherEditorsFollowTheSharedState() {
        serveSite(300);
        Screen first("env_api");
        Screen second("env_web");
        first.open();
        second.open();
        // An address with a space fails at once with "Invalid URL", and no fetch starts; the first
        // editor shows the same error.
        second.type("exa mple");
        QCOMPARE(first.errorLine()->text(), "Invalid URL");
        QVERIFY(first.errorShown());
        second.type(m_server->url("/").toString());
        // The busy state is shared, so the first editor shows progress for the second editor's
        // fetch.
        QVERIFY(first.progress()->isVisibleTo(&first.widget));
        waitUntilIdle();
        // Success closes both editors, but only the key that was fetched for gains an icon.
        QVERIFY(!first.editor->isEditing());
        QVERIFY(!second.editor->isEditing());
        QVERIFY(!first.editor->hasCustomIcon());
        QVERIFY(second.editor->hasCustomIcon());
    }

    void keyFollowsRename() {
        Screen screen("env_api");
        setIcon(screen);
        // setRawKey switches which stored icon the editor reflects, and updates the tooltip along
        // with it.
        screen.editor->setRawKey("env_web");
        QVERIFY(!screen.editor->hasCustomIcon());
        QCOMPARE(screen.iconButton()->toolTip(), "Set icon from URL");
        // The upper-case key finds the icon stored under env_api.
        screen.editor->setRawKey("ENV_API");
        QVERIFY(screen.editor->hasCustomIcon());
    }
};

TOLVIN_TEST_MAIN(TestIconEditorView)
#include "tst_IconEditorView.moc"
