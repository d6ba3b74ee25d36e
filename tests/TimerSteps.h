#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

// Steps a test runs on precise timers armed at once. Timers of one thread run in the order of their
// deadlines, however late the machine gets to them: a step armed right after the code under test armed
// a timer of the same delay runs after that timer, and before any timer armed later with a later
// deadline. So a test states the order of events and needs no reading of the wall clock.
class TimerSteps {
public:
    // Runs the step the milliseconds from now.
    void after(int milliseconds, std::function<void()> step);

    // Runs the event loop until every step has run; false when that takes longer than the time-out.
    // Meanwhile watches the condition: seenAt becomes the clock's reading when it was first seen to hold
    // (seen late on a busy machine, never early), or stays -1.
    bool run(const std::function<bool()> &condition, const QElapsedTimer &clock, qint64 &seenAt,
             int timeoutMilliseconds = 60000);

private:
    int m_pending = 0;
    QObject m_context; // no step runs once the steps are gone
};
