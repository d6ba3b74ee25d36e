#pragma once

#include <QString>

#include <functional>

class QFileDialog;

// The file panels of the screens (choosing a project folder, exporting and importing), run modally by
// the application delegate.
namespace FilePanel {

// The folder a panel starts in: the given path when it is an absolute path of an existing folder, else
// the home folder. Never the working directory the application happened to be started in.
QString startFolder(const QString &path);

// Runs a new panel starting in startFolder(folder). configure sets the panel up; onChosen gets the first
// chosen path when the user confirms. Does nothing without a running application delegate.
void run(const QString &folder, const std::function<void(QFileDialog *)> &configure,
         const std::function<void(const QString &)> &onChosen);

} // namespace FilePanel
