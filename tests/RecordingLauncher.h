#pragma once

#include "Platform/DesktopLauncher.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// Records what it is asked to open instead of opening it; the current launcher while it lives, the one
// before it again afterwards.
class RecordingLauncher final : public DesktopLauncher {
public:
    // One request, in the order asked; a file manager request keeps its path in target.
    struct Request {
        enum class Kind { Start, OpenUrl, RevealFile, OpenFolder };
        Kind kind = Kind::Start;
        QString target; // the program, file or folder
        QStringList arguments;
        QString workingDirectory;
        QUrl url;
        bool operator==(const Request &) const = default;

        static Request start(const QString &program, const QStringList &arguments = {},
                             const QString &workingDirectory = {});
        static Request openUrl(const QUrl &url);
        static Request revealFile(const QString &filePath);
        static Request openFolder(const QString &folderPath);
    };

    RecordingLauncher();
    ~RecordingLauncher() override;
    RecordingLauncher(const RecordingLauncher &) = delete;
    RecordingLauncher &operator=(const RecordingLauncher &) = delete;

    void startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override;
    void openUrl(const QUrl &url) override;
    void revealFile(const QString &filePath) override;
    void openFolder(const QString &folderPath) override;

    QList<Request> requests;

private:
    DesktopLauncher *m_previous;
};

// How QCOMPARE shows a request.
char *toString(const RecordingLauncher::Request &request);
