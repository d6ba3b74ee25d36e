#pragma once

#include <QWidget>

class QToolButton;
class TextField;

// The search field of the lists: a magnifying glass, a borderless field with the placeholder
// "Search...", and a "Clear search" button while the text is not empty, on a faint rounded panel.
class SearchBar : public QWidget {
    Q_OBJECT

public:
    explicit SearchBar(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

Q_SIGNALS:
    // Emitted at every keystroke and when the text is cleared or set.
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextField *m_field;
    QToolButton *m_clear;
};
