/*
 * Checks that the popover's text fields show their text properly: glyphs drawn whole, long values
 * opened at their start, and Tab stopping only where focus can be seen. Each _data slot fills rows
 * of font family, size, screen name and a Setup callback that leaves the app on the screen to
 * check. Each test then calls showScreen() from the fixture and inspects the shown widget's
 * QLineEdit children, either through grabs of the popover or through keyboard focus.
 */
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

class TestScreenFitFields : public ScreenFitFixture {
    Q_OBJECT

private Q_SLOTS:
    // Builds one row for each of the four screens and each desktop family, at size 10. The row tag
    // reads "screen, family".
    void textFieldsDrawTheirGlyphsWhole_data() {
        addScreenColumns();
        for (const QString &family : desktopFamilies) {
            const QList<QPair<const char *, Setup>> screens = {
                {"list-four",
                 [](AppDelegate &delegate, ContentView &) {
                     // Four records, so the list screen is filled rather than empty.
                     for (const char *name : {"api", "web", "worker", "docs"})
                         delegate.environmentStore()->add(TestRecords::environment(QLatin1String(name)));
                 }},
                {"form",
                 [](AppDelegate &delegate, ContentView &content) {
                     // A folder is in the store before the environment form opens.
                     delegate.environmentStore()->addFolder(TestRecords::folder(QStringLiteral("Backend")));
                     content.navigate(PopoverScreen::form(FormMode::create()), false);
                 }},
                {"folder-form",
                 [](AppDelegate &, ContentView &content) {
                     content.navigate(PopoverScreen::folderForm(FolderFormMode::create()), false);
                 }},
                {"detail-editing-icon",
                 [](AppDelegate &delegate, ContentView &content) {
                     const DevEnvironment api = TestRecords::environment(QStringLiteral("api"));
                     delegate.environmentStore()->add(api);
                     content.navigate(PopoverScreen::detail(api), false);
                     // The icon button is looked up only after the slide has settled at offset 0.
                     // Waits up to 20 seconds.
                     QVERIFY(QTest::qWaitFor([&] { return content.slideOffset() == 0.0; }, 20'000));
                     content.screenWidget()
                         ->findChild<QAbstractButton *>(QStringLiteral("iconButton"))
                         ->click();
                     const auto *editor =
                         content.screenWidget()->findChild<QWidget *>(QStringLiteral("iconEditor"));
                     const auto *editorContent =
                         editor->findChild<QWidget *>(QStringLiteral("iconEditorContent"));
                     // Waits until the editor is visible and as tall as its content, so the grab
                     // sees the editor's fields fully open and not part way through moving in.
                     QVERIFY(QTest::qWaitFor(
                         [&] { return editor->isVisible() && editor->height() == editorContent->height(); },
                         20'000));
                 }},
            };
            // Values go in the column order family, size, screen, setup, which is the order the
            // fixture's columns take.
            for (const auto &[screen, setup] : screens)
                QTest::newRow(qPrintable(QLatin1String(screen) + QLatin1String(", ") + family))
                    << family << 10 << QString::fromLatin1(screen) << setup;
        }
    }

    // Descenders, accents and rings are drawn whole in every text field and its placeholder: as many rows
    // of ink as QPainter draws for the same text in the field's font, within the field's box.
    void textFieldsDrawTheirGlyphsWhole() {
        QFETCH(QString, family);
        // Skips the row when the family is not installed, since another font would be measured in
        // its place.
        TOLVIN_SKIP_WITHOUT_FONT(family);
        QWidget *shown = showScreen();
        QVERIFY(shown);
        QWidget *popover = m_delegate->popover();
        const QList<QLineEdit *> fields = shown->findChildren<QLineEdit *>();
        QVERIFY(!fields.isEmpty());
        QStringList cut;
        for (QLineEdit *field : fields) {
            // A field hidden within the popover draws nothing into its grab, so it has no ink to
            // count.
            if (!field->isVisibleTo(popover))
                continue;
            // Three texts: descenders, a ring above a capital, and empty, where the placeholder is
            // drawn and measured instead.
            for (const QString &text : {QStringLiteral("gjpqy"), QStringLiteral("\u00c5"), QString()}) {
                field->setText(text);
                // Puts the start of the text at the field's left edge, inside the band measured
                // below.
                field->setCursorPosition(0);
                // The caret is no glyph.
                field->clearFocus();
                // The whole popover is grabbed, so ink that spills outside the field but is
                // clipped by an ancestor still counts as missing.
                const QImage image = ScreenInk::flattened(popover->grab().toImage());
                const QString drawn = text.isEmpty() ? field->placeholderText() : text;
                // The text's columns, from the top to the bottom of the field's box.
                const QRect band(
                    field->mapTo(popover, QPoint(0, -field->y())),
                    QSize(qMin(field->width(), field->fontMetrics().horizontalAdvance(drawn) + 4),
                          field->parentWidget()->height()));
                const int shownRows = ScreenInk::inkRows(image, band);
                // The background is sampled at the band's right edge, halfway down.
                const QColor background = image.pixelColor(band.right(), band.center().y());
                const QColor ink = ScreenInk::inkOf(image, field, popover);
                // The reference draws the same text in the same font and colours with nothing to
                // clip it, so its row count is the full height of the glyphs.
                const QImage whole = ScreenInk::drawnWhole(drawn, field->font(), ink, background);
                const int wholeRows = ScreenInk::inkRows(whole, whole.rect());
                // Only fewer rows fails. More rows in the band, for example from the field's
                // frame, are allowed.
                if (shownRows < wholeRows)
                    cut.append(QStringLiteral("%1 \"%2\": %3 rows of ink of %4")
                                   .arg(field->objectName(), drawn)
                                   .arg(shownRows)
                                   .arg(wholeRows));
            }
        }
        // Every clipped field and text is reported at once, one per line.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n    "))));
    }

    // Two rows, each with values longer than their fields.
    void longValuesOpenAtTheirStart_data() {
        QTest::addColumn<Setup>("setup");
        QTest::newRow("environment form") << Setup([](AppDelegate &, ContentView &content) {
            DevEnvironment api = TestRecords::environment(
                QStringLiteral("A name that runs well past the end of its field, twice over"), std::nullopt,
                QStringLiteral("python3 -m http.server 8765 --bind 127.0.0.1 --directory /srv/www/public"));
            api.workingDirectory =
                QStringLiteral("/home/developer/projects/clients/acme-corporation/frontend/packages/web-app");
            api.port = 8765;
            content.navigate(PopoverScreen::form(FormMode::edit(api)), false);
        });
        QTest::newRow("folder form") << Setup([](AppDelegate &delegate, ContentView &content) {
            const EnvironmentFolder folder =
                TestRecords::folder(QStringLiteral("A folder name that runs well past the end of its field"));
            delegate.environmentStore()->addFolder(folder);
            content.navigate(PopoverScreen::folderForm(FolderFormMode::edit(folder)), false);
        });
    }

    // A value longer than its field opens showing its start: the field looks as it does scrolled home.
    void longValuesOpenAtTheirStart() {
        QFETCH(Setup, setup);
        // Uses the first desktop family at size 9.
        QWidget *shown = showScreen(desktopFamilies.first(), 9, setup);
        QVERIFY(shown);
        for (QLineEdit *field : shown->findChildren<QLineEdit *>()) {
            const QImage opened = field->grab().toImage();
            // Moves the cursor to the start without selecting anything. An identical grab
            // afterwards means the field already showed its start.
            field->home(false);
            QVERIFY2(field->grab().toImage() == opened, qPrintable(field->objectName()));
        }
    }

    void tabStopsOnlyOnFieldsThatShowTheirFocus_data() {
        addScreenColumns();
        // One row for each screen, at the first desktop family and size 9.
        addScreens(desktopFamilies.first(), 9);
    }

    // A text field shows its caret, an alert's button its ring: Tab stops nowhere else.
    void tabStopsOnlyOnFieldsThatShowTheirFocus() {
        QWidget *shown = showScreen();
        QVERIFY(shown);
        QWidget *popover = m_delegate->popover();
        // Keyboard focus needs an active window, so the popover is shown and activated before any
        // Tab is sent.
        popover->show();
        popover->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(popover));
        const QList<QLineEdit *> fields = shown->findChildren<QLineEdit *>();
        QSet<QWidget *> stops;
        // Twelve presses, each sent to the focused widget, or to the popover while nothing has
        // focus yet.
        for (int press = 0; press < 12; ++press) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : popover, Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            // A press that leaves no focus is skipped rather than failed.
            if (!focus)
                continue;
            // A stop passes when it is a line edit, or when its parent is named "alertCard".
            QVERIFY2(qobject_cast<QLineEdit *>(focus) || focus->parentWidget()->objectName() == "alertCard",
                     qPrintable(described(focus)));
            stops.insert(focus);
        }
        // Every visible, enabled, editable field that takes Tab focus must have been reached
        // within those twelve presses.
        for (QLineEdit *field : fields) {
            if (field->isVisibleTo(shown) && field->isEnabled() && !field->isReadOnly() &&
                field->focusPolicy() & Qt::TabFocus)
                QVERIFY2(stops.contains(field), qPrintable(described(field)));
        }
    }
};

TOLVIN_TEST_MAIN(TestScreenFitFields)
#include "tst_ScreenFitFields.moc"
