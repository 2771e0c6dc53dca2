// The playlist: adding files and folders (folders read on a worker thread), inserting at a row,
// replacing the order, the bookkeeping after each change and the playable part.

#include "velmora/base/log.h"
#include "velmora/bgm/log.h"
#include "velmora/base/dropped.h"
#include "velmora/base/threads.h"
#include "velmora/bgm/engine.h"

#include <QFileInfo>

#include <algorithm>

namespace velmora::bgm {

QStringList BackgroundMusic::ok_tracks() const {
    QStringList ok;
    ok.reserve(_tracks.size());
    for (const QString& p : _tracks)
        if (!_bad.contains(p)) ok << p;
    return ok;
}

bool BackgroundMusic::_playable(qsizetype n) const {
    if (n <= 0) return true;
    qsizetype seen = 0;
    for (const QString& p : _tracks)
        if (!_bad.contains(p) && ++seen >= n) return true;
    return false;
}

void BackgroundMusic::add_paths(const QStringList& paths, std::optional<qsizetype> at) {
    QStringList songs, folders;
    for (const QString& p : paths) {
        QFileInfo fi(p);
        if (fi.isFile() && is_music_file(p))
            songs << p;
        else if (fi.isDir())
            folders << p;
    }
    if (!songs.isEmpty()) insert(songs, at);
    if (folders.isEmpty()) return;
    const int gen = ++_scan_gen;
    _scanning = true;
    Q_EMIT changed();
    MailboxPtr box = _mailbox;
    BackgroundMusic* self = this;  // used only inside calls the mailbox runs while it lives
    const qlonglong row = at ? qlonglong(*at) : -1;
    threads::start_thread(QStringLiteral("bgm-scan"), [box, self, folders, gen, row] {
        QStringList found;
        // Whatever happens below, a result goes back, so `scanning` cannot stick.
        struct HandBack {
            MailboxPtr box;
            BackgroundMusic* self;
            const QStringList& found;
            int gen;
            qlonglong row;
            ~HandBack() {
                QStringList copy = found;
                if (!box->post([s = self, copy, g = gen, r = row] { Q_EMIT s->scan_arrived(g, copy, r); }))
                    threads::log_dropped_result(QStringLiteral("bgm-scan"));
            }
        } hand_back{box, self, found, gen, row};
        for (const QString& f : folders) {
            try {
                found << scan_folder(f);
            } catch (const std::exception& e) {
                log::warning(bgm_log(), QStringLiteral("bgm scan failed: %1").arg(QString::fromUtf8(e.what())));
            }
        }
    }).detach();
}

void BackgroundMusic::on_scanned(int gen, const QStringList& found, std::optional<qsizetype> at) {
    if (gen == _scan_gen) _scanning = false;
    if (!found.isEmpty())
        insert(found, at);
    else
        Q_EMIT message(QStringLiteral("No music files found in that folder."));
    Q_EMIT changed();
}

void BackgroundMusic::insert(const QStringList& files, std::optional<qsizetype> at) {
    const QSet<QString> have(_tracks.begin(), _tracks.end());
    QStringList fresh;
    for (const QString& f : files)
        if (!have.contains(f)) fresh << f;
    if (fresh.isEmpty()) return;
    qsizetype place = at ? std::clamp<qsizetype>(*at, 0, _tracks.size()) : _tracks.size();
    for (const QString& f : fresh) _tracks.insert(place++, f);
    _playlist_changed();
}

void BackgroundMusic::set_order(const QStringList& paths) {
    _tracks = paths;
    if (!_queued.isEmpty() && !_tracks.contains(_queued)) _queued.clear();
    _playlist_changed();
}

void BackgroundMusic::_playlist_changed() {
    const QSet<QString> have(_tracks.begin(), _tracks.end());
    _bag.removeIf([&](const QString& p) { return !have.contains(p); });
    json::Json list = json::Json::array();
    for (const QString& p : _tracks) list.push_back(p.toStdString());
    _opt[config::bgm_option::Playlist.key] = std::move(list);
    _fails = 0;
    Q_EMIT changed();
    tick();
}

}  // namespace velmora::bgm
