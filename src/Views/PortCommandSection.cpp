/*
 * Shows a command in a padded, rounded box under a caption row with a Copy button, and switches
 * the text between two lines and its full length. toggle flips the flag and refresh applies the
 * new line limit and label at once. easeTextHeight then pins the box at its old height and
 * animates its size limits toward the height the new lines need. When the animation finishes,
 * releaseTextHeight drops the limits. m_more stays null unless the text is longer than 80
 * graphemes.
 */
#include "PortCommandSection.h"

#include "Helpers/Colors.h"
#include "Helpers/Fonts.h"
#include "Helpers/NoHighlightButtonStyle.h"
#include "Helpers/Symbol.h"
#include "Helpers/TextLabel.h"
#include "Helpers/UserTextLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int collapsedLines = 2;
constexpr int showMoreAbove = 80;
constexpr int expandDuration = 150;
constexpr int boxPadding = 8;

// A borderless, unpadded, left-aligned text button exactly one 10-point line tall, coloured
// through its style sheet in #AARRGGBB form.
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

// "Copy" with its symbol, on the baseline of "Command" beside it, as tall as that caption's line: the
// text gets the row below its own line that a face's descenders may reach at this size.
QPushButton *copyButton(QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("copyCommandButton"));
    button->setStyle(NoHighlightButtonStyle::shared());
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    auto *icon = new QLabel(button);
    icon->setPixmap(
        Symbol::pixmap(QStringLiteral("doc.on.doc"), 10, Colors::secondary(), parent->devicePixelRatioF()));
    // textTop lowers the 10-point text by the difference between the two sizes' baselines;
    // roomBelow is what is left of the 11-point line under the 10-point one. For example, with
    // baselines of 13 and 12 and line heights of 15 and 13, textTop is 1 and roomBelow is 15 − 1 −
    // 13 = 1.
    const int textTop = Fonts::baselineOffset(11) - Fonts::baselineOffset(10);
    const int roomBelow = Fonts::lineHeight(11) - textTop - Fonts::lineHeight(10);
    QLabel *text = TextLabel::create(QStringLiteral("Copy"), Fonts::system(10, QFont::Medium),
                                     Colors::secondary(), button, roomBelow);
    // The icon and the text let the mouse through, so a click on either reaches the button.
    for (QLabel *part : {icon, text})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addWidget(text, 0, Qt::AlignBottom);
    // The width is what the icon, the 4-pixel gap and the text need; the height is the caption's
    // 11-point line, not the button's 10-point text.
    button->setFixedSize(layout->sizeHint().width(), Fonts::lineHeight(11));
    return button;
}

} // namespace

PortCommandSection::PortCommandSection(const QString &command, QWidget *parent)
    : QWidget(parent)
    , m_command(command)
    , m_box(new QWidget(this))
    , m_text(new UserTextLabel(Fonts::monospaced(10), Colors::primary(), collapsedLines, m_box)) {
    setObjectName(QStringLiteral("commandSection"));
    QLabel *caption = TextLabel::create(QStringLiteral("Command"), Fonts::system(11, QFont::DemiBold),
                                        Colors::secondary(), this);
    auto *copy = copyButton(this);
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

    // The text lies inside its box, which cuts it to the box's height while that eases.
    m_box->setObjectName(QStringLiteral("commandBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(QStringLiteral("#commandBox { background: %1; border-radius: 6px; }")
                             .arg(Colors::primaryAt(0.04).name(QColor::HexArgb)));
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    boxLayout->addWidget(m_text);
    m_text->setObjectName(QStringLiteral("commandText"));
    m_text->setText(command);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setSelectable(true);
    // Toggled once the text has taken the click, so that the release is read against the lines it was
    // pressed on rather than the new ones.
    connect(m_text, &UserTextLabel::clickedWithoutSelecting, this, &PortCommandSection::toggle);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addWidget(m_box);
    // Counted in graphemes, so a command of 81 graphemes gets the button and one of exactly 80
    // does not, however many UTF-16 units either holds.
    if (characterCount(command) > showMoreAbove) {
        m_more = plainButton(QString(), Colors::accent(), this);
        m_more->setObjectName(QStringLiteral("showMoreButton"));
        connect(m_more, &QPushButton::clicked, this, &PortCommandSection::toggle);
        layout->addWidget(m_more, 0, Qt::AlignLeft);
    }
    m_textHeight.setDuration(expandDuration);
    m_textHeight.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_textHeight, &QVariantAnimation::valueChanged, this, [this](const QVariant &eased) {
        // The box shrinks at once, and grows only as the layout makes room, so that "Show more" below it
        // moves in the same step and the box never stands under it.
        const int height = eased.toInt();
        m_box->setMaximumHeight(height);
        m_box->setMinimumHeight(std::min(height, m_box->height()));
    });
    connect(&m_textHeight, &QVariantAnimation::finished, this, &PortCommandSection::releaseTextHeight);
    refresh();
}

int PortCommandSection::characterCount(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each boundary after position 0 closes one grapheme: "ab" stops at 1 and 2 and counts 2,
    // while an empty string has no boundary past 0 and counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

void PortCommandSection::toggle() {
    // Read before refresh changes the line limit, so the ease starts from the height the box shows
    // now, which during an ease is the animated height.
    const int height = m_box->height();
    m_expanded = !m_expanded;
    refresh();
    // A box that is not visible skips the ease: any running ease is stopped and the limits are
    // dropped at once.
    if (m_box->isVisible()) {
        easeTextHeight(height);
    } else {
        m_textHeight.stop();
        releaseTextHeight();
    }
}

void PortCommandSection::easeTextHeight(int from) {
    // Stopping first means a toggle during an ease restarts from the pinned height, rather than
    // two value streams setting the box.
    m_textHeight.stop();
    // Pinned at the old height so the new line limit cannot resize the box before the first frame.
    m_box->setFixedHeight(from);
    m_textHeight.setStartValue(from);
    // The end value is the height the box's layout needs for the new line limit at the box's
    // current width.
    m_textHeight.setEndValue(m_box->heightForWidth(m_box->width()));
    m_textHeight.start();
}

void PortCommandSection::releaseTextHeight() {
    m_box->setMinimumHeight(0);
    m_box->setMaximumHeight(QWIDGETSIZE_MAX);
}

void PortCommandSection::refresh() {
    // Collapsed allows two lines; expanded passes 0 instead of a line count.
    m_text->setMaximumLines(m_expanded ? 0 : collapsedLines);
    if (m_more)
        m_more->setText(m_expanded ? QStringLiteral("Show less") : QStringLiteral("Show more"));
}
