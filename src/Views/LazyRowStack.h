#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantAnimation>

#include <functional>

// A vertical stack of rows of fixed heights in a scroll area that builds a widget only for the rows in
// view and drops the widgets of rows that leave it. Dividers are items of their own, drawn as a line
// without a widget. A row keeps its widget across setItems() for as long as its key stays in view; the
// updater brings it to the new data. Rows that a new set of items brings in (not those that scrolling
// brings into view) move in from their top edge while they fade in; rows that it takes away move out
// to their top edge while they fade out.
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
    void updateScrollBar();
    // Builds the rows in view; those built for a key in newKeys appear with the transition.
    void layoutRows(const QSet<QString> &newKeys = {});
    void setAppearProgress(qreal progress);
    void disappear(QWidget *widget);
    // First and one past the last item that intersect the viewport.
    std::pair<int, int> visibleRange() const;

    Factory m_create;
    Updater m_update;
    QList<Item> m_items;
    QList<int> m_tops;    // top of each item in content coordinates
    QSet<QString> m_keys; // of the rows
    QHash<QString, QWidget *> m_widgets;
    QSet<QString> m_appearing;
    qreal m_appearProgress = 1;
    QVariantAnimation m_appear;
};
