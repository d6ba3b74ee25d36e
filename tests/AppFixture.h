#pragma once

#include "Models/DevEnvironment.h"
#include "Models/EnvironmentFolder.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AppDelegate;
class ContentView;
class DropIndicatorPanel;
class EnvironmentStore;
class Popover;
class QWidget;

// The whole application as it runs: the real AppDelegate in the test's throw-away HOME. It starts on an
// empty store (the sandbox's data folder lives as long as the test executable); seed records with the
// add helpers before start() where a case needs them at launch.
class AppFixture {
public:
    AppFixture();
    // Ends every tunnel and environment process the case started and empties the store.
    ~AppFixture();
    AppFixture(const AppFixture &) = delete;
    AppFixture &operator=(const AppFixture &) = delete;

    // Finishes launching (tray icon, popover and its content) and lets start-up's own requests settle.
    void start();
    // Deletes the delegate, as at the application's end; the accessors give null afterwards.
    void quit();

    AppDelegate *delegate() const { return m_delegate.get(); }
    EnvironmentStore *store() const;
    Popover *popover() const;
    // The popover's root view; null before start().
    ContentView *content() const;
    // The popover shows, or is gone, as both the application and the window system see it.
    bool popoverIsOpen() const;
    bool popoverIsClosed() const;
    // The shown widget of that name in the popover (an old screen lingers hidden until deleted); null when
    // none shows.
    QWidget *shownInPopover(const QString &name) const;
    // The application's window with that object name (a window of its own, such as the drop bubble);
    // null when there is none.
    static QWidget *window(const QString &objectName);
    // The folder drop bubble, null until the application made it; whether it shows.
    static DropIndicatorPanel *dropIndicatorPanel();
    static bool dropIndicatorShown();

    // Adds an environment (working directory /srv/<name>) to the store and gives it back.
    DevEnvironment addEnvironment(const QString &name, std::optional<QUuid> folderId = std::nullopt,
                                  const QString &command = QStringLiteral("npm run dev"));
    EnvironmentFolder addFolder(const QString &name);

    // The names of the top-level entries (environments and folders), in the store's order and in the order
    // saved in folders.json.
    QStringList topLevelNames() const;
    QStringList savedTopLevelNames() const;

private:
    QString nameOf(const QUuid &id) const;

    std::unique_ptr<AppDelegate> m_delegate;
};
