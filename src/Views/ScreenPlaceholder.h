#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

// Stands in for a screen whose own code is not part of the application yet: a header with Back when
// the screen has one, the screen's title, a line saying what it will show, and one row per callback the
// screen will have, so that navigation works through it.
class ScreenPlaceholder : public QWidget {
    Q_OBJECT

public:
    ScreenPlaceholder(const QString &title, const QString &description, QWidget *parent = nullptr);

    void setBackAction(std::function<void()> onBack);
    void addAction(const QString &icon, const QString &label, std::function<void()> action);
    // Puts a widget above the title (the list screen's tab switcher).
    void addTopWidget(QWidget *widget);

private:
    QVBoxLayout *m_layout;
    QVBoxLayout *m_actions;
    int m_topWidgets = 0;
};
