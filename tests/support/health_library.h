#pragma once
// A small library for the Library Health Check: real files (ffmpeg tones and videos, CD+G
// streams, lyrics-only zips) in a temporary folder, and `songs` / `bad_files` rows that put
// something in every problem group, with rows that must stay out of each.

#include <QString>
#include <QStringList>
#include <SQLiteCpp/Database.h>

#include <optional>

namespace velmora::test {

// One `songs` row as the library stores it (the extension from the path, in lower case).
void add_song_row(SQLite::Database& con, const QString& path, const QString& artist, const QString& title,
                  std::optional<double> duration, std::optional<qint64> size);
void add_bad_file(SQLite::Database& con, const QString& path);

struct HealthLibrary {
    QString dir;        // the temporary folder holding everything
    QString lib;        // the library folder, without a trailing "/"
    QString outside;    // a folder outside the library
    QStringList roots;  // the library folders as configured: lib + "/", and a folder that does not exist
};

// Writes the files below `dir` (made empty first) and the rows into `con`.
HealthLibrary make_health_library(const QString& dir, SQLite::Database& con);

}  // namespace velmora::test
