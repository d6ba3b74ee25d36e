// Build-time tool: draws the application's icon, the image of the window Tolvin opens without a tray, as
// PNG files for the hicolor icon theme: OUTPUT/<size>x<size>/apps/com.tolvin.app.png for each size given.

#include "Views/Helpers/TrayIconImage.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[]) {
    // Runs where the build runs, with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: render_app_icon OUTPUT SIZE...\n");
        return 2;
    }
    for (const QString &argument : arguments.mid(2)) {
        bool number = false;
        const int side = argument.toInt(&number);
        const QString folder = arguments.at(1) + QStringLiteral("/%1x%1/apps").arg(side);
        const QString file = folder + QStringLiteral("/com.tolvin.app.png");
        const QImage image = number && side > 0
                                 ? TrayIconImage::pixmap(side, TrayIconImage::Scheme::Unknown).toImage()
                                 : QImage();
        if (image.isNull() || image.size() != QSize(side, side) || !QDir().mkpath(folder) ||
            !image.save(file, "PNG")) {
            std::fprintf(stderr, "render_app_icon: cannot draw the icon of size %s into %s\n",
                         qPrintable(argument), qPrintable(file));
            return 1;
        }
    }
    return 0;
}
