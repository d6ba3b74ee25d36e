#pragma once

#include <QWidget>

class QPushButton;
class UserTextLabel;

// The command line of a port's process: "Command" with a Copy button that copies all of it, the text
// cut to two lines until a click on it (or on "Show more", shown past 80 characters) shows it whole.
class PortCommandSection : public QWidget {
    Q_OBJECT

public:
    explicit PortCommandSection(const QString &command, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void toggle();
    // The number of characters as a reader counts them.
    static int characterCount(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QString m_command;
    bool m_expanded = false;
    UserTextLabel *m_text;
    QPushButton *m_more = nullptr;
};
