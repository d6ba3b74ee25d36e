#pragma once

#include "Helpers/NextTurnCall.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class AlertOverlay;
class EnvironmentStore;
class QWidget;

// Tells the user, over the popover's screens, that a change of the store did not reach its file: one
// notice for the failures of one change, each on a line in the words printed for it ("Failed to save
// environments:" and the reason). A data file that could not be read when the store was made is told the
// same way once the screens are there, with the name it is kept aside under.
class SaveFailureAlert : public QObject {
    Q_OBJECT

public:
    SaveFailureAlert(EnvironmentStore *store, QWidget *over);

private:
    void show();

    QWidget *m_over;
    // "Failed to save folders:" and the reason, in the order the loads and saves failed, not yet shown.
    QList<QPair<QString, QString>> m_failures;
    // Whether a save is among them, or only files that could not be read.
    bool m_saveFailed = false;
    QPointer<AlertOverlay> m_alert;
    NextTurnCall m_showFailures{[this] { show(); }, this};
};
