#pragma once

#include "Helpers/HoverRow.h"
#include "Models/DevEnvironment.h"

#include <QPointer>

class EnvironmentStore;
class QLabel;
class TunnelManager;
class UserTextLabel;

// One environment of the environments list: its icon, name and command, and whether it runs (with a
// mark while its tunnel is active). While the pointer is over it, a bar of small buttons takes the place
// of the run state and the chevron: run or stop, terminal, editor, file manager, browser and the tunnel's
// address. Clicks elsewhere on the row reach the widget that holds it.
class EnvironmentRowView : public HoverRow {
    Q_OBJECT

public:
    // compact: the command alone (the members of an expanded folder).
    EnvironmentRowView(const DevEnvironment &environment, bool compact, EnvironmentStore *store,
                       TunnelManager *tunnelManager, QWidget *parent = nullptr);

    const DevEnvironment &environment() const { return m_environment; }
    void setEnvironment(const DevEnvironment &environment);

    // The tooltip of the terminal button: what a click on it opens now.
    QString terminalHelp() const;

    // The buttons' actions, on the environment as the row shows it.
    void run();
    void stop();
    void openTerminal();
    void openEditor();
    void showInFileManager();
    void openBrowser();
    void copyTunnelURL();

protected:
    void hoverChanged(bool hovering) override;

private:
    bool isRunning() const;
    bool isTunnelActive() const;
    void refresh();
    void refreshIcon();
    void refreshTrailing();
    QWidget *buildActionBar();

    DevEnvironment m_environment;
    bool m_compact;
    QPointer<EnvironmentStore> m_store;
    QPointer<TunnelManager> m_tunnelManager;
    bool m_tunnelActive = false;

    QLabel *m_icon;
    UserTextLabel *m_name = nullptr;
    UserTextLabel *m_command;
    QWidget *m_status;
    QLabel *m_linkMark;
    QLabel *m_chevron;
    QWidget *m_actionBar = nullptr;
};
