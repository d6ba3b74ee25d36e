/*
 * Lays out the toolbar in one row. The settings button sits at the left. The title with a green
 * running-count badge sits between two stretches. The folders and add buttons sit at the right
 * when their callbacks are given. setRunningCount writes the count into the badge and shows it
 * only from 1 up.
 */
#include "ToolbarView.h"

#include "Helpers/Capsule.h"
#include "Helpers/Colors.h"
#include "Helpers/Fonts.h"
#include "Helpers/NoHighlightButtonStyle.h"
#include "Helpers/Symbol.h"
#include "Helpers/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// A flat, icon-only button sized to the symbol's side for 13 points. Because it shows no text, the
// title serves as its accessible name.
QPushButton *iconButton(const char *name, const QString &title, const QString &symbol,
                        std::function<void()> action, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(title);
    button->setStyle(NoHighlightButtonStyle::shared());
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    const int side = Symbol::sideFor(13);
    button->setIcon(QIcon(Symbol::pixmap(symbol, 13, Colors::secondary(), parent->devicePixelRatioF())));
    button->setIconSize(QSize(side, side));
    button->setFixedSize(side, side);
    // The parent is the connection's context, so the connection ends when the toolbar is deleted.
    QObject::connect(button, &QPushButton::clicked, parent, [action = std::move(action)] { action(); });
    return button;
}

} // namespace

ToolbarView::ToolbarView(std::function<void()> onAdd, std::function<void()> onAddFolder,
                         std::function<void()> onSettings, int runningCount, QWidget *parent)
    : QWidget(parent)
    , m_badge(new Capsule(Qt::white, Colors::green(), this)) {
    setObjectName(QStringLiteral("toolbar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(iconButton("settingsButton", QStringLiteral("Settings"), QStringLiteral("gearshape"),
                                 std::move(onSettings), this));
    layout->addStretch(1);

    QFont titleFont = Fonts::system(12, QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QLabel *title = TextLabel::create(QStringLiteral("TOLVIN"), titleFont, Colors::secondary(), this);
    title->setObjectName(QStringLiteral("toolbarTitle"));
    m_badge->setObjectName(QStringLiteral("runningBadge"));
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    titleLine->addWidget(title);
    titleLine->addWidget(m_badge);
    layout->addLayout(titleLine);
    layout->addStretch(1);

    auto *trailing = new QHBoxLayout;
    trailing->setSpacing(12);
    // An empty callback leaves the button out, so a screen can offer fewer actions.
    if (onAddFolder)
        trailing->addWidget(iconButton("foldersButton", QStringLiteral("Folders"), QStringLiteral("folder"),
                                       std::move(onAddFolder), this));
    if (onAdd)
        trailing->addWidget(iconButton("addButton", QStringLiteral("Add environment"), QStringLiteral("plus"),
                                       std::move(onAdd), this));
    // With neither button, 13 pixels of spacing keep the right side from collapsing, so the title
    // stays near the middle.
    if (trailing->isEmpty())
        trailing->addSpacing(13);
    layout->addLayout(trailing);
    // The first count goes through the same path as later updates.
    setRunningCount(runningCount);
}

void ToolbarView::setRunningCount(int runningCount) {
    m_runningCount = runningCount;
    m_badge->setText(QString::number(runningCount));
    // Zero or a negative count hides the badge. A count of 3 shows "3".
    m_badge->setVisible(runningCount >= 1);
}
