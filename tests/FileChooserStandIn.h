#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// The desktop's file chooser portal, played by the test on the session bus: it records every call and
// answers it, after the call's reply, on the request object the caller named, as its script says.
class FileChooserStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    struct Call {
        QString method; // OpenFile or SaveFile
        QString parentWindow;
        QString title;
        QVariantMap options;
    };

    // What the chooser answers: 0 chosen, 1 cancelled, 2 failed; the chosen path, sent with any answer (a
    // portal may name the selection it had when cancelled).
    uint response = 0;
    QString path;
    // Instead of answering, the portal leaves the bus while its chooser is open.
    bool leavesTheBus = false;
    // What happens while the chooser is open, before it answers.
    std::function<void()> whileOpen;

    QList<Call> calls;

    FileChooserStandIn();
    ~FileChooserStandIn() override;

    // A name filter of the options as "label: pattern pattern", each pattern with its kind when it is
    // not a glob.
    static QStringList filters(const QVariantMap &options);

public Q_SLOTS:
    QDBusObjectPath OpenFile(const QString &parentWindow, const QString &title, const QVariantMap &options);
    QDBusObjectPath SaveFile(const QString &parentWindow, const QString &title, const QVariantMap &options);

private:
    QDBusObjectPath answer(const QString &method, const QString &parentWindow, const QString &title,
                           const QVariantMap &options);

    QDBusConnection m_bus;
};
