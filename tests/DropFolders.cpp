/*
 * Builds the drop fixtures in the sandbox on first use and maps their fixed names to paths and
 * URLs.
 */
#include "DropFolders.h"

#include "TestSandbox.h"

#include <QDir>

namespace DropFolders {

QString path(const QString &name) {
    // The static initializer runs only on the first call, so every later call reuses the same
    // folder.
    static const QString root = [] {
        const QString made = TestSandbox::makeFolder(QStringLiteral("drops"));
        QDir().mkpath(made + QStringLiteral("/my-api"));
        QDir().mkpath(made + QStringLiteral("/web"));
        TestSandbox::writeFile(made + QStringLiteral("/notes.txt"), "notes");
        return made;
    }();
    if (name == QLatin1String("folder"))
        return root + QStringLiteral("/my-api");
    if (name == QLatin1String("other"))
        return root + QStringLiteral("/web");
    if (name == QLatin1String("file"))
        return root + QStringLiteral("/notes.txt");
    // Any other name, "missing" included, gives a path under the root that is never created.
    return root + QStringLiteral("/gone");
}

QUrl url(const QString &name) {
    if (name == QLatin1String("web"))
        return QUrl(QStringLiteral("https://example.com/my-api"));
    // "folder/" keeps a trailing slash that path() alone does not give.
    if (name == QLatin1String("folder/"))
        return QUrl::fromLocalFile(path(QStringLiteral("folder")) + QLatin1Char('/'));
    return QUrl::fromLocalFile(path(name));
}

} // namespace DropFolders
