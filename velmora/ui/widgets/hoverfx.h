#pragma once
// The application-wide hover highlight of push buttons: one event filter on the application
// steps each button's dynamic property "hl" through the levels 1 to STEPS and re-styles it, so
// the hover rules at the head of the application style sheet draw a fade in the theme's
// colours. GUI thread only.

#include <QHash>
#include <QObject>
#include <QPointer>

class QCoreApplication;
class QPushButton;
class QTimer;

namespace velmora::ui::hoverfx {

inline constexpr int STEPS = 4;

class HoverFade : public QObject {
    Q_OBJECT
public:
    // Becomes a child of the application and filters its events.
    explicit HoverFade(QCoreApplication* app);

    // Never consumes an event.
    bool eventFilter(QObject* obj, QEvent* ev) override;

    // Gives the button a new target level (0 or STEPS) and starts what that needs.
    void go(QPushButton* button, int want);
    // Fades out the lit buttons that the pointer is no longer over.
    void check_lit();
    // Moves every fading button one level.
    void tick();
    // Whether the pointer is over the button (or one of its children) right now.
    static bool cursor_on(QPushButton* button);
private:
    // The button's level from its "hl" property (0 when absent or not a number).
    static int _level(const QPushButton* button);

public:
    // What is in motion, for tests and benchmarks.
    int fading() const { return int(_moving.size()); }
    bool is_lit(const QPushButton* button) const;
    const QTimer* fade_timer() const { return _timer; }
    const QTimer* watch_timer() const { return _watch; }

private:
    void _state_changed();

    struct Fade {
        QPointer<QPushButton> button;
        int cur = 0;
        int want = 0;
    };
    QHash<const QObject*, Fade> _moving;
    QTimer* _timer;
    QHash<const QObject*, QPointer<QPushButton>> _lit;
    QTimer* _watch;
};

// The application's one HoverFade, made on the first call; nullptr when it could not be made.
HoverFade* install(QCoreApplication* app);

}  // namespace velmora::ui::hoverfx
