#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <memory>

// A child program whose standard output and standard error are read as they arrive, on the thread
// that owns the object, without ever blocking it. Unlike QProcess, destroying the object neither
// signals nor waits for the child: the pipes are closed and the child lives on (it is still reaped).
class PipedChild : public QObject {
    Q_OBJECT

public:
    enum class Stream { Output, Error };
    Q_ENUM(Stream)

    explicit PipedChild(QObject *parent = nullptr);
    ~PipedChild() override;

    // Starts the program by absolute path; false, with errorString() set, when it could not start.
    // Call once.
    bool start(const QString &program, const QStringList &arguments,
               ChildProcess::Lifetime lifetime = ChildProcess::Lifetime::Independent);

    QString errorString() const { return m_errorString; }
    qint32 pid() const { return m_pid; }
    // Started and not yet seen to exit.
    bool isRunning() const;
    // Started, seen to exit, and both streams at their end.
    bool isFinished() const;

Q_SIGNALS:
    void received(PipedChild::Stream stream, const QByteArray &bytes);
    // End of output on the stream: every process holding its writing end has exited or closed it.
    void closed(PipedChild::Stream stream);
    // The child has exited. What the pipes held at that moment has been delivered first.
    void exited();

private:
    struct Pipe {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    // One read: false once nothing more is waiting (or the stream has ended).
    bool readOnce(Stream stream);
    Pipe &pipe(Stream stream) { return stream == Stream::Output ? m_output : m_error; }
    void onExit();

    qint32 m_pid = 0;
    bool m_exited = false;
    QString m_errorString;
    Pipe m_output;
    Pipe m_error;
    Pipe m_exit;
};
