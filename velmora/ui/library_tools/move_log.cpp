/*
 * Appends the records of moved files to the log and parses them back. A MoveLog stays closed until
 * the first add(), then keeps its file open; a failure empties `_path`, which marks the log as
 * finished for good. Outside Windows, open_log() opens and checks a descriptor before the QFile
 * takes it over. read_move_log() is independent of that state: it loads the whole file and undoes
 * the CSV quoting byte by byte.
 */
#include "velmora/ui/library_tools/move_log.h"

#include "velmora/backup/history_csv.h"
#include "velmora/base/errors.h"
#include "velmora/ui/library_tools/health_groups.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora::ui::library_tools {

namespace {
const QByteArray BOM("\xEF\xBB\xBF");

#ifndef _WIN32
// Opens the log at `path` for appending, never through a link: an existing log must be a plain
// file of this user's with no other name (a link planted in a folder others can write would
// else have the records appended wherever it points). The descriptor, and whether the file was
// made here; throws OSError.
std::pair<int, bool> open_log(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    bool created = true;
    // O_EXCL makes the test for an existing file and its creation one step, so `created` can be
    // relied on when the header is due. A link at this name, even a dangling one, also gives
    // EEXIST.
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        // O_NOFOLLOW makes the open fail on a link. O_NONBLOCK keeps it from hanging when the name
        // is a pipe without a reader.
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        throw OSError(QStringLiteral("can't open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    const char* refused = nullptr;
    // The open descriptor is examined, not the name, so what is checked is the very file that will
    // be written.
    if (::fstat(fd, &st) != 0)
        refused = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        refused = "not a plain file";
    else if (st.st_uid != ::geteuid())
        refused = "owned by another user";
    else if (st.st_nlink != 1)
        refused = "the file has other names";
    if (refused) {
        // The text is copied before close(), since strerror() may reuse its buffer.
        const QString why = QString::fromLocal8Bit(refused);
        ::close(fd);
        throw OSError(QStringLiteral("can't open %1: %2").arg(path, why));
    }
    // From here the caller owns the descriptor and must close it or pass it on.
    return {fd, created};
}
#endif
}  // namespace

MoveLog::MoveLog(const QString& folder) : _path(QDir(folder).filePath(MOVE_LOG)) {}

void MoveLog::add(const QString& from, const QString& to) {
    QByteArray out;
    if (!_file.isOpen()) {
        if (!_path.isEmpty()) {
            // The messages below take the name from `_file`, because `_path` is already empty by
            // then.
            _file.setFileName(_path);
#ifdef _WIN32
            const bool created = !QFileInfo::exists(_path);
            if (!_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                _path.clear();
                throw OSError(QStringLiteral("can't open %1: %2").arg(_file.fileName(), _file.errorString()));
            }
#else
            std::pair<int, bool> opened;
            try {
                opened = open_log(_path);
            } catch (...) {
                // With `_path` empty, every later add() fails at once without trying to open the
                // log again.
                _path.clear();
                throw;
            }
            const bool created = opened.second;
            // AutoCloseHandle passes the descriptor to `_file`, but only if this open succeeds;
            // otherwise it is still ours to close.
            if (!_file.open(opened.first, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
                ::close(opened.first);
                _path.clear();
                throw OSError(QStringLiteral("can't open %1: %2").arg(_file.fileName(), _file.errorString()));
            }
#endif
            // The mark and the header go out in the same write as the first record.
            if (created) out = BOM + "From,To\r\n";
        } else {
            throw OSError(QStringLiteral("the move log is not writable"));
        }
    }
    out += backup::csv_field(from.toUtf8(), false) + ',' + backup::csv_field(to.toUtf8(), false) + "\r\n";
    // A short write counts as a failure, as does a failed flush.
    if (_file.write(out) != out.size() || !_file.flush()) {
        // Read before close(), which may reset the error.
        const QString err = _file.errorString();
        _file.close();
        _path.clear();
        throw OSError(QStringLiteral("can't write %1: %2").arg(_file.fileName(), err));
    }
}

QList<MovedPair> read_move_log(const QString& folder) {
    QFile f(QDir(folder).filePath(MOVE_LOG));
    if (!f.open(QIODevice::ReadOnly))
        throw OSError(QStringLiteral("can't read %1: %2").arg(f.fileName(), f.errorString()));
    QByteArray data = f.readAll();
    if (data.startsWith(BOM)) data.remove(0, BOM.size());
    QList<QList<QByteArray>> rows;
    QList<QByteArray> row;
    QByteArray field;
    // `any` tells an empty field from no field at all: a line holding only "" is a record with one
    // empty field, while a blank line is none.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote inside quotes stands for one quote character.
                if (i + 1 < data.size() && data[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Commas and line breaks inside quotes are part of the field.
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row << field;
            field.clear();
            any = true;
        } else if (c == '\r' || c == '\n') {
            // CR LF counts as one line end; a lone CR or LF also ends the record.
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            // The line "a," gives two fields, because the comma left `any` set and the empty last
            // field is added here.
            if (any || !field.isEmpty()) row << field;
            if (!row.isEmpty()) rows << row;
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Keeps a last record that has no line end.
    if (any || !field.isEmpty()) row << field;
    if (!row.isEmpty()) rows << row;

    QList<MovedPair> out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QList<QByteArray>& r = rows[i];
        // Only the first row can be the header. A first row that reads otherwise is kept as a
        // record.
        if (i == 0 && r.size() >= 2 && r[0] == "From" && r[1] == "To") continue;
        // Rows with fewer than two fields are skipped, and fields after the second are ignored.
        if (r.size() < 2) continue;
        out.append({QString::fromUtf8(r[0]), QString::fromUtf8(r[1])});
    }
    return out;
}

}  // namespace velmora::ui::library_tools
