#pragma once

#include "AppFixture.h"

#include "App/Popover.h"
#include "Services/EnvironmentStore.h"
#include "Views/ContentView.h"
#include "Views/EnvironmentRowView.h"

#include <QCoreApplication>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <memory>

// The popover under a real tray icon, driven through the X server.
class SessionPopoverFixture : public QObject {
    Q_OBJECT

protected:
    // Records every parentless widget that is shown: while the popover is open one would take its grab.
    class TopLevelWatch : public QObject {
    public:
        explicit TopLevelWatch(const QWidget *popover)
            : m_popover(popover) {
            QCoreApplication::instance()->installEventFilter(this);
        }

        QStringList shown;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override {
            if (event->type() == QEvent::Show && watched->isWidgetType()) {
                const auto *widget = static_cast<QWidget *>(watched);
                if (widget != m_popover && widget->isWindow() && !widget->parentWidget())
                    shown.append(QString::fromLatin1(widget->metaObject()->className()) + ' ' +
                                 widget->objectName());
            }
            return false;
        }

    private:
        const QWidget *m_popover;
    };

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<TopLevelWatch> m_watch;
    QRect m_icon;

    Popover *popover() const { return m_app->popover(); }
    ContentView *content() const { return m_app->content(); }
    EnvironmentStore *store() const { return m_app->store(); }
    qreal popoverHeight() const { return popover()->contentSize().height(); }

    void start();
    void openFromIcon();
    EnvironmentRowView *environmentRow(const QString &name) const;
    // No row of the environments list is still coming or going.
    bool rowsSettled() const;

private Q_SLOTS:
    void init();
    void cleanup();
};
