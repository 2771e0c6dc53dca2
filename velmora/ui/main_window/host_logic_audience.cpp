/*
 * Turns plain inputs about playback, windows, monitors and singers into page choices, full-screen
 * verdicts and ready-made texts for the audience screens. No function here touches a window or
 * player or keeps state between calls, so whatever must be remembered, such as whether a song was
 * loaded last time, comes in through the input structs, and the caller applies the returned
 * values.
 */
#include "velmora/ui/main_window/host_logic_audience.h"

#include "velmora/base/text.h"

#include <cmath>

namespace velmora::ui::host_logic {

QString mpv_missing_text() {
    const QString head = QStringLiteral("mpv (the playback engine) was not found.\n\n");
#ifdef Q_OS_WIN
    return head + QStringLiteral("Run 'Setup Velmora Host.bat' again, or set the mpv.exe location in Settings > "
                                 "Advanced, then restart.");
#else
    return head + QStringLiteral("Install it: 'make run' in the program's source folder installs what is missing "
                                 "(or: sudo apt-get install mpv). Or set the mpv location in Settings > Advanced, "
                                 "then restart.");
#endif
}

namespace {
const QString kStar = QStringLiteral("      \u2605      ");
const QString kBullet = QStringLiteral("   \u2022   ");
}  // namespace

// Song state outranks background music, which outranks the Singer Display. With nothing loaded,
// display_on true and bgm_video true, the result is kPageBgm, live, with the music's idle text.
OutputDecision decide_outputs(const OutputInputs& in) {
    OutputDecision d;
    // True only on the step from not loaded to loaded: with was_busy already true the clips are
    // left alone, so a looping clip started during a song keeps running.
    d.stop_clips = in.loaded && !in.was_busy && in.looping;
    // Without a loaded song the engine's mode is ignored, so a leftover "video" cannot pick a
    // page. An unknown mode matches no branch below and keeps the defaults, kPageBreak and preview
    // page 0.
    const QString mode = in.loaded ? in.mode : QStringLiteral("none");
    if (mode == QLatin1String("video")) {
        d.page = kPageVideo;
        // Preview pages are numbered apart from the audience pages: video is 0 there but 1 here,
        // because 0 is the preview's idle page.
        d.preview_page = 1;
    } else if (mode == QLatin1String("cdg")) {
        d.page = kPageCdg;
        d.preview_page = 2;
    } else if (mode == QLatin1String("audio")) {
        d.page = kPageAudio;
        d.preview_page = 3;
    }
    const bool bgm_video = in.bgm_video && !in.loaded;
    if (bgm_video) d.page = kPageBgm;
    d.live = in.loaded || in.display_on || in.clip_playing || bgm_video;
    d.keep_screens_on = d.live && in.wayland;
    if (bgm_video)
        d.idle_text = QStringLiteral("\U0001F3B5 Background music video is on the singer screen");
    else if (in.display_on && !in.loaded)
        d.idle_text = QStringLiteral("Singer Display is ON (showing next up)");
    else if (in.loaded)
        d.idle_text = QString();
    else
        d.idle_text = QStringLiteral("Nothing playing - desktop visible");
    return d;
}

std::pair<QString, QString> audio_devices(const QString& audio_device, const QString& sfx_device) {
    // Only the exact text "same" is replaced; an empty effects device is passed on as it is.
    return {audio_device, sfx_device == QLatin1String("same") ? audio_device : sfx_device};
}

double setting_number(const json::Json& v, double fallback) {
    const std::optional<double> x = json::number(v);
    // Infinity and NaN also give the fallback, so callers can calculate with the result.
    return x && std::isfinite(*x) ? *x : fallback;
}

// Gives one verdict and one target per window, in the order of `windows`, so the caller can match
// them by index. Example: with host_index 0, a window centred on monitor 1 gets Made and target 1,
// while one centred on monitor 0 gets Refused and -1.
FullscreenPlan fullscreen_plan(const std::vector<WindowSpot>& windows, const std::vector<QRect>& monitors,
                               int host_index) {
    FullscreenPlan plan;
    bool refused = false;
    for (const WindowSpot& w : windows) {
        Fullscreen verdict = Fullscreen::Untouched;
        int target = -1;
        // A screen_index of 0 or more means the window is already full screen on a monitor, so it
        // stays Untouched, as does an absent one.
        if (w.present && w.screen_index < 0) {
            int idx = -1;
            // The first match wins, so with mirrored monitors that share the same area the lower
            // index is taken.
            for (std::size_t m = 0; m < monitors.size(); ++m)
                if (monitors[m].contains(w.centre)) {
                    idx = static_cast<int>(m);
                    break;
                }
            if (idx < 0) {
                verdict = Fullscreen::Skipped;
            } else if (idx == host_index) {
                verdict = Fullscreen::Refused;
                refused = true;
            } else {
                verdict = Fullscreen::Made;
                target = idx;
                ++plan.made;
            }
        }
        plan.verdicts.push_back(verdict);
        plan.targets.push_back(target);
    }
    // One line speaks for all windows: a single success hides any refusal.
    if (plan.made > 0)
        plan.status = QStringLiteral(
            "Singer screen is full screen with no title bar. Video > Reset Singer Screen Position makes it a "
            "normal window again.");
    else if (refused)
        plan.status = QStringLiteral(
            "The singer screen stays a normal window on the same monitor as Host, so Host is never covered. "
            "Drag it onto the TV, then maximize it there for full screen.");
    else
        plan.status = QStringLiteral(
            "The singer screen is already full screen. Drag the window onto the TV first if it isn't there.");
    return plan;
}

QString display_button_text(bool on) {
    return QStringLiteral("Singer Display: ") + (on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

QString reset_status(int n) {
    return QStringLiteral("Singer screen") + (n > 1 ? QStringLiteral("s") : QString()) +
           QStringLiteral(
               " moved back onto this monitor. Drag it where you want it, or use Re-place Video Outputs on "
               "Monitors.");
}

// Builds the line from left to right: singer on stage or get-ready call, waiting list, host
// message, tip. Parts with no content are left out, and with none at all the result is empty.
QString marquee_text(const MarqueeInputs& in) {
    QString text;
    if (in.now_name) {
        const QString title = in.now_title.trimmed();
        const QString artist = in.now_artist.trimmed();
        QString song = text::isolate(title);
        if (!artist.isEmpty())
            song = title.isEmpty() ? text::isolate(artist) : song + QStringLiteral(" by ") + text::isolate(artist);
        text = QStringLiteral("NOW SINGING: ") + text::isolate(*in.now_name) +
               (song.isEmpty() ? QString() : QStringLiteral(" - ") + song) + kStar;
    }
    // Assigns rather than appends, so the get-ready call replaces NOW SINGING.
    if (in.get_ready_name)
        text = QStringLiteral("GET READY: ") + text::isolate(*in.get_ready_name) + QStringLiteral(" - you're up next!") +
               kStar;
    if (!in.waiting.empty()) {
        QStringList entries;
        int i = 0;
        for (const WaitingSinger& s : in.waiting) {
            ++i;
            // Numbers count from 1 in list order, giving entries such as "2. Ann - (10 min)" for a
            // wait text of "10 min".
            QString e = in.numbers ? QString::number(i) + QStringLiteral(". ") : QString();
            e += text::isolate(s.name);
            if (s.wait) e += QStringLiteral(" - (") + *s.wait + QStringLiteral(")");
            entries << e;
        }
        text += in.prefix + QStringLiteral("   ") + entries.join(kBullet);
    }
    if (!in.message.isEmpty()) text += (text.isEmpty() ? QString() : kStar) + in.message;
    if (!in.tip_line.isEmpty()) text += (text.isEmpty() ? QString() : kStar) + in.tip_line;
    return text;
}

QStringList break_names(const QStringList& upcoming) { return upcoming.mid(0, 4); }

}  // namespace velmora::ui::host_logic
