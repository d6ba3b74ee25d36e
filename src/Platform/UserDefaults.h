#pragma once

#include <QString>
#include <QVariant>

// The user's defaults database: small values kept across runs, on QSettings
// (organization "Tolvin", application "com.tolvin.app").
namespace UserDefaults {

QVariant value(const QString &key, const QVariant &defaultValue = {});
void setValue(const QString &key, const QVariant &value);
void remove(const QString &key);

} // namespace UserDefaults
