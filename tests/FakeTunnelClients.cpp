/*
 * Makes a sandbox folder for fake client scripts and has the login shell's ~/.zshrc put it first
 * on its path. Scripts are written as /bin/sh executables and cleared by deleting each file.
 */
#include "FakeTunnelClients.h"

#include "TestSandbox.h"

#include <QDir>
#include <QFile>

FakeTunnelClients::FakeTunnelClients(const QString &name)
    : m_folder(TestSandbox::makeFolder(name)) {
    TestSandbox::writeFile(QDir::homePath() + QStringLiteral("/.zshrc"),
                           "path=(\"" + m_folder.toUtf8() + "\" $path)\n");
}

void FakeTunnelClients::write(const QString &client, const QString &body) const {
    TestSandbox::writeExecutable(file(client), ("#!/bin/sh\n" + body + '\n').toUtf8());
}

void FakeTunnelClients::clear() const {
    for (const QString &name : QDir(m_folder).entryList(QDir::Files))
        QFile::remove(file(name));
}
