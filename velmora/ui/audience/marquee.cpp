/*
 * Moves the ticker text by clock time and paints it. advance_text turns the counter seconds since
 * its previous call into pixels, and paintEvent takes that step again just before drawing, so the
 * picture fits the moment of painting. A new text either replaces the old one at once and is
 * marked fresh, or is parked until advance_text finds that the pass has ended. A cached width of 0
 * means "measure again", so code that changes the text or the height has to zero it.
 */
#include "velmora/ui/audience/marquee.h"

#include "velmora/base/own_waits.h"
#include "velmora/base/threads.h"
#include "velmora/display/vblank.h"
#include "velmora/ui/guard.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <time.h>
#endif

namespace velmora::ui {
namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double process_cpu_seconds() {
#ifdef Q_OS_WIN
    FILETIME created, ended, kernel, user;
    // A failed reading gives 0.0. When the previous reading was 0.0, advance_text counts no CPU
    // time for the gap.
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0.0;
    auto secs = [](const FILETIME& t) {
        // A FILETIME holds 100 ns units in two 32-bit halves, so 25,000,000 units become 2.5 s.
        return double((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return secs(kernel) + secs(user);
#else
    timespec ts{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
#endif
}

#ifndef Q_OS_WIN
double monotonic_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
#endif

}  // namespace

MarqueeClocks MarqueeClocks::system() {
#ifdef Q_OS_WIN
    return {steady_seconds, steady_seconds, process_cpu_seconds, own_waits::total};
#else
    // The steady clock is CLOCK_MONOTONIC here as well.
    return {steady_seconds, monotonic_seconds, process_cpu_seconds, own_waits::total};
#endif
}

MarqueeWidget::MarqueeWidget(QWidget* parent, MarqueeClocks clocks) : QWidget(parent), _clocks(std::move(clocks)) {
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    // Only a starting value: _pace sets the interval from the screen's refresh when the widget is
    // shown.
    timer->setInterval(START_INTERVAL_MS);
    window_guard().connect(timer, &QTimer::timeout, this, "timer_tick", [this](auto&&...) { timer_tick(); });
    timer->start();
}

MarqueeWidget::~MarqueeWidget() = default;

// "Room 12, 9:30" becomes "Room #, #:#". The length of a run does not matter, so "9" and "10"
// match, but "999" and "1,000" do not, because the comma splits the run.
QString MarqueeWidget::text_shape(const QString& s) {
    QString out;
    out.reserve(s.size());
    bool in_digits = false;
    for (auto it = s.cbegin(); it != s.cend(); ++it) {
        char32_t c = it->unicode();
        // Digits outside the basic plane come as surrogate pairs.
        if (it->isHighSurrogate() && it + 1 != s.cend() && (it + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*it, *(it + 1));
            // A pair that is no digit falls through: its high half is copied below and its low
            // half in the next round.
            if (QChar::isDigit(c)) {
                ++it;
                if (!in_digits) out += QLatin1Char('#');
                in_digits = true;
                continue;
            }
        }
        if (QChar::isDigit(c)) {
            if (!in_digits) out += QLatin1Char('#');
            in_digits = true;
        } else {
            out += *it;
            in_digits = false;
        }
    }
    return out;
}

void MarqueeWidget::set_text(const QString& new_text) {
    if (new_text == text) {
        // The caller is back at the running text, so a parked change is dropped; otherwise it
        // would still appear at the end of the pass.
        _pending.reset();
        return;
    }
    // "Score 1" to "Score 2" waits, and a later "Score 3" overwrites the parked text, so only the
    // latest is shown. An empty text on either side skips the wait.
    if (!text.isEmpty() && !new_text.isEmpty() && text_shape(text) == text_shape(new_text)) {
        _pending = new_text;
        return;
    }
    _pending.reset();
    text = new_text;
    _text_w = 0;
    _fresh = true;
    update();
}

void MarqueeWidget::set_colors(const QString& bg_name, const QString& fg_name) {
    bg = QColor(bg_name);
    fg = QColor(fg_name);
    update();
}

QFont MarqueeWidget::text_font() const {
    QFont f;
    f.setBold(true);
    f.setPixelSize(std::max(12, int(height() * 0.62)));
    return f;
}

int MarqueeWidget::measure() {
    if (_text_w == 0 && !text.isEmpty()) _text_w = QFontMetrics(text_font()).horizontalAdvance(text);
    return text.isEmpty() ? 0 : _text_w;
}

void MarqueeWidget::advance_text() {
    if (!isVisible() || text.isEmpty()) {
        // Forgetting the last step keeps hidden or empty time from counting as a late gap or as
        // travel.
        _last.reset();
        return;
    }
    const double now = _clocks.counter();
    const double cpu = _clocks.cpu();
    const double waited = _clocks.waited ? _clocks.waited() : 0.0;
    if (_last) {
        const double c = (_last_cpu && *_last_cpu != 0.0) ? *_last_cpu : cpu;
        // Has to run before the stored readings are overwritten below, since the gap is the
        // difference from them.
        note_hitch(now - *_last, cpu - c, waited - _last_waited);
    }
    _last_waited = waited;
    // One step never covers more than 0.1 s, however long the ticker was held up.
    const double dt = _last ? std::min(0.1, now - *_last) : 1.0 / 60.0;
    _last = now;
    _last_cpu = cpu;
    if (_fresh) {
        _fresh = false;
        offset = double(width());
    }
    // Speed is in pixels per 1/60 s, hence the 60: speed 2.0 over 0.05 s moves the text 6 pixels.
    offset = offset - (speed * dt) * 60.0;
    if (offset < -double(measure())) {
        if (_pending) {
            text = *_pending;
            _pending.reset();
            // The new digits may be wider or narrower, so the old width no longer holds.
            _text_w = 0;
        }
        offset = double(width());
    }
}

int MarqueeWidget::baseline(int height, int ascent, int descent) {
    // Centres the font's box: height 40, ascent 20 and descent 6 give 27, which leaves 7 pixels
    // above and 7 below.
    return int((double(height) + ascent - descent) / 2.0);
}

MarqueePicture& MarqueeWidget::kept_picture() {
    // The strip's width is not part of the key, so a change of width alone keeps the picture.
    MarqueePictureKey key{text, fg.name(), bg.name(), height(), devicePixelRatioF()};
    if (_pm && _pm_key == key) return *_pm;
    const QFont f = text_font();
    const QFontMetrics fm(f);
    _pm = std::make_unique<MarqueePicture>(key, f, measure(), baseline(key.height, fm.ascent(), fm.descent()));
    _pm_key = std::move(key);
    ++_pm_made;
    return *_pm;
}

void MarqueeWidget::resizeEvent(QResizeEvent* e) {
    // The font size follows the height, so the measured width is out of date.
    _text_w = 0;
    QWidget::resizeEvent(e);
}

void MarqueeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), bg);
    if (text.isEmpty()) return;
    // The position of this very moment, not of the last tick.
    if (!_fresh && _last) advance_text();
    note_pacing();
    const double x = _fresh ? double(width()) : offset;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fetched after the step above, which may have swapped in a parked text.
    kept_picture().draw(p, x, width());
}

}  // namespace velmora::ui

#include "moc_marquee.cpp"
