#include "ScreenFitFixture.h"

#include "TestSandbox.h"

QString described(const QWidget *widget) {
    const QRect box = widget->geometry();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName())
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

void ScreenFitFixture::initTestCase() {
    m_desktopFont = QApplication::font();
    // The ports screen lists what a stand-in lister prints, whatever the machine listens on. The
    // process id names no process, so no command line of the machine shows.
    const QByteArray pid = QByteArray::number(TestSandbox::endedPid());
    QByteArray listing = "COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME\n";
    for (const char *port : {"node 3000", "vite 5173", "java 8080", "postgres 5432"}) {
        const QList<QByteArray> words = QByteArray(port).split(' ');
        listing += words[0] + ' ' + pid + " dev 12u IPv4 0x1 0t0 TCP 127.0.0.1:" + words[1] + " (LISTEN)\n";
    }
    const QString lister = TestSandbox::makeFolder(QStringLiteral("lister")) + QStringLiteral("/lsof");
    TestSandbox::writeExecutable(lister, "#!/bin/sh\nprintf '%s' '" + listing + "'\n");
    SystemPrograms::setLsof(lister);
}

void ScreenFitFixture::cleanup() {
    closeScreen();
}
