/*
 * Starts the application for each case and checks that its list exists. Cleanup ends the
 * application, then replaces the held process.
 */
#include "EnvironmentsListFixture.h"

#include <QTest>

void EnvironmentsListFixture::init() {
    m_app = std::make_unique<AppFixture>();
    m_app->start();
    m_content = m_app->content();
    QVERIFY(m_content);
    QVERIFY(list());
}

void EnvironmentsListFixture::cleanup() {
    m_content = nullptr;
    m_app.reset();
    m_process = std::make_unique<HeldProcess>();
}
