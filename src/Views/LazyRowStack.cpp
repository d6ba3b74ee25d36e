#include "LazyRowStack.h"

#include "BackgroundModifier.h"
#include "Helpers/ClippedOpacityEffect.h"
#include "Helpers/Colors.h"
#include "Helpers/Fade.h"
#include "Helpers/Hairline.h"
#include "Helpers/ThinScrollBar.h"
#include "MainPopoverSizing.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <optional>

LazyRowStack::LazyRowStack(Factory create, Updater update, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_create(std::move(create))
    , m_update(std::move(update)) {
    setFrameShape(QFrame::NoFrame);
    // The list draws no focus: Tab passes it by.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    ThinScrollBar::apply(verticalScrollBar());
    m_change.setDuration(appearDuration);
    m_change.setEasingCurve(QEasingCurve::InOutQuad);
    m_change.setStartValue(0.0);
    m_change.setEndValue(1.0);
    connect(&m_change, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        placeSlots();
        layoutRows();
        viewport()->update();
    });
    connect(&m_change, &QVariantAnimation::finished, this, [this] {
        settle();
        placeSlots();
        layoutRows();
        viewport()->update();
    });
}

void LazyRowStack::setItems(QList<Item> items, bool animated) {
    const bool sameRows = std::equal(items.cbegin(), items.cend(), m_items.cbegin(), m_items.cend(),
                                     [](const Item &a, const Item &b) { return a.key == b.key; });
    const bool moves = !sameRows && animated && !m_items.isEmpty();
    if (sameRows) {
        // New data for the same rows: a change that runs goes on as it was.
        for (Slot &slot : m_slots) {
            if (slot.index >= 0)
                slot.item = items.at(slot.index);
        }
    } else if (moves) {
        QList<Slot> slots = slotsFor(items);
        moveToPlaces(slots);
        m_slots = std::move(slots);
        m_changing = true;
    }
    m_items = std::move(items);
    m_contentHeight = 2 * verticalPadding;
    for (const Item &item : std::as_const(m_items))
        m_contentHeight += item.height;
    if (!sameRows && !moves) {
        // Every row in its place at once: nothing runs, nothing is left of a change that ran.
        m_change.stop();
        settle();
    } else if (!sameRows) {
        m_change.stop();
        m_progress = 0;
        // A change taller than the tallest list cannot be followed by the eye, and moving it would build
        // every row it brings: it shows at once.
        qreal opening = 0;
        bool changing = false;
        for (const Slot &slot : std::as_const(m_slots)) {
            opening += std::abs(slot.to - slot.from) * slot.item.height;
            changing = changing || !inPlace(slot);
        }
        m_moving =
            std::any_of(m_slots.cbegin(), m_slots.cend(), [](const Slot &slot) { return slot.shift != 0; });
        if (changing && opening <= MainPopoverSizing::maxCountedRows * MainPopoverSizing::rowHeight)
            m_change.start();
        else
            settle();
    }
    // Before the scroll bar: a bar that comes or goes resizes the viewport, which lays the rows out.
    placeSlots();
    updateScrollBar();
    layoutRows();
    viewport()->update();
}

void LazyRowStack::refreshBuiltRows() {
    layoutRows();
}

QList<LazyRowStack::Slot> LazyRowStack::slotsFor(const QList<Item> &items) const {
    QHash<Key, qreal> shown;
    shown.reserve(slotCount());
    for (qsizetype index = 0; index < slotCount(); ++index) {
        const Slot slot = slotAt(index);
        shown.insert(slot.item.key, share(slot));
    }
    QSet<Key> keys;
    keys.reserve(items.size());
    for (const Item &item : items)
        keys.insert(item.key);
    // A divider that only fades has no transition of its own: it comes and goes with a row above it that
    // comes or goes, and otherwise takes or leaves its place at once.
    const auto withRowAbove = [](const Item &item, bool rowAboveChanges) {
        return !(item.divider && item.fadeOnly) || rowAboveChanges;
    };
    // Each row that goes stays, closing, after the nearest slot before it that stays; those before any
    // such slot stay at the top.
    QHash<Key, QList<Slot>> leaving;
    QList<Slot> leavingAtTop;
    std::optional<Key> anchor;
    bool aboveGoes = false;
    for (qsizetype index = 0; index < slotCount(); ++index) {
        const Slot slot = slotAt(index);
        const bool goes = !keys.contains(slot.item.key);
        const bool followsAbove = withRowAbove(slot.item, aboveGoes);
        aboveGoes = goes;
        if (!goes) {
            anchor = slot.item.key;
            continue;
        }
        const qreal now = share(slot);
        if (now > 0 && followsAbove)
            (anchor ? leaving[*anchor] : leavingAtTop).append({slot.item, -1, now, 0});
    }
    QList<Slot> slots = leavingAtTop;
    slots.reserve(items.size() + slotCount());
    bool aboveComes = false;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const Item &item = items.at(index);
        const bool comes = !shown.contains(item.key);
        const qreal from = !comes || withRowAbove(item, aboveComes) ? shown.value(item.key, 0) : 1;
        aboveComes = comes;
        slots.append({item, int(index), from, 1});
        slots += leaving.value(item.key);
    }
    return slots;
}

void LazyRowStack::moveToPlaces(QList<Slot> &slots) {
    QHash<Key, int> drawnTops;
    drawnTops.reserve(slotCount());
    for (qsizetype index = 0; index < slotCount() && index < m_tops.size(); ++index)
        drawnTops.insert(slotAt(index).item.key, drawnTopOf(index));
    m_departed.clear();
    const int scroll = verticalScrollBar()->value();
    // Where each slot's place starts when the change starts.
    qreal top = verticalPadding;
    for (Slot &slot : slots) {
        const int start = qRound(top);
        top += slot.item.height * slot.from;
        const auto drawn = drawnTops.constFind(slot.item.key);
        if (drawn == drawnTops.cend() || *drawn == start)
            continue;
        if (!slot.item.fadeOnly) {
            slot.shift = *drawn - start;
            continue;
        }
        // A divider has no transition of its own: the one in the new place draws at once.
        if (slot.item.divider)
            continue;
        slot.fadesIn = true;
        if (QWidget *widget = m_widgets.value(slot.item.key); widget && widget->isVisible())
            m_departed.append({Fade::pictureOf(widget), widget->pos() + QPoint(0, scroll)});
    }
}

void LazyRowStack::settle() {
    m_progress = 1;
    m_moving = false;
    m_departed.clear();
    // Every item in its whole place: the items alone tell the layout.
    m_changing = false;
    m_slots.clear();
    m_bottoms.clear();
    m_drawnTops.clear();
}

int LazyRowStack::indexAt(const QPoint &position) const {
    const int y = position.y() + verticalScrollBar()->value();
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    if (after == m_tops.cbegin())
        return -1;
    const int slot = int(after - m_tops.cbegin()) - 1;
    return y < bottomOf(slot) ? slotAt(slot).index : -1;
}

QWidget *LazyRowStack::widgetAt(int index) const {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_widgets.value(m_items.at(index).key);
}

QList<int> LazyRowStack::visibleSlots() const {
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    QList<int> visible;
    if (m_moving) {
        // Rows that slide may come from anywhere: few rows move, so all are looked at.
        for (int index = 0; index < m_slots.size(); ++index) {
            const int shift = offset(m_slots.at(index));
            if (m_bottoms.at(index) + shift > top && m_tops.at(index) + shift < bottom)
                visible.append(index);
        }
        return visible;
    }
    // The first slot whose bottom is below the top of the view: the bottoms grow with the tops.
    int first = int(std::upper_bound(m_tops.cbegin(), m_tops.cend(), top) - m_tops.cbegin());
    while (first > 0 && bottomOf(first - 1) > top)
        --first;
    const auto last = std::lower_bound(m_tops.cbegin(), m_tops.cend(), bottom);
    for (int index = first; index < int(last - m_tops.cbegin()); ++index)
        visible.append(index);
    return visible;
}

void LazyRowStack::updateScrollBar() {
    QScrollBar *bar = verticalScrollBar();
    const int overflow = contentHeight() - viewport()->height();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, qMax(0, overflow));
    // The popover's height leaves the dividers and paddings a few pixels short; like an overlay
    // scroller, such a list still scrolls but shows no bar until a row is really hidden. Nor does it
    // while the popover has yet to grow to the rows its size rule counts (a list that got its rows before
    // the popover its height): only rows past those, or a screen too short for them, keep it short.
    const bool rowsTheRuleCounts =
        contentHeight() <=
        MainPopoverSizing::maxCountedRows * MainPopoverSizing::rowHeight + 2 * verticalPadding;
    const bool barShows = overflow > hiddenOverflow && (!rowsTheRuleCounts || windowFillsItsScreen());
    setVerticalScrollBarPolicy(barShows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool LazyRowStack::windowFillsItsScreen() const {
    const QWidget *shown = window();
    const QScreen *screen = shown->screen();
    return screen && shown->frameGeometry().height() >= screen->availableGeometry().height();
}

void LazyRowStack::placeSlots() {
    if (!m_changing) {
        m_tops.resize(m_items.size());
        int top = verticalPadding;
        for (qsizetype index = 0; index < m_items.size(); ++index) {
            m_tops[index] = top;
            top += m_items.at(index).height;
        }
        return;
    }
    m_tops.resize(m_slots.size());
    m_bottoms.resize(m_slots.size());
    qreal top = verticalPadding;
    for (qsizetype index = 0; index < m_slots.size(); ++index) {
        m_tops[index] = qRound(top);
        top += m_slots.at(index).item.height * share(m_slots.at(index));
        m_bottoms[index] = qRound(top);
    }
    // The rows and dividers that open or close their places together move as one block, at their final
    // distances, hanging from the bottom of those places: each whole, and never over what lies below.
    m_drawnTops.resize(m_slots.size());
    for (qsizetype index = 0; index < m_slots.size();) {
        if (!opensOrCloses(m_slots.at(index))) {
            m_drawnTops[index] = m_tops.at(index) + offset(m_slots.at(index));
            ++index;
            continue;
        }
        qsizetype end = index;
        int blockHeight = 0;
        for (; end < m_slots.size() && opensOrCloses(m_slots.at(end)); ++end)
            blockHeight += m_slots.at(end).item.height;
        for (int drawn = m_bottoms.at(end - 1) - blockHeight; index < end; ++index) {
            m_drawnTops[index] = drawn;
            drawn += m_slots.at(index).item.height;
        }
    }
}

void LazyRowStack::layoutRows() {
    const QList<int> visible = visibleSlots();
    QHash<Key, QWidget *> kept;
    kept.reserve(visible.size());
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    QList<QWidget *> shown;
    for (const int index : visible) {
        const Slot slot = slotAt(index);
        const Item &item = slot.item;
        if (item.divider)
            continue;
        QWidget *widget = m_widgets.take(item.key);
        if (widget) {
            if (slot.index >= 0)
                m_update(widget, slot.index);
        } else if (slot.index >= 0) {
            widget = m_create(slot.index);
            widget->setParent(viewport());
        } else {
            continue;
        }
        kept.insert(item.key, widget);
        // A row that comes or goes by moving moves in from, or out to, its top edge with its block; one
        // that only fades stands at the top of its place.
        const int rowWidth = width - item.leading - item.trailing;
        const int placeHeight = bottomOf(index) - m_tops.at(index);
        widget->setGeometry(item.leading, drawnTopOf(index) - scroll, rowWidth, item.height);
        if (slot.from == slot.to && !slot.fadesIn) {
            if (widget->graphicsEffect())
                widget->setGraphicsEffect(nullptr);
        } else {
            auto *effect = qobject_cast<ClippedOpacityEffect *>(widget->graphicsEffect());
            if (!effect) {
                effect = new ClippedOpacityEffect(widget);
                widget->setGraphicsEffect(effect);
                // It passes beneath the rows that stay, which keep their looks.
                widget->lower();
            }
            effect->setOpacity(slot.fadesIn ? m_progress : share(slot));
            // Whole in every frame: a row that moves in or out is not cut to the place it opens or closes.
            effect->setClip(QRect(0, 0, rowWidth, item.height));
        }
        // Only a row in its place takes the pointer.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, !inPlace(slot));
        if (placeHeight > 0)
            shown.append(widget);
        else
            widget->hide();
    }
    // The rows that left the view, or the list. A row may be running the action that led here: it goes
    // later.
    for (QWidget *left : std::as_const(m_widgets)) {
        left->hide();
        left->deleteLater();
    }
    m_widgets = std::move(kept);
    for (QWidget *widget : std::as_const(shown))
        widget->show();
}

void LazyRowStack::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    painter.setOpacity(1 - m_progress);
    for (const Departed &departed : std::as_const(m_departed))
        painter.drawPixmap(departed.position - QPoint(0, scroll), departed.picture);
    painter.setOpacity(1);
    for (const int index : visibleSlots()) {
        const Slot slot = slotAt(index);
        const Item &item = slot.item;
        // A divider that moves with its block is drawn whole, as its rows are.
        const int visible = opensOrCloses(slot) ? item.height : bottomOf(index) - m_tops.at(index);
        if (!item.divider || visible <= 0)
            continue;
        const QRect line(item.leading, drawnTopOf(index) - scroll, width - item.leading - item.trailing,
                         visible);
        if (line.intersects(event->rect()))
            Hairline::fill(painter, line,
                           Colors::primaryAt(0.1 * share(slot) * (slot.fadesIn ? m_progress : 1)));
    }
}

void LazyRowStack::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // The list spans the popover, whose edge is drawn along its sides: nothing of the rows (their hover
    // fill) covers it, while their insets count from the popover's edge.
    const int edge = BackgroundModifier::edgeWidth;
    viewport()->setMask(QRegion(edge, 0, viewport()->width() - 2 * edge, viewport()->height()));
    updateScrollBar();
    layoutRows();
}

void LazyRowStack::scrollContentsBy(int, int) {
    layoutRows();
    viewport()->update();
}

size_t qHash(const LazyRowStack::Key &key, size_t seed) noexcept {
    return qHashMulti(seed, key.id, key.role);
}
