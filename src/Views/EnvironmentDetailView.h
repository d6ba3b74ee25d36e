#pragma once

#include "Models/DevEnvironment.h"
#include "StoreChangeCall.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class EnvironmentStore;
class IconEditorView;
class QLabel;
class QMenu;
class QVBoxLayout;
class TunnelManager;
class UserTextLabel;

// The screen of one environment: its icon, name, state and details; Run or Stop with the tunnel sharing
// section; a grid of actions (terminal, last output, editor, file manager, copy path, browser, the
// shared URL); Edit and Delete in the header. It follows the store's record with its id and the tunnel
// manager's states, and navigates only through its two callbacks.
class EnvironmentDetailView : public QWidget {
    Q_OBJECT

public:
    EnvironmentDetailView(const DevEnvironment &environment, EnvironmentStore *store,
                          TunnelManager *tunnelManager, std::function<void()> onBack,
                          std::function<void(const DevEnvironment &)> onEdit, QWidget *parent = nullptr);

    const DevEnvironment &environment() const { return m_environment; }
    IconEditorView *iconEditor() const { return m_iconEditor; }
    bool showsCopied() const { return m_showCopied; }
    bool showsURLCopied() const { return m_showURLCopied; }

private:
    bool isRunning() const;
    // Takes the store's record as it is now, while there is one.
    void followStore();
    void refresh();
    QWidget *buildDetails();
    QWidget *buildRunStop();
    QWidget *tunnelSection(qint64 port);
    QWidget *buildActionGrid();

    void run();
    void stop();
    void openTerminal();
    void copyPath();
    void openTunnelURL();
    void copyTunnelURL();
    void confirmDelete();
    // Sets the flag, redraws, and clears it again a second later; a pending reset is never cancelled.
    void showCopyFeedback(bool EnvironmentDetailView::*flag);
    void setCopyFeedback(bool EnvironmentDetailView::*flag, bool shown);

    DevEnvironment m_environment;
    QPointer<EnvironmentStore> m_store;
    QPointer<TunnelManager> m_tunnelManager;
    // The screen follows its record once per change of the store.
    StoreChangeCall m_storeChanged;
    std::function<void()> m_onBack;
    std::function<void(const DevEnvironment &)> m_onEdit;
    bool m_showCopied = false;
    bool m_showURLCopied = false;

    IconEditorView *m_iconEditor = nullptr;
    UserTextLabel *m_name = nullptr;
    QLabel *m_statusDot = nullptr;
    QLabel *m_statusText = nullptr;
    QVBoxLayout *m_content = nullptr;
    QPointer<QWidget> m_changing;
    QPointer<QMenu> m_shareMenu;
};
