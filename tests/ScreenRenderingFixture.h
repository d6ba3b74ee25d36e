#pragma once

#include "AppFixture.h"
#include "HeldProcess.h"

#include "Views/ContentView.h"
#include "Views/LazyRowStack.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

// Waits until no row of the stack is still fading in or out.
bool rowsSettled(const LazyRowStack *rows);

// The menu that is open, drawn as it shows, after a check that it reads: a dark background, light text,
// and (where given) a symbol drawn light at the start of an item.
QImage grabOpenMenu(const QString &symbolItem = {});

// The whole application, started afresh for each case, whose screens go to PNG files in the build folder's
// "screens" folder.
class ScreenRenderingFixture : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<AppFixture> m_app;
    // The process of records a case shows as running; it outlives the application, which ends it.
    std::unique_ptr<HeldProcess> m_process = std::make_unique<HeldProcess>();
    ContentView *m_content = nullptr;

    void save(const QImage &image, const QString &name);

protected Q_SLOTS:
    void init();
    void cleanup();
};
