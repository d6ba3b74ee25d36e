/*
 * Builds a simple screen as one vertical layout: a title, a wrapped description, a nested column
 * that collects action rows, and a stretch that keeps everything at the top. Back buttons and
 * extra widgets go above the title. They are inserted at a running count of top widgets, so each
 * one lands below those inserted before it and still above the title.
 */
#include "ScreenPlaceholder.h"

#include "Views/Helpers/ActionRow.h"
#include "Views/Helpers/BackButton.h"
#include "Views/Helpers/Colors.h"
#include "Views/Helpers/Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

ScreenPlaceholder::ScreenPlaceholder(const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_actions(new QVBoxLayout) {
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("placeholderTitle"));
    titleLabel->setFont(Fonts::system(15, QFont::DemiBold));

    auto *descriptionLabel = new QLabel(description, this);
    descriptionLabel->setObjectName(QStringLiteral("placeholderDescription"));
    descriptionLabel->setFont(Fonts::system(12));
    descriptionLabel->setWordWrap(true);
    Colors::setTextColor(descriptionLabel, Colors::secondary());

    m_layout->setContentsMargins(16, 10, 16, 16);
    m_layout->setSpacing(8);
    m_layout->addWidget(titleLabel);
    m_layout->addWidget(descriptionLabel);
    m_actions->setSpacing(6);
    m_layout->addSpacing(4);
    m_layout->addLayout(m_actions);
    m_layout->addStretch(1);
}

void ScreenPlaceholder::setBackAction(std::function<void()> onBack) {
    auto *back = new BackButton(std::move(onBack), this);
    // m_topWidgets is the index just above the title. After one tab switcher has been added, the
    // count is 1, so Back goes in at index 1, below the switcher.
    m_layout->insertWidget(m_topWidgets, back, 0, Qt::AlignLeft);
    ++m_topWidgets;
}

void ScreenPlaceholder::addAction(const QString &icon, const QString &label, std::function<void()> action) {
    auto *row = new ActionRow(icon, Colors::primary(), label, std::move(action), this);
    // Rows go into the nested column, so they stay in order between the description and the
    // stretch.
    m_actions->addWidget(row);
}

void ScreenPlaceholder::addTopWidget(QWidget *widget) {
    m_layout->insertWidget(m_topWidgets, widget);
    ++m_topWidgets;
}
