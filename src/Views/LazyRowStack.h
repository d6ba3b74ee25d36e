#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QUuid>
#include <QVariantAnimation>

#include <functional>

// A vertical stack of rows of fixed heights in a scroll area that builds a widget only for the rows in
// view and drops the widgets of rows that leave it. Dividers are items of their own, drawn as a line
// without a widget. A row keeps its widget across setItems() for as long as its key stays in view; the
// updater brings it to the new data. A new set of items shows at once, or, when it is animated, over one
// ease-in-out: the rows it brings in (not those that scrolling brings into view) or takes away open or
// close their place, the rows below move with it, and the row itself fades while it moves in from, or
// out to, its top edge (or, for a row that only fades, fades in its place), whole in every frame and
// beneath the rows that stay; the rows that change places slide to their new ones (those that only fade
// cross-fade from their old place to their new one).
class LazyRowStack : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Identity of a row's widget: the id of what it shows and which of its rows it is. A plain value, so
    // that a list of a hundred thousand rows is built and compared without an allocation per row.
    struct Key {
        QUuid id;
        int role = 0;
        // The divider that goes with this row.
        Key divider() const { return {id, role | dividerRole}; }
        friend bool operator==(const Key &, const Key &) = default;
        static constexpr int dividerRole = 0x100;
    };
    struct Item {
        Key key; // unique among the items
        int height = 0;
        int leading = 0;  // inset at the leading edge
        int trailing = 0; // inset at the trailing edge
        bool divider = false;
        // Comes, goes and changes place by a fade alone, without moving.
        bool fadeOnly = false;
    };
    using Factory = std::function<QWidget *(int index)>;
    using Updater = std::function<void(QWidget *widget, int index)>;

    // Empty space above the first row and below the last.
    static constexpr int verticalPadding = 4;
    // A divider's inset at either edge: the lists' inset, where their rows' content starts.
    static constexpr int dividerInset = 14;
    // Of an animated change from one set of items to the next.
    static constexpr int appearDuration = 200;
    // Overflow up to this much scrolls without a visible scroll bar.
    static constexpr int hiddenOverflow = 24;

    LazyRowStack(Factory create, Updater update, QWidget *parent = nullptr);

    void setItems(QList<Item> items, bool animated = false);
    const QList<Item> &items() const { return m_items; }
    // Brings the built rows to their items' data, for a change that leaves every row in its place: costs
    // the rows in view, whatever the number of items.
    void refreshBuiltRows();

    // The item under a point of the viewport, or -1.
    int indexAt(const QPoint &position) const;
    // The widget built for the item, or nullptr when it is out of view (or a divider).
    QWidget *widgetAt(int index) const;
    // The widgets built now, for the rows in view.
    QList<QWidget *> builtWidgets() const { return m_widgets.values(); }
    int contentHeight() const { return m_contentHeight; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // An item as it is laid out now: one of the items, or, while a change runs, a row the change took
    // away, in its old place. The share of its height that it takes goes from `from` to `to` over the
    // change.
    // A row that changes place moves from `shift` pixels off its place to its place over the change, or,
    // when it only fades, fades in there while a picture of it fades out where it was.
    struct Slot {
        Item item;
        int index = -1; // in the items; -1 for a row taken away
        qreal from = 1;
        qreal to = 1;
        qreal shift = 0;
        bool fadesIn = false;
    };
    // A picture of a row that only fades, where it stood before it changed place, in content coordinates.
    struct Departed {
        QPixmap picture;
        QPoint position;
    };

    qreal share(const Slot &slot) const { return slot.from + (slot.to - slot.from) * m_progress; }
    int offset(const Slot &slot) const { return qRound(slot.shift * (1 - m_progress)); }
    bool inPlace(const Slot &slot) const { return slot.from == slot.to && slot.shift == 0 && !slot.fadesIn; }
    // Comes or goes by moving, as its place opens or closes.
    static bool opensOrCloses(const Slot &slot) { return slot.from != slot.to && !slot.item.fadeOnly; }
    // The slots as they are laid out now: while no change runs, the items, each in its whole place, which
    // are then not copied into slots of their own.
    qsizetype slotCount() const { return m_changing ? m_slots.size() : m_items.size(); }
    Slot slotAt(qsizetype index) const {
        return m_changing ? m_slots.at(index) : Slot{m_items.at(index), int(index)};
    }
    int bottomOf(qsizetype index) const {
        return m_changing ? m_bottoms.at(index) : m_tops.at(index) + m_items.at(index).height;
    }
    int drawnTopOf(qsizetype index) const { return m_changing ? m_drawnTops.at(index) : m_tops.at(index); }
    // The slots of the new items, with the rows they take away after the slot that preceded them.
    QList<Slot> slotsFor(const QList<Item> &items) const;
    // Gives the rows of the new slots that change place their way there from where they are drawn now.
    void moveToPlaces(QList<Slot> &slots);
    // Ends the change: the rows it took away go, the others take their whole places.
    void settle();
    void updateScrollBar();
    // Gives every slot its top and bottom as the change has them now, and where its row is drawn.
    void placeSlots();
    // The popover is as tall as the screen lets it be.
    bool windowFillsItsScreen() const;
    // Builds the rows in view and sets them in their places.
    void layoutRows();
    // The slots drawn in the viewport, top to bottom in their places.
    QList<int> visibleSlots() const;

    Factory m_create;
    Updater m_update;
    QList<Item> m_items;
    int m_contentHeight = 2 * verticalPadding;
    // A change runs: the slots hold the layout, rows taken away included.
    bool m_changing = false;
    QList<Slot> m_slots;
    // Top of each slot in content coordinates, and, while a change runs, its bottom and where its row or
    // divider is drawn.
    QList<int> m_tops;
    QList<int> m_bottoms;
    QList<int> m_drawnTops;
    QHash<Key, QWidget *> m_widgets;
    QList<Departed> m_departed;
    bool m_moving = false; // some slot has a shift
    qreal m_progress = 1;
    QVariantAnimation m_change;
};

size_t qHash(const LazyRowStack::Key &key, size_t seed = 0) noexcept;
