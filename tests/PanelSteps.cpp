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
    Popover *popover = app.popover();
    RealSession::moveTo(iconPoint);
    RealSession::settle();
    if (!panel.activate(item, iconPoint) ||
        !RealSession::waitFor([popover] { return popover->isShown() && popover->isVisible(); }))
        return {};
    return popover->pos();
}

bool clickOnScreen(StatusNotifierHost &panel, AppFixture &app, const StatusNotifierHost::Item &item,
                   const PopoverScreen &screen, const QString &name) {
    if (openByClickOnIcon(panel, app, item).isNull())
        return false;
    ContentView *content = app.content();
    content->navigate(screen, true);
    QWidget *widget = nullptr;
    if (!RealSession::waitFor([&] {
            widget = shownWidget(app, name);
            return widget && content->slideOffset() == 0;
        }))
        return false;
    RealSession::click(widget);
    return true;
}

QWidget *shownWidget(AppFixture &app, const QString &name) {
    const QList<QWidget *> found = app.popover()->findChildren<QWidget *>(name);
    const auto shown =
        std::find_if(found.begin(), found.end(), [](QWidget *widget) { return widget->isVisible(); });
    return shown == found.end() ? nullptr : *shown;
}

} // namespace PanelSteps
