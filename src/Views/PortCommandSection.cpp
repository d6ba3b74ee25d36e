#include "PortCommandSection.h"

#include "Helpers/Colors.h"
#include "Helpers/Fonts.h"
#include "Helpers/Symbol.h"
#include "Helpers/TextLabel.h"
#include "Helpers/UserTextLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

constexpr int collapsedLines = 2;
constexpr int showMoreAbove = 80;
constexpr int expandDuration = 150;

QPushButton *plainButton(const QString &text, const QColor &color, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setFont(Fonts::system(10, QFont::Medium));
    button->setFixedHeight(Fonts::lineHeight(10));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                         "text-align: left; padding: 0; }")
                              .arg(color.name(QColor::HexArgb)));
    return button;
}

} // namespace

PortCommandSection::PortCommandSection(const QString &command, QWidget *parent)
    : QWidget(parent)
    , m_command(command)
    , m_text(new UserTextLabel(Fonts::monospaced(10), Colors::primary(), collapsedLines, this)) {
    setObjectName(QStringLiteral("commandSection"));
    QLabel *caption = TextLabel::create(QStringLiteral("Command"), Fonts::system(11, QFont::DemiBold),
                                        Colors::secondary(), this);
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
    m_text->setText(command);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setSelectable(true);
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
    m_textHeight.setDuration(expandDuration);
    m_textHeight.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_textHeight, &QVariantAnimation::valueChanged, m_text,
            [this](const QVariant &height) { m_text->setFixedHeight(height.toInt()); });
    connect(&m_textHeight, &QVariantAnimation::finished, this, &PortCommandSection::releaseTextHeight);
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
    const int height = m_text->height();
    m_expanded = !m_expanded;
    refresh();
    if (m_text->isVisible()) {
        easeTextHeight(height);
    } else {
        m_textHeight.stop();
        releaseTextHeight();
    }
}

void PortCommandSection::easeTextHeight(int from) {
    m_textHeight.stop();
    m_text->setFixedHeight(from);
    m_textHeight.setStartValue(from);
    m_textHeight.setEndValue(m_text->heightForWidth(m_text->width()));
    m_textHeight.start();
}

void PortCommandSection::releaseTextHeight() {
    m_text->setMinimumHeight(0);
    m_text->setMaximumHeight(QWIDGETSIZE_MAX);
}

void PortCommandSection::refresh() {
    m_text->setMaximumLines(m_expanded ? 0 : collapsedLines);
    if (m_more)
        m_more->setText(m_expanded ? QStringLiteral("Show less") : QStringLiteral("Show more"));
}

bool PortCommandSection::eventFilter(QObject *watched, QEvent *event) {
    // A click that selected nothing toggles the text.
    if (watched == m_text && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !m_text->hasSelectedText())
        toggle();
    return QWidget::eventFilter(watched, event);
}
