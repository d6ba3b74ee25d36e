#pragma once

#include "FormMode.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class EnvironmentStore;
class FormField;
class FormHeader;
class TextField;
class QMenu;
class QPushButton;

// The form that adds an environment or changes one: name, command, working directory (typed or chosen
// in a file panel), editor, port and folder. It works on its own copy of the values and changes the
// store only on "Add" or "Save"; "Cancel" discards the input.
class EnvironmentFormView : public QWidget {
    Q_OBJECT

public:
    EnvironmentFormView(EnvironmentStore *store, const FormMode &mode, std::function<void()> onDone,
                        std::function<void()> onCancel, QWidget *parent = nullptr);

    // Name, command and directory all hold something other than spaces and tabs.
    bool isValid() const;
    IDEType ide() const { return m_ide; }
    std::optional<QUuid> folderId() const { return m_folderId; }
    // "None" without a folder or when no folder has the chosen id, else the folder's name.
    QString selectedFolderName() const;

    // The port typed: an optional sign and ASCII digits whose value fits 64 bits; anything else (blanks
    // included) is no port.
    static std::optional<qint64> portFromText(const QString &text);

private:
    TextField *textField(const QString &objectName, const QString &placeholder, bool monospaced);
    QWidget *directoryRow();
    QWidget *idePicker();
    QWidget *folderMenuButton();
    void prefill();
    void setIDE(IDEType ide);
    void setFolderId(std::optional<QUuid> folderId);
    void refreshFolders();
    void refreshValidity();
    void saveEnvironment();
    void chooseDirectory();

    QPointer<EnvironmentStore> m_store;
    FormMode m_mode;
    std::function<void()> m_onDone;
    std::function<void()> m_onCancel;
    IDEType m_ide = IDEType::None;
    std::optional<QUuid> m_folderId;

    FormHeader *m_header;
    TextField *m_name;
    TextField *m_command;
    TextField *m_workingDirectory;
    TextField *m_port;
    QList<QPushButton *> m_ideSegments;
    FormField *m_folderField = nullptr;
    QPushButton *m_folderButton = nullptr;
    QMenu *m_folderMenu = nullptr;
};
