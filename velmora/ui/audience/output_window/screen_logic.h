#pragma once
// The decisions of an audience screen that need no window: the marquee strip's height, speed
// and visibility, where a lost window is brought back to, whether a window is reachable or
// seen, and which owner a windowed screen wants. Plain values in, plain values out.

#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>

namespace velmora::ui::screen_logic {

// Video, CD+G and audio: the pages on which a song is sung.
bool is_song_page(int page);
// The strip's height: window_height x pct / 100, cut toward zero, at least 22.
int strip_height(int window_height, double pct);
// The strip's speed: base at 1080 px, scaled with the height, never below half of base.
double strip_speed(double base, int window_height);
// The strip shows when it has text, on a song page only when the marquee runs during songs.
bool strip_visible(const QString& text, int base_page, bool marquee_on);
// A 960 x 540 window (smaller on a small monitor) centred in a monitor's available area.
QRect into_view(const QRect& available);
// Some monitor's available area overlaps the window's frame by at least 200 x 120.
bool reachable(const QRect& frame, const QList<QRect>& available);
// A full-screen window covers its monitor: visible, not minimized, its centre on the monitor
// and each side within 4 px of the monitor's.
bool seen(const QRect& monitor, const QRect& window, bool visible, bool minimized);
// The owner a windowed screen wants: the host's window while on its monitor, else none (0).
qint64 wanted_owner(qint64 owner_hwnd, bool on_host_monitor);

}  // namespace velmora::ui::screen_logic
