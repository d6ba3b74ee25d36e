#include "App/TrayActivation.h"

#include <QTest>

#include <utility>

// What the tray's word of a click on the icon does, after the ways the popover closes and the presses the
// application sees: each row is a run of events, and the actions the tray's words led to.
class TestTrayActivation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closingPressIsToldOfOnce_data() {
        // Events: "close" (a close by no press on the icon: the icon's own click, Escape, a press placed
        // elsewhere), "close?" (by a press that may have been on the icon), "press" and "press on the icon"
        // (a press seen elsewhere, or on the icon), "show" (the menu or a drop shows the popover), "menu"
        // (the tray asks for the menu, which closes the popover; "menu*" where the tray turns a click into
        // the menu), "click" (the tray tells of a click on the icon).
        // Actions, one a click: "open", "close", "none".
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("clicks toggle")
            << QStringList{"click", "click", "click"} << QStringList{"open", "close", "open"};
        QTest::newRow("after a close elsewhere the click opens")
            << QStringList{"click", "close", "click"} << QStringList{"open", "open"};
        QTest::newRow("the closing press told of again leaves it closed")
            << QStringList{"click", "close?", "click", "click"} << QStringList{"open", "none", "open"};
        QTest::newRow("a show and a close in between")
            << QStringList{"click", "close?", "show", "close", "click"} << QStringList{"open", "open"};
        QTest::newRow("a press after the close is the one the tray tells of")
            << QStringList{"click", "close?", "press", "click"} << QStringList{"open", "open"};
        QTest::newRow("a show in between") << QStringList{"close?", "show", "click"} << QStringList{"close"};
        QTest::newRow("a menu in between")
            << QStringList{"click", "close?", "menu", "click"} << QStringList{"open", "open"};
        QTest::newRow("the menu of a tray that keeps clicks apart")
            << QStringList{"click", "menu", "click"} << QStringList{"open", "open"};
        QTest::newRow("double clicks where the tray turns a click into the menu")
            << QStringList{"press on the icon", "menu*", "press on the icon", "click", // opens
                           "press on the icon", "menu*", "press on the icon", "click", // closes
                           "press on the icon", "menu*", "press on the icon", "click"}
            << QStringList{"open", "none", "open"};
        QTest::newRow("a press elsewhere after the menu of such a tray")
            << QStringList{"click", "menu*", "press", "click"} << QStringList{"open", "open"};
        QTest::newRow("a press on the icon after a closing press")
            << QStringList{"click", "close?", "press on the icon", "click"} << QStringList{"open", "open"};
    }

    void closingPressIsToldOfOnce() {
        QFETCH(QStringList, events);
        QFETCH(QStringList, actions);
        TrayActivation activation;
        bool shown = false;
        QStringList done;
        for (const QString &event : events) {
            if (event == QLatin1String("close") || event == QLatin1String("close?")) {
                shown = false;
                activation.popoverClosed(event.endsWith(u'?'));
            } else if (event.startsWith(QLatin1String("menu"))) {
                activation.menuAsked(std::exchange(shown, false), event.endsWith(u'*'));
            } else if (event.startsWith(QLatin1String("press"))) {
                activation.pressSeen(event.endsWith(QLatin1String("icon")));
            } else if (event == QLatin1String("show")) {
                shown = true;
                activation.popoverShown();
            } else {
                switch (activation.activated(shown)) {
                case TrayActivation::Action::Open:
                    shown = true;
                    done << QStringLiteral("open");
                    break;
                case TrayActivation::Action::Close:
                    shown = false;
                    activation.popoverClosed(false);
                    done << QStringLiteral("close");
                    break;
                case TrayActivation::Action::None:
                    done << QStringLiteral("none");
                    break;
                }
            }
        }
        QCOMPARE(done, actions);
    }
};

QTEST_GUILESS_MAIN(TestTrayActivation)
#include "tst_TrayActivation.moc"
