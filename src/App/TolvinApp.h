#pragma once

#include "AppDelegate.h"

#include "Platform/TerminationSignals.h"

#include <QApplication>

#include <memory>

// The program: the Qt application, set up for a tray application, and its delegate. No window of its
// own; everything the user sees hangs off the delegate's tray icon. SIGTERM, SIGINT and SIGHUP end it
// as the menu's Quit does.
class TolvinApp {
public:
    TolvinApp(int &argc, char **argv);

    AppDelegate &appDelegate() { return *m_appDelegate; }

    // Start-up: the delegate's launch sequence; the tray icon shows from here on.
    void launch();
    // Runs the event loop until the application quits.
    int exec();

private:
    QApplication m_application;
    std::unique_ptr<AppDelegate> m_appDelegate;
    TerminationSignals m_terminationSignals;
};
