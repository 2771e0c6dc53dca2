// The song book: the whole song library as one CSV file for printing or handing out, written on
// the "songbook-export" worker and swapped in for the chosen file only once complete.

#include "velmora/ui/main_window/admin/songbook_export.h"

#include "velmora/base/run_then.h"
#include "velmora/ui/main_window/show/queueing.h"

#include "velmora/base/errors.h"
#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/db/connection.h"
#include "velmora/db/showdb.h"
#include "velmora/db/sql.h"
#include "velmora/platform/files/cache_files.h"
#include "velmora/ui/main_window/show/host_logic_queueing.h"
#include "velmora/ui/main_window/show/library_search.h"

#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryFile>

#include <memory>

// Asks for a target path, then streams the songs table row by row into a temporary file that takes
// the target's place at the end. With a database file, a worker opens a connection of its own and
// its result returns through songbook_written; without one, the same writer runs directly on the
// window's connection. Both ways end in _on_songbook_written, where an empty error text means
// success. Failures while writing travel as exceptions up to export_songbook, which turns them
// into that text.
VELMORA_LOGGER(lcSongbook, "velmora.ui.main_window")

namespace velmora::ui {

namespace {

QString column_text(const SQLite::Column& c) { return c.isNull() ? QString() : QString::fromUtf8(c.getText()); }

// Keeps a missing duration apart from a real 0.0, which getDouble would also return for NULL.
std::optional<double> column_real(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getDouble();
}

// A short write counts as failure too, not just -1. QFile buffers, so a full disk may show only at
// the later flush.
void put(QFile& out, const QByteArray& bytes) {
    if (out.write(bytes) != bytes.size()) throw OSError(out.errorString() + QStringLiteral(": ") + out.fileName());
}

}  // namespace

qint64 write_songbook(SQLite::Database& con, const QString& path) {
    const QFileInfo target(path);
    // The temporary file sits in the target's own folder so that the swap stays within one file
    // system. QTemporaryFile replaces the XXXXXX with characters that make the name unique.
    QTemporaryFile tmp(
        QDir(target.absolutePath()).filePath(text::fit_file_name(target.fileName(), QStringLiteral(".XXXXXX.tmp"))));
    if (!tmp.open()) throw OSError(tmp.errorString() + QStringLiteral(": ") + path);
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding; without it accented names may come out garbled.
    put(tmp, QByteArrayLiteral("\xEF\xBB\xBF") + host_logic::songbook_header());
    qint64 count = 0;
    db::guarded([&] {
        // NOCASE folds ASCII letters only: "abba" and "ABBA" sort together, but "Édith" comes
        // after "Zz Top". Rows with a NULL artist come first.
        SQLite::Statement rows(con,
                               "SELECT artist, title, discid, category, duration, path FROM songs "
                               "ORDER BY artist COLLATE NOCASE, title COLLATE NOCASE");
        while (rows.executeStep()) {
            put(tmp, host_logic::songbook_row(column_text(rows.getColumn(0)), column_text(rows.getColumn(1)),
                                              column_text(rows.getColumn(2)), column_text(rows.getColumn(3)),
                                              column_real(rows.getColumn(4))));
            ++count;
        }
    });
    // Flushed explicitly because close() returns nothing, so a failed last write would go
    // unnoticed and a cut-off file would be swapped in.
    if (!tmp.flush()) throw OSError(tmp.errorString() + QStringLiteral(": ") + path);
    // The file the host replaces keeps its permissions; a new one gets the usual ones.
    tmp.setPermissions(target.exists() ? target.permissions()
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ReadOther);
    // Closed before the swap, since Windows can refuse to rename a file that is still open;
    // fileName() stays valid afterwards.
    tmp.close();
    QString why;
    if (!platform::replace_file(tmp.fileName(), path, &why)) throw OSError(why + QStringLiteral(": ") + path);
    // Until this line a throw leaves the temporary file to be deleted by tmp's destructor.
    tmp.setAutoRemove(false);  // it now is the chosen file
    return count;
}

qint64 write_songbook(const db::ShowDB& sdb, const QString& path) { return write_songbook(sdb.con(), path); }

SongbookExport::SongbookExport(Host host, QObject* parent) : HostObject(parent), _host(std::move(host)) {
    _host.ctx.connect(this, &SongbookExport::songbook_written, this, "_on_songbook_written",
                      &SongbookExport::_on_songbook_written);
}

void SongbookExport::export_songbook() {
    const QString path = QFileDialog::getSaveFileName(&_host.ctx.window, QStringLiteral("Export song book"),
                                                      QStringLiteral("songbook.csv"), QStringLiteral("CSV (*.csv)"),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    // The path is empty when the dialog was cancelled.
    if (path.isEmpty()) return;
    QString file;
    try {
        file = _host.ctx.sdb.file();
    } catch (...) {
        // No file name: the export reads through the window's own connection (below).
    }
    // A database without a file (tests) is only reachable through the window's own connection.
    if (file.isEmpty()) {
        // This branch runs on the calling thread and reports by a direct call, so the window waits
        // until the file is written.
        try {
            const qint64 n = write_songbook(_host.ctx.sdb, path);
            _on_songbook_written(path, n, QString());
        } catch (const Error& e) {
            _on_songbook_written(path, 0, e.message());
        }
        return;
    }
    struct Result {
        qint64 songs = 0;
        QString error;
    };
    // The job captures file and path by value, because export_songbook may return before it runs,
    // and leaves the window's connection alone.
    threads::run_then<Result>(
        QStringLiteral("songbook-export"), this,
        [file, path] {
            Result result;
            try {
                const std::unique_ptr<SQLite::Database> con = db::connect(file);
                result.songs = write_songbook(*con, path);
            } catch (const Error& e) {
                log::exception(lcSongbook(), QStringLiteral("song book export"));
                result.error = e.message();
            } catch (...) {
                log::exception(lcSongbook(), QStringLiteral("song book export"));
                // An exception of unknown type has no message to show, so the host gets a fixed
                // text; it must not be empty, or the failure would be reported as a saved file.
                result.error = QStringLiteral("unexpected error (logged)");
            }
            return result;
        },
        [this, path](Result r) { Q_EMIT songbook_written(path, r.songs, r.error); });
}

void SongbookExport::_on_songbook_written(const QString& path, qint64, const QString& error) {
    if (error.isEmpty()) {
        _host.ctx.status(QStringLiteral("Song book saved to ") + path);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Export"), QStringLiteral("Couldn't save: ") + error,
                    QMessageBox::Ok, &_host.ctx.window);
    // The error can contain a file path, and Qt's automatic detection could take characters such
    // as "<b>" in it for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace velmora::ui
