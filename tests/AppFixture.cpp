/*
 * Wraps a real AppDelegate for end-to-end tests. The constructor empties the store, start() runs
 * the launch, and the accessors reach through the delegate and its popover for checks. quit()
 * drops the delegate, after which the accessors that test m_delegate give null. The seeding
 * helpers write through the store, and the name helpers map top-level ids back to names, both for
 * the in-memory order and for the order saved in folders.json.
 */
#include "AppFixture.h"
#include "TestRecords.h"

#include "TestSandbox.h"

#include "App/AppDelegate.h"
#include "App/DropIndicatorPanel.h"
#include "App/Popover.h"
#include "Models/UuidString.h"
#include "Services/EnvironmentStore.h"
#include "Services/ProcessManager.h"
#include "Services/TunnelManager.h"
#include "Views/ContentView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

AppFixture::AppFixture()
    : m_delegate(std::make_unique<AppDelegate>()) {
    // The store is cleared before any seeding, so records left in the same data folder by an
    // earlier case do not show at launch.
    TestRecords::clear(*store());
}

AppFixture::~AppFixture() {
    // After quit() the delegate and its store are gone, so there is nothing left to stop or clear.
    if (!m_delegate)
        return;
    const QList<DevEnvironment> environments = store()->environments();
    for (const DevEnvironment &record : environments) {
        m_delegate->tunnelManager()->stopTunnel(record.id);
        // Tunnels are stopped for every record, but only records marked running with a known pid
        // have a process tree to end.
        if (record.status == RunStatus::Running && record.pid)
            ProcessManager::terminateProcessTree(*record.pid);
    }
    TestRecords::clear(*store());
}

void AppFixture::start() {
    m_delegate->applicationDidFinishLaunching();
    // One pass of the event loop lets queued start-up work run before the test looks at anything.
    QCoreApplication::processEvents();
}

void AppFixture::quit() {
    m_delegate.reset();
}

EnvironmentStore *AppFixture::store() const {
    return m_delegate ? m_delegate->environmentStore() : nullptr;
}

Popover *AppFixture::popover() const {
    return m_delegate ? m_delegate->popover() : nullptr;
}

ContentView *AppFixture::content() const {
    return m_delegate ? m_delegate->popover()->findChild<ContentView *>(QStringLiteral("contentView"))
                      : nullptr;
}

bool AppFixture::popoverIsOpen() const {
    // Both flags are required here and in popoverIsClosed, so a popover whose two states disagree
    // counts as neither open nor closed.
    return popover()->isShown() && popover()->isVisible();
}

bool AppFixture::popoverIsClosed() const {
    return !popover()->isShown() && !popover()->isVisible();
}

QWidget *AppFixture::shownInPopover(const QString &name) const {
    const QList<QWidget *> found = popover()->findChildren<QWidget *>(name);
    // The first visible match wins, and hidden widgets of the same name are skipped.
    const auto shown =
        std::find_if(found.cbegin(), found.cend(), [](const QWidget *w) { return w->isVisible(); });
    return shown == found.cend() ? nullptr : *shown;
}

QWidget *AppFixture::window(const QString &objectName) {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == objectName)
            return widget;
    }
    return nullptr;
}

DropIndicatorPanel *AppFixture::dropIndicatorPanel() {
    // A missing window gives null, which passes through the cast unchanged.
    return static_cast<DropIndicatorPanel *>(window(QStringLiteral("dropIndicatorPanel")));
}

bool AppFixture::dropIndicatorShown() {
    const DropIndicatorPanel *panel = dropIndicatorPanel();
    return panel && panel->isVisible();
}

DevEnvironment AppFixture::addEnvironment(const QString &name, std::optional<QUuid> folderId,
                                          const QString &command) {
    // The record is built first so the caller gets back the same id the store now holds.
    const DevEnvironment record = TestRecords::environment(name, folderId, command);
    store()->add(record);
    return record;
}

EnvironmentFolder AppFixture::addFolder(const QString &name) {
    const EnvironmentFolder record = TestRecords::folder(name);
    store()->addFolder(record);
    return record;
}

QStringList AppFixture::topLevelNames() const {
    QStringList names;
    for (const TopLevelItem &item : store()->topLevelOrder())
        names.append(nameOf(item.id));
    return names;
}

QStringList AppFixture::savedTopLevelNames() const {
    // folders.json is looked for beside the store's own storage file, so the path follows wherever
    // the store keeps its data.
    const QString path = QFileInfo(store()->storageURL()).dir().filePath(QStringLiteral("folders.json"));
    const QJsonArray order =
        QJsonDocument::fromJson(TestSandbox::readFile(path)).object().value("topLevelOrder").toArray();
    QStringList names;
    for (const QJsonValue &value : order)
        names.append(nameOf(UuidString::parse(value.toObject().value("id").toString()).value_or(QUuid())));
    return names;
}

// Environments are searched before folders, and an id found in neither gives an empty string.
QString AppFixture::nameOf(const QUuid &id) const {
    for (const DevEnvironment &record : store()->environments()) {
        if (record.id == id)
            return record.name;
    }
    for (const EnvironmentFolder &record : store()->folders()) {
        if (record.id == id)
            return record.name;
    }
    return {};
}
