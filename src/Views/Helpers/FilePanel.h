#pragma once

#include <QString>

#include <functional>

class QFileDialog;

// The file panels of the screens (choosing a project folder, exporting and importing), run modally by
// the popover's host.
namespace FilePanel {

// The folder a panel starts in: the given path when it is an absolute path of an existing folder, else
// the home folder. Never the working directory the application happened to be started in.
QString startFolder(const QString &path);

// Runs a configured panel modally: the desktop's own chooser through the portal, asked for what the panel
// is set up to choose (file or folder to open, or where to save; its title, folder, proposed name and
// first name filter) and parented to the given window (a name the portal knows, or empty); Qt's dialog
// itself only where no portal answers. Gives QDialog::Accepted with the chosen path selected in the
// panel, or QDialog::Rejected.
int runModal(QFileDialog *panel, const QString &parentWindow);

// Runs a new panel starting in startFolder(folder). configure sets the panel up; onChosen gets the first
// chosen path when the user confirms. Does nothing without a popover host.
void run(const QString &folder, const std::function<void(QFileDialog *)> &configure,
         const std::function<void(const QString &)> &onChosen);

} // namespace FilePanel
