#pragma once
// A ShowDB over a fresh show database file in the test's temporary profile, with small writers
// for the rows the tests need.

#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "tests/support/profile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace velmora::test {

class ShowDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = make_temp_dir(QStringLiteral("db")) + QStringLiteral("/velmorahost.db");
        db::init_db(path);
        show = std::make_unique<db::ShowDB>(path);
    }

    SQLite::Database& con() { return show->con(); }

    qint64 add_singer(const QString& name) {
        db::exec(con(), "INSERT INTO singers(name, created) VALUES (?, ?)", name, QStringLiteral("2025-01-01 10:00:00"));
        return con().getLastInsertRowid();
    }
    void add_history(qint64 singer_id, const QString& sung_at) {
        db::exec(con(), "INSERT INTO history(singer_id, path, sung_at) VALUES (?, 'x.cdg', ?)", singer_id, sung_at);
    }
    qint64 add_queue(qint64 singer_id, const QString& path_, qint64 pos) {
        db::exec(con(), "INSERT INTO queue(singer_id, path, pos) VALUES (?, ?, ?)", singer_id, path_, pos);
        return con().getLastInsertRowid();
    }
    // The first column of every row of a statement, as text.
    QStringList column(const char* sql) {
        SQLite::Statement st(con(), sql);
        QStringList out;
        while (st.executeStep()) out << (st.getColumn(0).isNull() ? QStringLiteral("NULL") : db::text(st.getColumn(0)));
        return out;
    }
    qint64 count(const char* sql) { return column(sql).value(0).toLongLong(); }

    QString path;
    std::unique_ptr<db::ShowDB> show;
};

}  // namespace velmora::test
