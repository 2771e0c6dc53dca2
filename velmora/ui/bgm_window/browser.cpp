// The music browser's listing of the open folder and its search while the host types: both run
// on worker threads ("bgm-list", "bgm-search") and come back through the bridge; only the newest
// request's result is taken.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/base/threads.h"
#include "velmora/bgm/engine.h"
#include "velmora/library/manager.h"
#include "velmora/music_index/music_index.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace velmora::ui::bgm_window {

namespace {

// A deep listing younger than this (seconds) is used again.
constexpr double DEEP_CACHE_FOR = 300.0;
constexpr int SEARCH_LIMIT = 5000;

Rows first(const Rows& rows, size_t n) {
    return Rows(rows.begin(), rows.begin() + static_cast<qsizetype>(std::min(n, rows.size())));
}

}  // namespace

void BrowseShared::deliver(const std::function<void(Bridge&)>& emit) {
    if (bgm::CLOSING.load() || !box) return;
    box->visit([&] {
        if (!bgm::CLOSING.load()) emit(*bridge);
    });
}

BrowseShared& BgmWindow::browse() {
    if (!_shared) _shared = std::make_shared<BrowseShared>();
    // Attached once the bridge exists; closed when it goes, so no worker reaches a gone window.
    if (!_shared->box && bridge) {
        _shared->bridge = bridge;
        _shared->box = std::make_shared<bgm::Mailbox>(bridge);
        window_guard().connect(bridge, &QObject::destroyed, bridge, "browse", [box = _shared->box] { box->close(); });
    }
    return *_shared;
}

void BgmWindow::list_folder() {
    BrowseShared& st = browse();
    const int gen = ++st.gen;
    const QString folder = _folder;
    const bool deep = search != nullptr && !search->text().trimmed().isEmpty();
    _pending = std::make_pair(folder, deep);
    if (deep && _deep_cache && _deep_cache->folder == folder && _clock() - _deep_cache->at < DEEP_CACHE_FOR) {
        const RowsPtr rows = _deep_cache->rows;
        window_guard().later(0, this, "on_listed", [this, gen, rows] {
                               on_listed(gen, QVariant::fromValue(Listing{rows, true}));
                           });
        return;
    }
    if (found) found->setText(deep ? QStringLiteral("reading...") : QString());
    threads::start_thread(QStringLiteral("bgm-list"), [sh = _shared, gen, folder, deep, limit = _walk_limit] {
        library::background_priority();
        const auto stale = [&sh, gen] { return sh->gen.load() != gen; };
        std::vector<Found> found_files;
        try {
            found_files = collect_music(folder, deep, stale, limit);
        } catch (...) {
            // An unreadable folder lists as empty: the list is made from what was found.
        }
        QHash<QString, std::pair<QString, QString>> index;
        try {
            QStringList paths;
            paths.reserve(static_cast<qsizetype>(found_files.size()));
            for (const Found& f : found_files) paths << f.path;
            index = music_index::tags_of(paths);
        } catch (...) {
            index.clear();
        }
        const auto tags = [&index](const QString& path) -> std::optional<IndexTags> {
            const auto it = index.constFind(path);
            if (it == index.constEnd()) return std::nullopt;
            return IndexTags{it->first, it->second};
        };
        std::optional<Rows> rows;
        try {
            rows = make_rows(std::move(found_files), folder, tags, stale);
            if (!rows) return;
        } catch (...) {
            rows = Rows{};  // the window still hears that this listing ended
        }
        const QVariant payload = QVariant::fromValue(Listing{std::make_shared<const Rows>(std::move(*rows)), deep});
        sh->deliver([&](Bridge& b) { Q_EMIT b.listed(gen, payload); });
    }).detach();
}

void BgmWindow::on_listed(int generation, const QVariant& payload) {
    if (generation != browse().gen.load()) return;
    const auto listing = payload.value<Listing>();
    _rows = listing.rows ? listing.rows : std::make_shared<const Rows>();
    _rows_deep = listing.deep;
    _pending.reset();
    // Only a listing with the subfolders serves later deep requests.
    if (listing.deep) _deep_cache = DeepCache{_folder, _clock(), _rows};
    apply_search(false);
}

void BgmWindow::apply_search(bool relist) {
    const QString q = search != nullptr ? search->text().trimmed() : QString();
    BrowseShared& st = browse();
    const int sgen = ++st.sgen;
    const bool want_deep = !q.isEmpty();
    // The depth of what is here or on its way for this folder, not the last search's mode.
    const bool waiting = _pending && _pending->first == _folder;
    const bool have_deep = waiting ? _pending->second : _rows_deep;
    _deep = want_deep;
    if (relist && want_deep != have_deep) {
        list_folder();
        return;
    }
    // The listing on its way applies the search when it arrives.
    if (waiting) return;
    if (q.isEmpty()) {
        show_rows(*_rows, first(*_rows, SHOW_MAX), q);
        return;
    }
    if (_searching) {
        _search_again = true;
        return;
    }
    _search_again = false;
    _searching = true;
    threads::start_thread(QStringLiteral("bgm-search"), [sh = _shared, sgen, rows = _rows, q, match = _matcher] {
        library::background_priority();
        Matched m{std::nullopt, q};
        try {
            m.result = match(*rows, q, SEARCH_LIMIT,
                             [&sh, sgen] { return sh->sgen.load() != sgen || bgm::CLOSING.load(); });
        } catch (const SearchCancelled&) {
            // A newer query or the close took over: no result, and the newer search shows its own.
        } catch (...) {
            m.result = Rows{};
        }
        const QVariant payload = QVariant::fromValue(std::move(m));
        sh->deliver([&](Bridge& b) { Q_EMIT b.matched(sgen, payload); });
    }).detach();
}

void BgmWindow::on_matched(int generation, const QVariant& payload) {
    _searching = false;
    if (generation != browse().sgen.load() || _search_again) {
        _search_again = false;
        if (_search_t) _search_t->start();
        return;
    }
    const auto m = payload.value<Matched>();
    if (!m.result) return;
    show_rows(*m.result, first(*m.result, SHOW_MAX), m.q);
}

}  // namespace velmora::ui::bgm_window
