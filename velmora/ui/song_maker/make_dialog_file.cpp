#include "velmora/ui/song_maker/make_dialog.h"

#include "velmora/base/threads.h"
#include "velmora/song_maker/folders.h"
#include "velmora/ui/song_maker/make_dialog_texts.h"
#include "velmora/ui/song_maker/make_dialog_workers.h"
#include "velmora/ui/widgets/filepick.h"
#include "velmora/ui/guard.h"

#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora::ui::song_maker {

namespace sm = velmora::song_maker;

void WatchRelay::put(std::vector<sm::NewAudio> found) {
    std::lock_guard lock(_lock);
    _found = std::move(found);
}

std::vector<sm::NewAudio> WatchRelay::take() {
    std::lock_guard lock(_lock);
    return std::move(_found);
}

namespace {

std::atomic<int> workers{0};

void wait_for_workers_at_exit() {
    for (int i = 0; i < 500 && workers.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

int running_workers() { return workers.load(); }

void _start_worker(const QString& name, std::function<void()> body) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(wait_for_workers_at_exit); });
    ++workers;
    threads::start_thread(name, [body = std::move(body)]() mutable {
        struct Done {
            ~Done() { --workers; }
        } done;
        const std::function<void()> run = std::move(body);  // goes (with what it holds) before `done`
        run();
    }).detach();
}

namespace {

bool is_regular_file(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// One tick of the watch on a fresh listing: a hand-picked file that is there holds; a file that
// vanished is let go; then a new download that stopped growing may be taken.
void on_listing(MakeSongDialog& d, const std::vector<sm::NewAudio>& found) {
    if (d._picked_by_hand && is_regular_file(d.file)) return;
    if (!d.file.isEmpty() && !is_regular_file(d.file)) {
        d.file.clear();
        d._picked_by_hand = false;
        d.update_pass();
    }
    const auto [artist, title] = d.song();
    const QString take = watch_choice(found, d._sizes, artist, title, d.file);
    if (take.isEmpty()) return;
    d.file = take;
    d.update_pass();
}

}  // namespace

void MakeSongDialog::pick_file() {
    const QStringList watched = sm::watch_folders(host.settings);
    const QString start = watched.isEmpty() ? QString() : watched.front();
    const QString chosen = filepick::open_file(
        this, QStringLiteral("Pick the song file"),
        QStringLiteral("Songs and music videos (*.mp3 *.m4a *.flac *.wav *.ogg *.aac *.mp4 *.m4v *.mov *.mkv *.webm *.avi);;"
                       "All files (*)"),
        QStringLiteral("songfile"), start, sm::music_folders(host.settings));
    if (chosen.isEmpty()) return;
    file = chosen;
    _picked_by_hand = true;
    update_pass();
}

// The folders are listed on a worker ("songmaker-watch"), one listing at a time, and the tick's
// steps run here on its result. A tick of the watch timer while a listing runs does nothing; any
// other caller (Make it, when the song file vanished) starts a new listing, and the older one is
// dropped when it ends.
void MakeSongDialog::scan(std::function<void()> then) {
    const bool from_timer = timer && sender() == timer;
    const QStringList folders = sm::watch_folders(host.settings);
    const double since = opened - 20.0;
    if (from_timer) {
        if (_picked_by_hand && is_regular_file(file)) return;  // the hand pick holds: nothing to list
        if (_listing) return;
    }
    auto relay = std::make_shared<WatchRelay>();
    _listing = relay;
    window_guard().connect(relay.get(), &WatchRelay::listed, this, "scan",
                           [this, weak = std::weak_ptr<WatchRelay>(relay), then = std::move(then)] {
                               const auto mine = weak.lock();
                               if (!mine || _listing != mine) return;
                               _listing.reset();
                               on_listing(*this, mine->take());
                               if (then) then();
                           });
    _start_worker(QStringLiteral("songmaker-watch"), [relay, folders, since] {
        relay->put(sm::find_new_audio(folders, since));
        Q_EMIT relay->listed();
    });
}

}  // namespace velmora::ui::song_maker

#include "moc_make_dialog_workers.cpp"
