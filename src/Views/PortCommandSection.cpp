#include "PortCommandSection.h"

#include "Helpers/Colors.h"
#include "Helpers/Fonts.h"
#include "Helpers/Symbol.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int collapsedLines = 2;
constexpr int showMoreAbove = 80;

QPushButton *plainButton(const QString &text, const QColor &color, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setFont(Fonts::system(10, QFont::Medium));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                         "text-align: left; padding: 0; }")
                              .arg(color.name(QColor::HexArgb)));
    return button;
}

// The text laid out in the width, cut after the given number of lines with an ellipsis.
QString elidedLines(const QString &text, const QFont &font, int width, int lines) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QString shown;
    for (int line = 0; line < lines; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(width);
        const QString part = text.mid(textLine.textStart(), textLine.textLength());
        if (line + 1 == lines && textLine.textStart() + textLine.textLength() < text.size()) {
            shown += QFontMetrics(font).elidedText(text.mid(textLine.textStart()), Qt::ElideRight, width);
            break;
        }
        shown += part;
        if (line + 1 < lines && textLine.textStart() + textLine.textLength() < text.size())
            shown += QChar::LineSeparator;
    }
    layout.endLayout();
    return shown;
}

} // namespace

PortCommandSection::PortCommandSection(const QString &command, QWidget *parent)
    : QWidget(parent)
    , m_command(command)
    , m_text(new QLabel(this)) {
    setObjectName(QStringLiteral("commandSection"));
    auto *caption = new QLabel(QStringLiteral("Command"), this);
    caption->setFont(Fonts::system(11, QFont::DemiBold));
    Colors::setTextColor(caption, Colors::secondary());
    auto *copy = plainButton(QStringLiteral("Copy"), Colors::secondary(), this);
    copy->setObjectName(QStringLiteral("copyCommandButton"));
    copy->setIcon(Symbol::icon(QStringLiteral("doc.on.doc"), Colors::secondary()));
    copy->setIconSize(QSize(Symbol::sideFor(10), Symbol::sideFor(10)));
    connect(copy, &QPushButton::clicked, this, [this] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_command);
    });
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(caption);
    top->addStretch(1);
    top->addWidget(copy);

    m_text->setObjectName(QStringLiteral("commandText"));
    m_text->setFont(Fonts::monospaced(10));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A style sheet replaces the palette: the colour is named here, else the application's text colour
    // would draw on the dark box.
    m_text->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 8px; }")
            .arg(Colors::primary().name(QColor::HexArgb), Colors::primaryAt(0.04).name(QColor::HexArgb)));
    m_text->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addWidget(m_text);
    if (characterCount(command) > showMoreAbove) {
        m_more = plainButton(QString(), Colors::accent(), this);
        m_more->setObjectName(QStringLiteral("showMoreButton"));
        connect(m_more, &QPushButton::clicked, this, &PortCommandSection::toggle);
        layout->addWidget(m_more, 0, Qt::AlignLeft);
    }
    refresh();
}

int PortCommandSection::characterCount(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

void PortCommandSection::toggle() {
    m_expanded = !m_expanded;
    refresh();
}

void PortCommandSection::refresh() {
    const int width = m_text->width() - 16;
    const QString shown =
        m_expanded || width <= 0 ? m_command : elidedLines(m_command, m_text->font(), width, collapsedLines);
    if (shown != m_text->text())
        m_text->setText(shown);
    if (m_more)
        m_more->setText(m_expanded ? QStringLiteral("Show less") : QStringLiteral("Show more"));
}

bool PortCommandSection::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_text && event->type() == QEvent::Resize)
        refresh();
    // A click that selected nothing toggles the text.
    if (watched == m_text && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !m_text->hasSelectedText())
        toggle();
    return QWidget::eventFilter(watched, event);
}
