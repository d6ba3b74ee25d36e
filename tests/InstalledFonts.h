#pragma once

#include <QFontDatabase>
#include <QString>
#include <QTest>

// Skips a case drawn in a font family the machine lacks: it would be drawn in another and tell nothing.
// scripts/setup.sh --tests installs the families the cases name.
#define TOLVIN_SKIP_WITHOUT_FONT(family)                                                                     \
    do {                                                                                                     \
        if (!QFontDatabase::families().contains(family))                                                     \
            QSKIP(qPrintable(QString(family) + QStringLiteral(" is not installed")));                        \
    } while (false)
