/*
 * Builds a folder form whose header confirm button saves to the store and then calls onDone, while
 * cancel only calls onCancel. The name field decides whether the form is valid, and the icon
 * editor is keyed by the working folder id: a fresh id when creating, the edited folder's id when
 * editing. Editing also adds a trash button, which asks for confirmation before it deletes the
 * folder and calls onDone. Every store change goes through saveFolder or the confirmed delete.
 */
#include "FolderFormView.h"

#include "Extensions/SpacesAndTabs.h"
#include "Helpers/AlertOverlay.h"
#include "Helpers/Colors.h"
#include "Helpers/FormField.h"
#include "Helpers/FormHeader.h"
#include "Helpers/NoHighlightButtonStyle.h"
#include "Helpers/Symbol.h"
#include "Helpers/TextField.h"
#include "IconEditorView.h"
#include "Models/UuidString.h"
#include "Services/EnvironmentStore.h"

#include <QPushButton>
#include <QVBoxLayout>

FolderFormView::FolderFormView(EnvironmentStore *store, const FolderFormMode &mode,
                               std::function<void()> onDone, std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_mode(mode)
    , m_onDone(std::move(onDone))
    , m_onCancel(std::move(onCancel))
    , m_header(nullptr)
    , m_icon(nullptr)
    , m_name(new TextField) {
    setObjectName(QStringLiteral("folderFormView"));
    // Creating keeps the fresh id from the member initializer, and editing switches to the
    // folder's own id. This must happen before the icon editor is built, because the editor takes
    // its key from this id.
    const bool creating = m_mode.kind() == FolderFormMode::Kind::Create;
    if (!creating)
        m_workingFolderId = m_mode.folder().id;

    m_header = new FormHeader(
        creating ? QStringLiteral("New Folder") : QStringLiteral("Edit Folder"),
        creating ? QStringLiteral("Add") : QStringLiteral("Save"), [this] { m_onCancel(); },
        [this] {
            // Saves before calling onDone, since onDone may close the form.
            saveFolder();
            m_onDone();
        });
    if (!creating) {
        auto *remove = new QPushButton;
        remove->setObjectName(QStringLiteral("deleteButton"));
        remove->setAccessibleName(QStringLiteral("Delete"));
        remove->setStyle(NoHighlightButtonStyle::shared());
        remove->setFocusPolicy(Qt::NoFocus);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setIcon(
            QIcon(Symbol::pixmap(QStringLiteral("trash"), 12, Colors::red(), devicePixelRatioF())));
        remove->setIconSize(QSize(Symbol::sideFor(12), Symbol::sideFor(12)));
        connect(remove, &QPushButton::clicked, this, &FolderFormView::confirmDelete);
        m_header->addTrailingButton(remove);
    }

    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("Project Kit"));
    if (!creating) {
        m_name->setText(m_mode.folder().name);
        // Puts the cursor at the start, so that a long name shows its beginning.
        m_name->setCursorPosition(0);
    }
    // Updates the Add or Save button on every edit; the call below sets its first state for a
    // prefilled or empty name.
    connect(m_name, &QLineEdit::textChanged, this, [this] { m_header->setValid(isValid()); });
    m_header->setValid(isValid());

    IconEditorView::Style iconStyle;
    iconStyle.exampleDomain = QStringLiteral("gitlab.com");
    // The key is "folder_" plus the working id, the same name folder rows use to find a custom
    // icon. An icon chosen before "Add" therefore already belongs to the folder that gets this id.
    m_icon = new IconEditorView(QStringLiteral("folder_") + UuidString::format(m_workingFolderId), iconStyle,
                                this);
    m_icon->setFallback(Colors::withOpacity(Colors::gray(), 0.1), QStringLiteral("folder.fill"),
                        Colors::secondary());
    auto *iconSection = new QVBoxLayout;
    iconSection->setContentsMargins(0, 8, 0, 0);
    iconSection->setSpacing(0); // the editor brings its own
    iconSection->addWidget(m_icon->iconButton(), 0, Qt::AlignHCenter);
    iconSection->addWidget(m_icon->editor(), 0, Qt::AlignHCenter);

    auto *fields = new QWidget;
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 16);
    fieldsLayout->setSpacing(16);
    fieldsLayout->addLayout(iconSection);
    auto *nameBlock = new QVBoxLayout;
    nameBlock->setContentsMargins(16, 0, 16, 0);
    nameBlock->addWidget(new FormField(QStringLiteral("Name"), QStringLiteral("tag"), m_name));
    fieldsLayout->addLayout(nameBlock);
    fieldsLayout->addStretch(1);

    m_header->layOutScreen(this, fields);
}

bool FolderFormView::isValid() const {
    // A name made only of spaces and tabs, such as "  \t", is invalid.
    return !SpacesAndTabs::trimmed(m_name->text()).isEmpty();
}

QString FolderFormView::deleteAlertTitle() const {
    const QString name = SpacesAndTabs::trimmed(m_name->text());
    // For example, "  Work " gives Delete "Work"?, and a blank name gives Delete "folder"?.
    return QStringLiteral("Delete \"%1\"?").arg(name.isEmpty() ? QStringLiteral("folder") : name);
}

void FolderFormView::saveFolder() {
    const QString name = SpacesAndTabs::trimmed(m_name->text());
    if (m_mode.kind() == FolderFormMode::Kind::Create) {
        // Creates the folder under the working id with the trimmed name, so it matches any icon
        // set earlier.
        m_store->addFolder({m_workingFolderId, name});
        return;
    }
    // Starts from the folder as it was when the form opened, and changes only its name.
    EnvironmentFolder folder = m_mode.folder();
    folder.name = name;
    m_store->updateFolder(folder);
}

void FolderFormView::confirmDelete() {
    AlertOverlay::present(this, deleteAlertTitle(),
                          QStringLiteral("The environments inside will be moved out of the folder."),
                          QStringLiteral("Delete"), [this] {
                              // Deletes the folder as the mode holds it, then closes through
                              // onDone.
                              m_store->deleteFolder(m_mode.folder());
                              m_onDone();
                          });
}
