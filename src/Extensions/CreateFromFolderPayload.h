#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

// The object of the "createEnvironmentFromFolder" notification: the folder dropped on the tray icon.
struct CreateFromFolderPayload {
    QUrl url;

    bool operator==(const CreateFromFolderPayload &) const = default;

    // The folder's path without a trailing slash ("/" stays "/").
    QString path() const;
    // The last component of that path: the folder's own name.
    QString lastPathComponent() const;
};

Q_DECLARE_METATYPE(CreateFromFolderPayload)
