/*
 * Draws one folder row from its State: the name, the environment count, the running mark and the
 * chevron, plus the icon. refresh redraws these from the State, and setState calls it only when
 * the State has changed. A TapToggleModifier is attached while an onToggle exists and removed when
 * it goes. The icon comes from the favicon service under "folder_" plus the folder id, and it is
 * redrawn whenever the service reports new icons. Hovering fades the "+" button in or out, but
 * only when an onAddEnv action is set.
 */
#include "FolderRowView.h"

#include "Helpers/Colors.h"
#include "Helpers/Fade.h"
#include "Helpers/Fonts.h"
#include "Helpers/RowAction.h"
#include "Helpers/RowIcon.h"
#include "Helpers/Symbol.h"
#include "Helpers/UserTextLabel.h"
#include "Models/UuidString.h"
#include "Services/FaviconService.h"
#include "TapToggleModifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FolderRowView::FolderRowView(const State &state, std::function<void()> onToggle,
                             std::function<void()> onAddEnv, QWidget *parent)
    : HoverRow(parent)
    , m_state(state)
    , m_onToggle(std::move(onToggle))
    , m_onAddEnv(std::move(onAddEnv))
    , m_icon(new QLabel(this))
    , m_name(new UserTextLabel(Fonts::system(13, QFont::Medium), Colors::primary(), 1, this))
    , m_count(new QLabel(this))
    , m_runningMark(new QLabel(this))
    , m_addButton(new RowAction(
          QStringLiteral("plus"), Colors::primary(), QStringLiteral("Add environment to this folder"),
          [this] {
              // The action may lead to new actions for this row: run a copy.
              if (const std::function<void()> action = m_onAddEnv)
                  action();
          },
          this))
    , m_chevron(new QLabel(this)) {
    setObjectName(QStringLiteral("folderRowView"));
    // The icon and the other labels ignore the mouse, so that presses land on the row itself.
    m_icon->setFixedSize(RowIcon::side, RowIcon::side);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name->setObjectName(QStringLiteral("nameText"));
    m_count->setObjectName(QStringLiteral("countText"));
    m_count->setFont(Fonts::system(11));
    m_count->setFixedHeight(Fonts::lineHeight(11));
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    Colors::setTextColor(m_count, Colors::secondary());
    m_runningMark->setObjectName(QStringLiteral("runningMark"));
    m_runningMark->setPixmap(
        Symbol::pixmap(QStringLiteral("bolt.fill"), 9, Colors::green(), devicePixelRatioF()));
    m_runningMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_addButton->setObjectName(QStringLiteral("addEnvironmentButton"));
    // Stays hidden until a hover with an onAddEnv shows it.
    m_addButton->hide();
    m_chevron->setObjectName(QStringLiteral("chevron"));
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *countLine = new QHBoxLayout;
    countLine->setSpacing(4);
    countLine->addWidget(m_count);
    countLine->addWidget(m_runningMark);
    countLine->addStretch(1);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1);
    texts->addWidget(m_name);
    texts->addLayout(countLine);
    texts->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(12);
    layout->addWidget(m_icon);
    layout->addLayout(texts, 1);
    layout->addWidget(m_addButton);
    layout->addWidget(m_chevron);

    // Attaches or leaves out the tap handling for the initial onToggle before the first draw.
    updateTapToggle();
    // Any change to the service's icons redraws this row's icon.
    connect(&FaviconService::shared(), &FaviconService::iconsChanged, this, &FolderRowView::refreshIcon);
    refresh();
}

void FolderRowView::setState(const State &state, std::function<void()> onToggle,
                             std::function<void()> onAddEnv) {
    // The actions are always replaced, even when the State is unchanged, so the callbacks stay
    // current without a redraw.
    m_onToggle = std::move(onToggle);
    m_onAddEnv = std::move(onAddEnv);
    updateTapToggle();
    if (state == m_state)
        return;
    m_state = state;
    refresh();
}

void FolderRowView::updateTapToggle() {
    // A row without a toggle (the folders list's) takes no press of its own, so that the click reaches
    // the button that holds it.
    if (m_onToggle && !m_tapToggle) {
        // Copies m_onToggle before calling it, so that a setState during the call cannot destroy
        // the function that is running.
        m_tapToggle = TapToggleModifier::apply(this, [this] {
            if (const std::function<void()> action = m_onToggle)
                action();
        });
    } else if (!m_onToggle && m_tapToggle) {
        // Removing the modifier takes the row's own press handling away again.
        delete m_tapToggle;
        m_tapToggle = nullptr;
    }
}

QString FolderRowView::countText(int childCount) {
    // 0 gives "0 envs", 1 gives "1 env" and 3 gives "3 envs".
    return childCount == 1 ? QStringLiteral("1 env") : QString::number(childCount) + QStringLiteral(" envs");
}

void FolderRowView::refresh() {
    m_name->setText(m_state.folder.name);
    m_count->setText(countText(m_state.childCount));
    m_runningMark->setVisible(m_state.hasRunningChild);
    // Without onToggle the chevron points right; otherwise it points up when expanded and down
    // when collapsed.
    const QString chevron = !m_onToggle          ? QStringLiteral("chevron.right")
                            : m_state.isExpanded ? QStringLiteral("chevron.up")
                                                 : QStringLiteral("chevron.down");
    m_chevron->setPixmap(
        Symbol::pixmap(chevron, 10, Colors::withOpacity(Colors::secondary(), 0.5), devicePixelRatioF()));
    // Keeps the chosen symbol's name on the label, so the chevron can be read back without its
    // pixmap.
    m_chevron->setProperty("symbol", chevron);
    refreshIcon();
}

void FolderRowView::refreshIcon() {
    const QString key =
        FaviconService::normalizedKey(QStringLiteral("folder_") + UuidString::format(m_state.folder.id));
    const auto &icons = FaviconService::shared().icons();
    const auto custom = icons.constFind(key);
    // Uses a custom icon stored under the key when there is one; otherwise it draws the gray
    // folder symbol.
    if (custom != icons.cend())
        m_icon->setPixmap(RowIcon::custom(*custom, devicePixelRatioF()));
    else
        m_icon->setPixmap(RowIcon::symbol(Colors::withOpacity(Colors::gray(), 0.1),
                                          QStringLiteral("folder.fill"), Colors::secondary(),
                                          devicePixelRatioF()));
}

void FolderRowView::hoverChanged(bool hovering) {
    // A row without onAddEnv never shows the button, even when hovered.
    const bool show = hovering && m_onAddEnv;
    // Returns early when nothing changes, so a repeated hover event does not restart the fade.
    if (show == m_addButton->isVisible())
        return;
    if (show) {
        // Makes the button visible before the fade-in; the fade-out hides it at its end.
        m_addButton->show();
        Fade::in(m_addButton);
    } else {
        Fade::outAndHide(m_addButton);
    }
}
