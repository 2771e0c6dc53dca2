/*
 * Forwards the availability check and the own-music indexing to the functions of the same names in
 * velmora::song_maker, handing the callback on by move.
 */
#include "velmora/ui/song_maker/song_maker.h"

#include "velmora/song_maker/folders.h"
#include "velmora/song_maker/frame.h"
#include "velmora/song_maker/jobs.h"

namespace velmora::ui::song_maker {

bool available(const config::Settings& settings) { return velmora::song_maker::available(&settings); }
bool index_music_async(config::Settings& settings, bool force, std::function<void()> then) {
    return velmora::song_maker::index_music_async(settings, force, std::move(then));
}

}  // namespace velmora::ui::song_maker
