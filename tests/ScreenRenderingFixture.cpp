/*
 * Shared pieces for rendering tests. rowsSettled waits until a row stack's built rows no longer
 * carry graphics effects. grabOpenMenu grabs the active popup menu only after its flattened
 * picture passes checks for a dark background, light text and, if asked, a light symbol. The
 * fixture starts a fresh AppFixture for each case, and tears it down before replacing the held
 * process.
 */
#include "ScreenRenderingFixture.h"

#include "ScreenImage.h"
#include "ScreenInk.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <algorithm>

using namespace ScreenInk;

bool rowsSettled(const LazyRowStack *rows) {
    // This gives up after 20 seconds and returns false.
    return QTest::qWaitFor(
        [rows] {
            const QList<QWidget *> built = rows->builtWidgets();
            return std::none_of(built.cbegin(), built.cend(),
                                [](const QWidget *row) { return row->graphicsEffect() != nullptr; });
        },
        20'000);
}

QImage grabOpenMenu(const QString &symbolItem) {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return {};
    const QImage image = menu->grab().toImage();
    const QImage flat = flattened(image);
    // The background is sampled 4 pixels in from the right edge, halfway down, in the flattened
    // image.
    const QColor background = flat.pixelColor(flat.width() - 4, flat.height() / 2);
    if (background.lightness() > 80) {
        qWarning("menu background %s", qPrintable(described(background)));
        return {};
    }
    int lightest = 0;
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            lightest = qMax(lightest, flat.pixelColor(x, y).lightness());
    // 195 is the same lightness threshold that isPrimaryInk uses.
    if (lightest < 195) {
        qWarning("menu text lightness %d", lightest);
        return {};
    }
    if (!symbolItem.isEmpty()) {
        const QList<QAction *> items = menu->actions();
        const auto found = std::find_if(items.cbegin(), items.cend(),
                                        [&](const QAction *item) { return item->iconText() == symbolItem; });
        // An item matched by its icon text but with no icon counts as a missing symbol.
        if (found == items.cend() || (*found)->icon().isNull()) {
            qWarning("no symbol on %s", qPrintable(symbolItem));
            return {};
        }
        const QRect row = menu->actionGeometry(*found);
        // The symbol area is a square at the start of the item's row, as wide as the row is tall.
        const QRect symbolArea(row.left(), row.top(), row.height(), row.height());
        int symbolLightest = 0;
        for (int y = symbolArea.top(); y <= symbolArea.bottom(); ++y)
            for (int x = symbolArea.left(); x <= symbolArea.right(); ++x)
                symbolLightest = qMax(symbolLightest, flat.pixelColor(x, y).lightness());
        if (symbolLightest < 195) {
            qWarning("symbol lightness %d", symbolLightest);
            return {};
        }
    }
    // The checks all used the flattened copy; the image returned is the unflattened grab.
    return image;
}

void ScreenRenderingFixture::save(const QImage &image, const QString &name) {
    // A failed save marks the case failed, and QVERIFY returns from this helper only.
    QVERIFY(ScreenImage::save(image, name));
}

void ScreenRenderingFixture::init() {
    m_app = std::make_unique<AppFixture>();
    m_app->start();
    m_content = m_app->content();
    QVERIFY(m_content);
}

void ScreenRenderingFixture::cleanup() {
    // The application is destroyed before the held process is replaced, so the process outlives
    // it.
    m_app.reset();
    m_process = std::make_unique<HeldProcess>();
}
