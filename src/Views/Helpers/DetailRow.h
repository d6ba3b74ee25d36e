#pragma once

#include <QWidget>

class QLabel;
class UserTextLabel;

// One label/value line of a detail screen: the label right-aligned in a 65-wide column, the value
// selectable, wrapped in the rest of the width and cut after two lines.
class DetailRow : public QWidget {
    Q_OBJECT

public:
    DetailRow(const QString &label, const QString &value, bool monospaced, QWidget *parent = nullptr);

    QString label() const;
    QString value() const;
    bool isMonospaced() const { return m_monospaced; }
    void setMonospaced(bool monospaced);

private:
    QLabel *m_label;
    UserTextLabel *m_value;
    bool m_monospaced = false;
};
