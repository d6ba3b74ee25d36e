#include "FilePanel.h"

#include "App/AppDelegate.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace FilePanel {

QString startFolder(const QString &path) {
    const QFileInfo info(path);
    // A relative path would be taken from the working directory.
    if (!path.isEmpty() && info.isAbsolute() && info.isDir())
        return info.absoluteFilePath();
    return QDir::homePath();
}

void run(const QString &folder, const std::function<void(QFileDialog *)> &configure,
         const std::function<void(const QString &)> &onChosen) {
    AppDelegate *delegate = AppDelegate::shared();
    if (!delegate)
        return;
    const std::unique_ptr<QFileDialog> panel = AppDelegate::makePanel();
    delegate->runModalPanel(
        panel.get(),
        [&](QFileDialog *dialog) {
            dialog->setDirectory(startFolder(folder));
            configure(dialog);
        },
        [&](int response) {
            const QStringList chosen = panel->selectedFiles();
            if (response == QDialog::Accepted && !chosen.isEmpty())
                onChosen(chosen.first());
        });
}

} // namespace FilePanel
