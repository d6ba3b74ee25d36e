/*
 * Lays out a right-aligned, one-line label in a fixed 65-pixel column beside a selectable value of
 * up to two lines, both at the top of the row in an 11-pixel font. setMonospaced switches the
 * value's font between monospaced and system at the same size.
 */
#include "DetailRow.h"

#include "Colors.h"
#include "Fonts.h"
#include "UserTextLabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
constexpr int labelWidth = 65;
constexpr qreal textSize = 11;
constexpr int maximumLines = 2;
} // namespace

DetailRow::DetailRow(const QString &label, const QString &value, bool monospaced, QWidget *parent)
    : QWidget(parent)
    , m_label(new UserTextLabel(Fonts::system(textSize), Colors::secondary(), 1, this))
    , m_value(new UserTextLabel(Fonts::system(textSize), Colors::primary(), maximumLines, this)) {
    // Both texts are laid on the same lines, so that the label stands on its value's first baseline.
    m_label->setObjectName(QStringLiteral("detailLabel"));
    m_label->setText(label);
    // The fixed width keeps the values of stacked rows starting at the same column.
    m_label->setFixedWidth(labelWidth);
    m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignTop);

    m_value->setObjectName(QStringLiteral("detailValue"));
    m_value->setText(value);
    m_value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_value->setSelectable(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label, 0, Qt::AlignTop);
    // Only the value stretches, taking all the width the label leaves.
    layout->addWidget(m_value, 1, Qt::AlignTop);
    // Called last, once the value exists, so the value takes its font from the flag. The label
    // keeps the system font.
    setMonospaced(monospaced);
}

QString DetailRow::label() const {
    return m_label->text();
}

QString DetailRow::value() const {
    return m_value->text();
}

void DetailRow::setMonospaced(bool monospaced) {
    m_monospaced = monospaced;
    const QFont font = monospaced ? Fonts::monospaced(textSize) : Fonts::system(textSize);
    m_value->setFont(font);
}
