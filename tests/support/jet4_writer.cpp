/*
 * Builds a whole database file in memory from table descriptions and can save it to disk. Cells
 * become row bytes, rows are packed into data pages, and each table adds a definition page and a
 * usage-map row. All page numbers are settled before the final pages are made, because catalogue
 * rows, page owners and usage maps refer to pages by number. Columns must go through layout()
 * before rows are encoded or a definition is written, since both rely on the offsets it sets. The
 * helpers share no state, and input too large for its page ends in std::invalid_argument.
 */
#include "tests/support/jet4_writer.h"

#include "tests/support/profile.h"

#include <QDate>
#include <QTime>

#include <cstring>
#include <stdexcept>

namespace velmora::test::jet4 {
namespace {

// Column type codes and sizes as the format stores them.
constexpr uint8_t T_INT = 0x03, T_LONG = 0x04, T_DOUBLE = 0x07, T_DATETIME = 0x08, T_TEXT = 0x0a, T_OLE = 0x0b;
// The row count sits here as two bytes; the table of two-byte row offsets follows it, from byte
// 14.
constexpr int ROW_COUNT_AT = 0x0c;

// Low byte first, whatever the host's byte order. Both bytes must already exist: the array is
// overwritten, not extended.
void put16(QByteArray& b, qsizetype at, uint16_t v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}
QByteArray le16(uint16_t v) {
    QByteArray b(2, 0);
    put16(b, 0, v);
    return b;
}
QByteArray le32(uint32_t v) {
    QByteArray b(4, 0);
    put32(b, 0, v);
    return b;
}
// One unit of two bytes per QChar, so a character outside the basic plane takes four bytes. No
// length or terminator is added; callers store the size themselves.
QByteArray ucs2(const QString& s) {
    QByteArray b;
    for (QChar c : s) b += le16(c.unicode());
    return b;
}

// RC4 over `data` with `key` (the format masks part of its header this way).
void rc4(const QByteArray& key, char* data, int len) {
    // The key must not be empty, as its size is the divisor below. Masking is an XOR with the key
    // stream, so a second call with the same key restores the data.
    uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + uint8_t(key[i % key.size()])) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < len; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] = char(uint8_t(data[n]) ^ s[(s[i] + s[j]) & 0xff]);
    }
}

// `fixed_at` has a meaning for fixed columns only and `var_index` for variable ones only; layout()
// fills in whichever applies.
struct Col {
    QString name;
    uint8_t type;
    bool fixed;
    int size;        // bytes of a fixed column; the largest size of a variable one
    int fixed_at = 0;  // offset within the fixed area
    int var_index = 0;
};

// The rows are already encoded against `cols`, so changing the columns afterwards would leave the
// two out of step.
struct Def {
    QString name;
    bool system = false;
    QList<Col> cols;
    QList<QByteArray> rows;  // encoded rows
};

uint8_t type_code(Type t) {
    switch (t) {
    case Type::Text: return T_TEXT;
    case Type::Long: return T_LONG;
    case Type::Double: return T_DOUBLE;
    case Type::DateTime: return T_DATETIME;
    }
    return T_TEXT;
}

// Fixed and variable columns are numbered independently, in declaration order. For the catalogue,
// Id, ParentId, Type and Flags land at 0, 4, 8 and 10, while Name and LvProp become variable
// columns 0 and 1.
QList<Col> layout(QList<Col> cols) {
    int fixed_at = 0, var_index = 0;
    for (Col& c : cols) {
        if (c.fixed) {
            c.fixed_at = fixed_at;
            fixed_at += c.size;
        } else {
            c.var_index = var_index++;
        }
    }
    return cols;
}

// Days since 1899-12-30 with the time of day as the fraction.
double ole_date(const QDateTime& t) {
    // 1900-01-01 18:00 gives 2 days plus 0.75, so 2.75.
    const qint64 days = QDate(1899, 12, 30).daysTo(t.date());
    return double(days) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

// Numbers are converted to the column's type, so 3.9 in a Long column is stored as 3. A cell that
// doesn't convert, such as text, is stored as zero but still counts as present in the null mask.
QByteArray fixed_bytes(const Col& c, const Cell& cell) {
    QByteArray b(c.size, 0);
    if (c.type == T_LONG || c.type == T_INT) {
        int64_t v = 0;
        if (auto p = std::get_if<int32_t>(&cell)) v = *p;
        else if (auto d = std::get_if<double>(&cell)) v = int64_t(*d);
        for (int i = 0; i < c.size; ++i) b[i] = char((uint64_t(v) >> (8 * i)) & 0xff);
    } else {
        double v = 0;
        if (auto p = std::get_if<double>(&cell)) v = *p;
        else if (auto n = std::get_if<int32_t>(&cell)) v = *n;
        else if (auto t = std::get_if<QDateTime>(&cell)) v = ole_date(*t);
        // Needs a column of exactly 8 bytes, which is the size write() gives Double and DateTime.
        std::memcpy(b.data(), &v, 8);
    }
    return b;
}

// A number or date in a text column is written out as text, the date in ISO form.
QByteArray var_bytes(const Cell& cell) {
    if (auto s = std::get_if<QString>(&cell)) return ucs2(*s);
    if (auto n = std::get_if<int32_t>(&cell)) return ucs2(QString::number(*n));
    if (auto d = std::get_if<double>(&cell)) return ucs2(QString::number(*d));
    if (auto t = std::get_if<QDateTime>(&cell)) return ucs2(t->toString(Qt::ISODate));
    return {};
}

// One row: column count, fixed area, variable data, variable offsets (last first), variable
// count, null mask (a set bit is a present value).
QByteArray encode_row(const QList<Col>& cols, const QList<Cell>& cells) {
    const int n = int(cols.size());
    int fixed_size = 0, vars = 0;
    for (const Col& c : cols) {
        if (c.fixed) fixed_size += c.size;
        else ++vars;
    }
    // For a Long 7 and a Text "ab" the row is 02 00, 07 00 00 00, 61 00 62 00, then offsets 0a 00
    // 06 00, variable count 01 00 and mask 03: 17 bytes.
    QByteArray row = le16(uint16_t(n));
    QByteArray fixed(fixed_size, 0);
    QByteArray mask((n + 7) / 8, 0);
    QList<QByteArray> var_data(vars);
    for (int i = 0; i < n; ++i) {
        const Cell cell = i < cells.size() ? cells[i] : Cell{};
        // A null leaves zeros in the fixed area or an empty variable value, so only its clear mask
        // bit tells it from a real 0 or empty text.
        if (std::holds_alternative<std::monostate>(cell)) continue;
        mask[i / 8] = char(uint8_t(mask[i / 8]) | (1 << (i % 8)));
        const Col& c = cols[i];
        if (c.fixed) fixed.replace(c.fixed_at, c.size, fixed_bytes(c, cell));
        else var_data[c.var_index] = var_bytes(cell);
    }
    row += fixed;
    QList<uint16_t> offsets;
    for (const QByteArray& v : var_data) {
        // Offsets count from the start of the row, so the column count and fixed area must be in
        // place before this loop.
        offsets << uint16_t(row.size());
        row += v;
    }
    if (vars) {
        // The extra offset marks the end of the last value; each other value ends where the next
        // begins.
        offsets << uint16_t(row.size());
        for (qsizetype i = offsets.size() - 1; i >= 0; --i) row += le16(offsets[i]);
        row += le16(uint16_t(vars));
    }
    row += mask;
    return row;
}

// Data pages holding `rows` in order, owned by the definition page `owner`.
QList<QByteArray> data_pages(const QList<QByteArray>& rows, uint32_t owner) {
    QList<QByteArray> pages;
    qsizetype next = 0;
    // Runs at least once, so a table without rows still gets one empty data page.
    do {
        QByteArray page(PAGE_SIZE, 0);
        page[0] = 0x01;
        page[1] = 0x01;
        put32(page, 4, owner);
        int count = 0, end = PAGE_SIZE;
        while (next < rows.size()) {
            const QByteArray& r = rows[next];
            // Rows fill the page from its end downwards while their offsets grow upwards, and this
            // includes the offset the new row needs. An empty page therefore takes a row of at
            // most 4096 - 16 = 4080 bytes.
            const int table_end = ROW_COUNT_AT + 2 + 2 * (count + 1);
            if (end - r.size() < table_end) break;
            end -= int(r.size());
            page.replace(end, r.size(), r);
            put16(page, ROW_COUNT_AT + 2 + 2 * count, uint16_t(end));
            ++count;
            ++next;
        }
        // Without this, a row that doesn't fit an empty page would never be passed and the loop
        // would add pages forever.
        if (count == 0 && next < rows.size()) throw std::invalid_argument("a row larger than a page");
        put16(page, ROW_COUNT_AT, uint16_t(count));
        // Free bytes between the offset table and the lowest row: after one 17-byte row, 4079 - 16
        // = 4063.
        put16(page, 2, uint16_t(end - (ROW_COUNT_AT + 2 + 2 * count)));
        pages << page;
    } while (next < rows.size());
    return pages;
}

QByteArray definition_page(const Def& d, int usage_row) {
    QByteArray p(PAGE_SIZE, 0);
    p[0] = 0x02;
    p[1] = 0x01;
    const int n = int(d.cols.size());
    int vars = 0;
    for (const Col& c : d.cols) vars += c.fixed ? 0 : 1;
    put32(p, 16, uint32_t(d.rows.size()));
    p[40] = d.system ? 0x53 : 0x4e;
    put16(p, 41, uint16_t(n));
    put16(p, 43, uint16_t(vars));
    put16(p, 45, uint16_t(n));
    put32(p, 47, 0);  // logical indexes
    put32(p, 51, 0);  // index entries
    // A row pointer: page 1 in the upper bytes, the row on it in the lowest, so row 3 gives 0x103.
    const uint32_t map_row = (1u << 8) | uint32_t(usage_row);
    put32(p, 55, map_row);  // pages in use
    put32(p, 59, map_row);  // pages with free space (the same map will do for reading)
    int at = 63;
    for (int i = 0; i < n; ++i) {
        const Col& c = d.cols[i];
        p[at] = char(c.type);
        put16(p, at + 5, uint16_t(i));
        put16(p, at + 7, uint16_t(c.fixed ? 0 : c.var_index));
        put16(p, at + 9, uint16_t(i));
        p[at + 15] = char((c.fixed ? 0x01 : 0x00) | 0x02);
        put16(p, at + 21, uint16_t(c.fixed ? c.fixed_at : 0));
        put16(p, at + 23, uint16_t(c.size));
        at += 25;
    }
    // Names come after all the 25-byte column entries, in the same order, each led by its length
    // in bytes: "Id" has length 4.
    for (const Col& c : d.cols) {
        const QByteArray name = ucs2(c.name);
        p.replace(at, 2, le16(uint16_t(name.size())));
        p.replace(at + 2, name.size(), name);
        at += 2 + int(name.size());
    }
    if (at > PAGE_SIZE) throw std::invalid_argument("table definition larger than a page");
    // The length leaves out the page's first 8 bytes. A single Long column "Id" ends at 63 + 25 +
    // 2 + 4 = 94, which stores 86.
    put32(p, 8, uint32_t(at - 8));
    return p;
}

// The header page: type 0, the format's signature, version 1 (JET4), and 128 bytes from 0x18
// masked with RC4 under the fixed key. Plain zeros there leave the database key at 0 (pages
// not masked); the code page and language id say Windows-1252, US English.
QByteArray header_page() {
    QByteArray p(PAGE_SIZE, 0);
    p[1] = 0x01;
    std::memcpy(p.data() + 4, "Standard Jet DB", 15);
    put32(p, 0x14, 1);
    QByteArray plain(128, 0);
    // `plain` starts at page offset 0x18, so page offsets are reduced by that much: 0x3a becomes
    // byte 34.
    put16(plain, 0x3a - 0x18, 0x0409);
    put16(plain, 0x3c - 0x18, 1252);
    rc4(le32(0x6b39dac7), plain.data(), int(plain.size()));
    p.replace(0x18, plain.size(), plain);
    return p;
}

}  // namespace

Written write(const QList<Table>& tables) {
    // The catalogue.
    Def catalogue;
    catalogue.name = QStringLiteral("MSysObjects");
    catalogue.system = true;
    catalogue.cols = layout({{QStringLiteral("Id"), T_LONG, true, 4},
                             {QStringLiteral("ParentId"), T_LONG, true, 4},
                             {QStringLiteral("Name"), T_TEXT, false, 510},
                             {QStringLiteral("Type"), T_INT, true, 2},
                             {QStringLiteral("Flags"), T_LONG, true, 4},
                             {QStringLiteral("LvProp"), T_OLE, false, 0}});

    QList<Def> defs;
    for (const Table& t : tables) {
        Def d;
        d.name = t.name;
        QList<Col> cols;
        for (const Column& c : t.columns) {
            const uint8_t code = type_code(c.type);
            cols << Col{c.name, code, code != T_TEXT, code == T_TEXT ? 510 : code == T_LONG ? 4 : 8};
        }
        d.cols = layout(cols);
        for (const QList<Cell>& r : t.rows) d.rows << encode_row(d.cols, r);
        defs << d;
    }

    // Page numbers: 0 header, 1 usage maps, 2 catalogue definition, then its data pages, then
    // each table's definition and data pages.
    auto page_count = [](const Def& d) { return int(data_pages(d.rows, 0).size()); };
    Written out;
    QList<int> def_page;
    int next = 2;
    // The catalogue's rows depend on the tables' pages, and its page count on its row count,
    // which is known: one row per table.
    {
        // Page numbers are zeros here, yet each row has its final size because Long columns have a
        // fixed width, so the page count holds for the real catalogue.
        Def probe = catalogue;
        for (const Def& d : defs) {
            probe.rows << encode_row(catalogue.cols, {int32_t(0), int32_t(0), d.name, int32_t(1), int32_t(0)});
        }
        def_page << next;
        next += 1 + page_count(probe);
    }
    // With two tables of one data page each, the catalogue takes pages 2 and 3, and the
    // definitions land on 4 and 6.
    for (const Def& d : defs) {
        def_page << next;
        out.table_pages << next;
        next += 1 + page_count(d);
    }
    for (qsizetype i = 0; i < defs.size(); ++i) {
        // Entry 0 of `def_page` is the catalogue's own, hence the shift by one. LvProp gets no
        // cell and stays null.
        catalogue.rows << encode_row(catalogue.cols, {int32_t(def_page[i + 1]), int32_t(0x0f000000), defs[i].name,
                                                      int32_t(1), int32_t(0)});
    }

    // This order must match `def_page`, as both the page numbers and the usage-map rows are picked
    // by index.
    QList<Def> all{catalogue};
    all += defs;
    QList<QByteArray> maps;
    QByteArray file = header_page();
    QByteArray body;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QList<QByteArray> pages = data_pages(all[i].rows, uint32_t(def_page[i]));
        // A map row is a zero type byte, the first data page's number and one bit per page from
        // there on. Ten data pages give the bitmap bytes ff 03.
        QByteArray map(1, 0);
        map += le32(uint32_t(def_page[i] + 1));
        QByteArray bits((pages.size() + 7) / 8, 0);
        for (int k = 0; k < pages.size(); ++k) bits[k / 8] = char(uint8_t(bits[k / 8]) | (1 << (k % 8)));
        maps << map + bits;
        body += definition_page(all[i], int(i));
        for (const QByteArray& pg : pages) body += pg;
    }
    const QList<QByteArray> map_pages = data_pages(maps, 0);
    // The numbering reserves only page 1 for maps, and every definition points there.
    if (map_pages.size() != 1) throw std::invalid_argument("too many tables");
    file += map_pages[0];
    file += body;
    // Where each usage-map row landed on page 1.
    for (qsizetype i = 0; i < maps.size(); ++i) {
        // Reads the row's offset back from the page and adds the header page's size. A lone 6-byte
        // map starts at 4090, so 8186 is reported.
        const uchar* p = reinterpret_cast<const uchar*>(map_pages[0].constData()) + ROW_COUNT_AT + 2 + 2 * i;
        out.usage_maps << PAGE_SIZE + (p[0] | (p[1] << 8));
    }
    out.bytes = file;
    return out;
}

QString write_file(const QString& path, const QList<Table>& tables) {
    // The qualifier is needed: inside this namespace the plain name finds only the overload that
    // takes tables.
    return test::write_file(path, write(tables).bytes);
}

}  // namespace velmora::test::jet4
