/*
 * Turns a configured QFileDialog into a portal request and runs Qt's dialog itself only when the
 * portal gives no answer. That fallback runs as the dialog's own window or, where the window
 * system draws no frames, inside a frameless QDialog with a WindowTitleBar; shownDialog holds
 * whichever window is up so that bringToFront can raise it. run gets a panel from the current
 * PopoverHost and hands runModalPanel the setup and the result handling.
 */
#include "FilePanel.h"

#include "Platform/FileChooserPortal.h"
#include "Platform/WindowSystem.h"
#include "PopoverHost.h"
#include "WindowTitleBar.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Qt's dialog while it runs.
QPointer<QWidget> shownDialog;

// Qt's dialog in a window with a title bar of ours, where the window system draws no frames: the dialog
// runs inside it, and closing the window cancels it.
int execInOwnFrame(QFileDialog *panel, const QString &title) {
    QDialog frame(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    frame.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new WindowTitleBar(&frame));
    QWidget *const formerParent = panel->parentWidget();
    // A plain child widget, so it lays out inside the frame instead of being a window of its own.
    panel->setParent(&frame, Qt::Widget);
    layout->addWidget(panel);
    // The dialog's accept or reject ends the frame's exec with the same result code.
    QObject::connect(panel, &QDialog::finished, &frame, &QDialog::done);
    panel->show();
    shownDialog = &frame;
    const int result = frame.exec();
    // The panel belongs to its caller, not to the frame.
    panel->setParent(formerParent, Qt::Dialog);
    return result;
}

} // namespace

namespace FilePanel {

QString startFolder(const QString &path) {
    const QFileInfo info(path);
    // A relative path would be taken from the working directory.
    if (!path.isEmpty() && info.isAbsolute() && info.isDir())
        return info.absoluteFilePath();
    return QDir::homePath();
}

Choice runModal(QFileDialog *panel, const QString &parentWindow) {
    FileChooserPortal::Request request;
    if (panel->acceptMode() == QFileDialog::AcceptSave) {
        request.mode = FileChooserPortal::Mode::SaveFile;
        // The proposed name is only the file name part of the dialog's current selection, without
        // its folder.
        request.fileName = QFileInfo(panel->selectedFiles().value(0)).fileName();
    } else if (panel->fileMode() == QFileDialog::Directory) {
        request.mode = FileChooserPortal::Mode::OpenFolder;
    }
    request.title = panel->windowTitle();
    if (request.title.isEmpty())
        request.title = request.mode == FileChooserPortal::Mode::SaveFile ? QStringLiteral("Save As")
                                                                          : QStringLiteral("Open");
    request.parentWindow = parentWindow;
    request.folder = panel->directory().absolutePath();
    // "JSON (*.json)": a label and patterns between parentheses. Folders are not filtered by name.
    static const QRegularExpression nameFilter(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)$"));
    if (const QRegularExpressionMatch match = nameFilter.match(panel->nameFilters().value(0));
        match.hasMatch() && request.mode != FileChooserPortal::Mode::OpenFolder) {
        request.filterLabel = match.captured(1);
        request.filterPatterns = match.captured(2).split(u' ', Qt::SkipEmptyParts);
    }
    const FileChooserPortal::Answer answer = FileChooserPortal::choose(request);
    switch (answer.outcome) {
    case FileChooserPortal::Outcome::Chosen: {
        QString path = answer.path;
        // The suffix is added only when the user kept the panel's own filter, so a name saved
        // under another filter the portal offered stays as typed; "report" under the panel's
        // filter with default suffix "json" becomes "report.json".
        const bool inPanelsFilter =
            !request.filterLabel.isEmpty() && answer.filterLabel == request.filterLabel;
        if (request.mode == FileChooserPortal::Mode::SaveFile && inPanelsFilter &&
            !panel->defaultSuffix().isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += u'.' + panel->defaultSuffix();
        return {QDialog::Accepted, path};
    }
    case FileChooserPortal::Outcome::Cancelled:
        return {QDialog::Rejected, {}};
    // The portal did not handle the request: fall through to Qt's dialog.
    case FileChooserPortal::Outcome::Unanswered:
        break;
    }
    int response = 0;
    if (WindowSystem::framesWindows()) {
        shownDialog = panel;
        response = panel->exec();
    } else {
        response = execInOwnFrame(panel, request.title);
    }
    // Cleared after either branch, so bringToFront returns false once nothing runs.
    shownDialog.clear();
    if (response != QDialog::Accepted)
        return {response, {}};
    // Read from the dialog that was shown, Qt's own.
    return {response, panel->selectedFiles().value(0)};
}

bool bringToFront() {
    // The portal's chooser first; Qt's dialog is tried only when the portal raises nothing.
    if (FileChooserPortal::bringToFront())
        return true;
    if (!shownDialog)
        return false;
    shownDialog->raise();
    shownDialog->activateWindow();
    return true;
}

void run(const QString &folder, const std::function<void(QFileDialog *)> &configure,
         const std::function<void(const QString &)> &onChosen) {
    PopoverHost *host = PopoverHost::current();
    if (!host)
        return;
    // The panel and everything the lambdas capture by reference live only until run returns, so
    // runModalPanel must call both lambdas before then.
    const std::unique_ptr<QFileDialog> panel = host->newPanel();
    host->runModalPanel(
        panel.get(),
        [&](QFileDialog *dialog) {
            dialog->setDirectory(startFolder(folder));
            configure(dialog);
        },
        [&](int response, const QString &chosen) {
            // An accepted answer with an empty path counts as no choice.
            if (response == QDialog::Accepted && !chosen.isEmpty())
                onChosen(chosen);
        });
}

} // namespace FilePanel
