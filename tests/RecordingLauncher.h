#pragma once

#include "Platform/DesktopLauncher.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// Records what it is asked to open instead of opening it; the current launcher while it lives.
class RecordingLauncher final : public DesktopLauncher {
public:
    RecordingLauncher() { DesktopLauncher::setCurrent(this); }
    ~RecordingLauncher() override { DesktopLauncher::setCurrent(nullptr); }

    void startDetached(const QString &program, const QStringList &, const QString &) override {
        programs.append(program);
    }
    void openUrl(const QUrl &url) override { urls.append(url); }
    void revealFile(const QString &filePath) override { revealed.append(filePath); }
    void openFolder(const QString &folderPath) override { folders.append(folderPath); }

    QStringList programs;
    QList<QUrl> urls;
    QStringList revealed;
    QStringList folders;
};
