#pragma once
// The scrolling ticker of an audience screen's bottom strip: one line of text enters at the
// right edge, travels left at a constant speed until its right end has left, and only then
// starts again: one pass at a time, never two copies. A new text replaces the running one at
// once, except a change that touches only numbers, which waits for the end of the pass.
//
// The position follows the clock, not a count of ticks. What moves it is the vertical-blank
// clock of the ticker's monitor where that runs, else a precise timer at about twice the
// screen's refresh; late and uneven frames are logged on "velmora.ui.widgets".
//
// GUI thread only.

#include "velmora/ui/audience/marquee_picture.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velmora::display {
class VBlankClock;
}

namespace velmora::ui {

// The three clocks the ticker reads, in seconds. None is started with the program: the counter
// and the tick clock count from system start and never go back; cpu is the CPU time all
// threads of the process have used.
struct MarqueeClocks {
    std::function<double()> counter;
    std::function<double()> ticks;
    std::function<double()> cpu;
    // The GUI thread's own waits so far, in seconds (own_waits.h); none counts nothing.
    std::function<double()> waited;
    static MarqueeClocks system();
};

// Late frames of the current group.
struct MarqueeHitch {
    int count = 0;
    double worst = 0.0;   // seconds
    double cpu = 0.0;     // process CPU seconds during the late gaps
    double wall = 0.0;    // the late gaps, summed
    double waited = 0.0;  // the GUI thread's own waits during the late gaps
    double start = 0.0;   // tick-clock time of the previous hitch line
};

// Paint-to-paint statistics of the current minute.
struct MarqueePaceStats {
    std::optional<double> last;  // counter time of the last counted paint
    int frames = 0;
    int uneven = 0;              // gaps longer than 1.6 refresh periods
    double worst = 0.0;          // worst uneven gap, seconds
    double start = 0.0;          // window start (0.0 for the first window)
};

class MarqueeWidget : public QWidget {
    Q_OBJECT
public:
    inline static constexpr int START_INTERVAL_MS = 8;

    explicit MarqueeWidget(QWidget* parent = nullptr, MarqueeClocks clocks = MarqueeClocks::system());
    ~MarqueeWidget() override;

    // A new ticker text (see the class comment for when it waits).
    void set_text(const QString& new_text);
    // Colours as colour names, taken unchecked.
    void set_colors(const QString& bg_name, const QString& fg_name);

    // The shape of a text: every run of decimal digits (any script) becomes one "#".
    static QString text_shape(const QString& s);
    // Bold, with a pixel size of max(12, height × 0.62).
    QFont text_font() const;
    // The advance width of `text`, measured once per text and height.
    int measure();
    // Moves the text to where it belongs at this moment; requests no repaint.
    void advance_text();
    // The picture of the whole text (laid out, its tiles drawn as they come on screen), made
    // again only when its key changed.
    MarqueePicture& kept_picture();
    // Where the baseline of a line of the font lies in a strip of the given height.
    static int baseline(int height, int ascent, int descent);

    // ---- pacing (marquee_pacing.cpp) ----
    // The refresh period for a reported rate (0 or unreadable counts as 60 Hz; 30..360 Hz).
    static double period_for(double reported_rate);
    // The timer interval for a period: about half of it, at least 5 ms.
    static int interval_for(double period);
private:
    // The pacing and hitch log lines.
    static QString _pacing_line(int frames, int uneven, double worst, double period, const QString& source);
    // `waited`: the GUI thread's own waits during the gaps (the show database's lock).
    static QString _hitch_line(int count, double worst, double cpu, double wall, double waited = 0.0);

    // Measures the screen's refresh, sets the period and the timer, makes and (re)starts the clock.
    void _pace();
public:
    // One tick of the vertical-blank clock.
    void on_vblank();
    // One tick of the timer: ignored while the clock has ticked within 0.1 s.
    void timer_tick();
    void tick();
    // Counts one painted frame; once a minute logs uneven frames and paces again.
    void note_pacing();
    // Notes one advance: `gap` counter seconds since the previous one, `cpu` process seconds,
    // `waited` seconds the GUI thread spent on its own waits meanwhile.
    void note_hitch(double gap, double cpu, double waited = 0.0);

    // ---- state: the owner sets `speed` and reads `bg` and `fg`; the rest is the ticker's ----
    QString text;
    std::optional<QString> _pending;
    double offset = 0.0;
    bool _fresh = true;
    double speed = 2.0;  // pixels per 1/60 s
    QColor bg{QStringLiteral("#000000")};
    QColor fg{QStringLiteral("#ffd54f")};
private:
    int _text_w = 0;
    std::unique_ptr<MarqueePicture> _pm;
public:
    std::optional<MarqueePictureKey> _pm_key;
    int _pm_made = 0;  // pictures made so far
    std::optional<double> _last;
private:
    std::optional<double> _last_cpu;
    double _last_waited = 0.0;
    MarqueeHitch _hitch;
public:
    double _period = 1.0 / 60.0;
    display::VBlankClock* _vb = nullptr;  // a child, made by the first _pace
    double _vb_at = 0.0;
    MarqueePaceStats _pace_st;
    QTimer* timer = nullptr;  // precise, never stopped
    // How the first _pace makes the clock; a test hands in one on a scripted table.
    std::function<display::VBlankClock*(QObject* parent)> make_clock;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    MarqueeClocks _clocks;
};

}  // namespace velmora::ui
