#pragma once
// Song-file fixtures: tagged audio made by ffmpeg, CD+G packet streams, zips made by the real
// `zip` and `7z` programs, and file times set by hand.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace velmora::test {

// Audio made by ffmpeg: a tone of the given length with the given metadata (tag name -> text),
// then any extra output options (codec, bit rate...). The format follows the extension.
QString make_audio(const QString& path, double seconds, const QMap<QString, QString>& tags = {},
                   const QStringList& extra = {});

// A CD+G stream of `packets` packets of 24 bytes (memory-preset packets then empty ones).
QByteArray cdg_bytes(int packets = 300);

// Makes a zip at zip_path from the files inside `folder`, named by their paths relative to it
// (members in this order). method: "zip" (Deflate, the `zip` program), "store" (`zip -0`) or
// "deflate64" (`7z a -tzip -mm=Deflate64`). Returns false when the program failed.
bool make_zip(const QString& zip_path, const QString& folder, const QStringList& members,
              const QString& method = QStringLiteral("zip"));

// Writes a zip with libzip: members in the given order, with exactly the given names (folder
// entries end in "/"), Deflate-compressed unless stored is set, with the archive comment given.
bool write_zip(const QString& zip_path, const QList<QPair<QString, QByteArray>>& members, bool stored = false,
               const QByteArray& comment = {});

// A member of a zip read whole; empty when the zip or the member can't be read.
QByteArray read_zip_member(const QString& zip_path, const QString& name);

// Changes the CRC-32 recorded for every member of a zip (local headers and central directory),
// so the data no longer matches it.
bool spoil_zip_crcs(const QString& zip_path);

// Puts an ID3v2 tag with a picture of `bytes` random bytes in front of an MP3 file.
bool add_cover(const QString& mp3_path, int bytes);

// A small shell script at path that runs `body` (for standing in for an outside program).
QString write_script(const QString& path, const QByteArray& body);

// Seconds since the epoch, now.
double now_seconds();

}  // namespace velmora::test
