/*
 * Lays out one label with the title in upper case, 10-point semibold with 1-pixel letter spacing,
 * at 60 % of the secondary colour. A trailing stretch keeps it at the left, with 14 pixels above
 * and 4 below.
 */
#include "SectionHeader.h"

#include "Views/Helpers/Colors.h"
#include "Views/Helpers/Fonts.h"
#include "Views/Helpers/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>

SectionHeader::SectionHeader(const QString &title, QWidget *parent)
    : QWidget(parent) {
    QFont font = Fonts::system(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    QLabel *label =
        TextLabel::create(title.toUpper(), font, Colors::withOpacity(Colors::secondary(), 0.6), this);
    label->setObjectName(QStringLiteral("sectionTitle"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 4);
    layout->addWidget(label);
    layout->addStretch(1);
}
