/*
 * Fetches Access tables as JSON from a child process, turns the cells into Values, and tells
 * Karma's database from Hoster's by its tables. Opening a database runs one child for the table
 * names, and each read_table runs another for that table's columns. Both go through
 * ProcessAccessReader::run, which judges how the child ended, and answer_of, which unpacks its
 * answer or throws its error. The reader is shared behind a mutex, and a database it opened refers
 * back to it, so hold the reader's shared_ptr while the database is in use.
 */
#include "velmora/history_import/access.h"

#include "velmora/base/json.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/platform/processes/child_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <mutex>

VELMORA_LOGGER(lcAccess, "velmora.history_import")

namespace velmora::history_import {
namespace {

QString display_name(const QString& path) { return QFileInfo(path).fileName(); }

// `why` ends the message, so it has to read on from the colon and bring its own full stop. The
// two-argument arg fills both places in one pass, so a "%2" inside a file name is not taken for a
// place marker.
AccessError unreadable(const QString& path, const QString& why) {
    return AccessError(QStringLiteral("Couldn't read the Access database %1: %2").arg(display_name(path), why));
}

json::Json answer_of(const ProcessAccessReader& reader, const QString& path, const std::optional<QString>& table,
                     const char* key) {
    const QByteArray out = reader.run(path, table);
    json::Json j;
    try {
        j = json::loads(out);
    } catch (const std::exception&) {
        throw unreadable(path, QStringLiteral("its reader gave an answer that makes no sense."));
    }
    if (!j.is_object()) throw unreadable(path, QStringLiteral("its reader gave an answer that makes no sense."));
    // Tested before `key`, because a child that ends with code 1 or 2 answers with "error" alone.
    // Its text is already a finished sentence, so it goes on without the prefix that unreadable
    // adds.
    if (j.contains("error") && j["error"].is_string()) throw AccessError(json::to_qstring(j["error"]));
    if (!j.contains(key)) throw unreadable(path, QStringLiteral("its reader gave an answer that makes no sense."));
    return j[key];
}

Value value_from_json(const json::Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return json::to_qstring(v);
    // Integers come before numbers in general, because is_number is true for them too: 5 becomes
    // an int64_t, 5.0 a double.
    if (v.is_number_integer()) return int64_t(v.get<int64_t>());
    if (v.is_number()) return v.get<double>();
    // Dates come wrapped in an object, which keeps them apart from text cells with the same
    // characters. One that does not parse falls through to the throw, as a boolean or an array
    // does.
    if (v.is_object() && v.contains("date") && v["date"].is_string()) {
        const QDateTime t = QDateTime::fromString(json::to_qstring(v["date"]), Qt::ISODate);
        if (t.isValid()) return t;
    }
    throw ValueError(QStringLiteral("unexpected value"));
}

class ProcessDatabase : public AccessDatabase {
public:
    ProcessDatabase(const ProcessAccessReader& reader, QString path, QStringList tables)
        : _reader(reader), _path(std::move(path)), _tables(std::move(tables)) {}

    QStringList table_names() override { return _tables; }

    AccessTable read_table(const QString& name) override {
        const json::Json columns = answer_of(_reader, _path, name, "columns");
        if (!columns.is_object()) throw unreadable(_path, QStringLiteral("its reader gave an answer that makes no sense."));
        AccessTable out;
        std::optional<qsizetype> rows;
        try {
            for (auto it = columns.begin(); it != columns.end(); ++it) {
                if (!it.value().is_array()) throw ValueError(QStringLiteral("not a column"));
                QList<Value> values;
                values.reserve(qsizetype(it.value().size()));
                for (const json::Json& v : it.value()) values << value_from_json(v);
                // The first column sets the row count and the others must match it: lengths 3, 3
                // and 2 throw at the third. Callers can then use one row number across all
                // columns.
                if (rows && *rows != values.size()) throw ValueError(QStringLiteral("columns of different lengths"));
                rows = values.size();
                out.insert(QString::fromStdString(it.key()), std::move(values));
            }
        } catch (const ValueError&) {
            throw unreadable(_path, QStringLiteral("its reader gave an answer that makes no sense."));
        }
        return out;
    }

private:
    const ProcessAccessReader& _reader;  // the reader outlives what it opens (held by shared_ptr)
    QString _path;
    QStringList _tables;
};

std::mutex reader_lock;
std::shared_ptr<AccessReader> reader_in_use;

}  // namespace

ProcessAccessReader::ProcessAccessReader(QString program, int timeout_ms, qint64 max_output)
    : _program(std::move(program)), _timeout_ms(timeout_ms), _max_output(max_output) {}

QByteArray ProcessAccessReader::run(const QString& path, const std::optional<QString>& table) const {
    QStringList args{QStringLiteral("--read-access"), QFileInfo(path).absoluteFilePath()};
    if (table) args << QStringLiteral("--table") << *table;
    const platform::ChildRun r = platform::run_child(_program, args, _timeout_ms, false, _max_output);
    const QString file = log::plain(display_name(path));
    if (!r.err.isEmpty())
        qCDebug(lcAccess).noquote() << "Access reader on" << file << "said:" << log::plain(QString::fromUtf8(r.err.left(2000)));
    if (!r.started) {
        qCWarning(lcAccess).noquote() << "Access reader did not start:" << log::plain(r.error);
        throw AccessError(QStringLiteral("Access database files can't be read: the reader could not be started."));
    }
    // The limit is rounded up to whole seconds, so 1500 ms is reported as 2 and never as 1.
    if (r.timed_out)
        throw unreadable(path, QStringLiteral("reading took longer than %1 seconds; the file may be damaged.")
                                   .arg((_timeout_ms + 999) / 1000));
    if (r.too_much_output) throw unreadable(path, QStringLiteral("it is too large to read."));
    if (r.crashed) {
        qCWarning(lcAccess).noquote() << "Access reader crashed on" << file;
        throw unreadable(path, QStringLiteral("the file is damaged or is not an Access database."));
    }
    // Codes 1 and 2 pass, because run_read_access still prints a JSON answer with them and its
    // "error" text says more than the code could; answer_of throws that text.
    if (r.exit_code < 0 || r.exit_code > 2)
        throw unreadable(path, QStringLiteral("its reader stopped with code %1.").arg(r.exit_code));
    return r.out;
}

std::unique_ptr<AccessDatabase> ProcessAccessReader::open(const QString& path) {
    const json::Json tables = answer_of(*this, path, std::nullopt, "tables");
    if (!tables.is_array()) throw unreadable(path, QStringLiteral("its reader gave an answer that makes no sense."));
    QStringList names;
    for (const json::Json& t : tables) {
        if (!t.is_string()) throw unreadable(path, QStringLiteral("its reader gave an answer that makes no sense."));
        names << json::to_qstring(t);
    }
    return std::make_unique<ProcessDatabase>(*this, path, names);
}

std::shared_ptr<AccessReader> _load_access_reader() {
    std::lock_guard lock(reader_lock);
    // Nothing is stored when the check below throws, so the next call tries again. Without a
    // QCoreApplication there is no program path, which counts as a missing reader.
    if (!reader_in_use) {
        const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        if (program.isEmpty() || !QFileInfo(program).isExecutable())
            throw AccessError(QStringLiteral("Access database files can't be read: the program's own reader is missing."));
        reader_in_use = std::make_shared<ProcessAccessReader>(program);
    }
    return reader_in_use;
}

void set_access_reader(std::shared_ptr<AccessReader> reader) {
    std::lock_guard lock(reader_lock);
    reader_in_use = std::move(reader);
}

const QList<Value>& column(const AccessTable& table, const QString& name) {
    // Gives a missing column something lasting to refer to. A reference to a column that was found
    // is good only while the table lives unchanged.
    static const QList<Value> none;
    auto it = table.constFind(name);
    return it == table.constEnd() ? none : it.value();
}

const Value& cell(const AccessTable& table, const QString& table_name, const QString& name, qsizetype i) {
    auto it = table.constFind(name);
    if (it == table.constEnd())
        throw AccessError(QStringLiteral("The table \"%1\" has no column \"%2\".").arg(table_name, name));
    if (i < 0 || i >= it.value().size())
        throw AccessError(QStringLiteral("The column \"%2\" of the table \"%1\" is shorter than the others.").arg(table_name, name));
    return it.value()[i];
}

QString as_text(const Value& v) { return value_text(v).value_or(QString()); }

std::optional<QString> _book_id_text(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    if (auto n = std::get_if<int64_t>(&v)) return QString::number(*n);
    if (auto d = std::get_if<double>(&v)) {
        // Whole numbers below 9.0e15 are exact in a double and fit a qint64, so 123.0 gives "123",
        // the same as the integer 123. Others, such as 12.5, keep the form value_text gives them.
        if (std::isfinite(*d) && *d == std::trunc(*d) && std::fabs(*d) < 9.0e15) return QString::number(qint64(*d));
        return value_text(v);
    }
    if (auto s = std::get_if<QString>(&v)) return text::strip(*s);
    return value_text(v);
}

QString detect_access_kind(const QString& mdb_path) {
    // Declared before `db` and so destroyed after it, since a ProcessDatabase keeps only a plain
    // reference to its reader.
    const std::shared_ptr<AccessReader> reader = _load_access_reader();
    const std::unique_ptr<AccessDatabase> db = reader->open(mdb_path);
    QSet<QString> names;
    for (const QString& n : db->table_names()) names.insert(n.toLower());
    if (names.contains(QStringLiteral("singers")) && names.contains(QStringLiteral("singerhistory")) &&
        names.contains(QStringLiteral("media")))
        return QStringLiteral("karma");
    // "media" decides between the two kinds: Karma needs it and Hoster must not have it. Singers,
    // Songs and Media without SingerHistory are therefore "unknown".
    if (names.contains(QStringLiteral("singers")) && names.contains(QStringLiteral("songs")) &&
        !names.contains(QStringLiteral("media"))) {
        // Table names alone are not enough for Hoster, so the whole Singers table is read for its
        // column names, matched with exact letter case. A failure here only means "unknown", while
        // a failure of open above reaches the caller.
        try {
            if (db->read_table(QStringLiteral("Singers")).contains(QStringLiteral("SingerId"))) return QStringLiteral("hoster");
        } catch (const std::exception& e) {
            qCDebug(lcAccess).noquote() << "Reading Singers for detection failed:" << log::plain(QString::fromUtf8(e.what()));
        }
    }
    return QStringLiteral("unknown");
}

std::optional<QString> hoster_singers_file(const QString& path) {
    const QFileInfo info(path);
    // A picked "Singers old.MDB" is returned as it is, without a look at the disk; a picked
    // "songs.mdb" leads to the singers.mdb in the same folder, if there is one.
    if (info.fileName().toLower().startsWith(QStringLiteral("singers")) && path.toLower().endsWith(QStringLiteral(".mdb")))
        return path;
    const QString beside = QDir(info.path()).filePath(QStringLiteral("singers.mdb"));
    const QFileInfo b(beside);
    if (b.exists() && b.isFile()) return beside;
    return std::nullopt;
}

}  // namespace velmora::history_import
