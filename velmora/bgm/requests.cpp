// Track analysis requests: one "bgm-wave" worker per track not yet known, its record stored on
// the main thread in the bounded cache, and a silent intro skipped on the playing deck.

#include "velmora/base/log.h"
#include "velmora/base/threads.h"
#include "velmora/bgm/analysis.h"
#include "velmora/bgm/engine.h"
#include "velmora/platform/processes/priority.h"

namespace velmora::bgm {

VELMORA_LOGGER(requests_log, "velmora.bgm")

namespace {
constexpr qsizetype INFO_LIMIT = 300;
constexpr qsizetype INFO_TRIM = 100;
constexpr double SKIP_MIN = 0.3;
}  // namespace

void BackgroundMusic::want_analysis(const QString& path) {
    if (path.isEmpty() || _ffmpeg.isEmpty() || _info.contains(path) || _analyzing.contains(path)) return;
    _analyzing.insert(path);
    MailboxPtr box = _mailbox;
    BackgroundMusic* self = this;  // used only inside calls the mailbox runs while it lives
    const QString program = _ffmpeg;
    Analyzer run = _analyzer ? _analyzer : Analyzer(analyze);
    threads::start_thread(QStringLiteral("bgm-wave"), [box, self, program, path, run] {
        Analysis res;
        // Whatever happens below, a result (maybe none) goes back, so the path can't stay
        // marked; the mailbox drops it once the program is closing or the engine is gone.
        struct HandBack {
            const MailboxPtr& box;
            BackgroundMusic* self;
            const QString& path;
            const Analysis& res;
            ~HandBack() {
                box->post([s = self, p = path, r = res] { Q_EMIT s->_analysis(p, r); });
            }
        } hand_back{box, self, path, res};
        platform::lower_thread_priority();
        if (CLOSING.load()) return;
        try {
            res = run(program, path);
        } catch (const std::exception& e) {
            log::warning(requests_log(),
                         QStringLiteral("bgm analyze failed for %1: %2").arg(path, QString::fromUtf8(e.what())));
        } catch (...) {
            log::warning(requests_log(), QStringLiteral("bgm analyze failed for %1: unknown error").arg(path));
        }
    }).detach();
}

void BackgroundMusic::_on_analysis(const QString& path, Analysis res) {
    _analyzing.remove(path);
    if (!res) return;
    _info.store(path, res);
    if (_info.size() > INFO_LIMIT) {
        // The playing and the next song stay; nothing in the loop changes either answer.
        const QString playing = current();
        const QString next = upcoming();
        for (const QString& p : _info.first(INFO_TRIM))
            if (p != playing && p != next) _info.erase(p);
    }
    Deck& d = _active_deck();
    if (d.path == path) {
        // A file still opening cannot seek yet (the player drops the seek): it skips once open.
        if (d.loading)
            d.lead_due = true;
        else
            _skip_lead(d);
    }
    Q_EMIT analyzed(path);
}

void BackgroundMusic::_skip_lead(Deck& d) {
    const Analysis rec = _info.get(d.path);
    if (!rec || !d.player || d.cued) return;
    const double lead = rec->lead;
    if (lead > SKIP_MIN && d.pos < lead - SKIP_MIN) d.player->command(json::Json::array({"seek", lead, "absolute"}));
}

}  // namespace velmora::bgm
