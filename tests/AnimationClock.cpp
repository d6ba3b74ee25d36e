#include "AnimationClock.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int frameMilliseconds = 16;

} // namespace

AnimationClock::AnimationClock() {
    install();
    m_keeper.setStartValue(0.0);
    m_keeper.setEndValue(1.0);
    m_keeper.setDuration(1000);
    m_keeper.setLoopCount(-1);
    m_keeper.start();
    // The shared animation timer starts and stops its driver on queued calls, some of them perhaps left
    // from animations that ran before; each (re)start counts a moment of the wall clock in. Frames go by
    // until one passes without a start: from then on the keeper holds the driver running.
    for (int frames = 0;; ++frames) {
        if (frames == 10)
            qFatal("the animation clock did not settle");
        const int starts = m_starts;
        frame(frameMilliseconds);
        if (isRunning() && m_starts == starts)
            break;
    }
}

AnimationClock::~AnimationClock() {
    m_keeper.stop();
    uninstall();
}

void AnimationClock::step(int milliseconds) {
    while (milliseconds > 0) {
        const int length = std::min(milliseconds, frameMilliseconds);
        frame(length);
        milliseconds -= length;
    }
}

void AnimationClock::start() {
    m_startedAt = m_elapsed;
    ++m_starts;
    QAnimationDriver::start();
}

void AnimationClock::frame(int milliseconds) {
    // Animations started since the last frame join the shared timer first, at its current time.
    QCoreApplication::sendPostedEvents();
    m_elapsed += milliseconds;
    advance();
}
