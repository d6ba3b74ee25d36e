/*
 * Builds each screen value by pairing a kind with its payload (no payload for the list, folders
 * list and settings). Each screen reduces to an identity string that both equality and hashing
 * compare, so equal screens always hash alike.
 */
#include "PopoverScreen.h"

#include "Models/UuidString.h"

#include <QHashFunctions>

PopoverScreen PopoverScreen::list() {
    return {Kind::List, std::monostate{}};
}

PopoverScreen PopoverScreen::detail(const DevEnvironment &environment) {
    return {Kind::Detail, environment};
}

PopoverScreen PopoverScreen::form(const FormMode &mode) {
    return {Kind::Form, mode};
}

PopoverScreen PopoverScreen::folderForm(const FolderFormMode &mode) {
    return {Kind::FolderForm, mode};
}

PopoverScreen PopoverScreen::portDetail(const PortInfo &port) {
    return {Kind::PortDetail, port};
}

PopoverScreen PopoverScreen::foldersList() {
    return {Kind::FoldersList, std::monostate{}};
}

PopoverScreen PopoverScreen::settings() {
    return {Kind::Settings, std::monostate{}};
}

QString PopoverScreen::identity() const {
    switch (m_kind) {
    case Kind::List:
        return QStringLiteral("list");
    case Kind::Detail:
        return QStringLiteral("detail:") + UuidString::format(environment().id);
    case Kind::Form:
        return QStringLiteral("form:") + formMode().id();
    case Kind::FolderForm:
        return QStringLiteral("folderForm:") + folderFormMode().id();
    case Kind::PortDetail:
        return QStringLiteral("portDetail:") + port().id();
    case Kind::FoldersList:
        return QStringLiteral("foldersList");
    case Kind::Settings:
        return QStringLiteral("settings");
    }
    // Reached only for a Kind value outside the enum's cases, and gives an empty identity.
    return {};
}

bool PopoverScreen::operator==(const PopoverScreen &other) const {
    // The kind check only short-circuits the comparison: each identity begins with a name distinct
    // to its kind, so screens of different kinds never share an identity.
    return m_kind == other.m_kind && identity() == other.identity();
}

size_t qHash(const PopoverScreen &screen, size_t seed) noexcept {
    return qHash(screen.identity(), seed);
}
