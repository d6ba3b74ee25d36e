#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class EnvironmentStore;
class QLabel;

// The settings screen: launch at login, the data file with a way to reveal it in the file manager,
// export and import of everything the store holds as one JSON file, the application's name and
// version, and quitting. Export and import report on a status line that clears itself 2.5 s later.
class InlineSettingsView : public QWidget {
    Q_OBJECT

public:
    InlineSettingsView(EnvironmentStore *store, std::function<void()> onBack, QWidget *parent = nullptr);

    // The status line's text, absent while it is hidden, and whether it shows an error.
    std::optional<QString> statusMessage() const { return m_statusMessage; }
    bool statusIsError() const { return m_statusIsError; }

    // How long a status shows before its own clearing hides the line.
    static constexpr int statusDuration = 2500;

private:
    QWidget *header(std::function<void()> onBack);
    QWidget *aboutRow();
    QWidget *quitRow();
    void revealStorage();
    void exportJSON();
    void importJSON();
    void showStatus(const QString &message, bool isError);
    void clearStatus();

    QPointer<EnvironmentStore> m_store;
    std::optional<QString> m_statusMessage;
    bool m_statusIsError = false;
    QLabel *m_statusLine = nullptr;
};
