#pragma once
// Singer history from other hosting programs' Access databases: the reader seam, telling
// Karma's database from Hoster's, and reading either into import records.
//
// Access files are read in a child process (this program in its "--read-access" role): the
// library that reads them can crash on a damaged file, and in this process that would end the
// show. Every reading function blocks; the imports run on a worker thread, and detection is
// quick enough for the command's preparation on the GUI thread.

#include "velmora/base/errors.h"
#include "velmora/config/paths.h"
#include "velmora/history_import/writer.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora::history_import {

// A table read whole: column name (exact) to that column's values in row order; every column
// has the same number of values. An empty cell is a null Value.
using AccessTable = QMap<QString, QList<Value>>;

// An Access database could not be read. The message is a finished sentence for the host.
class AccessError : public ValueError {
public:
    using ValueError::ValueError;
    const char* type_name() const override { return "AccessError"; }
};

// One open database. Not shared between threads.
class AccessDatabase {
public:
    virtual ~AccessDatabase() = default;
    // The user tables' names as the database stores them.
    virtual QStringList table_names() = 0;
    // The whole table. A name that matches no table exactly may match one whatever its letter
    // case. Throws AccessError when there is no such table or it cannot be read.
    virtual AccessTable read_table(const QString& name) = 0;
};

// Opens Access databases; throws AccessError when a file cannot be read as one.
class AccessReader {
public:
    virtual ~AccessReader() = default;
    virtual std::unique_ptr<AccessDatabase> open(const QString& path) = 0;
};

// The reader the program uses: it runs `program` (this program's own executable) as
// "<program> --read-access <file> [--table <name>]" with a time limit and an output cap, and
// reads the role's JSON answer. A crash, time-out, failure or unreadable answer of the child
// is one AccessError. Each call starts one child; nothing is kept between calls.
class ProcessAccessReader : public AccessReader {
public:
    explicit ProcessAccessReader(QString program, int timeout_ms = 120000, qint64 max_output = 512LL << 20);
    std::unique_ptr<AccessDatabase> open(const QString& path) override;

    // Runs the role once and returns its answer ("tables" or "columns").
    QByteArray run(const QString& path, const std::optional<QString>& table) const;

private:
    QString _program;
    int _timeout_ms;
    qint64 _max_output;
};

// The module's reader, made on first use: a ProcessAccessReader over this program's
// executable. Throws AccessError when Access database files cannot be read here.
std::shared_ptr<AccessReader> _load_access_reader();
// Puts `reader` in place of the module's reader (nullptr: back to the default). For tests.
void set_access_reader(std::shared_ptr<AccessReader> reader);

// Reading tables as the history readers do.
// The column's values; none when the table has no such column.
const QList<Value>& column(const AccessTable& table, const QString& name);
// The value of column `name` in row i; throws AccessError when the column is missing.
const Value& cell(const AccessTable& table, const QString& table_name, const QString& name, qsizetype i);
// A value read as text: the value's text, or empty for null.
QString as_text(const Value& v);
// A book id as the history and the song book both give it: an integral number gives its
// digits ("123" for 123 or 123.0), text is trimmed ("0123" stays "0123"); none for null.
std::optional<QString> _book_id_text(const Value& v);

// "karma", "hoster" or "unknown" from the database's table names (and, for Hoster, a
// "SingerId" column of its "Singers" table). Throws when the file cannot be opened.
QString detect_access_kind(const QString& mdb_path);

// Karma's "KDB.mdb": one singer-only record per saved singer, then one record per history row.
QList<ImportRecord> records_from_karma(const QString& mdb_path, const Progress& progress);
// Reads every record first, then writes them through import_records.
ImportCounts import_karma(const QString& mdb_path, const Progress& progress = {},
                          const QString& db_path = config::DB_PATH());

// Hoster's singers database that belongs to a picked file: the file itself when its name
// starts with "singers" and the path ends in ".mdb" (any letter case), else "singers.mdb"
// beside it when that is a regular file.
std::optional<QString> hoster_singers_file(const QString& path);
// Hoster's "singers.mdb", with file names from "songs.mdb" beside it when that is there.
QList<ImportRecord> records_from_hoster(const QString& singers_path, const Progress& progress);
ImportCounts import_hoster(const QString& singers_path, const Progress& progress = {},
                           const QString& db_path = config::DB_PATH());

}  // namespace velmora::history_import
