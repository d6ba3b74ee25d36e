#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QEventLoop;

// The desktop's own file chooser, reached through the XDG desktop portal
// (org.freedesktop.portal.FileChooser) on the session bus: choosing a file or a folder to open, or where
// to save a file.
class FileChooserPortal : public QObject {
    Q_OBJECT

public:
    enum class Mode { OpenFile, OpenFolder, SaveFile };

    struct Request {
        Mode mode = Mode::OpenFile;
        QString title;
        // The window the chooser belongs to, as the portal names windows ("x11:" and the window's id in
        // hex); empty where the window system gives no such name.
        QString parentWindow;
        // Where the chooser starts; empty leaves it to the chooser.
        QString folder;
        // The name a save proposes.
        QString fileName;
        // One name filter, its label ("JSON") and patterns ("*.json"); without patterns every file shows.
        QString filterLabel;
        QStringList filterPatterns;
    };

    enum class Outcome {
        Chosen,
        Cancelled,
        // No portal took the call: no session bus, no portal, or one without a file chooser.
        Unanswered,
    };

    struct Answer {
        Outcome outcome = Outcome::Unanswered;
        QString path; // when chosen
    };

    // Shows the chooser and waits for the user's answer in an event loop of its own, modal for the
    // parent window.
    static Answer choose(const Request &request);

private Q_SLOTS:
    void response(uint code, const QVariantMap &results);

private:
    using QObject::QObject;

    Answer m_answer;
    bool m_responded = false;
    QEventLoop *m_loop = nullptr;
};
