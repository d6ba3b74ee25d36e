#include "UserDefaults.h"

#include <QSettings>

namespace {

QSettings settings() {
    return QSettings(QStringLiteral("Tolvin"), QStringLiteral("com.tolvin.app"));
}

} // namespace

namespace UserDefaults {

QVariant value(const QString &key, const QVariant &defaultValue) {
    return settings().value(key, defaultValue);
}

void setValue(const QString &key, const QVariant &value) {
    QSettings store = settings();
    store.setValue(key, value);
    store.sync();
}

void remove(const QString &key) {
    QSettings store = settings();
    store.remove(key);
    store.sync();
}

} // namespace UserDefaults
