#pragma once

#include "Models/DevEnvironment.h"

#include <QString>
#include <QUuid>

// How the environment form was opened.
class FormMode {
public:
    enum class Kind { Create, CreatePrefilled, CreateInFolder, Edit };

    // An empty form.
    static FormMode create();
    // A new environment with name and working directory preset (a folder dropped on the tray icon).
    static FormMode createPrefilled(const QString &name, const QString &workingDirectory);
    // A new environment inside a folder; the working directory is preset when not empty.
    static FormMode createInFolder(const QUuid &folderId, const QString &workingDirectory);
    // The form filled with an environment; saving changes it.
    static FormMode edit(const DevEnvironment &environment);

    Kind kind() const { return m_kind; }
    QString name() const { return m_name; }
    QString workingDirectory() const { return m_workingDirectory; }
    QUuid folderId() const { return m_folderId; }
    // The environment being edited (Edit only).
    const DevEnvironment &environment() const { return m_environment; }

    // The identity: "create", "create:" + working directory, "create:folder:" + folder id, or the edited
    // environment's id.
    QString id() const;

    bool operator==(const FormMode &) const = default;

private:
    explicit FormMode(Kind kind)
        : m_kind(kind) {}

    Kind m_kind;
    QString m_name;
    QString m_workingDirectory;
    QUuid m_folderId;
    DevEnvironment m_environment;
};
