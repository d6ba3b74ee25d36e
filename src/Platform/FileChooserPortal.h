#pragma once

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>

class QEventLoop;

// The desktop's own file chooser, reached through the XDG desktop portal
// (org.freedesktop.portal.FileChooser) on the session bus: choosing a file or a folder to open, or where
// to save a file.
class FileChooserPortal : public QObject, public QAbstractNativeEventFilter {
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
        // No portal saw the call through: no session bus, no portal, one without a file chooser, one that
        // answered with an error, one that left the bus while its chooser was open, or one whose chooser
        // ended otherwise than by a choice or its Cancel without ever showing where it could be seen.
        Unanswered,
    };

    struct Answer {
        Outcome outcome = Outcome::Unanswered;
        QString path; // when chosen
        // The label of the name filter the user had chosen; empty where the chooser tells none.
        QString filterLabel;
    };

    // Shows the chooser and waits for the user's answer in an event loop of its own, modal for the
    // parent window. Where the window system lets the application find the chooser's window, the chooser
    // is brought to the front with the keyboard when it shows, and the answer waits until that window
    // has gone.
    static Answer choose(const Request &request);

    // Brings the chooser open now to the front with the keyboard; false when none is open.
    static bool bringToFront();

    // Looks for the chooser's window again on each notice of the window manager, so that it is seen however
    // soon after it shows it is answered.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private Q_SLOTS:
    void response(uint code, const QVariantMap &results);

private:
    explicit FileChooserPortal(const Request &request);
    // Finds the chooser's window once it shows and activates it; ends the wait once it has gone after
    // the answer.
    void followWindow();

    const Request &m_request;
    Answer m_answer;
    bool m_responded = false;
    std::uint32_t m_window = 0;
    QDeadlineTimer m_windowGoneDeadline;
    QEventLoop *m_loop = nullptr;
};
