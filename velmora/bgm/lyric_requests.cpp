// Sung spans and lyrics requests: one "bgm-vocals" or "bgm-lyrics" worker per track not yet
// known, each result stored on the main thread in its bounded cache and announced with
// lyrics_ready.

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/bgm/engine.h"
#include "velmora/bgm/lyrics.h"
#include "velmora/bgm/stems.h"
#include "velmora/bgm/tags.h"
#include "velmora/config/paths.h"
#include "velmora/platform/processes/priority.h"

#include <exception>

namespace velmora::bgm {

VELMORA_LOGGER(lyric_requests_log, "velmora.bgm")

namespace {
constexpr qsizetype CACHE_LIMIT = 300;
constexpr qsizetype CACHE_TRIM = 100;
}  // namespace

template <class Cache>
void BackgroundMusic::_trim(Cache& cache) {
    if (cache.size() <= CACHE_LIMIT) return;
    // The playing and the next song stay; nothing in the loop changes either answer.
    const QString playing = current();
    const QString next = upcoming();
    for (const QString& p : cache.first(CACHE_TRIM))
        if (p != playing && p != next) cache.erase(p);
}

void BackgroundMusic::want_vocals(const QString& path) {
    if (path.isEmpty() || _vocals.contains(path) || _voc_busy.contains(path) || _ffmpeg.isEmpty() ||
        !option(config::bgm_option::Vocals))
        return;
    if (stem_file(path).isEmpty()) {
        _vocals.store(path, empty_spans());
        return;
    }
    _voc_busy.insert(path);
    MailboxPtr box = _mailbox;
    BackgroundMusic* self = this;  // used only inside calls the mailbox runs while it lives
    const QString program = _ffmpeg;
    threads::start_thread(QStringLiteral("bgm-vocals"), [box, self, program, path] {
        Spans spans = empty_spans();
        // Whatever happens below, a result goes back, so the path can't stay marked; the
        // mailbox drops it once the program is closing or the engine is gone.
        struct HandBack {
            const MailboxPtr& box;
            BackgroundMusic* self;
            const QString& path;
            const Spans& spans;
            ~HandBack() {
                box->post([s = self, p = path, r = spans] { Q_EMIT s->_vocals_sig(p, r); });
            }
        } hand_back{box, self, path, spans};
        try {
            platform::lower_thread_priority();
        } catch (...) {
            // A thread that keeps its normal priority still does its work.
        }
        try {
            if (Spans got = stem_vocal_spans(program, path)) spans = std::move(got);
        } catch (...) {
            log::exception(lyric_requests_log(), QStringLiteral("bgm stem vocals"));
        }
    }).detach();
}

void BackgroundMusic::_on_vocals(const QString& path, Spans spans) {
    _voc_busy.remove(path);
    const bool any = spans && !spans->empty();
    _vocals.store(path, any ? spans : empty_spans());
    _trim(_vocals);
    if (any) Q_EMIT lyrics_ready(path);
}

void BackgroundMusic::want_lyrics(const QString& path) {
    if (path.isEmpty() || _lyrics.contains(path) || _lyr_busy.contains(path)) return;
    if (!option(config::bgm_option::Lyrics) && !option(config::bgm_option::Vocals)) return;
    _lyr_busy.insert(path);
    MailboxPtr box = _mailbox;
    BackgroundMusic* self = this;  // used only inside calls the mailbox runs while it lives
    const QString cache_dir = config::join(config::DATA_DIR(), QStringLiteral("bgm_lyrics"));
    LyricsLookup run = _lyrics_lookup;
    if (!run)
        run = [](const QString& p, const QString& t, const QString& a, double d, const QString& dir,
                 const bgm_lyrics::Names& alts) { return bgm_lyrics::lookup(p, t, a, d, dir, true, alts); };
    threads::start_thread(QStringLiteral("bgm-lyrics"), [box, self, path, cache_dir, run] {
        LyricLines lines = empty_lyrics();
        // Whatever happens below, a result goes back (unless the program is closing), so the
        // path can't stay marked.
        struct HandBack {
            const MailboxPtr& box;
            BackgroundMusic* self;
            const QString& path;
            const LyricLines& lines;
            ~HandBack() {
                box->post([s = self, p = path, r = lines] { Q_EMIT s->_lyrics_sig(p, r); });
            }
        } hand_back{box, self, path, lines};
        try {
            const TrackTags tags = read_tags(path);
            double dur = tags.seconds;
            if (dur == 0.0) box->visit([&] { dur = self->dur_of(path); });
            bgm_lyrics::Names names = bgm_lyrics::name_candidates(path, tags.title, tags.artist);
            const bgm_lyrics::Name first = names.empty() ? bgm_lyrics::Name{tags.title, tags.artist} : names.front();
            if (!names.empty()) names.erase(names.begin());
            bgm_lyrics::Lines found = run(path, first.first, first.second, dur, cache_dir, names);
            if (!found.empty())
                lines = std::make_shared<const std::vector<std::pair<double, QString>>>(std::move(found));
        } catch (...) {
            log::exception(lyric_requests_log(), QStringLiteral("bgm lyrics"));
        }
    }).detach();
}

void BackgroundMusic::_on_lyrics(const QString& path, LyricLines lines) {
    _lyr_busy.remove(path);
    _lyrics.store(path, lines && !lines->empty() ? lines : empty_lyrics());
    _trim(_lyrics);
    Q_EMIT lyrics_ready(path);
}

}  // namespace velmora::bgm
