/*
 * Builds a form screen's header row: a Cancel back button, the title centred between two
 * stretches, and a trailing layout ending in the confirm button. The confirm button's palette
 * gives accent text when enabled and dimmed secondary when disabled, so setValid only toggles
 * enabled. layOutScreen stacks the header, a divider and the fields' scroll area in the given
 * screen.
 */
#include "FormHeader.h"

#include "BackButton.h"
#include "Colors.h"
#include "Fonts.h"
#include "NoHighlightButtonStyle.h"
#include "ScreenScrollArea.h"
#include "TextLabel.h"
#include "Views/SettingsView/SettingDivider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FormHeader::FormHeader(const QString &title, const QString &confirmText, std::function<void()> onCancel,
                       std::function<void()> onConfirm, QWidget *parent)
    : QWidget(parent)
    , m_trailing(new QHBoxLayout)
    , m_confirm(new QPushButton(confirmText)) {
    setObjectName(QStringLiteral("formHeader"));
    auto *cancel = new BackButton(QStringLiteral("Cancel"), std::move(onCancel));
    cancel->setObjectName(QStringLiteral("cancelButton"));

    QFont titleFont = Fonts::system(12, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    QLabel *titleLabel = TextLabel::create(title, titleFont, Colors::secondary());
    titleLabel->setObjectName(QStringLiteral("formTitle"));
    // On the line of the buttons' 13-pixel texts, so that all share their baseline.
    titleLabel->setFixedHeight(Fonts::lineHeight(13));

    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setStyle(NoHighlightButtonStyle::shared());
    m_confirm->setFont(Fonts::system(13, QFont::Medium));
    // Fixed at the 13-pixel line height like the title, so the row's texts share a baseline.
    m_confirm->setFixedHeight(Fonts::lineHeight(13));
    // Never takes keyboard focus, so clicking it does not take focus from the field being edited.
    m_confirm->setFocusPolicy(Qt::NoFocus);
    m_confirm->setCursor(Qt::PointingHandCursor);
    QPalette confirmPalette = m_confirm->palette();
    // Active and inactive groups both, so the accent stays when the window loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        confirmPalette.setColor(group, QPalette::ButtonText, Colors::accent());
    confirmPalette.setColor(QPalette::Disabled, QPalette::ButtonText,
                            Colors::withOpacity(Colors::secondary(), 0.5));
    m_confirm->setPalette(confirmPalette);
    connect(m_confirm, &QPushButton::clicked, this, [onConfirm = std::move(onConfirm)] { onConfirm(); });

    m_trailing->setSpacing(12);
    m_trailing->addWidget(m_confirm);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(cancel);
    layout->addStretch(1);
    layout->addWidget(titleLabel);
    layout->addStretch(1);
    layout->addLayout(m_trailing);
}

void FormHeader::setValid(bool valid) {
    m_confirm->setEnabled(valid);
}

void FormHeader::layOutScreen(QWidget *screen, QWidget *fields) {
    auto *scroll = new ScreenScrollArea(fields);
    scroll->setObjectName(QStringLiteral("formScroll"));
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(this);
    layout->addWidget(new SettingDivider(nullptr, 12, 0));
    layout->addWidget(scroll, 1);
}

void FormHeader::addTrailingButton(QWidget *button) {
    // count() - 1 is the confirm button's index, so it stays last; with only the confirm button
    // present the new one goes to index 0.
    m_trailing->insertWidget(m_trailing->count() - 1, button);
}
