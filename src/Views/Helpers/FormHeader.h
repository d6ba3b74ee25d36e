#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;

// The header of a form screen: "Cancel" at the leading end, the title between two flexible spaces, and
// at the trailing end the confirm button ("Add" or "Save"), in the accent colour while the form is
// valid and dimmed and disabled while it is not. Further buttons can go before the confirm button.
class FormHeader : public QWidget {
    Q_OBJECT

public:
    FormHeader(const QString &title, const QString &confirmText, std::function<void()> onCancel,
               std::function<void()> onConfirm, QWidget *parent = nullptr);

    QPushButton *confirmButton() const { return m_confirm; }
    void setValid(bool valid);
    // Puts a button before the confirm button, 12 pixels apart.
    void addTrailingButton(QWidget *button);
    // Lays the form screen out: this header, an inset divider, and the fields in a scroll area below.
    void layOutScreen(QWidget *screen, QWidget *fields);

private:
    QHBoxLayout *m_trailing;
    QPushButton *m_confirm;
};
