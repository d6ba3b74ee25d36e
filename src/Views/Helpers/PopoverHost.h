#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;

// What the screens ask of the application that shows them in the popover: a height for the popover, and
// a file panel run while the popover stays open. The application puts itself in when it has started; the
// screens know it only through this.
class PopoverHost {
public:
    // The running application's host; null before it has started and once it has begun to go.
    static PopoverHost *current();

    // Sets the popover's height (the application's rule: clamped, small changes ignored, a growth asked
    // for as immediate at once, anything else on the next turn of the event loop).
    virtual void animatePopoverHeight(qreal height, bool immediate,
                                      std::optional<qreal> duration = std::nullopt) = 0;
    // Runs a file panel modally while the popover stays open with its window hidden. configure sets the
    // panel up; completion gets its response (QDialog::Accepted or Rejected) and the path chosen.
    virtual void runModalPanel(QFileDialog *panel, const std::function<void(QFileDialog *)> &configure,
                               const std::function<void(int, const QString &)> &completion) = 0;
    // A new file panel for runModalPanel().
    virtual std::unique_ptr<QFileDialog> newPanel() const = 0;

protected:
    PopoverHost() = default;
    ~PopoverHost() = default;
    PopoverHost(const PopoverHost &) = delete;
    PopoverHost &operator=(const PopoverHost &) = delete;

    static void setCurrent(PopoverHost *host);
};
