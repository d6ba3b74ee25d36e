#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class AppFixture;
class QWidget;

// Pointer and keys through the X server (XTest), and waits on what they cause.
namespace RealSession {

void moveTo(const QPoint &global);
void press(Qt::MouseButton button = Qt::LeftButton);
void release(Qt::MouseButton button = Qt::LeftButton);
void click(const QPoint &global, Qt::MouseButton button = Qt::LeftButton);
// Presses at from, moves to to in steps (so that drag thresholds are crossed in between), releases. A
// drag the move starts runs its own event loop: whileHeld runs there, at the end, before the release.
void drag(const QPoint &from, const QPoint &to, int steps = 16, const std::function<void()> &whileHeld = {});
// whileHeld runs after the key, before the modifiers are let go.
void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const std::function<void()> &whileHeld = {});
// Types letters, digits, spaces and / . -
void type(const QString &text);

// The middle of a widget on the screen.
QPoint centreOf(const QWidget *widget);
void click(const QWidget *widget, Qt::MouseButton button = Qt::LeftButton);

// Clicks the shown widget of that name in the application's popover once its screen has come to rest (a
// screen that slides in is clicked where it stops); false when none shows.
bool clickShown(const AppFixture &app, const QString &name);

// Waits for a menu to open and clicks its item with the given text; false when there is no such item.
bool chooseFromMenu(const QString &text);

// Runs the event loop until the condition holds or the deadline passes; gives the condition's last value.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 15000);
// Runs the event loop until the X server has handled everything sent so far and Qt has seen the events
// it produced.
void settle();

} // namespace RealSession
