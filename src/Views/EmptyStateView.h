#pragma once

#include <QWidget>

#include <functional>

// What the environments tab shows when there is nothing to list: a terminal symbol, "No environments
// configured" and the "Add Environment" button.
class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    explicit EmptyStateView(std::function<void()> onAdd, QWidget *parent = nullptr);
};
