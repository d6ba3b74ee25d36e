/*
 * Relays each post through the posted signal.
 */
#include "NotificationCenter.h"

NotificationCenter::NotificationCenter(QObject *parent)
    : QObject(parent) {}

NotificationCenter *NotificationCenter::defaultCenter() {
    // A function-local static, built on the first call and kept until exit.
    static NotificationCenter center;
    return &center;
}

void NotificationCenter::post(const QString &name, const QVariant &object) {
    Q_EMIT posted(name, object);
}
