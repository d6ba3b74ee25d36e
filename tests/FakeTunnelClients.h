#pragma once

#include <QByteArray>
#include <QString>

// Stand-ins for the tunnel clients (cloudflared, tmole) in a folder of the sandbox that only the login
// shell puts first on its search path (through ~/.zshrc), as a user's profile would: the application finds
// them only by asking that shell.
class FakeTunnelClients {
public:
    // A fresh folder under the given name, put on the login shell's path in place of any before it.
    explicit FakeTunnelClients(const QString &name = QStringLiteral("fake bin"));

    QString folder() const { return m_folder; }
    // The path of a file in the folder.
    QString file(const QString &name) const { return m_folder + '/' + name; }

    // Writes an executable /bin/sh script of that name that runs the body.
    void write(const QString &client, const QString &body) const;
    // Removes every file of the folder.
    void clear() const;

private:
    QString m_folder;
};
