#pragma once

#include "FolderFormMode.h"
#include "FormMode.h"
#include "Models/DevEnvironment.h"
#include "Models/PortInfo.h"

#include <QString>

#include <variant>

// The screen the popover shows. Two values are the same screen when they are of the same kind and their
// payloads have the same identity (an environment's id, a form mode's id), whatever else changed.
class PopoverScreen {
public:
    enum class Kind { List, Detail, Form, FolderForm, PortDetail, FoldersList, Settings };

    static PopoverScreen list();
    static PopoverScreen detail(const DevEnvironment &environment);
    static PopoverScreen form(const FormMode &mode);
    static PopoverScreen folderForm(const FolderFormMode &mode);
    static PopoverScreen portDetail(const PortInfo &port);
    static PopoverScreen foldersList();
    static PopoverScreen settings();

    Kind kind() const { return m_kind; }
    // The payloads; each is valid only for its kind.
    const DevEnvironment &environment() const { return std::get<DevEnvironment>(m_payload); }
    const FormMode &formMode() const { return std::get<FormMode>(m_payload); }
    const FolderFormMode &folderFormMode() const { return std::get<FolderFormMode>(m_payload); }
    const PortInfo &port() const { return std::get<PortInfo>(m_payload); }

    // The kind's name followed by the payload's identity, e.g. "detail:<uuid>"; what equality and hashing
    // go by.
    QString identity() const;

    bool operator==(const PopoverScreen &other) const;

private:
    using Payload = std::variant<std::monostate, DevEnvironment, FormMode, FolderFormMode, PortInfo>;

    PopoverScreen(Kind kind, Payload payload)
        : m_kind(kind)
        , m_payload(std::move(payload)) {}

    Kind m_kind;
    Payload m_payload;
};

size_t qHash(const PopoverScreen &screen, size_t seed = 0) noexcept;
