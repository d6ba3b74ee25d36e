#pragma once

#include "Models/PortInfo.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class LazyRowStack;
class PortActionBar;
class PortEmptyState;
class PortScanner;
class SearchBar;

// The ports tab: the action bar, the search bar from 4 ports on, and the ports as rows built lazily, or
// the empty state. A row opens the port's detail through onSelectPort; its context menu copies the port
// or the process id, or kills the process. Starts a scan when shown while the scanner holds no port.
class PortListView : public QWidget {
    Q_OBJECT

public:
    PortListView(PortScanner *portScanner, std::function<void(const PortInfo &)> onSelectPort,
                 QWidget *parent = nullptr);

    // The scanner's filtered ports whose port, process name, process id or user contain the search
    // text, ignoring case and accents; all of them for an empty text. Order kept.
    static QList<PortInfo> displayedPorts(const QList<PortInfo> &filteredPorts, const QString &searchText);
    const QList<PortInfo> &displayed() const { return m_displayed; }
    LazyRowStack *rows() const { return m_rows; }

    // The context menu's actions. The kill first sizes the popover for the list without the entries
    // that it removes.
    static void copyPort(const PortInfo &port);
    static void copyPid(const PortInfo &port);
    void killProcess(const PortInfo &port);

private:
    void rebuild();
    QWidget *createRow(int index);
    void updateRow(QWidget *widget, int index);
    void showMenu(QWidget *row, const QPoint &position);

    QPointer<PortScanner> m_portScanner;
    std::function<void(const PortInfo &)> m_onSelectPort;
    QString m_searchText;
    QList<PortInfo> m_displayed;
    PortActionBar *m_actionBar;
    QWidget *m_searchArea;
    SearchBar *m_searchBar;
    PortEmptyState *m_empty;
    LazyRowStack *m_rows;
};
