#pragma once
// The tour's dimming window over the host window, with one clear hole over the control a step
// is about.

#include "velmora/ui/onboarding/style.h"

#include <QRect>
#include <QWidget>

namespace velmora::ui::onboarding::detail {

// Dims everything of the host window but `hole` and outlines the hole in the accent colour; its
// mask leaves the hole out, so clicks there reach the host window's control. It never takes the
// focus and handles no input. Where see-through windows are drawn see-through (a compositor
// runs), it is a frameless tool window owned by the host window; where they are not (a plain
// window manager on X11, which would draw it black), it is a child widget laid over the window's
// whole inside, so the window stays visible under the dimming.
class Overlay : public QWidget {
public:
    // inside: a child widget of `win` instead of a window of its own.
    Overlay(QWidget* win, const Colours& theme, bool inside);

    // Makes `r` (overlay coordinates; null: no spotlight) the hole, cuts it out of the window
    // mask and repaints.
    void set_hole(const QRect& r);
    const QRect& hole() const { return _hole; }
    // Keeps `r` (the card) inside the mask even where it lies over the hole, so a card laid over
    // the spotlighted control stays whole and clickable. Re-masks only when `r` changes.
    void keep_clear(const QRect& r);

protected:
    void paintEvent(QPaintEvent* e) override;
    // A resized overlay gets its mask again, so a grown window is never left partly undimmed.
    void resizeEvent(QResizeEvent* e) override;

private:
    void _apply_mask();

    // A copy of the tour's colours: the overlay may outlive the tour by an event-loop turn.
    Colours _theme;
    QRect _hole;
    QRect _keep;
    bool _masked = false;
};

}  // namespace velmora::ui::onboarding::detail
