#pragma once

#include <QWidget>

#include <functional>

class Capsule;
class QPushButton;
class QToolButton;

// The bar above the ports list: the "System" toggle that hides or shows system processes, the number
// of ports shown, and Refresh, which is disabled while a scan runs.
class PortActionBar : public QWidget {
    Q_OBJECT

public:
    PortActionBar(bool hideSystem, int portCount, bool isScanning, std::function<void(bool)> setHideSystem,
                  std::function<void()> onRefresh, QWidget *parent = nullptr);

    void setState(bool hideSystem, int portCount, bool isScanning);

    bool hideSystem() const { return m_hideSystem; }

private:
    void refresh();

    bool m_hideSystem;
    int m_portCount;
    bool m_isScanning;
    QPushButton *m_systemToggle;
    Capsule *m_countBadge;
    QToolButton *m_refresh;
};
