#pragma once

#include "Models/PortInfo.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class IconEditorView;
class PortScanner;

// One port in full: the process with its icon (which the icon editor changes), name, port and type; a
// grid of the entry's fields; the command line; opening the port in the browser and killing the
// process. Shows the entry it was built with and never reads it again.
class PortDetailView : public QWidget {
    Q_OBJECT

public:
    PortDetailView(const PortInfo &portInfo, PortScanner *portScanner, std::function<void()> onBack,
                   QWidget *parent = nullptr);

    const PortInfo &portInfo() const { return m_portInfo; }
    IconEditorView *iconEditor() const { return m_iconEditor; }

    void openInBrowser();
    // Kills the process through the scanner and goes back, whatever the process id.
    void killProcess();

private:
    QWidget *buildHeader();
    QWidget *buildGrid();

    PortInfo m_portInfo;
    QPointer<PortScanner> m_portScanner;
    std::function<void()> m_onBack;
    IconEditorView *m_iconEditor = nullptr;
};
