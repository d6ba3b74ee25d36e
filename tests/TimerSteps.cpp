/*
 * Counts each armed step up when it is armed and down only after it has run, so run() spins the
 * event loop until the count is back to zero.
 */
#include "TimerSteps.h"

#include <QTest>
#include <QTimer>

void TimerSteps::after(int milliseconds, std::function<void()> step) {
    ++m_pending;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &m_context, [this, step = std::move(step)] {
        step();
        --m_pending;
    });
}

bool TimerSteps::run(const std::function<bool()> &condition, const QElapsedTimer &clock, qint64 &seenAt,
                     int timeoutMilliseconds) {
    // Reset first, so a reading left from an earlier run is never reported.
    seenAt = -1;
    return QTest::qWaitFor(
        [&] {
            if (seenAt < 0 && condition())
                seenAt = clock.elapsed();
            return m_pending == 0;
        },
        timeoutMilliseconds);
}
