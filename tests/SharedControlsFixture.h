#pragma once

#include <QWidget>

#include <memory>

// The 13-pixel layout of a screen: a fixed-width panel holding the control.
std::unique_ptr<QWidget> panelWith(QWidget *control, int width = 340);
