#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Steps of a case that answer a window the application waits on in an event loop of its own (a file
// panel runs one until it is answered): they run once, from whichever event loop runs, as soon as the
// condition holds.
class StepsOnceShown : public QObject {
public:
    StepsOnceShown(std::function<bool()> condition, std::function<void()> steps);

    bool done() const { return m_done; }

private:
    std::function<bool()> m_condition;
    std::function<void()> m_steps;
    QTimer m_poll;
    bool m_done = false;
};
