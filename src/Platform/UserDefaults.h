#pragma once

#include <QString>
#include <QVariant>

// The user's defaults database: small values kept across runs, in one JSON object in the user's config
// folder (Tolvin/com.tolvin.app.json), rewritten whole through AtomicFile at every change. Values kept
// by earlier versions in QSettings (organization "Tolvin", application "com.tolvin.app") are read until
// the first change writes the file.
namespace UserDefaults {

QVariant value(const QString &key, const QVariant &defaultValue = {});
// A failed write is printed as "Failed to save settings:" and the reason; the file keeps its old values.
void setValue(const QString &key, const QVariant &value);
void remove(const QString &key);

} // namespace UserDefaults
