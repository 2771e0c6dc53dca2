// Tags of the shown songs: after every fill of the song table the rows on screen that were not
// read yet get their titles, artists and lengths from their files on the "bgm-tags" thread; the
// results come back in batches and replace the rows' texts and the songs' cells.

#include "velmora/ui/bgm_window/bgm_window.h"

#include "velmora/base/threads.h"
#include "velmora/bgm/engine.h"
#include "velmora/library/manager.h"
#include "velmora/ui/bgm_window/module.h"
#include "velmora/ui/bgm_window/palette.h"
#include "velmora/ui/bgm_window/song_table.h"
#include "velmora/ui/bgm_window/songs.h"

#include <chrono>
#include <thread>

namespace velmora::ui::bgm_window {

namespace {
const int tag_batch_type = qRegisterMetaType<TagBatch>();
}

void BgmWindow::_read_tags(const Rows& rows) {
    BrowseShared& st = browse();
    const int gen = st.gen.load();
    const int tgen = ++st.tgen;
    QStringList paths;
    for (const RowPtr& r : rows)
        if (!r->text()->tagged) paths << r->path;
    if (paths.isEmpty()) return;
    auto reader = _tag_reader ? _tag_reader : std::function<bgm::TrackTags(const QString&)>(bgm::read_tags);
    threads::start_thread(QStringLiteral("bgm-tags"), [sh = _shared, gen, tgen, paths, reader] {
        library::background_priority();
        TagBatch batch;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (sh->gen.load() != gen || sh->tgen.load() != tgen || bgm::CLOSING.load()) return;
            if (i != 0 && i % PAUSE_EVERY == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const bgm::TrackTags t = reader(paths[i]);
            batch.push_back({paths[i], t.title, t.artist, t.seconds});
            if (batch.size() >= TAG_BATCH) {
                const QVariant payload = QVariant::fromValue(batch);
                sh->deliver([&](Bridge& b) { Q_EMIT b.tagged(gen, payload); });
                batch.clear();
            }
        }
        if (!batch.empty()) {
            const QVariant payload = QVariant::fromValue(batch);
            sh->deliver([&](Bridge& b) { Q_EMIT b.tagged(gen, payload); });
        }
    }).detach();
}

void BgmWindow::on_tagged(int generation, const QVariant& items) {
    if (generation != browse().gen.load() || !items.canConvert<TagBatch>()) return;
    if (_by_rows != _rows) {
        _by_path.clear();
        for (const RowPtr& r : *_rows) _by_path.insert(r->path, r);
        _by_rows = _rows;
    }
    const TagBatch batch = items.value<TagBatch>();
    if (table) table->setUpdatesEnabled(false);
    // The Title cell of `path` where _row_of says it stands, when it is still there.
    const auto cell_of = [this](const QString& path) -> QTableWidgetItem* {
        const auto it = _row_of.constFind(path);
        if (!table || it == _row_of.constEnd()) return nullptr;
        return table->item(*it, 1);
    };
    for (const TagResult& res : batch) {
        const auto found_row = _by_path.constFind(res.path);
        if (found_row == _by_path.constEnd()) continue;
        Row& row = **found_row;
        const RowTextPtr old = row.text();
        QString title = res.title;
        QString artist = res.artist;
        if (unusable_artist(artist)) {
            if (!artist.isEmpty()) title = old->title;
            artist = old->artist;
        }
        RowText next;
        next.title = title;
        next.artist = artist;
        next.len = res.seconds;
        next.tagged = true;
        next.hay = normalize_text(artist + QLatin1Char(' ') + title + QLatin1Char(' ') + old->hay);
        row.set_text(std::move(next));

        QTableWidgetItem* cell = cell_of(res.path);
        if (!cell) continue;
        if (cell->data(ROLE).toString() != res.path) {
            _remap_rows();
            cell = cell_of(res.path);
            if (!cell || cell->data(ROLE).toString() != res.path) continue;
        }
        // A sorted table moves the row as soon as a cell of its sort column changes: find the
        // row again before each cell.
        const QString texts[] = {title, artist, res.seconds != 0.0 ? _mmss(res.seconds) : QString()};
        for (int c = 0; c < 3; ++c) {
            const int r = table->row(cell);
            if (QTableWidgetItem* it = table->item(r, c + 1)) it->setText(texts[c]);
        }
    }
    if (table) table->setUpdatesEnabled(true);
}

}  // namespace velmora::ui::bgm_window
