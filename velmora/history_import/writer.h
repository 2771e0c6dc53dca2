#pragma once
// Writing imported singer history into the show database: singers found or created by name,
// performances matched to library songs and inserted unless already stored, and each singer's
// latest key and tempo per song kept as a saved setting unless one exists. The whole import
// is one transaction: it lands whole, or nothing of it stays.

#include "velmora/config/paths.h"
#include "velmora/history_import/values.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace velmora::history_import {

// One history entry read from any source. Every field may be missing (a null or empty text).
struct ImportRecord {
    QString singer;            // the singer's name as the source writes it
    bool only_singer = false;  // brings in the singer and no performance
    QString date;              // stored-time text as parse_date gives it; compared as text
    QString path;              // the song file as the source names it ("\" or "/" folders)
    QString artist;
    QString title;
    QString discid;
    Value key;    // semitones, read with parse_int (0 when unreadable)
    Value tempo;  // read with _tempo_percent (100 when unreadable)
    bool tempo_is_offset = false;
};

struct ImportCounts {
    int64_t singers_new = 0;
    int64_t singers_existing = 0;  // distinct names (exact) whose folded form was already known
    int64_t history_imported = 0;
    int64_t history_skipped = 0;     // incomplete and duplicate performances
    int64_t matched_to_library = 0;  // counted before the duplicate test
    int64_t keys_saved = 0;
    bool operator==(const ImportCounts&) const = default;
};

using Progress = std::function<void(const QString&)>;

// Imports the records, in source order, into the show database at `db_path` through a
// connection of its own; blocks for the whole import, so it runs on a worker thread. Each
// progress text is logged and handed to `progress` (when given) on the calling thread. Any
// failure after the transaction began rolls everything back and is passed on unchanged. A
// failing last callback ("Done") is logged and the counts are still returned: the import
// stands.
ImportCounts import_records(const QList<ImportRecord>& records, const Progress& progress = {},
                            const QString& db_path = config::DB_PATH());

// "12,345": digits grouped by three with commas whatever the locale.
QString grouped(int64_t n);

}  // namespace velmora::history_import
