#pragma once

#include "FakeTunnelClients.h"
#include "HeldProcess.h"

#include "Models/DevEnvironment.h"
#include "Models/IDEType.h"
#include "Services/EnvironmentStore.h"
#include "Services/TunnelManager.h"
#include "Views/EnvironmentDetailView.h"
#include "Views/Helpers/ActionGridButton.h"
#include "Views/Helpers/DetailRow.h"

#include <QGridLayout>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

// A detail screen over a store of its own, with fake tunnel clients; cleanup() ends what the case started.
class EnvironmentDetailViewFixture : public QObject {
    Q_OBJECT

protected:
    static inline const QString tunnelUrl = QStringLiteral("https://quick-brown-fox.trycloudflare.com");

    // One that runs for real, in a folder that exists.
    static DevEnvironment environment(const QString &name, IDEType ide = IDEType::None,
                                      std::optional<qint64> port = std::nullopt);

    std::unique_ptr<FakeTunnelClients> m_fakes;
    std::unique_ptr<EnvironmentStore> m_store;
    std::unique_ptr<TunnelManager> m_tunnels;
    std::unique_ptr<EnvironmentDetailView> m_view;
    // The live process of records shown as running; it outlives cleanup(), which ends their processes.
    std::unique_ptr<HeldProcess> m_process = std::make_unique<HeldProcess>();
    int m_backs = 0;
    QList<DevEnvironment> m_edits;

    // A tunnel manager that has looked up the fake clients written so far.
    void makeTunnelManager();

    EnvironmentDetailView *show(const DevEnvironment &record) {
        m_view = std::make_unique<EnvironmentDetailView>(
            record, m_store.get(), m_tunnels.get(), [this] { ++m_backs; },
            [this](const DevEnvironment &edited) { m_edits.append(edited); });
        m_view->resize(340, 520);
        m_view->show();
        return m_view.get();
    }

    DevEnvironment stored(const QUuid &id) const {
        for (const DevEnvironment &record : m_store->environments())
            if (record.id == id)
                return record;
        return {};
    }

    template <typename T = QWidget> T *find(const QString &name) const {
        return m_view->findChild<T *>(name);
    }

    QStringList detailLabels() const {
        QStringList labels;
        for (const DetailRow *row : m_view->findChildren<DetailRow *>())
            labels.append(row->label());
        return labels;
    }

    // The grid's captions row by row, a row's cells joined by "|".
    QStringList gridRows() const {
        auto *grid = static_cast<QGridLayout *>(find(QStringLiteral("actionGrid"))->layout());
        QStringList rows(grid->rowCount());
        for (int index = 0; index < grid->count(); ++index) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            const auto *cell = static_cast<ActionGridButton *>(grid->itemAt(index)->widget());
            rows[row] += (column == 0 ? QString() : QStringLiteral("|")) + cell->label();
        }
        rows.removeAll(QString());
        return rows;
    }

    // Starts the environment's command for real through the Run row.
    DevEnvironment runThroughTheScreen(const DevEnvironment &record) {
        show(record);
        find<QAbstractButton>(QStringLiteral("runButton"))->click();
        return stored(record.id);
    }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
};
