#include "SectionHeader.h"

#include "Views/Helpers/Colors.h"
#include "Views/Helpers/Fonts.h"

#include <QHBoxLayout>
#include <QLabel>

SectionHeader::SectionHeader(const QString &title, QWidget *parent)
    : QWidget(parent) {
    auto *label = new QLabel(title.toUpper(), this);
    label->setObjectName(QStringLiteral("sectionTitle"));
    QFont font = Fonts::system(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    label->setFont(font);
    QColor color = Colors::secondary();
    color.setAlphaF(color.alphaF() * 0.6f);
    Colors::setTextColor(label, color);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 4);
    layout->addWidget(label);
    layout->addStretch(1);
}
