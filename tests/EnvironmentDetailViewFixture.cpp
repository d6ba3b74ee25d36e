/*
 * Sets up and tears down detail-view cases. init gives each case a fresh store and resets the
 * counters. cleanup stops the tunnels and processes of every stored record before deleting it.
 * makeTunnelManager builds a manager and waits until it first publishes its providers.
 */
#include "EnvironmentDetailViewFixture.h"

#include "TestRecords.h"

#include "Services/ProcessManager.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

DevEnvironment EnvironmentDetailViewFixture::environment(const QString &name, IDEType ide,
                                                         std::optional<qint64> port) {
    DevEnvironment record = TestRecords::environment(name, std::nullopt, QStringLiteral("sleep 60"));
    // The temporary folder exists on any machine, so the command can really start there.
    record.workingDirectory = QDir::tempPath();
    record.ide = ide;
    record.port = port;
    return record;
}

void EnvironmentDetailViewFixture::makeTunnelManager() {
    // The view was given the old manager's pointer, so the view is deleted before that manager is
    // replaced.
    m_view.reset();
    m_tunnels = std::make_unique<TunnelManager>();
    QSignalSpy published(m_tunnels.get(), &TunnelManager::installedProvidersChanged);
    // The case fails if no provider list is published within 20 seconds.
    QVERIFY(published.wait(20000));
}

void EnvironmentDetailViewFixture::initTestCase() {
    m_fakes = std::make_unique<FakeTunnelClients>();
}

void EnvironmentDetailViewFixture::init() {
    m_fakes->clear();
    m_store = std::make_unique<EnvironmentStore>();
    m_backs = 0;
    m_edits.clear();
}

void EnvironmentDetailViewFixture::cleanup() {
    // The view goes first, before the store and manager it points at are emptied and deleted.
    m_view.reset();
    const QList<DevEnvironment> environments = m_store->environments();
    for (const DevEnvironment &record : environments) {
        if (m_tunnels)
            m_tunnels->stopTunnel(record.id);
        if (record.pid)
            ProcessManager::terminateProcessTree(*record.pid);
        m_store->deleteEnvironment(record);
    }
    m_tunnels.reset();
    m_store.reset();
    // A fresh held process is made for the next case.
    m_process = std::make_unique<HeldProcess>();
}
