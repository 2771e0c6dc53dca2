#pragma once
// Access (JET4) database files written from scratch for tests: a header page masked the way
// the format masks it, the system catalogue on page 2, one definition page and as many data
// pages as its rows need per table, and type-0 usage maps stored as rows of page 1. Columns
// are UCS-2 text, Long, Double or DateTime; any cell may be null. No indexes, no memo pages.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <variant>

namespace velmora::test::jet4 {

enum class Type { Text, Long, Double, DateTime };

struct Column {
    QString name;
    Type type = Type::Text;
};

// A cell: null, text, a whole number, a real number or a date and time (local, no zone).
using Cell = std::variant<std::monostate, QString, int32_t, double, QDateTime>;

struct Table {
    QString name;
    QList<Column> columns;
    QList<QList<Cell>> rows;  // a short row leaves its last cells null
};

struct Written {
    QByteArray bytes;
    // File offset of each usage-map row on page 1: [0] is the catalogue's, [1 + i] table i's.
    QList<qint64> usage_maps;
    // Page number of each table's definition, in the order given.
    QList<int> table_pages;
};

inline constexpr int PAGE_SIZE = 4096;

// The whole file. A table's rows may fill any number of data pages (one row must fit a page).
Written write(const QList<Table>& tables);

// Writes the file (making its folder) and returns its path.
QString write_file(const QString& path, const QList<Table>& tables);

}  // namespace velmora::test::jet4
