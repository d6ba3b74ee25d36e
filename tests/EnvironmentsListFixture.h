/*
 * Gives the list tests helpers over a running application. They find the list widget by object
 * name and read its entries as kinds or display names. A name maps to an entry index and from
 * there to its row widget. Drag, hover and leave events are sent straight to widgets. Every row
 * helper goes through entryIndex, so it depends on the list's current entries, and a missing name
 * gives index -1. The helpers reach the store and popover through m_app, so they work only between
 * init() and cleanup().
 */
#pragma once

#include "AppFixture.h"
#include "FakeTunnelClients.h"
#include "HeldProcess.h"
#include "ScreenImage.h"
#include "TestRecords.h"

#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"
#include "Views/EnvironmentsListView.h"
#include "Views/LazyRowStack.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMimeData>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <memory>

using Kind = EnvironmentsListView::Entry::Kind;
using TestRecords::environment;
using TestRecords::folder;

// The whole application with its list on screen, started afresh for each case.
class EnvironmentsListFixture : public QObject {
    Q_OBJECT

protected:
    static inline const QString tunnelUrl = QStringLiteral("https://quick-brown-fox.trycloudflare.com");

    // Made afresh in each init() and reset in cleanup(). m_content points into it, so m_content is
    // cleared first.
    std::unique_ptr<AppFixture> m_app;
    // The live process of a record a case shows as running; it outlives the application, which ends it.
    std::unique_ptr<HeldProcess> m_process = std::make_unique<HeldProcess>();
    ContentView *m_content = nullptr;

    EnvironmentStore *store() const { return m_app->store(); }
    qreal popoverHeight() const { return m_app->popover()->contentSize().height(); }

    // Looks the list up by object name under the screen widget on each call, so it follows
    // whichever screen is current. It gives null when that screen holds no such list.
    EnvironmentsListView *list() const {
        return m_content->screenWidget()->findChild<EnvironmentsListView *>(
            QStringLiteral("environmentsList"));
    }

    // Every entry's kind in list order, including the entries that rowNames skips.
    QList<Kind> kinds() const {
        QList<Kind> result;
        for (const auto &entry : list()->entries())
            result.append(entry.kind);
        return result;
    }

    // The names (or folder names) of the rows, without the dividers.
    QStringList rowNames() const {
        QStringList names;
        for (const auto &entry : list()->entries()) {
            // Environments are named by their record and folders by the folder in their state. Any
            // other kind adds nothing.
            if (entry.kind == Kind::Environment)
                names.append(list()->model().environment(entry).name);
            else if (entry.kind == Kind::Folder)
                names.append(list()->model().folderState(entry).folder.name);
        }
        return names;
    }

    // Index of the first environment or folder entry with that name, so a duplicate name always
    // finds its first row. Gives -1 when no entry matches.
    int entryIndex(const QString &name) const {
        const auto &entries = list()->entries();
        for (qsizetype index = 0; index < entries.size(); ++index) {
            const auto &entry = entries.at(index);
            if ((entry.kind == Kind::Environment && list()->model().environment(entry).name == name) ||
                (entry.kind == Kind::Folder && list()->model().folderState(entry).folder.name == name))
                return int(index);
        }
        return -1;
    }

    // Relies on the row stack indexing its widgets the same way as the list's entries.
    QWidget *rowWidget(const QString &name) const { return list()->rows()->widgetAt(entryIndex(name)); }

    EnvironmentRowView *environmentRow(const QString &name) const {
        QWidget *row = rowWidget(name);
        return row ? row->findChild<EnvironmentRowView *>() : nullptr;
    }

    QStringList orderNames() const { return m_app->topLevelNames(); }
    // The first stored record with that name, or a default-constructed record when no record has
    // it.
    DevEnvironment environmentNamed(const QString &name) const {
        for (const DevEnvironment &record : store()->environments()) {
            if (record.name == name)
                return record;
        }
        return {};
    }
    QStringList savedOrderNames() const { return m_app->savedTopLevelNames(); }

    // Adds one environment per name, in the given order, each built by TestRecords::environment.
    void addTopLevel(const QStringList &names) {
        for (const QString &name : names)
            store()->add(environment(name));
    }

    // Sends a drag event of a text payload to the list at the centre of the named row.
    bool sendDrag(QEvent::Type type, const QString &overRow) {
        // Returns false without sending anything when the named row has no widget.
        QWidget *row = rowWidget(overRow);
        if (!row)
            return false;
        QWidget *viewport = list()->rows()->viewport();
        // The row's centre in its parent's coordinates is used as the position in the viewport.
        const QPoint position = row->geometry().center();
        QMimeData mime;
        mime.setText(QStringLiteral("payload"));
        // Each event type needs its own class, and any type other than Drop or DragEnter is sent
        // as a drag move. The result is whether the receiver accepted the event.
        if (type == QEvent::Drop) {
            QDropEvent event(position, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
            return event.isAccepted();
        }
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(position, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &event);
            return event.isAccepted();
        }
        QDragMoveEvent event(position, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    }

    // For each item in the store's order, reads the display name at the same position of
    // orderNames(). A match is written through the content view's reference, so the last match
    // wins. This assumes both lists line up index by index.
    void setDragged(const QString &name) {
        for (const TopLevelItem &item : store()->topLevelOrder()) {
            if (orderNames().at(store()->topLevelOrder().indexOf(item)) == name)
                m_content->draggedTopLevelItem() = item;
        }
    }

    // The row's button of that name; a bar replaced by a newer one is hidden until it is deleted.
    static QAbstractButton *button(QWidget *row, const QString &name) {
        // Takes the first candidate visible relative to the row, which passes over a hidden,
        // replaced bar. Gives null when none is visible.
        for (auto *candidate : row->findChildren<QAbstractButton *>(name)) {
            if (candidate->isVisibleTo(row))
                return candidate;
        }
        return nullptr;
    }

    void hover(HoverRow *row) {
        // An enter at (5, 5) inside the row, with its global point mapped from the same spot.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(row, &enter);
    }

    void unhover(HoverRow *row) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
    }

    void render(const QString &name) {
        // Pending events are processed first so that layout and painting are current before the
        // popover is grabbed. The image is saved under "list-" followed by the name.
        QCoreApplication::processEvents();
        QVERIFY(ScreenImage::save(m_app->popover()->grab().toImage(), QStringLiteral("list-") + name));
    }

    // A fake tunnel client that only the login shell finds, printing a quick-tunnel address.
    void installFakeTunnelClient() {
        // The script prints a line holding the address to standard error. It then replaces itself
        // with a 60-second sleep, so the client stays running.
        FakeTunnelClients().write(QStringLiteral("cloudflared"),
                                  "echo \"INF |  " + tunnelUrl + "  |\" >&2\nexec sleep 60");
    }

private Q_SLOTS:
    void init();
    void cleanup();
};
