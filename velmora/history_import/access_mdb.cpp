/*
 * Reads Access files with libmdb and prints one JSON answer on standard output, as the child that
 * ProcessAccessReader starts. run_read_access opens the file through MdbReader, takes the table
 * names or one whole table from the MdbDatabase, and encodes that or an error. Cells travel as
 * printed text: run_read_access fixes the numeric locale, open then sets how libmdb prints dates
 * and yes/no values, and to_value depends on both to get typed values back. The JSON forms written
 * here must stay in step with value_from_json and answer_of on the parent's side.
 */
#include "velmora/history_import/access_mdb.h"

#include "velmora/base/json.h"

#include <QDateTime>
#include <QFileInfo>

#include <mdbtools.h>

#include <clocale>
#include <cstdio>
#include <vector>

namespace velmora::history_import {
namespace {

// Text up to this many bytes comes whole (a memo of 64 K characters in UTF-8 with room).
constexpr size_t BIND_SIZE = 256 * 1024;
// The date form asked of libmdb; read back with Qt's ISO reader.
constexpr const char* DATE_FORMAT = "%Y-%m-%dT%H:%M:%S";

enum class Kind { Text, Integer, Real, Date, Skipped };

// Decides how to_value parses the text libmdb prints for a column. A type not listed is Skipped:
// its column keeps its name, but its cells are all null.
Kind kind_of(int col_type) {
    switch (col_type) {
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID: return Kind::Text;
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: return Kind::Integer;
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC: return Kind::Real;
    case MDB_DATETIME: return Kind::Date;
    default: return Kind::Skipped;  // binary, OLE objects, attachments: nothing to import
    }
}

Value to_value(Kind kind, const char* data, int len) {
    // No bytes means null, so an empty text cell and a missing one come out alike. Further down, a
    // cell that does not parse as its column's type is kept as text rather than dropped.
    if (len <= 0) return {};
    const QByteArray raw(data, len);
    switch (kind) {
    case Kind::Text: return QString::fromUtf8(raw);
    case Kind::Integer: {
        bool ok = false;
        const qlonglong v = raw.toLongLong(&ok);
        if (ok) return int64_t(v);
        return QString::fromUtf8(raw);
    }
    case Kind::Real: {
        bool ok = false;
        double v = raw.toDouble(&ok);  // Qt reads the C form whatever the locale
        if (!ok) v = QByteArray(raw).replace(',', '.').toDouble(&ok);  // printed under a decimal comma
        if (ok) return v;
        return QString::fromUtf8(raw);
    }
    case Kind::Date: {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(raw), Qt::ISODate);
        if (t.isValid()) return t;
        return QString::fromUtf8(raw);
    }
    case Kind::Skipped: break;
    }
    return {};
}

QString display_name(const QString& path) { return QFileInfo(path).fileName(); }

class MdbDatabase : public AccessDatabase {
public:
    MdbDatabase(MdbHandle* mdb, QString path) : _mdb(mdb), _path(std::move(path)) {}
    ~MdbDatabase() override { mdb_close(_mdb); }
    MdbDatabase(const MdbDatabase&) = delete;
    MdbDatabase& operator=(const MdbDatabase&) = delete;

    QStringList table_names() override {
        QStringList names;
        for (MdbCatalogEntry* e : tables()) names << QString::fromUtf8(e->object_name);
        return names;
    }

    AccessTable read_table(const QString& name) override {
        MdbCatalogEntry* entry = nullptr;
        const QList<MdbCatalogEntry*> all = tables();
        for (MdbCatalogEntry* e : all) {
            if (QString::fromUtf8(e->object_name) == name) entry = e;
        }
        // The letter case is ignored only when no name matches exactly, so with both "Songs" and
        // "SONGS" present each can still be read by its own name.
        if (!entry) {
            for (MdbCatalogEntry* e : all) {
                if (!entry && QString::fromUtf8(e->object_name).compare(name, Qt::CaseInsensitive) == 0) entry = e;
            }
        }
        if (!entry) throw AccessError(QStringLiteral("%1 has no table \"%2\".").arg(display_name(_path), name));
        MdbTableDef* table = mdb_read_table(entry);
        if (!table) throw damaged();
        // Frees the table definition on every way out, including the throws below.
        struct Free {
            MdbTableDef* t;
            ~Free() { mdb_free_tabledef(t); }
        } free_table{table};
        // g_ptr_array_index does no bounds check, so the loop over num_cols needs the array's
        // length to agree with that count first.
        if (!mdb_read_columns(table) || table->num_cols > MDB_MAX_COLS || !table->columns ||
            table->columns->len != table->num_cols)
            throw damaged();

        struct Bound {
            QString name;
            Kind kind;
            std::vector<char> buffer;
            int len = 0;
        };
        // Sized once, before any binding: libmdb keeps the addresses of each buffer and `len` and
        // writes to them on every fetch, so this vector and its buffers must not move or grow
        // until the last row is read.
        std::vector<Bound> bound(table->num_cols);
        for (unsigned i = 0; i < table->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            Bound& b = bound[i];
            b.name = QString::fromUtf8(col->name);
            b.kind = kind_of(col->col_type);
            if (b.kind == Kind::Skipped) continue;
            b.buffer.assign(BIND_SIZE + 64, 0);
            // libmdb counts columns from 1, so index 0 is bound as column 1.
            if (mdb_bind_column(table, int(i) + 1, b.buffer.data(), &b.len) < 0) throw damaged();
        }
        if (mdb_rewind_table(table) < 0) throw damaged();

        AccessTable out;
        // Every column goes in before the first row, so a table without rows still shows its
        // column names; detect_access_kind can find "SingerId" in an empty Singers table. It also
        // means the addresses taken next stay valid, as no key is added later.
        for (const Bound& b : bound) out.insert(b.name, {});
        std::vector<QList<Value>*> columns;
        for (const Bound& b : bound) columns.push_back(&out[b.name]);
        while (mdb_fetch_row(table)) {
            for (size_t i = 0; i < bound.size(); ++i) {
                Bound& b = bound[i];
                if (b.kind == Kind::Skipped) {
                    // Keeps this column as long as the others, which the parent's read_table
                    // insists on.
                    columns[i]->append(Value{});
                    continue;
                }
                // Keeps the read inside the buffer whatever length is reported.
                const int len = std::min<int>(b.len, int(BIND_SIZE));
                columns[i]->append(to_value(b.kind, b.buffer.data(), len));
                // Cleared so that a column the next fetch leaves untouched becomes null instead of
                // repeating this row's value.
                b.len = 0;
            }
        }
        return out;
    }

private:
    // The entries belong to libmdb and each call reads the catalog again, so use the pointers
    // before calling this another time.
    QList<MdbCatalogEntry*> tables() {
        GPtrArray* catalog = mdb_read_catalog(_mdb, MDB_TABLE);
        if (!catalog) throw damaged();
        QList<MdbCatalogEntry*> out;
        for (guint i = 0; i < catalog->len; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
            if (!e || e->object_type != MDB_TABLE) continue;
            if (e->flags & 0x80000002) continue;  // the database's own system tables
            out << e;
        }
        return out;
    }

    AccessError damaged() const {
        return AccessError(QStringLiteral("%1 is damaged or is not an Access database.").arg(display_name(_path)));
    }

    MdbHandle* _mdb;
    QString _path;
};

}  // namespace

std::unique_ptr<AccessDatabase> MdbReader::open(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw AccessError(QStringLiteral("%1 does not exist.").arg(path));
    if (!info.isFile() || !info.isReadable())
        throw AccessError(QStringLiteral("%1 can't be read.").arg(path));
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) throw AccessError(QStringLiteral("%1 is damaged or is not an Access database.").arg(info.fileName()));
    // The file is made of whole pages; a cut one would be read as zeros where its rows were.
    if (mdb->fmt->pg_size <= 0 || info.size() % mdb->fmt->pg_size != 0) {
        // No MdbDatabase owns the handle yet, so it has to be closed by hand before the throw.
        mdb_close(mdb);
        throw AccessError(QStringLiteral("%1 is damaged (it ends part-way through a page).").arg(info.fileName()));
    }
    mdb_set_date_fmt(mdb, DATE_FORMAT);
    // Must not exceed the buffers that read_table binds, which hold BIND_SIZE + 64 bytes.
    mdb_set_bind_size(mdb, BIND_SIZE);
    // Yes/no cells are printed as numbers, which is why kind_of can count MDB_BOOL as Integer;
    // words would fail to parse and end up as text.
    mdb_set_boolean_fmt_numbers(mdb);
    return std::make_unique<MdbDatabase>(mdb, path);
}

namespace {

// Keeps the types apart for value_from_json: a double of 2 is written as 2.0 and stays a double, a
// date is wrapped in an object, and an empty cell is null.
json::Json value_json(const Value& v) {
    if (auto s = std::get_if<QString>(&v)) return s->toStdString();
    if (auto n = std::get_if<int64_t>(&v)) return *n;
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto t = std::get_if<QDateTime>(&v))
        return json::Json{{"date", t->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString()}};
    return nullptr;
}

// With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
// default handler would throw and lose the whole answer over one bad cell.
QByteArray dump(const json::Json& j) { return QByteArray::fromStdString(j.dump(-1, ' ', false, json::Json::error_handler_t::replace)); }

}  // namespace

QByteArray encode_tables(const QStringList& names) {
    json::Json list = json::Json::array();
    for (const QString& n : names) list.push_back(n.toStdString());
    return dump(json::Json{{"tables", list}});
}

QByteArray encode_table(const AccessTable& table) {
    json::Json columns = json::Json::object();
    for (auto it = table.begin(); it != table.end(); ++it) {
        json::Json values = json::Json::array();
        for (const Value& v : it.value()) values.push_back(value_json(v));
        columns[it.key().toStdString()] = std::move(values);
    }
    return dump(json::Json{{"columns", columns}});
}

QByteArray encode_error(const QString& message) { return dump(json::Json{{"error", message.toStdString()}}); }

bool is_read_access(const QStringList& args) { return args.contains(QStringLiteral("--read-access")); }

int run_read_access(const QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--read-access"));
    const qsizetype t = args.indexOf(QStringLiteral("--table"));
    auto answer = [](const QByteArray& out) {
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
    };
    // Each option needs a value after it: "--read-access a.mdb --table" has nothing at t + 1 and
    // ends here with code 2.
    if (at < 0 || at + 1 >= args.size() || (t >= 0 && t + 1 >= args.size())) {
        answer(encode_error(QStringLiteral("Usage: --read-access <file> [--table <name>]")));
        return 2;
    }
    // libmdb writes numbers with the C library's formatting, which follows the numeric locale:
    // the role keeps it plain ("1.5", never "1,5"), whatever the user's settings.
    std::setlocale(LC_NUMERIC, "C");
    try {
        MdbReader reader;
        auto db = reader.open(args[at + 1]);
        answer(t >= 0 ? encode_table(db->read_table(args[t + 1])) : encode_tables(db->table_names()));
        return 0;
    } catch (const Error& e) {
        // Sent unchanged, because answer_of throws this text again as the message the host sees.
        // The return below then gives code 1, which ProcessAccessReader::run lets through.
        answer(encode_error(e.message()));
    } catch (const std::exception& e) {
        answer(encode_error(QStringLiteral("The Access database couldn't be read: %1").arg(QString::fromUtf8(e.what()))));
    }
    return 1;
}

}  // namespace velmora::history_import
