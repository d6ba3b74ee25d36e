#pragma once

#include "Models/ProcessType.h"

#include <QColor>
#include <QWidget>

class FaviconService;

// The round icon of a process in the ports screens: the custom icon stored for the process name, fitted
// into 85 % of the box, or else a circle of the type's colour at 15 % under the type's symbol. Redraws
// whenever the icon cache changes.
class ProcessIconView : public QWidget {
    Q_OBJECT

public:
    ProcessIconView(FaviconService *faviconService, const QString &processName, ProcessType processType,
                    int size, QWidget *parent = nullptr);

    void setProcess(const QString &processName, ProcessType processType);

    // Whether the icon cache holds a custom icon for the process name now.
    bool showsCustomIcon() const;

    // The colour and the symbol of a process type; the port detail's type badge uses the same colour.
    static QColor color(ProcessType type);
    static QString symbolName(ProcessType type);
    // The icon as drawn, for a box of the given side.
    static QPixmap pixmap(const FaviconService &faviconService, const QString &processName,
                          ProcessType processType, int size, qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FaviconService *m_faviconService;
    QString m_processName;
    ProcessType m_processType;
    int m_size;
};
