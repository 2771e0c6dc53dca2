// The tour's eight steps over the live host window.

#include "velmora/ui/onboarding/tour.h"

#include "velmora/config/settings.h"
#include "velmora/show/manager.h"

#include <QPointer>
#include <QWidget>

namespace velmora::ui::onboarding {

// A failing lookup reads as an empty rotation, so the poll that counts singers sees no new one
// instead of throwing.
QList<qint64> Tour::rotation_ids() const {
    try {
        return host->services().show.rotation();
    } catch (...) {
        return {};
    }
}

// The steps are filled by position: title, body, target, action, done, auto_next, in_sight.
// Trailing fields left out keep their defaults, so a new field in the middle of Step would shift
// every entry here. The lambdas hold the bare host pointer, and one holds `this`, so the steps
// must not outlive either.
std::vector<detail::Step> Tour::_build_steps() {
    TourTargets* w = host;
    // Each spot's widget is asked for while the tour runs, except the docks: they are looked up
    // now, and a dock missing now (or deleted later) gives no spotlight.
    const auto spot = [w](TourSpot s) { return [w, s]() -> QWidget* { return w->tour_target(s); }; };
    // QPointer turns null when its widget is destroyed, so the poll never touches a deleted dock;
    // _rect_of() makes an empty rectangle of the null. Because the lookup happens here, the docks
    // must exist before the steps are built.
    const auto dock = [w](TourSpot s) {
        QPointer<QWidget> d = w->tour_target(s);
        return [d]() -> QWidget* { return d.data(); };
    };
    std::vector<detail::Step> out;
    // The button only opens Settings; it is the poll that notices the result and moves on 1400 ms
    // later. If folders were set before the step came up, _show_step() has already marked it done,
    // so it waits for Next.
    out.push_back({
        QStringLiteral("Add your songs"),
        QStringLiteral("Point Velmora Host at the folders where your karaoke tracks live: MP4, MP3+G (zipped or "
                       "loose), MKV and more, even deep folders inside folders.<br><br><b>It reads your files where "
                       "they are. Nothing gets moved, renamed or changed.</b>"),
        spot(TourSpot::songs),
        std::pair{QStringLiteral("Add my song folders..."),
                  std::function<void()>([w] { w->open_settings(QStringLiteral("Library")); })},
        [w] {
            // Read afresh at each poll. One listed folder is enough, whether or not it holds any
            // songs.
            return !w->services().settings.get(config::setting::LibraryFolders).isEmpty();
        },
        true,
    });
    // Neither action nor check: the action button is hidden, Next is strong at once, and the poll
    // does not move this step on.
    out.push_back({
        QStringLiteral("Find any song in a second"),
        QStringLiteral("Type part of an artist or title here. Typos are fine, it still finds close matches.<br><br>"
                       "Pro move: press <b>↓</b> to jump into the results, then <b>Enter</b> to give the "
                       "highlighted song to the selected singer."),
        spot(TourSpot::search),
    });
    // Done when the rotation is larger than `_start_singers`: with 3 there, a fourth singer
    // completes the step. If one of the three is removed meanwhile, two have to be added, since 3
    // is not more than 3.
    out.push_back({
        QStringLiteral("Add your first singer"),
        QStringLiteral("Type a name here and press <b>Enter</b>. Try your own name.<br><br>The cursor stays in the "
                       "box, so a line of sign-ups goes in as fast as you can type. Regulars auto-complete next "
                       "time, along with their whole song history."),
        spot(TourSpot::add_singer),
        std::nullopt,
        [this] { return rotation_ids().size() > _start_singers; },
        true,
    });
    // The drag needs two places at once: the library gets the hole, and the rotation is passed as
    // `in_sight`, which card_position() keeps the card off where there is room. The empty action,
    // empty check and false are spelled out only to reach that last field.
    out.push_back({
        QStringLiteral("Give them a song"),
        QStringLiteral("<b>Drag a song</b> from the library onto the singer's name, or select the singer and "
                       "<b>double-click</b> a song. Their picks line up in the Singer Queue in order."),
        spot(TourSpot::library),
        std::nullopt,
        {},
        false,
        // The singer's name the song is dragged onto.
        dock(TourSpot::rotation),
    });
    // The dock the previous step kept clear now gets the hole itself. dock() is called again here,
    // so this step holds its own pointer to it.
    out.push_back({
        QStringLiteral("Run a fair rotation"),
        QStringLiteral("Singers stay in the order they arrived, and nobody gets skipped.<br><br><b>Right-click</b> a "
                       "singer for <b>Make Next Singer</b> (the <b>NEXT</b> arrow moves to them, nobody changes "
                       "places) or <b>On Break</b> (they're skipped until they're back). Drag names to reorder by "
                       "hand."),
        dock(TourSpot::rotation),
    });
    out.push_back({
        QStringLiteral("Play, key and tempo"),
        QStringLiteral("<b>Play</b> starts whoever is next. <b>Next Singer</b> jumps ahead.<br><br><b>KEY</b> and "
                       "<b>TEMPO</b> change the song playing now, and they're <b>saved for that singer + song</b>, "
                       "so next time it's already set."),
        dock(TourSpot::controls),
    });
    // An action without a check: the button opens the page, but nothing is polled, so Next is
    // strong from the start and the step waits for the user.
    out.push_back({
        QStringLiteral("Put it on the bar TV"),
        QStringLiteral("<b>Singer Display</b> fills the TV with <b>Up Next</b>, your QR sign-up code and the "
                       "rotation. It turns on by itself between singers.<br><br>Pick your TVs, QR code and message "
                       "in the Singer Display settings."),
        spot(TourSpot::display_button),
        std::pair{QStringLiteral("Open Singer Display settings..."),
                  std::function<void()>([w] { w->open_settings(QStringLiteral("Singer Display")); })},
    });
    out.push_back({
        QStringLiteral("Airhorns and meme clips"),
        QStringLiteral("<b>F1-F9</b> play sound effects, <b>Shift+F1-F9</b> play meme clips on the TV. <b>Esc</b> "
                       "stops them.<br><br>Right-click any pad to pick your own sound or clip."),
        dock(TourSpot::soundboard),
    });
    // The order shown is the order of the push_back calls, not that of TourSpot. _show_step()
    // takes both the "n of m" count and the "Finish" label from this vector, so a step added or
    // removed here needs no change there.
    return out;
}

}  // namespace velmora::ui::onboarding
