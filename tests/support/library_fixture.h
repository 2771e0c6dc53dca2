#pragma once
// A LibraryManager over a fresh show database and settings file in the test's temporary
// profile, with writers for song trees and readers for the `songs` rows.

#include "tests/support/wait.h"
#include "velmora/config/settings.h"
#include "velmora/db/connection.h"
#include "velmora/library/manager.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>

namespace velmora::test {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores the folder list in the settings (in memory).
    void set_roots(const QStringList& folders);
    // Writes a file (with its folders) below `base`; returns its full path.
    QString touch(const QString& base, const QString& rel, const QByteArray& data = QByteArrayLiteral("x"));
    // Sets a file's modification time (seconds since the epoch).
    static void set_mtime(const QString& path, double seconds);

    // Every stored song path, sorted.
    QStringList paths();
    // One column of a stored song (NULL as "NULL"), by path.
    QString column(const QString& path, const char* column);
    qint64 count(const char* sql);
    // Runs SQL on the test's own connection.
    void exec(const char* sql);
    // Counts the transactions committed on `con` while `f` runs.
    static int commits_during(SQLite::Database& con, const std::function<void()>& f);

    // Status texts emitted so far (collected on the main thread; from a worker they arrive queued).
    QStringList statuses;
    int changed_count = 0;

    QString dir;   // the test's temporary folder (database, settings)
    QString root;  // an empty library folder "Karaoke" inside it (not listed in the settings)
    QString db_path;
    std::unique_ptr<config::Settings> settings;
    std::unique_ptr<library::LibraryManager> mgr;
    std::unique_ptr<SQLite::Database> con;
};

// Every row of `songs` in id order, each as its cells' texts joined by "|": two libraries'
// tables compared whole.
QStringList songs_table_text(SQLite::Database& c);

}  // namespace velmora::test
