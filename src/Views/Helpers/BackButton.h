#pragma once

#include <QPushButton>

#include <functional>

// The "Back" of a screen's header (or a form's "Cancel"): a chevron and the word, in the secondary
// colour, with no button frame. Clicking it runs onBack.
class BackButton : public QPushButton {
    Q_OBJECT

public:
    explicit BackButton(std::function<void()> onBack, QWidget *parent = nullptr);
    BackButton(const QString &text, std::function<void()> onBack, QWidget *parent = nullptr);
};
