#pragma once

#include "RawValue.h"

#include <QList>

// The editor an environment opens in.
enum class IDEType { VSCode, Cursor, Xcode, Zed, Windsurf, None };

// Every case, in declaration order.
const QList<IDEType> &allIDETypes();

// The editors to offer, in declaration order: those whose application is installed (looked up anew at
// every call), and None always.
QList<IDEType> installedIDETypes();

QString toRaw(IDEType ide);
template <> std::optional<IDEType> fromRaw<IDEType>(const QString &raw);

// The label the screens show ("VS Code", ..., "None").
QString displayName(IDEType ide);

// The application name the editor is opened by; absent for None.
std::optional<QString> appName(IDEType ide);

// The bundle identifier its installation is tested by; absent for None, which is always offered.
std::optional<QString> bundleIdentifier(IDEType ide);
