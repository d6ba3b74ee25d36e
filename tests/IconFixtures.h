#pragma once

#include "Services/FaviconFinder.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>

// Small icon files made in memory for the tests, and finder settings for the local fixture server.
namespace IconFixtures {

// An image of one colour in the given format ("PNG", "JPEG", "WEBP", "BMP").
QByteArray image(int width, int height, const QColor &color = Qt::red, const char *format = "PNG");

// An ICO file with one frame per size, in the given order.
QByteArray ico(const QList<QSize> &sizes);

// An SVG document of the given size: a blue square.
QByteArray svg(int width, int height);

// A PNG whose header announces the given size and whose pixel data is broken; no image is made.
QByteArray pngWithBrokenData(int width, int height);

// Short time-outs, for a server on this machine.
FaviconFinder::Settings quickFinderSettings();

} // namespace IconFixtures
