#pragma once
// Which reader takes a singer-history file the host chose: the readers as a table (kind, the
// name the host is asked about, how it reads), and the look at a chosen file that picks one by
// its extension and content (a backup .zip is unpacked first, an Access database's layout is
// read).

#include "velmora/history_import/writer.h"

#include <QList>
#include <QString>

#include <functional>

namespace velmora::history_import {

struct HistoryReader {
    QString kind;          // "karma", "hoster" or "csv"
    QString display_name;  // the program named in the import question; empty: no question
    // Reads the file at a path into the show database at `db_path`. Empty for a file whose
    // columns the host maps first (read_csv, records_from_csv, import_records).
    std::function<ImportCounts(const QString& path, const Progress& progress, const QString& db_path)> read;
};

// Every reader, one per kind.
const QList<HistoryReader>& HISTORY_READERS();
// The reader of a kind; null for a kind no reader has.
const HistoryReader* reader_of(const QString& kind);

// What a chosen file turned out to be: the file to read and its reader, or no reader and the
// host's message saying why.
struct HistorySource {
    QString path;
    const HistoryReader* reader = nullptr;
    QString refusal;
};

// Whether the chosen file is unpacked into a folder first (a .zip, letter case aside).
bool unpacks(const QString& chosen);

// Looks at the chosen file. A .zip is a Hoster backup (its singers database, read as an Access
// database) or this program's backup (its history export, as a CSV), unpacked into `folder`;
// anything else refuses. An .mdb is read by the reader of its layout (detect_access_kind),
// or of the Hoster singers database beside it when its own layout is unknown; another layout
// refuses. Every other file is a CSV or text export. Errors reading the file reach the caller.
HistorySource find_source(const QString& chosen, const QString& folder);

}  // namespace velmora::history_import
