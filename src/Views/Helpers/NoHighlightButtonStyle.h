#pragma once

#include <QProxyStyle>

// A button style that draws a button's label and nothing else: no bevel, no pressed shift, no hover or
// focus decoration. For buttons that make a whole row clickable; the row draws its own hover.
// Apply with button->setStyle(NoHighlightButtonStyle::shared()).
class NoHighlightButtonStyle : public QProxyStyle {
    Q_OBJECT

public:
    NoHighlightButtonStyle();

    // One instance for the application, deleted with it.
    static NoHighlightButtonStyle *shared();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    // A button is as large as its label: no minimum width, no margins.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};
