#pragma once

#include <QObject>
#include <QString>

// Counts the paints of the scroll bars inside the widget of the given name.
class ScrollBarPaints : public QObject {
public:
    explicit ScrollBarPaints(const QString &list);
    ~ScrollBarPaints() override;
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_list;
    int m_count = 0;
};
