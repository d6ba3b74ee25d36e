#pragma once

#include <QWidget>

#include <functional>

// What the ports list shows with no port to show: four pulsing placeholder rows while a scan runs,
// otherwise "No ports found" with a "Scan Ports" button.
class PortEmptyState : public QWidget {
    Q_OBJECT

public:
    PortEmptyState(bool isScanning, std::function<void()> onScan, QWidget *parent = nullptr);

    void setScanning(bool isScanning);
    bool isScanning() const { return m_isScanning; }

private:
    bool m_isScanning;
    QWidget *m_skeleton;
    QWidget *m_noPorts;
};
