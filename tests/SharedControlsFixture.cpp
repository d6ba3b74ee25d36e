/*
 * Makes a shown, dark-palette panel of fixed width whose vertical layout holds the control. The
 * layout reparents the control into the panel, and the caller owns the panel.
 */
#include "SharedControlsFixture.h"

#include "Views/Helpers/Colors.h"

#include <QVBoxLayout>

std::unique_ptr<QWidget> panelWith(QWidget *control, int width) {
    auto panel = std::make_unique<QWidget>();
    Colors::applyDarkPalette(panel.get());
    panel->setFixedWidth(width);
    auto *layout = new QVBoxLayout(panel.get());
    layout->addWidget(control);
    panel->show();
    return panel;
}
