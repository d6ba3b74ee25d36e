/*
 * Polls the condition every 50 ms on its own timer. The first time it holds, the timer stops
 * before the steps run, so steps that spin an event loop are not started again. done() turns true
 * once they return.
 */
#include "StepsOnceShown.h"

StepsOnceShown::StepsOnceShown(std::function<bool()> condition, std::function<void()> steps)
    : m_condition(std::move(condition))
    , m_steps(std::move(steps)) {
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (!m_condition())
            return;
        m_poll.stop();
        m_steps();
        m_done = true;
    });
    m_poll.start();
}
