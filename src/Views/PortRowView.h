#pragma once

#include "Helpers/HoverRow.h"
#include "Models/PortInfo.h"

#include <QPointer>
#include <QVariantAnimation>

class UserTextLabel;
class PortScanner;
class ProcessIconView;
class QGraphicsOpacityEffect;
class QLabel;
class RowAction;

// One listening port of the ports list: the process icon, the port, the process name and the process
// id. While the pointer is over the row a kill button fades in where the chevron fades out; both keep
// their place, so nothing moves. Clicks elsewhere on the row reach the widget that holds it.
class PortRowView : public HoverRow {
    Q_OBJECT

public:
    PortRowView(const PortInfo &portInfo, PortScanner *portScanner, QWidget *parent = nullptr);

    const PortInfo &portInfo() const { return m_portInfo; }
    void setPortInfo(const PortInfo &portInfo);

    // The kill button's action: the scanner removes the entries of this port and process and signals it.
    void kill();

protected:
    void hoverChanged(bool hovering) override;

private:
    void refresh();

    PortInfo m_portInfo;
    QPointer<PortScanner> m_portScanner;
    ProcessIconView *m_icon;
    UserTextLabel *m_port;
    UserTextLabel *m_processName;
    QLabel *m_pid;
    RowAction *m_killButton;
    QLabel *m_chevron;
    QGraphicsOpacityEffect *m_killOpacity;
    QGraphicsOpacityEffect *m_chevronOpacity;
    QVariantAnimation m_fade;
};
