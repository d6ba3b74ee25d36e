#pragma once

#include "StatusNotifierHost.h"

#include <QPoint>
#include <QString>

class AppFixture;
class PopoverScreen;

// Steps of a case that runs the application under a panel that hosts StatusNotifierItems over D-Bus, the
// panel played by the test.
namespace PanelSteps {

// Where the panel shows the icon: the pointer is there when the panel tells of a click on it.
inline constexpr QPoint iconPoint{1200, 10};

// Starts the application with the panel already there and waits for its item.
std::optional<StatusNotifierHost::Item> startUnderPanel(StatusNotifierHost &panel, AppFixture &app);

// The panel's click on the icon; gives where the popover opened, a null point when it did not.
QPoint openByClickOnIcon(StatusNotifierHost &panel, AppFixture &app, const StatusNotifierHost::Item &item);

// Opens the popover on a screen and clicks the shown widget of that name there.
bool clickOnScreen(StatusNotifierHost &panel, AppFixture &app, const StatusNotifierHost::Item &item,
                   const PopoverScreen &screen, const QString &name);

} // namespace PanelSteps
