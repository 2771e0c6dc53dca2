/*
 * Turns rows of the queue table into QueueRow records and puts look-alike singers in order; the
 * two functions share no state.
 */
#include "velmora/db/records.h"

#include "velmora/db/sql.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace velmora::db {

// Look-up by name makes the order of the selected columns irrelevant, but a statement that lacks
// one of them throws.
QueueRow read_queue_row(const SQLite::Statement& st) {
    QueueRow r;
    r.id = st.getColumn("id").getInt64();
    r.singer_id = st.getColumn("singer_id").getInt64();
    r.path = text(st.getColumn("path"));
    r.artist = text(st.getColumn("artist"));
    r.title = text(st.getColumn("title"));
    r.discid = text(st.getColumn("discid"));
    r.duration = opt_real(st.getColumn("duration"));
    r.key = static_cast<int>(opt_int(st.getColumn("key")).value_or(0));
    r.tempo = static_cast<int>(opt_int(st.getColumn("tempo")).value_or(100));
    r.pos = st.getColumn("pos").getInt64();
    r.added = text(st.getColumn("added"));
    return r;
}

void rank_similar(QList<SimilarSinger>& records) {
    // The last time with each character c turned into 255 - c: later stored times sort first.
    auto inverted = [](const QString& last) {
        std::vector<int> out;
        out.reserve(last.size());
        for (QChar c : last) out.push_back(255 - c.unicode());
        return out;
    };
    // Tuples compare from left to right and the smallest sorts first: false before true, -5 before
    // -2. For times ending in 4 and 5 the inverted codes are 203 and 202, so the later one leads.
    auto key = [&](const SimilarSinger& r) { return std::make_tuple(!r.tonight, -r.sung, inverted(r.last)); };
    std::stable_sort(records.begin(), records.end(),
                     [&](const SimilarSinger& a, const SimilarSinger& b) { return key(a) < key(b); });
}

}  // namespace velmora::db
