#pragma once

#include <QFileDialog>
#include <QStringList>

#include <functional>

// A file panel for the tests, put in with AppDelegate::setPanelFactory(): it shows nothing, records how
// it was set up and answers as its script says.

// What the next file panel does: answers without showing, after choosing a path.
struct PanelScript {
    int answer = QDialog::Accepted;
    QString path;
    // What the panel was set up to be when it ran.
    bool ran = false;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList nameFilters;
    QStringList preselected;
    QString directory;
    // What happens while the panel runs, before it answers.
    std::function<void()> whileRunning;
};

class FakePanel : public QFileDialog {
public:
    explicit FakePanel(PanelScript *script)
        : m_script(script) {}

    int exec() override {
        m_script->ran = true;
        m_script->acceptMode = acceptMode();
        m_script->fileMode = fileMode();
        m_script->nameFilters = nameFilters();
        m_script->preselected = selectedFiles();
        m_script->directory = directory().absolutePath();
        if (m_script->whileRunning)
            m_script->whileRunning();
        selectFile(m_script->path);
        return m_script->answer;
    }

private:
    PanelScript *m_script;
};
