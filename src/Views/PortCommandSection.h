#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QPushButton;
class UserTextLabel;

// The command line of a port's process: "Command" with a Copy button that copies all of it, the text
// cut to two lines until a click on it (or on "Show more", shown past 80 characters) shows it whole. The
// text takes its new number of lines at once; its box eases to its new height over 0.15 s and shows only
// as much of the text as it holds.
class PortCommandSection : public QWidget {
    Q_OBJECT

public:
    explicit PortCommandSection(const QString &command, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void toggle();
    // The number of characters as a reader counts them.
    static int characterCount(const QString &text);

private:
    void refresh();
    // The text's box goes from the height it has to the one its lines need.
    void easeTextHeight(int from);
    // At rest the text takes the height its lines need in whatever width it gets.
    void releaseTextHeight();

    QString m_command;
    bool m_expanded = false;
    QWidget *m_box;
    UserTextLabel *m_text;
    QPushButton *m_more = nullptr;
    QVariantAnimation m_textHeight;
};
