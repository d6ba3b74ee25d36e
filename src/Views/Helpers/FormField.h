#pragma once

#include <QWidget>

// The labelled frame around one input of a form: a small symbol and caption above, the input in a
// faint rounded box below. The input gets the 13-pixel system font unless it set a font of its own; text
// fields (TextField) inside span the box's padding above and below their line.
class FormField : public QWidget {
    Q_OBJECT

public:
    FormField(const QString &label, const QString &icon, QWidget *content, QWidget *parent = nullptr);

    // The height of every input inside a field's box: one line of its 13-pixel text.
    static int inputHeight();

    QString label() const { return m_label; }
    QWidget *content() const { return m_content; }

private:
    QString m_label;
    QWidget *m_content;
};
