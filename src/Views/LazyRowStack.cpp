#include "LazyRowStack.h"

#include "BackgroundModifier.h"
#include "Helpers/Colors.h"
#include "Helpers/ThinScrollBar.h"

#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

LazyRowStack::LazyRowStack(Factory create, Updater update, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_create(std::move(create))
    , m_update(std::move(update)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list spans the popover, whose edge is drawn along its sides: the rows' hover fill keeps off it.
    setViewportMargins(BackgroundModifier::edgeWidth, 0, BackgroundModifier::edgeWidth, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    ThinScrollBar::apply(verticalScrollBar());
    m_appear.setDuration(appearDuration);
    m_appear.setEasingCurve(QEasingCurve::InOutQuad);
    m_appear.setStartValue(0.0);
    m_appear.setEndValue(1.0);
    connect(&m_appear, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setAppearProgress(value.toReal()); });
}

void LazyRowStack::setItems(QList<Item> items) {
    QSet<QString> keys;
    keys.reserve(items.size());
    QSet<QString> newKeys;
    for (const Item &item : std::as_const(items)) {
        if (item.divider)
            continue;
        keys.insert(item.key);
        if (!m_items.isEmpty() && !m_keys.contains(item.key))
            newKeys.insert(item.key);
    }
    m_keys = std::move(keys);
    m_items = std::move(items);
    m_tops.resize(m_items.size());
    int top = verticalPadding;
    for (qsizetype index = 0; index < m_items.size(); ++index) {
        m_tops[index] = top;
        top += m_items.at(index).height;
    }
    updateScrollBar();
    layoutRows(newKeys);
    viewport()->update();
}

void LazyRowStack::setAppearProgress(qreal progress) {
    m_appearProgress = progress;
    for (const QString &key : std::as_const(m_appearing)) {
        if (QWidget *widget = m_widgets.value(key)) {
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()))
                effect->setOpacity(progress);
            if (progress >= 1)
                widget->setGraphicsEffect(nullptr);
        }
    }
    if (progress >= 1)
        m_appearing.clear();
    layoutRows();
}

int LazyRowStack::contentHeight() const {
    if (m_items.isEmpty())
        return 2 * verticalPadding;
    return m_tops.last() + m_items.last().height + verticalPadding;
}

int LazyRowStack::indexAt(const QPoint &position) const {
    const int y = position.y() + verticalScrollBar()->value();
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    if (after == m_tops.cbegin())
        return -1;
    const int index = int(after - m_tops.cbegin()) - 1;
    return y < m_tops.at(index) + m_items.at(index).height ? index : -1;
}

QWidget *LazyRowStack::widgetAt(int index) const {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_widgets.value(m_items.at(index).key);
}

std::pair<int, int> LazyRowStack::visibleRange() const {
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // The first item whose bottom lies below the viewport's top.
    const auto first = std::upper_bound(m_tops.cbegin(), m_tops.cend(), top);
    int begin = int(first - m_tops.cbegin());
    if (begin > 0 && m_tops.at(begin - 1) + m_items.at(begin - 1).height > top)
        --begin;
    const auto last = std::lower_bound(m_tops.cbegin(), m_tops.cend(), bottom);
    return {begin, int(last - m_tops.cbegin())};
}

void LazyRowStack::updateScrollBar() {
    QScrollBar *bar = verticalScrollBar();
    const int overflow = contentHeight() - viewport()->height();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, qMax(0, overflow));
    // The popover's height leaves the dividers and paddings a few pixels short; like an overlay
    // scroller, such a list still scrolls but shows no bar until a row is really hidden.
    setVerticalScrollBarPolicy(overflow > hiddenOverflow ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void LazyRowStack::layoutRows(const QSet<QString> &newKeys) {
    const auto [begin, end] = visibleRange();
    QHash<QString, QWidget *> kept;
    kept.reserve(end - begin);
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    QList<QWidget *> created;
    for (int index = begin; index < end; ++index) {
        const Item &item = m_items.at(index);
        if (item.divider)
            continue;
        QWidget *widget = m_widgets.take(item.key);
        if (widget) {
            m_update(widget, index);
        } else {
            widget = m_create(index);
            widget->setParent(viewport());
            created.append(widget);
        }
        if (newKeys.contains(item.key) && !m_appearing.contains(item.key)) {
            if (m_appearing.isEmpty())
                m_appearProgress = 0;
            m_appearing.insert(item.key);
            auto *effect = new QGraphicsOpacityEffect(widget);
            effect->setOpacity(m_appearProgress);
            widget->setGraphicsEffect(effect);
        }
        // An appearing row starts one row height higher and moves down into its place.
        const int shift = m_appearing.contains(item.key) ? qRound((1 - m_appearProgress) * item.height) : 0;
        widget->setGeometry(item.leading, m_tops.at(index) - scroll - shift,
                            width - item.leading - item.trailing, item.height);
        kept.insert(item.key, widget);
    }
    // The rows that left the view, or the list. A row may be running the action that led here: it goes
    // later.
    for (auto left = m_widgets.cbegin(); left != m_widgets.cend(); ++left) {
        if (m_keys.contains(left.key())) {
            left.value()->hide();
            left.value()->deleteLater();
        } else {
            disappear(left.value());
        }
    }
    m_widgets = std::move(kept);
    for (QWidget *widget : std::as_const(created))
        widget->show();
    if (!newKeys.isEmpty() && !m_appearing.isEmpty()) {
        m_appear.stop();
        m_appear.setStartValue(m_appearProgress);
        m_appear.start();
    }
}

void LazyRowStack::disappear(QWidget *widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(widget);
    animation->setDuration(appearDuration);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    const QPoint start = widget->pos();
    connect(animation, &QVariantAnimation::valueChanged, widget,
            [widget, effect, start](const QVariant &value) {
                const qreal remaining = value.toReal();
                effect->setOpacity(remaining);
                widget->move(start.x(), start.y() - qRound((1 - remaining) * widget->height()));
            });
    connect(animation, &QVariantAnimation::finished, widget, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LazyRowStack::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const auto [begin, end] = visibleRange();
    const int scroll = verticalScrollBar()->value();
    const int width = viewport()->width();
    for (int index = begin; index < end; ++index) {
        const Item &item = m_items.at(index);
        if (!item.divider)
            continue;
        const QRect line(item.leading, m_tops.at(index) - scroll, width - item.leading - item.trailing,
                         item.height);
        if (line.intersects(event->rect()))
            painter.fillRect(line, Colors::primaryAt(0.1));
    }
}

void LazyRowStack::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    layoutRows();
}

void LazyRowStack::scrollContentsBy(int, int) {
    layoutRows();
    viewport()->update();
}
