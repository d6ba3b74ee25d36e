/*
 * Wraps the application style so that push buttons draw only their label. The panel, bevel, frame
 * and focus primitives are skipped, and the label is drawn from a copy of the option with its
 * interaction states cleared. Size and metrics drop the margins and the pressed shift. shared()
 * builds one instance on first use and parents it to the application object.
 */
#include "NoHighlightButtonStyle.h"

#include <QApplication>
#include <QPointer>
#include <QStyleOptionButton>

NoHighlightButtonStyle::NoHighlightButtonStyle() = default;

NoHighlightButtonStyle *NoHighlightButtonStyle::shared() {
    // QPointer turns null when the application deletes the instance, so a later call builds a new
    // one instead of returning a dangling pointer.
    static QPointer<NoHighlightButtonStyle> instance;
    if (!instance) {
        instance = new NoHighlightButtonStyle;
        instance->setParent(qApp);
    }
    return instance;
}

void NoHighlightButtonStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                           QPainter *painter, const QWidget *widget) const {
    switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
    case PE_PanelButtonTool:
    case PE_FrameButtonBevel:
    case PE_FrameButtonTool:
    case PE_FrameDefaultButton:
    case PE_FrameFocusRect:
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void NoHighlightButtonStyle::drawControl(ControlElement element, const QStyleOption *option,
                                         QPainter *painter, const QWidget *widget) const {
    // Both CE_PushButton and CE_PushButtonLabel end in a single label draw, so the bevel that the
    // base style draws inside CE_PushButton never appears.
    if (element == CE_PushButton || element == CE_PushButtonLabel) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            // Draw the label as it looks at rest, whatever the pressed, hover or focus state.
            QStyleOptionButton rest = *button;
            rest.state &= ~(State_Sunken | State_On | State_MouseOver | State_HasFocus);
            QProxyStyle::drawControl(CE_PushButtonLabel, &rest, painter, widget);
            return;
        }
    }
    if (element == CE_PushButtonBevel)
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize NoHighlightButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                               const QSize &contentsSize, const QWidget *widget) const {
    if (type == CT_PushButton)
        return contentsSize;
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

int NoHighlightButtonStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                        const QWidget *widget) const {
    if (metric == PM_ButtonShiftHorizontal || metric == PM_ButtonShiftVertical || metric == PM_ButtonMargin)
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
