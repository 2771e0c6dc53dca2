/*
 * Holds the fixed table of problem groups, collects a check's findings by group key and turns them
 * into what the window displays. The key strings tie it together: findings are filed under them,
 * and the summary, the row texts and the first row to select look them up again by going through
 * the table. A finding under a key outside the table is kept but neither counted nor listed, which
 * is how the error entry can share the same container.
 */
#include "velmora/ui/library_tools/health_groups.h"

#include "velmora/base/fold.h"
#include "velmora/base/text.h"

#include <QByteArray>
#include <QTextDocument>

#include <algorithm>
#include <numeric>

namespace velmora::ui::library_tools {

const QList<HealthGroup>& HEALTH_GROUPS() {
    // Built once on the first call, which C++ makes thread-safe. The position is part of the
    // meaning: the export uses the list's row number as an index here, so the visible rows and
    // this table must keep the same order.
    static const QList<HealthGroup> groups{
        {QStringLiteral("missing"), QStringLiteral("Files that have moved or been deleted"),
         QStringLiteral("The library still lists these but the file isn't there. A rescan removes them; if they're "
                        "on a drive that isn't plugged in, plug it in first.")},
        {QStringLiteral("unreadable"), QStringLiteral("Files that couldn't be read"),
         QStringLiteral("Their length couldn't be read, which usually means a damaged or unusual file. Test-play "
                        "these before a show.")},
        {QStringLiteral("cdg_no_audio"), QStringLiteral("CDG files missing their MP3"),
         QStringLiteral("A .cdg needs a matching audio file (same name) next to it. These are hidden from the "
                        "library until it's there.")},
        {QStringLiteral("audio_no_cdg"), QStringLiteral("MP3s missing their CDG"),
         QStringLiteral("These play as audio only, with no lyrics on screen. If they're meant to be MP3+G, the "
                        ".cdg is missing.")},
        {QStringLiteral("bad_zip"), QStringLiteral("Incomplete zip files"),
         QStringLiteral("These zips are missing part of the song - usually the music (lyrics-only .cdg), from an "
                        "incomplete download. They're skipped and can't be fixed, so they're safe to clear out.")},
        {QStringLiteral("tiny"), QStringLiteral("Suspiciously small files"),
         QStringLiteral("Under 150 KB: often a broken or partial download.")},
        {QStringLiteral("dupes"), QStringLiteral("Exact copies (same song, same file size)"),
         QStringLiteral("The same file stored more than once - usually a copy that ended up in two folders. "
                        "Different versions of a song (other karaoke brands) aren't listed. Not an error; just "
                        "disk space.")},
    };
    return groups;
}

// "missing" is left out because there is no file to move. Use this list by key, not by row:
// "bad_zip" is entry 0 here but row 4 in the group table.
const QStringList& MOVABLE_GROUPS() {
    static const QStringList keys{QStringLiteral("bad_zip"),      QStringLiteral("tiny"),
                                  QStringLiteral("unreadable"),   QStringLiteral("cdg_no_audio"),
                                  QStringLiteral("audio_no_cdg"), QStringLiteral("dupes")};
    return keys;
}

// ---- HealthResult ----------------------------------------------------------------------------

void HealthResult::add(const QString& key, const HealthRecord& record) {
    // A plain search is enough for so few keys, and returning at the match keeps one entry per
    // key. New keys go to the end, which gives keys() its order.
    for (auto& [k, list] : _groups) {
        if (k == key) {
            list.append(record);
            return;
        }
    }
    _groups.emplace_back(key, QList<HealthRecord>{record});
}

void HealthResult::add_all(const QString& key, const QList<HealthRecord>& records) {
    // Without this test an empty batch would create a key with no records, and contains() would
    // report a group that has none.
    if (records.isEmpty()) return;
    for (auto& [k, list] : _groups) {
        if (k == key) {
            list.append(records);
            return;
        }
    }
    _groups.emplace_back(key, records);
}

const QList<HealthRecord>& HealthResult::records(const QString& key) const {
    // The shared empty list lets an absent key return a reference that stays valid. A reference to
    // a present group is less durable: adding a new key may make the vector move its entries.
    static const QList<HealthRecord> none;
    for (const auto& [k, list] : _groups)
        if (k == key) return list;
    return none;
}

bool HealthResult::contains(const QString& key) const {
    return std::any_of(_groups.begin(), _groups.end(), [&key](const auto& g) { return g.first == key; });
}

QStringList HealthResult::keys() const {
    QStringList out;
    for (const auto& g : _groups) out << g.first;
    return out;
}

QString HealthResult::error() const {
    // The message travels in the title field of the first record; its other fields aren't looked
    // at here.
    const QList<HealthRecord>& e = records(ERROR_KEY);
    return e.isEmpty() ? QString() : e.front().title;
}

// ---- texts ------------------------------------------------------------------------------------

qsizetype problem_total(const HealthResult& res) {
    // With 2 missing files, 3 tiny ones and 40 copies the total is 5. A file that is listed in two
    // groups counts twice.
    qsizetype total = 0;
    for (const HealthGroup& g : HEALTH_GROUPS())
        if (g.key != QLatin1String("dupes")) total += res.records(g.key).size();
    return total;
}

QString summary_text(const HealthResult& res) {
    // Asks for the key, not for the message, so a failure with an empty message still shows as
    // one. It comes before the count because a failed check may have findings too, and these must
    // not pass for a complete result.
    if (res.contains(ERROR_KEY)) return ERROR_PREFIX + res.error();
    const qsizetype total = problem_total(res);
    // Copies alone also end here: 12 of them and nothing else still read as no problems, though
    // their group row shows the 12.
    if (total == 0) return NO_PROBLEMS;
    return QStringLiteral("Found ") + text::group_thousands(total) + QStringLiteral(" item") +
           (total == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" worth a look. Pick a group on the left to see them.");
}

QString group_mark(const QString& key, qsizetype count) {
    if (count == 0) return QStringLiteral("\u2713");
    return key == QLatin1String("dupes") ? QStringLiteral("\u2139") : QStringLiteral("\u26A0");
}

QString group_row_text(const HealthGroup& group, qsizetype count) {
    return group_mark(group.key, count) + QStringLiteral("  ") + group.title + QStringLiteral("  (") +
           text::group_thousands(count) + QLatin1Char(')');
}

// Copies count here, unlike in the total. With records only under "tiny" and "dupes" the result is
// 5, the row of "tiny".
int first_group_row(const HealthResult& res) {
    const QList<HealthGroup>& groups = HEALTH_GROUPS();
    for (int i = 0; i < groups.size(); ++i)
        if (!res.records(groups[i].key).isEmpty()) return i;
    return 0;
}

// Sorts a list of positions by prepared keys and copies only the records that will be shown,
// leaving the input untouched.
QList<HealthRecord> shown_rows(const QList<HealthRecord>& records) {
    // UTF-8 bytes compare in code point order; each key is made once per record.
    struct Key {
        QByteArray artist, title;
    };
    // Plain ASCII, the usual case, is lowered without the full Unicode mapping.
    auto low = [](const QString& s) {
        for (QChar c : s)
            if (c.unicode() >= 0x80) return text::lower(s).toUtf8();
        // Every character is below 0x80 here, so the Latin-1 bytes equal the UTF-8 ones and can be
        // compared with keys made by the other branch.
        return s.toLatin1().toLower();
    };
    std::vector<Key> keys;
    keys.reserve(records.size());
    for (const HealthRecord& r : records) keys.push_back({low(r.artist), low(r.title)});
    std::vector<qsizetype> order(records.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Artists "Beta", "alpha", "Alpha" with equal titles give the order 1, 2, 0: the last two have
    // the same key, and the stable sort keeps them as they came.
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        const int c = keys[a].artist.compare(keys[b].artist);
        if (c != 0) return c < 0;
        return keys[a].title.compare(keys[b].title) < 0;
    });
    // The cut comes after the sort, so of 25,000 records the table gets the first 20,000 by artist
    // and title, not the first 20,000 found.
    const qsizetype n = std::min<qsizetype>(records.size(), TABLE_CAP);
    QList<HealthRecord> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) out.append(records[order[i]]);
    return out;
}

}  // namespace velmora::ui::library_tools
