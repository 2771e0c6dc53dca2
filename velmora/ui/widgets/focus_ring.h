#pragma once
// The mark around the control that holds the keyboard, in every window of the program: a ring
// RING_WIDTH pixels wide, RING_GAP pixels outside the control, in the `color` the application
// style sheet gives "QWidget#focusRing" (config::focus_colour of the theme). One object on the
// application follows its focus widget and moves one ring widget to it: the ring stands above the
// control in the nearest window or scroll area view, takes no input, covers nothing of the
// control, and is gone when the control loses the keyboard, so the window looks as it did
// wherever the keyboard is not. Menus and other popups keep their own highlight.
//
// GUI thread only.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class QApplication;

namespace velmora::ui::focus_ring {

inline constexpr int RING_WIDTH = 2;
inline constexpr int RING_GAP = 1;
// How far the ring reaches outside the control.
inline constexpr int RING_MARGIN = RING_WIDTH + RING_GAP;

// The drawn ring, named "focusRing" for the style sheet.
class Ring : public QWidget {
    Q_OBJECT
public:
    explicit Ring(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class FocusRing : public QObject {
    Q_OBJECT
public:
    // Becomes a child of the application and follows its focus widget from now on.
    explicit FocusRing(QApplication* app);

    // Never consumes an event.
    bool eventFilter(QObject* obj, QEvent* ev) override;

    // The control the ring is around now (null while none is marked), and the ring last used
    // (null before the first mark; it may be hidden).
    QWidget* target() const { return _target; }
    Ring* ring() const { return _ring; }

private:
    void _follow(QWidget* now);
    void _unwatch();
    void _place();

    QPointer<QWidget> _target;
    QPointer<QWidget> _frame;  // the ring's parent: the target's window or scroll area view
    QPointer<Ring> _ring;
    QHash<const QObject*, QPointer<Ring>> _rings;  // by frame; a ring goes with its frame
    std::vector<QPointer<QWidget>> _watched;  // the target and its parents up to the frame
};

// The application's one FocusRing, made on the first call; nullptr when it could not be made.
FocusRing* install(QApplication* app);

}  // namespace velmora::ui::focus_ring
