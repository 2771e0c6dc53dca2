// Loading a deck, the time a file may take to open, crossfades and the views of the active deck.

#include "velmora/base/log.h"
#include "velmora/bgm/log.h"
#include "velmora/base/text.h"
#include "velmora/bgm/engine.h"
#include "velmora/library/scan.h"

#include <QFileInfo>

namespace velmora::bgm {

void Deck::clear() {
    path.clear();
    pos = 0.0;
    dur = 0.0;
    paused = true;
    loading = false;
    lead_due = false;
    gain = 0.0;
    if (player) player->stop_playback();
}

QString BackgroundMusic::title() const {
    QString c = current();
    if (c.isEmpty()) return QString();
    return text::file_stem(c);
}

double BackgroundMusic::_open_patience() { return library::scans_running.load() > 0 ? 45.0 : 10.0; }

void BackgroundMusic::load(Deck& d, const QString& path, double start) {
    if (path.isEmpty() || d.player == nullptr) return;
    // mpv is handed only existing regular files, by absolute path: a text that mpv would read
    // as an address, an option or a protocol never reaches it.
    QFileInfo fi(path);
    if (!fi.isFile() || !fi.isAbsolute()) {
        d.path = path;
        fail(d);
        return;
    }
    d.cued = false;
    d.lead_due = false;
    double at = start;
    if (start == 0.0) {
        auto c = _cue.find(path);
        if (c != _cue.end()) {
            at = c.value();
            _cue.erase(c);
            d.cued = true;
        } else if (Analysis rec = _info.get(path)) {
            at = rec->lead;
        } else {
            at = 0.0;
        }
    }
    log::info(bgm_log(), QString::asprintf("bgm: deck %d loads %s at %.1fs%s", d.n + 1,
                                          qUtf8Printable(fi.fileName()), at, d.cued ? " (picked start)" : ""));
    d.path = path;
    _last = path;
    d.pos = at;
    d.dur = 0.0;
    d.loading = true;
    d.load_started = now();
    d.paused = false;
    d.sent.reset();
    d.player->set(QStringLiteral("volume"), text::round_to(_level * d.gain, 1));
    d.player->load(path, std::nullopt, at, false);
    d.loads += 1;
    want_analysis(path);
    Q_EMIT changed();
}

void BackgroundMusic::crossfade_to(const QString& path, double length) {
    if (_xf) _finish_xf();
    Deck& out = _active_deck();
    _active = 1 - _active;
    Deck& in = _active_deck();
    in.gain = 0.0;
    out.gain = 1.0;
    load(in, path, 0.0);
    _xf = std::make_pair(now(), std::max(0.1, length));
}

void BackgroundMusic::_finish_xf() {
    if (!_xf) return;
    _xf.reset();
    _decks[size_t(1 - _active)].clear();
    _active_deck().gain = 1.0;
}

}  // namespace velmora::bgm
