/*
 * Turns the singing history in the show database into a CSV file with one header record and one
 * record per history row. An export fills a temporary file beside the chosen path and then moves
 * it into place; the writing step takes an open connection and a path, so it needs neither the
 * live database nor the temporary file. Rows are streamed one at a time, and text stays as raw
 * UTF-8 bytes from the SQLite column to the file. Write failures surface as OSError.
 */
#include "velmora/backup/history_csv.h"

#include "velmora/backup/util.h"
#include "velmora/config/paths.h"
#include "velmora/db/sql.h"
#include "velmora/base/errors.h"
#include "velmora/base/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <SQLiteCpp/Column.h>

namespace velmora::backup {
namespace {

// A missing or empty text value gives an empty field.
QByteArray text_value(const SQLite::Column& c) {
    if (c.isNull()) return {};
    // The explicit length keeps embedded zero bytes, and the bytes are copied because SQLite's
    // pointer is valid only until the next step.
    return QByteArray(static_cast<const char*>(c.getBlob()), c.getBytes());
}

// Key and tempo: a missing or zero value gives the fallback; numbers are written as integers.
// Text that is not a number (never written by the program) is treated like any text field.
QByteArray number_field(const SQLite::Column& c, const char* fallback) {
    if (c.isNull()) return fallback;
    if (c.isInteger()) {
        qint64 v = c.getInt64();
        // A negative key such as -2 is written bare, since the formula guard applies only to text.
        return v == 0 ? QByteArray(fallback) : QByteArray::number(v);
    }
    if (c.isFloat()) {
        double v = c.getDouble();
        if (v == 0) return fallback;
        if (v == double(qint64(v))) return QByteArray::number(qint64(v));
        // Seventeen significant digits read back as the same double: 97.5 stays 97.5, while 0.1
        // becomes 0.10000000000000001.
        return QByteArray::number(v, 'g', 17);
    }
    QByteArray t = text_value(c);
    return t.isEmpty() ? QByteArray(fallback) : csv_field(t, true);
}

// Fields must arrive already escaped, as record only joins them. Call close at the end: the
// destructor would close the file without reporting a failed flush.
class CsvFile {
public:
    explicit CsvFile(const QString& path) : _file(path) {
        if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw OSError(QStringLiteral("Couldn't write %1: %2").arg(path, _file.errorString()));
        // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding.
        put(QByteArray("\xEF\xBB\xBF", 3));
    }
    void record(const QList<QByteArray>& fields) {
        QByteArray line;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i) line += ',';
            line += fields[i];
        }
        line += "\r\n";
        put(line);
    }
    void close() {
        // QFile buffers writes, so a full disk may show only at this flush.
        if (!_file.flush()) fail();
        _file.close();
    }

private:
    void put(const QByteArray& bytes) {
        if (_file.write(bytes) != bytes.size()) fail();
    }
    [[noreturn]] void fail() {
        // Taken before closing, which resets the file's error text.
        QString why = _file.errorString();
        _file.close();
        throw OSError(QStringLiteral("Couldn't write %1: %2").arg(_file.fileName(), why));
    }
    QFile _file;
};

}  // namespace

// The order must match the columns of _history_rows and the fields of each record in
// _write_history_csv.
const QStringList& HISTORY_HEADERS() {
    static const QStringList h{QStringLiteral("Singer"), QStringLiteral("Date"),  QStringLiteral("Artist"),
                               QStringLiteral("Title"),  QStringLiteral("Disc ID"), QStringLiteral("Key"),
                               QStringLiteral("Tempo"),  QStringLiteral("File")};
    return h;
}

// The apostrophe goes in before quoting, so it lands inside the quotes: =A,"B" becomes
// "'=A,""B""".
QByteArray csv_field(const QByteArray& value, bool guard_formula) {
    QByteArray v = value;
    if (guard_formula && !v.isEmpty() && QByteArray("=+-@\t\r").contains(v.front())) v.prepend('\'');
    bool quote = false;
    for (char c : v) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote) return v;
    v.replace("\"", "\"\"");
    return '"' + v + '"';
}

// The inner join leaves out history whose singer row is gone. The statement runs on `con`, which
// must outlive it.
SQLite::Statement _history_rows(SQLite::Database& con) {
    return db::guarded([&] {
        return SQLite::Statement(con,
                                 "SELECT s.name, h.sung_at, h.artist, h.title, h.discid, h.key, h.tempo, h.path "
                                 "FROM history h JOIN singers s ON s.id = h.singer_id "
                                 "ORDER BY s.name COLLATE NOCASE, h.sung_at");
    });
}

// Returns the number of history rows, header excluded. A failure midway leaves a partial file at
// `path` for the caller to deal with.
qint64 _write_history_csv(SQLite::Database& con, const QString& path) {
    CsvFile out(path);
    QList<QByteArray> header;
    for (const QString& h : HISTORY_HEADERS()) header << csv_field(h.toUtf8(), false);
    out.record(header);
    qint64 count = 0;
    SQLite::Statement rows = _history_rows(con);
    db::guarded([&] {
        while (rows.executeStep()) {
            out.record({
                csv_field(text_value(rows.getColumn(0)), true),
                csv_field(text_value(rows.getColumn(1)), true),
                csv_field(text_value(rows.getColumn(2)), true),
                csv_field(text_value(rows.getColumn(3)), true),
                csv_field(text_value(rows.getColumn(4)), true),
                number_field(rows.getColumn(5), "0"),
                number_field(rows.getColumn(6), "100"),
                csv_field(text_value(rows.getColumn(7)), true),
            });
            ++count;
        }
    });
    out.close();
    return count;
}

qint64 export_history_csv(const QString& path) {
    SQLite::Database con = detail::open_db(config::DB_PATH(), SQLite::OPEN_READONLY, 10000);
    // Written beside the chosen file and renamed over it once whole: a failed export leaves
    // the file that was there as it was.
    const QFileInfo target(path);
    QTemporaryFile tmp(
        QDir(target.absolutePath()).filePath(text::fit_file_name(target.fileName(), QStringLiteral(".XXXXXX.tmp"))));
    if (!tmp.open()) throw OSError(QStringLiteral("Couldn't write %1: %2").arg(path, tmp.errorString()));
    // Closing keeps the file and its name, so CsvFile can reopen it by path; `tmp` still deletes
    // it if a later step throws.
    tmp.close();
    const qint64 count = _write_history_csv(con, tmp.fileName());
    // The file the user replaces keeps its permissions; a new one gets the usual ones.
    tmp.setPermissions(target.exists() ? target.permissions()
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ReadOther);
    detail::replace_file(tmp.fileName(), path);
    tmp.setAutoRemove(false);  // it now is the chosen file
    return count;
}

}  // namespace velmora::backup
