/*
 * Describes each editor from one table of its stored key, label, application name and bundle
 * identifier. Lookups index the table by enum value, while parsing and listing walk it in order.
 */
#include "IDEType.h"

#include "Platform/DesktopEntry.h"

namespace {

struct IDEDescription {
    IDEType ide;
    const char *raw;
    const char *displayName;
    const char *appName;
    const char *bundleIdentifier;
};

// Rows must stay in the enum's declaration order: describe indexes by the enum's integer value,
// and allIDETypes lists the rows in table order.
constexpr IDEDescription descriptions[] = {
    {IDEType::VSCode, "vscode", "VS Code", "Visual Studio Code", "com.microsoft.VSCode"},
    {IDEType::Cursor, "cursor", "Cursor", "Cursor", "com.todesktop.230313mzl4w4u92"},
    {IDEType::Xcode, "xcode", "Xcode", "Xcode", "com.apple.dt.Xcode"},
    {IDEType::Zed, "zed", "Zed", "Zed", "dev.zed.Zed"},
    {IDEType::Windsurf, "windsurf", "Windsurf", "Windsurf", "com.exafunction.windsurf"},
    {IDEType::None, "none", "None", nullptr, nullptr},
};

const IDEDescription &describe(IDEType ide) {
    return descriptions[static_cast<int>(ide)];
}

std::optional<QString> optionalText(const char *text) {
    // A null pointer, as in the None row, gives no text.
    return text ? std::optional<QString>(QString::fromLatin1(text)) : std::nullopt;
}

} // namespace

const QList<IDEType> &allIDETypes() {
    // Built once, on the first call, from the table's rows.
    static const QList<IDEType> all = [] {
        QList<IDEType> cases;
        for (const IDEDescription &description : descriptions) {
            cases.append(description.ide);
        }
        return cases;
    }();
    return all;
}

QList<IDEType> installedIDETypes() {
    QList<IDEType> installed;
    for (const IDEType ide : allIDETypes()) {
        const std::optional<QString> bundle = bundleIdentifier(ide);
        // An editor without a bundle identifier is always offered; any other only when a desktop
        // entry answers to its identifier.
        if (!bundle || DesktopEntry::forBundleIdentifier(*bundle)) {
            installed.append(ide);
        }
    }
    return installed;
}

QString toRaw(IDEType ide) {
    return QString::fromLatin1(describe(ide).raw);
}

template <> std::optional<IDEType> fromRaw<IDEType>(const QString &raw) {
    for (const IDEDescription &description : descriptions) {
        // An exact, case-sensitive match on the stored key; e.g. "VSCode" matches no row.
        if (raw == QLatin1String(description.raw)) {
            return description.ide;
        }
    }
    return std::nullopt;
}

QString displayName(IDEType ide) {
    return QString::fromLatin1(describe(ide).displayName);
}

std::optional<QString> appName(IDEType ide) {
    return optionalText(describe(ide).appName);
}

std::optional<QString> bundleIdentifier(IDEType ide) {
    return optionalText(describe(ide).bundleIdentifier);
}
