/*
 * Runs the application under the test's panel: the panel is up before the application starts, a
 * reported click on the icon opens the popover, and from there a screen is shown and one of its
 * widgets clicked.
 */
#include "PanelSteps.h"

#include "AppFixture.h"
#include "RealSession.h"

#include "App/Popover.h"
#include "Views/ContentView.h"
#include "Views/PopoverScreen.h"

namespace PanelSteps {

std::optional<StatusNotifierHost::Item> startUnderPanel(StatusNotifierHost &panel, AppFixture &app) {
    panel.appear();
    app.start();
    return panel.waitForItem();
}

QPoint openByClickOnIcon(StatusNotifierHost &panel, AppFixture &app, const StatusNotifierHost::Item &item) {
    RealSession::moveTo(iconPoint);
    RealSession::settle();
    // The pointer must already rest on iconPoint before the panel reports the click; a failed
    // activation or a popover that never opens gives the null point.
    if (!panel.activate(item, iconPoint) || !RealSession::waitFor([&app] { return app.popoverIsOpen(); }))
        return {};
    return app.popover()->pos();
}

bool clickOnScreen(StatusNotifierHost &panel, AppFixture &app, const StatusNotifierHost::Item &item,
                   const PopoverScreen &screen, const QString &name) {
    if (openByClickOnIcon(panel, app, item).isNull())
        return false;
    app.content()->navigate(screen, true);
    return RealSession::clickShown(app, name);
}

} // namespace PanelSteps
