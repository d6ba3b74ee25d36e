#include "FolderFormView.h"

#include "Extensions/FormText.h"
#include "Helpers/AlertOverlay.h"
#include "Helpers/Colors.h"
#include "Helpers/FormField.h"
#include "Helpers/FormHeader.h"
#include "Helpers/NoHighlightButtonStyle.h"
#include "Helpers/Symbol.h"
#include "Services/EnvironmentStore.h"
#include "SettingsView/SettingDivider.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

FolderFormView::FolderFormView(EnvironmentStore *store, const FolderFormMode &mode,
                               std::function<void()> onDone, std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_mode(mode)
    , m_onDone(std::move(onDone))
    , m_onCancel(std::move(onCancel))
    , m_header(nullptr)
    , m_name(new QLineEdit) {
    setObjectName(QStringLiteral("folderFormView"));
    const bool creating = m_mode.kind() == FolderFormMode::Kind::Create;
    if (!creating)
        m_workingFolderId = m_mode.folder().id;

    m_header = new FormHeader(
        creating ? QStringLiteral("New Folder") : QStringLiteral("Edit Folder"),
        creating ? QStringLiteral("Add") : QStringLiteral("Save"), [this] { m_onCancel(); },
        [this] {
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
    if (!creating)
        m_name->setText(m_mode.folder().name);
    connect(m_name, &QLineEdit::textChanged, this, [this] { m_header->setValid(isValid()); });
    m_header->setValid(isValid());

    auto *fields = new QWidget;
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(16, 8, 16, 16);
    fieldsLayout->setSpacing(16);
    fieldsLayout->addWidget(new FormField(QStringLiteral("Name"), QStringLiteral("tag"), m_name));
    fieldsLayout->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("folderFormScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(fields);
    fields->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(new SettingDivider(nullptr, 12, 0));
    layout->addWidget(scroll, 1);
}

bool FolderFormView::isValid() const {
    return FormText::hasContent(m_name->text());
}

QString FolderFormView::deleteAlertTitle() const {
    const QString name = FormText::trimmed(m_name->text());
    return QStringLiteral("Delete \"%1\"?").arg(name.isEmpty() ? QStringLiteral("folder") : name);
}

void FolderFormView::saveFolder() {
    const QString name = FormText::trimmed(m_name->text());
    if (m_mode.kind() == FolderFormMode::Kind::Create) {
        m_store->addFolder({m_workingFolderId, name});
        return;
    }
    EnvironmentFolder folder = m_mode.folder();
    folder.name = name;
    m_store->updateFolder(folder);
}

void FolderFormView::confirmDelete() {
    AlertOverlay::present(this, deleteAlertTitle(),
                          QStringLiteral("The environments inside will be moved out of the folder."),
                          QStringLiteral("Delete"), [this] {
                              m_store->deleteFolder(m_mode.folder());
                              m_onDone();
                          });
}
