#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// Names of the notifications the application delegate posts to the popover's root view.
namespace NotificationName {
// Asks the popover to show the settings screen; no object.
inline const QString openSettingsRequest = QStringLiteral("openSettingsRequest");
// Asks the popover to show the list screen; no object.
inline const QString openListRequest = QStringLiteral("openListRequest");
// A folder was dropped on the tray icon; the object is a CreateFromFolderPayload.
inline const QString createEnvironmentFromFolder = QStringLiteral("createEnvironmentFromFolder");
// The system's launcher handed the user to another program (a terminal, an editor, the file manager, the
// browser); no object. The application delegate closes the popover.
inline const QString outsideApplicationOpened = QStringLiteral("outsideApplicationOpened");
} // namespace NotificationName

// The process-wide notification centre: posting delivers synchronously, on the posting thread, to every
// receiver connected to posted(). Used from the GUI thread only.
class NotificationCenter : public QObject {
    Q_OBJECT

public:
    explicit NotificationCenter(QObject *parent = nullptr);

    // The default centre, created on first use.
    static NotificationCenter *defaultCenter();

    void post(const QString &name, const QVariant &object = {});

Q_SIGNALS:
    void posted(const QString &name, const QVariant &object);
};
