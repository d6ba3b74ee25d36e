#include "HeldProcess.h"
#include "InstalledFonts.h"
#include "ScreenFitFixture.h"
#include "ScreenImage.h"
#include "ScreenInk.h"
#include "TestRecords.h"
#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/Popover.h"
#include "Platform/SystemPrograms.h"
#include "Services/EnvironmentStore.h"
#include "Services/PortScanner.h"
#include "Views/ContentView.h"
#include "Views/Helpers/ActionRow.h"
#include "Views/Helpers/Capsule.h"
#include "Views/Helpers/HoverRow.h"
#include "Views/Helpers/SearchBar.h"
#include "Views/Helpers/UserTextLabel.h"
#include "Views/LazyRowStack.h"
#include "Views/MainPopoverSizing.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStackedLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// The shown widgets that the layout places, also through its nested layouts.
QList<const QWidget *> laidOutWidgets(const QLayout *layout) {
    QList<const QWidget *> widgets;
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem *item = layout->itemAt(index);
        if (const QWidget *widget = item->widget(); widget && !widget->isHidden())
            widgets.append(widget);
        else if (const QLayout *nested = item->layout())
            widgets.append(laidOutWidgets(nested));
    }
    return widgets;
}

// What does not fit the screen at rest: a scroll area with something to scroll, a widget that reaches out
// of its parent, widgets of one layout laid over each other, a label's text wider than the label (texts
// that are cut with an ellipsis are laid by UserTextLabel, which never draws wider than itself).
QStringList overflows(const QWidget *screen) {
    QStringList found;
    for (const QWidget *widget : screen->findChildren<QWidget *>()) {
        // A stack lays its layers over each other on purpose.
        if (widget->isVisibleTo(screen) && widget->layout() &&
            !qobject_cast<QStackedLayout *>(widget->layout())) {
            const QList<const QWidget *> laidOut = laidOutWidgets(widget->layout());
            for (qsizetype first = 0; first < laidOut.size(); ++first) {
                for (qsizetype second = first + 1; second < laidOut.size(); ++second) {
                    if (laidOut.at(first)->geometry().intersects(laidOut.at(second)->geometry()))
                        found.append(QStringLiteral("%1 over %2")
                                         .arg(described(laidOut.at(first)), described(laidOut.at(second))));
                }
            }
        }
    }
    for (const QWidget *widget : screen->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(screen) || widget->isWindow())
            continue;
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget);
            area && area->verticalScrollBar()->maximum() > 0)
            found.append(QStringLiteral("%1 scrolls by %2")
                             .arg(described(widget))
                             .arg(area->verticalScrollBar()->maximum()));
        if (!widget->parentWidget()->rect().contains(widget->geometry()))
            found.append(
                QStringLiteral("%1 outside %2").arg(described(widget), described(widget->parentWidget())));
        const auto *label = qobject_cast<const QLabel *>(widget);
        if (label && !qobject_cast<const UserTextLabel *>(label) && !label->wordWrap() &&
            !label->text().isEmpty() &&
            label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            found.append(QStringLiteral("%1 text \"%2\" is %3 wide")
                             .arg(described(widget), label->text())
                             .arg(label->fontMetrics().horizontalAdvance(label->text())));
    }
    return found;
}

// Where each shown widget of the popover lies, by its place in the tree of widgets (class, name and rank
// among its parent's children of that class), in the popover's coordinates.
QHash<QString, QRect> verticalPlaces(const QWidget *popover) {
    QHash<QString, QRect> places;
    const std::function<void(const QWidget *, const QString &)> visit = [&](const QWidget *parent,
                                                                            const QString &path) {
        QHash<QString, int> ranks;
        for (const QObject *child : parent->children()) {
            const auto *widget = qobject_cast<const QWidget *>(child);
            if (!widget || !widget->isVisibleTo(popover) || widget->isWindow())
                continue;
            const QString kind =
                QLatin1String(widget->metaObject()->className()) + QLatin1Char(':') + widget->objectName();
            const QString place =
                path + QLatin1Char('/') + kind + QLatin1Char('#') + QString::number(ranks[kind]++);
            places.insert(place, QRect(widget->mapTo(popover, QPoint(0, 0)), widget->size()));
            visit(widget, place);
        }
    };
    visit(popover, QString());
    return places;
}

} // namespace

// Every screen keeps its controls' sizes and fits its popover, without scrolling, whatever face and size
// the desktop gives the application's font.
class TestScreenFit : public ScreenFitFixture {
    Q_OBJECT

private Q_SLOTS:
    void screensFitInEveryDesktopFont_data() {
        addScreenColumns();
        for (const QString &family : desktopFamilies) {
            addScreens(family, 9);
            addScreens(family, 11);
        }
    }

    void screensFitInEveryDesktopFont() {
        QFETCH(QString, family);
        TOLVIN_SKIP_WITHOUT_FONT(family);
        QFETCH(int, pointSize);
        QFETCH(QString, screen);
        QWidget *shown = showScreen();
        QVERIFY(shown);
        QWidget *popover = m_delegate->popover();
        QVERIFY(ScreenImage::save(
            popover->grab().toImage(),
            QStringLiteral("fit-%1-%2-%3").arg(screen, family).arg(pointSize).replace(' ', '-')));
        const QStringList found = overflows(popover);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("\n    "))));

        // The controls keep their own heights, whatever the font.
        for (const SearchBar *bar : shown->findChildren<SearchBar *>()) {
            if (bar->isVisibleTo(popover))
                QCOMPARE(bar->height(), 25);
        }
        for (const QWidget *box : shown->findChildren<QWidget *>(QStringLiteral("formFieldBox")))
            QCOMPARE(box->height(), 7 + 16 + 7);
        for (const Capsule *capsule : popover->findChildren<Capsule *>()) {
            if (capsule->isVisibleTo(popover))
                QCOMPARE(capsule->height(), 1 + 11 + 1);
        }
        for (const ActionRow *row : shown->findChildren<ActionRow *>())
            QCOMPARE(row->height(), 8 + 16 + 8);
        for (const auto &[name, height] :
             {std::pair("systemToggle", 5 + 12 + 5), std::pair("addEnvironmentButton", 4 + 16 + 4),
              std::pair("newFolderButton", 26), std::pair("alertCancelButton", 4 + 16 + 4),
              std::pair("alertDestructiveButton", 4 + 16 + 4)}) {
            for (const QWidget *button : popover->findChildren<QWidget *>(QLatin1String(name))) {
                if (button->isVisibleTo(popover))
                    QCOMPARE(button->height(), height);
            }
        }

        // The icon of the detail screen and the folder form stands 45 below the screen's top: the
        // header's line of 13-pixel text with 10 above and below, the divider and 8.
        if (screen == QLatin1String("detail") || screen == QLatin1String("folder-form")) {
            const QWidget *icon = shown->findChild<QWidget *>(QStringLiteral("iconButton"));
            QVERIFY(icon);
            QCOMPARE(icon->mapTo(shown, QPoint(0, 0)).y(), 45);
        }
        // A header's title stands on the line of its Back or Cancel button.
        for (const char *titleName : {"foldersTitle", "settingsTitle", "formTitle"}) {
            const QWidget *title = shown->findChild<QWidget *>(QLatin1String(titleName));
            const QWidget *back = shown->findChild<QWidget *>(QStringLiteral("backButton"));
            if (!back)
                back = shown->findChild<QWidget *>(QStringLiteral("cancelButton"));
            if (!title || !back)
                continue;
            const auto middle = [shown](const QWidget *widget) {
                return QRectF(widget->mapTo(shown, QPoint(0, 0)), widget->size()).center().y();
            };
            QVERIFY2(qAbs(middle(title) - middle(back)) <= 1,
                     qPrintable(QStringLiteral("%1 at %2, Back at %3")
                                    .arg(titleName)
                                    .arg(middle(title))
                                    .arg(middle(back))));
        }
        // A header's title and the texts of its buttons stand on one baseline, the lowest row of strong ink
        // of texts without descenders.
        const QImage image = ScreenInk::flattened(popover->grab().toImage());
        QStringList baselines;
        for (const char *name : {"foldersTitle", "settingsTitle", "formTitle", "backButton", "cancelButton",
                                 "confirmButton", "editButton"}) {
            const QWidget *widget = shown->findChild<QWidget *>(QLatin1String(name));
            if (!widget || !widget->isVisibleTo(popover))
                continue;
            const auto *button = qobject_cast<const QAbstractButton *>(widget);
            const auto *label = qobject_cast<const QLabel *>(widget);
            const QString text = button ? button->text() : label ? label->text() : QString();
            QRect area(widget->mapTo(popover, QPoint(0, 0)), widget->size());
            // A button's text ends at its right edge, after its symbol; a title's may be centred.
            const int advance = widget->fontMetrics().horizontalAdvance(text);
            if (button)
                area.setLeft(area.right() + 1 - advance);
            else if (label->alignment() & Qt::AlignHCenter)
                area = QRect(area.left() + (area.width() - advance) / 2, area.top(), advance, area.height());
            // Round letters reach a little below the baseline, in faint ink.
            const QList<int> rows = ScreenInk::rowsWithInk(image, area, 0.5);
            QVERIFY2(!rows.isEmpty(), name);
            baselines.append(QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(rows.last()));
        }
        for (const QString &baseline : std::as_const(baselines))
            QVERIFY2(baseline.section(u' ', 1) == baselines.first().section(u' ', 1),
                     qPrintable(baselines.join(QStringLiteral(", "))));
        // A text field's text starts where the folder menu's does.
        if (screen == QLatin1String("form-with-folder")) {
            auto *name = shown->findChild<QLineEdit *>(QStringLiteral("nameField"));
            const auto *folder = shown->findChild<QWidget *>(QStringLiteral("folderMenuText"));
            QVERIFY(name && folder);
            name->setText(QStringLiteral("Backend"));
            name->setCursorPosition(0);
            name->clearFocus();
            const QImage typed = ScreenInk::flattened(popover->grab().toImage());
            const auto firstInkColumn = [&](const QWidget *widget) {
                const QRect area(widget->mapTo(popover, QPoint(0, 0)), widget->size());
                const QImage turned = typed.copy(area).transformed(QTransform().rotate(90));
                return area.left() + ScreenInk::rowsWithInk(turned, turned.rect()).value(0, -1);
            };
            QCOMPARE(firstInkColumn(name), firstInkColumn(folder));
        }
        // The detail header's delete and Edit buttons stand the default spacing of a row apart.
        if (screen.startsWith(QLatin1String("detail"))) {
            const QWidget *remove = shown->findChild<QWidget *>(QStringLiteral("deleteButton"));
            const QWidget *edit = shown->findChild<QWidget *>(QStringLiteral("editButton"));
            QVERIFY(remove && edit);
            QCOMPARE(edit->x() - (remove->x() + remove->width()), 8);
        }
        // The cells of one line of the port grid put their captions on one line.
        if (screen == QLatin1String("port-detail")) {
            const QWidget *grid = shown->findChild<QWidget *>(QStringLiteral("portDetailGrid"));
            QVERIFY(grid);
            for (const auto &[left, right] :
                 {std::pair("gridCellPort", "gridCellPID"), std::pair("gridCellAddress", "gridCellUser"),
                  std::pair("gridCellFD", "gridCellType")}) {
                const auto captionTop = [grid](const char *cell) {
                    const QWidget *box = grid->findChild<QWidget *>(QLatin1String(cell));
                    const QLabel *caption = box ? box->findChild<QLabel *>() : nullptr;
                    return caption ? caption->mapTo(grid, QPoint(0, 0)).y() : -1;
                };
                QVERIFY(captionTop(left) >= 0);
                QCOMPARE(captionTop(right), captionTop(left));
            }
        }
    }

    void controlsKeepTheirPlacesInEveryDesktopFont_data() {
        addScreenColumns();
        for (const QString &family : desktopFamilies.mid(1))
            addScreens(family, 11, {QStringLiteral("detail-delete-alert")});
    }

    // Heights and lines come from the screens' own figures, never from the font: every widget stands at
    // the height, and is as high, as in DejaVu Sans at 9 points.
    void controlsKeepTheirPlacesInEveryDesktopFont() {
        QFETCH(QString, family);
        TOLVIN_SKIP_WITHOUT_FONT(family);
        QFETCH(int, pointSize);
        QFETCH(Setup, setup);
        QWidget *shown = showScreen(desktopFamilies.first(), 9, setup);
        QVERIFY(shown);
        const QHash<QString, QRect> reference = verticalPlaces(m_delegate->popover());
        closeScreen();
        shown = showScreen(family, pointSize, setup);
        QVERIFY(shown);
        const QHash<QString, QRect> places = verticalPlaces(m_delegate->popover());
        QStringList differing;
        for (auto it = places.cbegin(); it != places.cend(); ++it) {
            const QRect was = reference.value(it.key());
            if (reference.contains(it.key()) &&
                (was.y() != it.value().y() || was.height() != it.value().height()))
                differing.append(QStringLiteral("%1: y %2 height %3, in DejaVu Sans y %4 height %5")
                                     .arg(it.key())
                                     .arg(it.value().y())
                                     .arg(it.value().height())
                                     .arg(was.y())
                                     .arg(was.height()));
        }
        std::sort(differing.begin(), differing.end());
        for (const QString &difference : std::as_const(differing))
            qWarning("%s", qPrintable(difference));
        QVERIFY2(differing.isEmpty(), "widgets lie elsewhere than in DejaVu Sans (above)");
    }
};

TOLVIN_TEST_MAIN(TestScreenFit)
#include "tst_ScreenFit.moc"
