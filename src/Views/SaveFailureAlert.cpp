#include "SaveFailureAlert.h"

#include "Helpers/AlertOverlay.h"
#include "Services/EnvironmentStore.h"

#include <QWidget>

SaveFailureAlert::SaveFailureAlert(EnvironmentStore *store, QWidget *over)
    : QObject(over)
    , m_over(over) {
    for (const EnvironmentStore::UnreadableFile &file : store->unreadableFiles()) {
        const bool environments = file.path == store->storageURL();
        m_failures.append({environments ? QStringLiteral("Failed to load environments:")
                                        : QStringLiteral("Failed to load folders:"),
                           file.reason + "\nThe file is kept aside with " +
                               file.asidePath.mid(file.path.size()) + " added to its name."});
    }
    if (!m_failures.isEmpty())
        m_showFailures.schedule();
    connect(store, &EnvironmentStore::saveFailed, this,
            [this](const QString &failure, const QString &reason) {
                m_failures.append({failure, reason});
                m_saveFailed = true;
                // Shown once the change is over: the screen it leads to is in place by then.
                m_showFailures.schedule();
            });
}

void SaveFailureAlert::show() {
    // A notice that still stands gives its place to the newer one.
    if (m_alert)
        m_alert->dismiss();
    // Every failure on a line of its own, in the words printed for it.
    QStringList lines;
    for (const auto &[failure, reason] : std::as_const(m_failures))
        lines.append(failure + ' ' + reason);
    m_alert = AlertOverlay::notify(m_over,
                                   m_saveFailed ? QStringLiteral("The change was not saved")
                                                : QStringLiteral("A data file could not be read"),
                                   lines.join('\n'));
    m_failures.clear();
    m_saveFailed = false;
}
