#pragma once

#include <QObject>
#include <QSocketNotifier>

// The signals that ask the application to end (SIGTERM at logout, SIGINT from Ctrl+C in the terminal,
// SIGHUP when the terminal closes), delivered as a Qt signal on the thread that made the object, so
// that the application ends as its own Quit ends it. One object at a time; destroying it gives the
// signals their default action back.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signal);

private:
    void readSignals();

    int m_readFd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
