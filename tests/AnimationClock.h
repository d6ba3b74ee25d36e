#pragma once

#include <QAnimationDriver>
#include <QVariantAnimation>

// Runs every animation of the test's thread on a clock the test steps. While it exists nothing
// animates by itself: step() moves the clock on, and each running animation sees exactly the
// milliseconds stepped, however slowly the machine runs.
class AnimationClock : public QAnimationDriver {
public:
    AnimationClock();
    ~AnimationClock() override;
    AnimationClock(const AnimationClock &) = delete;
    AnimationClock &operator=(const AnimationClock &) = delete;

    // Moves the clock on in frames of at most 16 ms. Animations started before the call (their start
    // is queued) run from the first frame.
    void step(int milliseconds);

    // Since the driver last started, as the shared animation timer expects.
    qint64 elapsed() const override { return m_elapsed - m_startedAt; }

protected:
    void start() override;

private:
    void frame(int milliseconds);

    qint64 m_elapsed = 0;
    qint64 m_startedAt = 0;
    int m_starts = 0;
    // Keeps the driver running for the clock's whole life, so that no animation's time is ever taken
    // from the wall clock between two of them.
    QVariantAnimation m_keeper;
};
