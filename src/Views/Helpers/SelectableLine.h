#pragma once

#include <QLabel>

// One line of text the user can select, cut at its end with an ellipsis when it does not fit. A selection
// takes the text as shown.
class SelectableLine : public QLabel {
    Q_OBJECT

public:
    SelectableLine(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // The whole text, also when only part of it shows.
    QString fullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QString m_fullText;
};
