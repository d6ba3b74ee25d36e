/*
 * schedule() marks a call pending and posts at most one queued invocation, which makes the call
 * unless runPending() or cancel() has cleared it first.
 */
#include "NextTurnCall.h"

NextTurnCall::NextTurnCall(std::function<void()> call, QObject *parent)
    : QObject(parent)
    , m_call(std::move(call)) {}

void NextTurnCall::schedule() {
    m_pending = true;
    if (m_posted)
        return;
    m_posted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_posted = false;
            runPending();
        },
        Qt::QueuedConnection);
}

void NextTurnCall::runPending() {
    if (!m_pending)
        return;
    m_pending = false;
    m_call();
}
