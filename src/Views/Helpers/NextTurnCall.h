#pragma once

#include <QObject>

#include <functional>

// A call made once on the next turn of the event loop however often it is asked for before then: one
// change of the store publishes several signals, and a screen only needs to show where they end.
class NextTurnCall : public QObject {
    Q_OBJECT

public:
    NextTurnCall(std::function<void()> call, QObject *parent);

    void schedule();
    // Makes a scheduled call now rather than on the next turn.
    void runPending();
    // Drops a scheduled call: the caller has just done the work itself.
    void cancel() { m_pending = false; }

private:
    std::function<void()> m_call;
    bool m_pending = false;
    // A call posted and not yet run: cancelling and scheduling again within one turn posts no second one.
    bool m_posted = false;
};
