/*
 * Maps process kinds to their display text and back through one table, and guesses a kind from a
 * process name by keyword lists. The table's rows follow the enumeration's declaration order,
 * because toRaw indexes it by the enum's integer value and allProcessTypes copies it row by row.
 * The keyword lists are built once on first use and tried in a fixed order.
 */
#include "ProcessType.h"

#include <iterator>

namespace {

struct ProcessTypeDescription {
    ProcessType type;
    const char *raw;
};

// Row i must describe the enumerator whose integer value is i, because toRaw reads this array by
// index.
constexpr ProcessTypeDescription descriptions[] = {
    {ProcessType::WebServer, "Web Server"},
    {ProcessType::Database, "Database"},
    {ProcessType::Development, "Development"},
    {ProcessType::System, "System"},
    {ProcessType::Other, "Other"},
};

struct KeywordList {
    ProcessType type;
    QList<QLatin1String> keywords;
};

// Tried in this order; the first list with a keyword inside the name decides.
const QList<KeywordList> &keywordLists() {
    static const QList<KeywordList> lists = {
        {ProcessType::WebServer,
         {QLatin1String("nginx"), QLatin1String("apache"), QLatin1String("httpd"), QLatin1String("caddy"),
          QLatin1String("traefik"), QLatin1String("lighttpd")}},
        {ProcessType::Database,
         {QLatin1String("postgres"), QLatin1String("mysql"), QLatin1String("mariadb"), QLatin1String("redis"),
          QLatin1String("mongo"), QLatin1String("sqlite"), QLatin1String("cockroach"),
          QLatin1String("clickhouse")}},
        {ProcessType::Development,
         {QLatin1String("node"), QLatin1String("npm"), QLatin1String("yarn"), QLatin1String("python"),
          QLatin1String("ruby"), QLatin1String("php"), QLatin1String("java"), QLatin1String("go"),
          QLatin1String("cargo"), QLatin1String("swift"), QLatin1String("vite"), QLatin1String("webpack"),
          QLatin1String("esbuild"), QLatin1String("next"), QLatin1String("nuxt"), QLatin1String("remix"),
          QLatin1String("bun")}},
        {ProcessType::System,
         {QLatin1String("launchd"), QLatin1String("rapportd"), QLatin1String("sharingd"),
          QLatin1String("airplay"), QLatin1String("control"), QLatin1String("kernel"), QLatin1String("mds"),
          QLatin1String("spotlight"), QLatin1String("mdnsresponder")}},
    };
    return lists;
}

} // namespace

const QList<ProcessType> &allProcessTypes() {
    static const QList<ProcessType> all = [] {
        QList<ProcessType> cases;
        for (const ProcessTypeDescription &description : descriptions) {
            cases.append(description.type);
        }
        return cases;
    }();
    return all;
}

QString toRaw(ProcessType type) {
    return QString::fromLatin1(descriptions[static_cast<int>(type)].raw);
}

// The comparison with the display text is exact and case-sensitive, so "web server" reads as
// absent.
template <> std::optional<ProcessType> fromRaw<ProcessType>(const QString &raw) {
    for (const ProcessTypeDescription &description : descriptions) {
        if (raw == QLatin1String(description.raw)) {
            return description.type;
        }
    }
    return std::nullopt;
}

ProcessType detectProcessType(const QString &processName) {
    // Lower-casing the name makes matching case-insensitive against the lower-case keywords.
    // Because Database is tried before Development, "MongoDB" becomes "mongodb" and matches
    // "mongo" before the Development keyword "go" is reached.
    const QString name = processName.toLower();
    for (const KeywordList &list : keywordLists()) {
        for (const QLatin1String &keyword : list.keywords) {
            if (name.contains(keyword)) {
                return list.type;
            }
        }
    }
    return ProcessType::Other;
}
