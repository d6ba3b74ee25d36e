/*
 * Tests the detail view's tunnel section through EnvironmentDetailViewFixture. m_fakes writes
 * scripts named after the tunnel clients before makeTunnelManager is called, so the manager finds
 * exactly those clients. With one client installed, a single Share button appears; with both, a
 * menu appears. Sharing, its failure and leaving the screen are checked against the
 * TunnelManager's state and the view's cells. Records run through the screen on a real process,
 * and the test checks that stopping a share leaves that process running.
 */
#include "AnimationClock.h"
#include "CrossFade.h"
#include "EnvironmentDetailViewFixture.h"
#include "RecordingLauncher.h"
#include "ScreenImage.h"
#include "TerminalScripts.h"
#include "TestRecords.h"
#include "TestSandbox.h"
#include "TimerSteps.h"

#include "Models/IDEType.h"
#include "Platform/ProcessSignals.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"
#include "Views/EnvironmentDetailView.h"
#include "Views/Helpers/ActionGridButton.h"
#include "Views/Helpers/ActionRow.h"
#include "Views/Helpers/AlertOverlay.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/DetailRow.h"
#include "Views/Helpers/Fade.h"
#include "Views/IconEditorView.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>
#include <optional>

class TestEnvironmentDetailViewTunnels : public EnvironmentDetailViewFixture {
    Q_OBJECT

private Q_SLOTS:
    void tunnelSectionOffersTheInstalledClients_data() {
        QTest::addColumn<QStringList>("clients");
        QTest::addColumn<QString>("share");
        QTest::addColumn<QStringList>("menu");
        // With no client, neither the button nor the menu exists.
        QTest::newRow("none") << QStringList() << QString() << QStringList();
        QTest::newRow("tunnelmole") << QStringList{QStringLiteral("tmole")}
                                    << QStringLiteral("Share via Tunnelmole") << QStringList();
        // The menu lists cloudflared first, although tmole's fake is written first.
        QTest::newRow("both") << QStringList{QStringLiteral("tmole"), QStringLiteral("cloudflared")}
                              << QString()
                              << QStringList{QStringLiteral("cloudflared"), QStringLiteral("tunnelmole")};
    }

    void tunnelSectionOffersTheInstalledClients() {
        QFETCH(QStringList, clients);
        QFETCH(QString, share);
        QFETCH(QStringList, menu);
        // Each fake only sleeps, so it never reports a URL.
        for (const QString &client : clients)
            m_fakes->write(client, QStringLiteral("exec sleep 60"));
        makeTunnelManager();
        DevEnvironment record = environment(QStringLiteral("api"), IDEType::None, 4303);
        m_store->add(record);
        m_store->setRunning(record.id, m_process->pid());
        show(stored(record.id));
        auto *shareButton = find<ActionRow>(QStringLiteral("shareButton"));
        // A missing button compares as an empty label.
        QCOMPARE(shareButton ? shareButton->label() : QString(), share);
        auto *menuButton = find<QPushButton>(QStringLiteral("shareMenuButton"));
        QStringList items;
        if (menuButton) {
            menuButton->click();
            auto *shareMenu = find<QMenu>(QStringLiteral("shareMenu"));
            // The menu appears after the click's event, hence the retry.
            QTRY_VERIFY(shareMenu->isVisible());
            for (const QAction *action : shareMenu->actions())
                items.append(action->objectName());
        }
        QCOMPARE(items, menu);
        // The section shows only while running with a port, whatever the tunnel state.
        m_store->setStopped(record.id);
        QVERIFY(!find(QStringLiteral("shareButton")));
        QVERIFY(!find(QStringLiteral("shareMenuButton")));
    }

    // Share through the menu: connecting, then the URL row, which copies; the grid gains "Open URL" and
    // "Stop Share"; Stop Share ends only the share.
    void sharesThroughTheChosenClient() {
        m_fakes->write(QStringLiteral("tmole"), QStringLiteral("exec sleep 60"));
        // The fake prints the URL line on stderr and then keeps running, so the share stays
        // active.
        m_fakes->write(QStringLiteral("cloudflared"),
                       "echo \"INF |  " + tunnelUrl + "  |\" >&2\nexec sleep 60");
        makeTunnelManager();
        // Builds and stores the record inside an immediately called lambda.
        const DevEnvironment running = runThroughTheScreen([this] {
            DevEnvironment record = environment(QStringLiteral("web"), IDEType::None, 4304);
            m_store->add(record);
            return record;
        }());
        QVERIFY(running.pid);
        find<QAbstractButton>(QStringLiteral("shareMenuButton"))->click();
        const QList<QAction *> items = find<QMenu>(QStringLiteral("shareMenu"))->actions();
        // The first item is cloudflared, which the connecting text below names.
        items.first()->trigger();
        QVERIFY(!find(QStringLiteral("shareMenu")));
        QCOMPARE(find<QLabel>(QStringLiteral("tunnelConnectingText"))->text(),
                 QStringLiteral("Connecting via Cloudflare Tunnel..."));
        // Shown, as the layout shows a new block, once the event that built it is over: the copy feedback
        // fades only from a look that showed.
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("tunnelURLButton")) &&
                                     find(QStringLiteral("tunnelCopyIndicator"))->isVisible(),
                                 20000);
        QCOMPARE(find<QLabel>(QStringLiteral("tunnelURL"))->text(), tunnelUrl);
        // With a share, the last grid row holds the port cell, Open URL and Stop Share.
        QCOMPARE(gridRows().last(), QStringLiteral("localhost:4304|Open URL|Stop Share"));

        RecordingLauncher launcher;
        find<QAbstractButton>(QStringLiteral("openURLCell"))->click();
        QCOMPARE(launcher.requests,
                 QList<RecordingLauncher::Request>({RecordingLauncher::Request::openUrl(QUrl(tunnelUrl))}));
        find<QAbstractButton>(QStringLiteral("tunnelURLButton"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), tunnelUrl);
        // Copying the URL turns on the same kind of feedback as Copy Path.
        QVERIFY(m_view->showsURLCopied());
        // The check mark eases in over the copy symbol, as Copy Path's feedback does.
        QVERIFY(find(QStringLiteral("tunnelCopyIndicator"))->graphicsEffect());
        QVERIFY(
            find(QStringLiteral("tunnelURLButton"))->findChild<QWidget *>(QStringLiteral("fadingPicture")));
        // The feedback ends within 10 s of the copy.
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->showsURLCopied(), 10000);

        find<QAbstractButton>(QStringLiteral("stopShareCell"))->click();
        // Stop Share returns only the tunnel to idle; the checks below show the environment still
        // running.
        QCOMPARE(m_tunnels->state(running.id), TunnelState::idle());
        QVERIFY(!find(QStringLiteral("openURLCell")));
        QVERIFY(find(QStringLiteral("shareMenuButton")));
        QCOMPARE(stored(running.id).status, RunStatus::Running);
        QVERIFY(ProcessSignals::exists(*running.pid));
    }

    void showsWhyAShareFailed() {
        // The fake exits with status 1 before printing any URL.
        m_fakes->write(QStringLiteral("cloudflared"), QStringLiteral("echo starting >&2; exit 1"));
        makeTunnelManager();
        DevEnvironment record = environment(QStringLiteral("api"), IDEType::None, 4305);
        m_store->add(record);
        const DevEnvironment running = runThroughTheScreen(record);
        find<QAbstractButton>(QStringLiteral("shareButton"))->click();
        // The error block appears once the fake has exited, within 20 s.
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("tunnelError")), 20000);
        QCOMPARE(find<QLabel>(QStringLiteral("tunnelErrorMessage"))->text(),
                 QStringLiteral("Tunnel exited without providing URL"));
        // While the error shows, the share button and the Open URL cell are gone.
        QVERIFY(!find(QStringLiteral("shareButton")));
        QVERIFY(!find(QStringLiteral("openURLCell")));
        // Stop ends the tunnel with the environment.
        find<QAbstractButton>(QStringLiteral("stopButton"))->click();
        // The stop also clears the tunnel error from the screen.
        QCOMPARE(m_tunnels->state(running.id), TunnelState::idle());
        QVERIFY(!find(QStringLiteral("tunnelError")));
    }

    // The feedback ends one second after the first copy of a series.

    void leavingTheScreenKeepsTheShare() {
        m_fakes->write(QStringLiteral("cloudflared"),
                       "echo \"INF |  " + tunnelUrl + "  |\" >&2\nexec sleep 60");
        makeTunnelManager();
        DevEnvironment record = environment(QStringLiteral("api"), IDEType::None, 4307);
        m_store->add(record);
        runThroughTheScreen(record);
        find<QAbstractButton>(QStringLiteral("shareButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("tunnelURLButton")), 20000);
        // The share's state is kept to compare after the view is gone.
        const TunnelState shared = m_tunnels->state(record.id);
        QVERIFY(shared.isActive());
        // Created after the share is active, so only changes caused by leaving are counted.
        QSignalSpy changes(m_tunnels.get(), &TunnelManager::tunnelStatesChanged);
        find<QAbstractButton>(QStringLiteral("backButton"))->click();
        QCOMPARE(m_backs, 1);
        // Destroying the view and handling pending events must emit no tunnel state change.
        m_view.reset();
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_tunnels->state(record.id), shared);
    }

    // Delete asks first; "Delete" removes the record and goes back, leaving the process running but
    // ending its share, which would have no control left.
};

TOLVIN_TEST_MAIN(TestEnvironmentDetailViewTunnels)
#include "tst_EnvironmentDetailViewTunnels.moc"
