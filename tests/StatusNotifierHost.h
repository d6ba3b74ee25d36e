#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QThread>
#include <QVariant>

#include <optional>

class StatusNotifierWatcherObject;

// The tray of a desktop whose panel hosts StatusNotifierItems, played by the test on the session bus:
// the watcher that items register with (a host registered with it), and what the panel does with an
// item: read its properties and icon, activate it, and read its menu over com.canonical.dbusmenu. The
// watcher answers from a thread of its own, since Qt asks it with a blocking call when it makes a tray
// icon; the panel's calls wait for the application's answer while its events run.
class StatusNotifierHost : public QObject {
    Q_OBJECT

public:
    struct Item {
        QString service;
        QString path;
    };
    struct MenuEntry {
        int id = 0;
        QString label;
        QString type; // "separator", or empty for a plain item
        bool enabled = true;
        bool visible = true;
        bool operator==(const MenuEntry &) const = default;
    };
    struct Menu {
        uint revision = 0;
        QList<MenuEntry> entries; // the root's children, in order
    };

    // Whose host the panel is: a panel of its own (which takes a host's bus name), or one inside GNOME
    // Shell (which owns the shell's bus name on the same connection as the watcher's, as the shell's
    // extension does, and no host name).
    enum class Shell { None, Gnome };

    StatusNotifierHost();
    ~StatusNotifierHost() override;

    // The panel starts: the watcher takes its bus name with a host registered. And the panel ends.
    void appear(Shell shell = Shell::None);
    void disappear();
    // The panel's host ends (quits or crashes) while the watcher stays and still answers that a host is
    // registered, as a watcher that runs apart from the panel may.
    void hostEnds();

    // How often the watcher was asked whether a host is registered.
    int hostQuestions() const;
    // The items registered since the panel appeared, oldest first.
    QList<Item> items() const;
    // Waits for the first item to register.
    std::optional<Item> waitForItem(int timeoutMs = 20'000);

    // The item's property of org.kde.StatusNotifierItem; invalid when it cannot be read.
    QVariant property(const Item &item, const QString &name);
    // The item's IconPixmap, one image per size.
    QList<QImage> iconPixmaps(const Item &item);
    // The panel's left click on the item at a point of the screen.
    bool activate(const Item &item, const QPoint &at);

    // The item's menu as the panel reads it before showing it: the layout of the root's children.
    std::optional<Menu> menu(const Item &item);
    // The panel is about to show the menu (or a submenu); gives the item's "needs update" answer.
    std::optional<bool> aboutToShow(const Item &item, int id);
    // The panel's click on a menu entry.
    bool clickMenuEntry(const Item &item, int id);
    // LayoutUpdated signals the item's menu sent since the panel started listening to it (menu()).
    int layoutUpdates() const { return m_layoutUpdates; }

private Q_SLOTS:
    void layoutUpdated(uint revision, int parent);

private:
    // Calls the application and waits for its answer while running events; an error reply when none came.
    QDBusMessage call(const QDBusMessage &message);
    QString menuPath(const Item &item);

    QThread m_thread;
    QDBusConnection m_bus;
    StatusNotifierWatcherObject *m_watcher = nullptr;
    int m_layoutUpdates = 0;
    QString m_listenedMenu;
};
