#pragma once

#include <QWidget>

#include <functional>

class Capsule;

// The list screen's top bar: the settings button at the left, the title with the number of running
// environments in the middle, and the folders and add buttons at the right when their callbacks are set
// (an empty 13-point box in their place when neither is).
class ToolbarView : public QWidget {
    Q_OBJECT

public:
    ToolbarView(std::function<void()> onAdd, std::function<void()> onAddFolder,
                std::function<void()> onSettings, int runningCount, QWidget *parent = nullptr);

    int runningCount() const { return m_runningCount; }
    // The badge shows the count while it is 1 or more.
    void setRunningCount(int runningCount);

private:
    Capsule *m_badge;
    int m_runningCount = 0;
};
