#include "SaveFailureAlert.h"

#include "Helpers/AlertOverlay.h"
#include "Services/EnvironmentStore.h"

#include <QWidget>

SaveFailureAlert::SaveFailureAlert(EnvironmentStore *store, QWidget *over)
    : QObject(over)
    , m_over(over) {
    connect(store, &EnvironmentStore::saveFailed, this,
            [this](const QString &failure, const QString &reason) {
                m_failures.append({failure, reason});
                // Shown once the change is over: the screen it leads to is in place by then.
                m_showFailures.schedule();
            });
}

void SaveFailureAlert::show() {
    // One answered goes, though it may not be deleted yet.
    if (!m_alert || m_alert->isHidden()) {
        const auto [failure, reason] = m_failures.takeFirst();
        m_alert = AlertOverlay::notify(m_over, failure, reason);
    }
    QStringList lines{m_alert->message()};
    for (const auto &[failure, reason] : std::as_const(m_failures))
        lines.append(failure + ' ' + reason);
    m_failures.clear();
    m_alert->setMessage(lines.join('\n'));
}
