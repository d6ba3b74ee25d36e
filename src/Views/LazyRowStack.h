#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QVariantAnimation>

#include <functional>

// A vertical stack of rows of fixed heights in a scroll area that builds a widget only for the rows in
// view and drops the widgets of rows that leave it. Dividers are items of their own, drawn as a line
// without a widget. A row keeps its widget across setItems() for as long as its key stays in view; the
// updater brings it to the new data. The rows that a new set of items brings in (not those that
// scrolling brings into view) or takes away open or close their place over one ease-in-out: the rows
// below move with it, and the row itself fades while it moves in from, or out to, its top edge, cut to
// its place so that it never covers another.
class LazyRowStack : public QAbstractScrollArea {
    Q_OBJECT

public:
    struct Item {
        QString key; // identity of the row's widget; unique among the items
        int height = 0;
        int leading = 0;  // inset at the leading edge
        int trailing = 0; // inset at the trailing edge
        bool divider = false;
    };
    using Factory = std::function<QWidget *(int index)>;
    using Updater = std::function<void(QWidget *widget, int index)>;

    // Empty space above the first row and below the last.
    static constexpr int verticalPadding = 4;
    // Of the change from one set of items to the next.
    static constexpr int appearDuration = 200;
    // Overflow up to this much scrolls without a visible scroll bar.
    static constexpr int hiddenOverflow = 24;

    LazyRowStack(Factory create, Updater update, QWidget *parent = nullptr);

    void setItems(QList<Item> items);
    const QList<Item> &items() const { return m_items; }

    // The item under a point of the viewport, or -1.
    int indexAt(const QPoint &position) const;
    // The widget built for the item, or nullptr when it is out of view (or a divider).
    QWidget *widgetAt(int index) const;
    // The widgets built now, for the rows in view.
    QList<QWidget *> builtWidgets() const { return m_widgets.values(); }
    int contentHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // An item as it is laid out now: one of the items, or, while a change runs, a row the change took
    // away, in its old place. The share of its height that it takes goes from `from` to `to` over the
    // change.
    struct Slot {
        Item item;
        int index = -1; // in the items; -1 for a row taken away
        qreal from = 1;
        qreal to = 1;
    };

    qreal share(const Slot &slot) const { return slot.from + (slot.to - slot.from) * m_progress; }
    // The slots of the new items, with the rows they take away after the slot that preceded them.
    QList<Slot> slotsFor(const QList<Item> &items) const;
    // Ends the change: the rows it took away go, the others take their whole places.
    void settle();
    void updateScrollBar();
    // Places the slots and builds the rows in view.
    void layoutRows();
    // First and one past the last slot that intersect the viewport.
    std::pair<int, int> visibleRange() const;

    Factory m_create;
    Updater m_update;
    QList<Item> m_items;
    QList<Slot> m_slots;
    // Top and bottom of each slot in content coordinates, as it is drawn now.
    QList<int> m_tops;
    QList<int> m_bottoms;
    QHash<QString, QWidget *> m_widgets;
    qreal m_progress = 1;
    QVariantAnimation m_change;
};
