/*
 * Formats log records and sends them to a file, to standard error and to registered sinks. The
 * level functions, exception and qt_message all end in write, which escapes control characters,
 * does its output under the mutex of the one Outputs object and calls the sinks once that lock is
 * released. RotatingFile shifts numbered copies when a line would bring the file to its size limit
 * and, in shared mode, follows a file that another process has moved. Until a set-up function has
 * run, only warnings and worse are printed, on standard error, though sinks already get their
 * records.
 */
#include "velmora/base/log.h"

#include "velmora/base/errors.h"
#include "velmora/base/thread_name.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::log {
namespace {

#ifdef Q_OS_WIN
constexpr const char* LINE_END = "\r\n";
#else
constexpr const char* LINE_END = "\n";
#endif

// Built on first use, as is the set below, so that register_logger works even while the globals of
// other files are still being constructed.
QMutex& names_mutex() {
    static QMutex m;
    return m;
}
QSet<QByteArray>& own_names() {
    static QSet<QByteArray> names;
    return names;
}

// Where records go. `mutex` guards the other members and also the calls into RotatingFile, which
// does no locking itself.
struct Outputs {
    QMutex mutex;
    std::unique_ptr<RotatingFile> file;
    bool to_stderr = false;
    bool thread_names = true;
    bool set_up = false;
};
Outputs& outputs() {
    static Outputs o;
    return o;
}

// A process may be started with standard error closed; F_GETFD fails then, and setup_logging
// leaves the standard error copy off.
bool has_stderr() {
    return ::fcntl(STDERR_FILENO, F_GETFD) != -1;
}

// Writes all of buf; false when the descriptor refused it (`written`, when given, gets what
// went out before).
bool write_all(int fd, const char* data, qint64 len, qint64* written = nullptr) {
    if (written) *written = 0;
    while (len > 0) {
        // A single call may take only part of the data, so the loop goes on with the rest. EINTR
        // means a signal came before anything was written, and the same piece is tried again.
        ssize_t n = ::write(fd, data, size_t(len));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        len -= n;
        if (written) *written += n;
    }
    return true;
}

}  // namespace

const char* level_name(Level level) {
    switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARNING";
    case Level::Error: return "ERROR";
    case Level::Critical: return "CRITICAL";
    }
    return "INFO";
}

bool register_logger(const char* name) {
    QMutexLocker lock(&names_mutex());
    // The set holds a copy of the text, so look-ups compare names and not pointers; registering a
    // name twice changes nothing.
    own_names().insert(QByteArray(name));
    return true;
}

bool is_own_logger(const char* name) {
    if (!name) return false;
    QMutexLocker lock(&names_mutex());
    return own_names().contains(QByteArray(name));
}

QString format_line(const QDateTime& when, Level level, const QString& thread, const QString& logger,
                    const QString& message) {
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) + QLatin1Char(' ') +
           QLatin1String(level_name(level)) + QStringLiteral(" [") + thread + QStringLiteral("] ") + logger +
           QStringLiteral(": ") + message;
}

namespace {

// Besides the ASCII controls this covers U+0080 to U+009F, some of which start terminal sequences,
// and the Unicode line and paragraph separators, which some viewers show as line breaks.
bool is_control(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Escapes the control characters of `text` except those in `keep`.
QString escape_controls(const QString& text, std::u16string_view keep) {
    // Looks for the first character to escape, so that ordinary text is returned without building
    // a new string.
    qsizetype i = 0;
    while (i < text.size() && (!is_control(text[i].unicode()) || keep.find(text[i].unicode()) != keep.npos)) ++i;
    if (i == text.size()) return text;
    QString out = text.left(i);
    out.reserve(text.size() + 16);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!is_control(c) || keep.find(c) != keep.npos) {
            out += QChar(c);
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else if (c <= 0xFF) {
            out += QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

}  // namespace

// Keeps no control character at all, so the result is always a single line.
QString plain(const QString& text) { return escape_controls(text, {}); }

// ---- RotatingFile ------------------------------------------------------------

RotatingFile::RotatingFile(QString path, qint64 max_bytes, int backups)
    : _path(std::move(path)), _max(max_bytes), _backups(backups) {}

RotatingFile::~RotatingFile() { close(); }

// Expects that no descriptor is open, since `_fd` is overwritten without being closed. Throws
// OSError on failure, with `_fd` left as it was.
void RotatingFile::open() {
    QByteArray native = QFile::encodeName(_path);
    // For this user only: the log holds singers' names and song paths.
    int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw OSError(QStringLiteral("Cannot open log file %1: %2").arg(_path, QString::fromLocal8Bit(strerror(errno))));
    struct stat st {};
    // Counting starts from the length already there, so a file continued from an earlier run still
    // rotates at its limit.
    _size = (::fstat(fd, &st) == 0) ? qint64(st.st_size) : 0;
    _fd = fd;
}

void RotatingFile::close() {
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
}

bool RotatingFile::_rotate() {
    close();
    // From the highest number down: going up, .1 would replace .2 before .2 had been moved.
    for (int i = _backups - 1; i >= 1; --i) {
        QString src = _path + QLatin1Char('.') + QString::number(i);
        QString dst = _path + QLatin1Char('.') + QString::number(i + 1);
        if (QFile::exists(src)) {
            // QFile::rename does not overwrite an existing file, so the target has to go first.
            QFile::remove(dst);
            QFile::rename(src, dst);
        }
    }
    if (_backups > 0) {
        QString first = _path + QStringLiteral(".1");
        QFile::remove(first);
        if (!QFile::rename(_path, first)) {
            // Could not move the file aside: keep writing to it and try again next time.
            try { open(); } catch (...) { return false; }
            return false;
        }
    }
    try {
        open();
    } catch (...) {
        return false;
    }
    return true;
}

void RotatingFile::_follow() {
    if (_fd < 0) return;
    struct stat mine {};
    struct stat named {};
    if (::fstat(_fd, &mine) != 0) return;
    // Inode and device together identify a file. If the path is gone or names another file, the
    // open descriptor no longer belongs to the current log.
    if (::stat(QFile::encodeName(_path).constData(), &named) != 0 || named.st_ino != mine.st_ino ||
        named.st_dev != mine.st_dev) {
        // Another process rotated the file: what this one holds is the old copy now.
        close();
        // A failure leaves `_fd` at -1, and write then tries to open once more.
        try { open(); } catch (...) { return; }
        return;
    }
    // Other processes append to the same file, so this one's own count falls behind; the real size
    // is taken before the limit is tested.
    _size = qint64(mine.st_size);
}

bool RotatingFile::write(const QByteArray& line) {
    if (_shared) _follow();
    if (_fd < 0) {
        try { open(); } catch (...) { return false; }
    }
    // With `_max` 1000 and `_size` 990, a line of 10 bytes rotates first and one of 9 does not. A
    // line longer than `_max` is not split: it goes whole into the file opened by the rotation.
    if (_max > 0 && _size + line.size() >= _max) {
        if (!_rotate()) return false;  // this record is lost; the next one tries again
    }
    qint64 written = 0;
    if (!write_all(_fd, line.constData(), line.size(), &written)) {
        // A full disk took only the start of the line: that piece goes again, so the next line
        // is not glued to it (unless another process wrote after it meanwhile).
        struct stat st {};
        // The file is cut only if it ends exactly where this piece does. With `_size` 100 and 7
        // bytes written, a length of 107 is cut back to 100; at 130 another process has added its
        // own text, which a cut would destroy. `_size` grows only when the cut itself fails and
        // the piece stays.
        if (written > 0 && ::fstat(_fd, &st) == 0 && qint64(st.st_size) == _size + written &&
            ::ftruncate(_fd, off_t(_size)) != 0)
            _size += written;
        return false;
    }
    _size += line.size();
    return true;
}

// ---- record sinks ----------------------------------------------------------------------------

namespace {

// Has a mutex of its own, apart from that of Outputs. The shared pointers keep a sink alive while
// SinkCall runs it, even if it is removed meanwhile.
struct Sinks {
    QMutex mutex;
    int next_id = 1;
    std::vector<std::pair<int, std::shared_ptr<const Sink>>> list;
};
Sinks& sinks() {
    static Sinks s;
    return s;
}
// Set while this thread runs sinks. A sink that logs gets its line into the outputs, but that
// record goes to no sink, which would otherwise recurse without end.
thread_local bool t_in_sink = false;

// Calls every sink with the record when it goes out of scope (after the caller's lock is gone).
class SinkCall {
public:
    SinkCall(Level level, const QString& logger, const QString& text) : _rec{level, logger, text} {}
    ~SinkCall() {
        if (t_in_sink) return;
        std::vector<std::shared_ptr<const Sink>> now;
        {
            Sinks& s = sinks();
            QMutexLocker lock(&s.mutex);
            if (s.list.empty()) return;
            // Copied under the lock and called without it, so a sink may itself add or remove
            // sinks. One removed in between can still receive this record.
            for (const auto& entry : s.list) now.push_back(entry.second);
        }
        t_in_sink = true;
        for (const auto& sink : now) {
            try {
                (*sink)(_rec);
            } catch (...) {
                // A failing sink must stop neither the other sinks nor the line itself.
            }
        }
        t_in_sink = false;
    }
    SinkCall(const SinkCall&) = delete;
    SinkCall& operator=(const SinkCall&) = delete;

private:
    Record _rec;
};

}  // namespace

int add_sink(Sink sink) {
    Sinks& s = sinks();
    QMutexLocker lock(&s.mutex);
    // Numbers are not handed out again after a removal, so a late remove_sink with an old id does
    // not hit a newer sink.
    int id = s.next_id++;
    s.list.emplace_back(id, std::make_shared<const Sink>(std::move(sink)));
    return id;
}

void remove_sink(int id) {
    Sinks& s = sinks();
    QMutexLocker lock(&s.mutex);
    std::erase_if(s.list, [id](const auto& entry) { return entry.first == id; });
}

// ---- set-up and writing ----------------------------------------------------------

QString setup_logging(const QString& folder) {
    QString path = QDir(folder).filePath(QStringLiteral("velmorahost.log"));
    auto file = std::make_unique<RotatingFile>(path, LOG_MAX_BYTES, LOG_BACKUPS);
    // Opened before anything is replaced: if this throws, the outputs in force until now stay as
    // they are.
    file->open();
    Outputs& o = outputs();
    QMutexLocker lock(&o.mutex);
    o.file = std::move(file);
    o.to_stderr = has_stderr();
    o.thread_names = true;
    o.set_up = true;
    return path;
}

// Sets up a file that several processes append to. Unlike setup_logging it writes no thread names
// and sends no copy to standard error.
QString setup_shared_logging(const QString& folder, const QString& name, qint64 max_bytes, int backups) {
    QString path = QDir(folder).filePath(name);
    auto file = std::make_unique<RotatingFile>(path, max_bytes, backups);
    file->set_shared(true);
    file->open();
    Outputs& o = outputs();
    QMutexLocker lock(&o.mutex);
    o.file = std::move(file);
    o.to_stderr = false;
    o.thread_names = false;
    o.set_up = true;
    return path;
}

// Afterwards write behaves as it did before set-up. Registered sinks stay and go on receiving
// records.
void shutdown_logging() {
    Outputs& o = outputs();
    QMutexLocker lock(&o.mutex);
    if (o.file) o.file->close();
    o.file.reset();
    o.set_up = false;
}

void write(Level level, const QString& logger, const QString& raw_message) {
    // Debug records end here, for the sinks as well, even if their category is enabled.
    if (level < Level::Info) return;
    // Line breaks and tabs lay out multi-line records (error reports); no other control
    // character reaches a log line or the terminal.
    const QString message = escape_controls(raw_message, u"\n\t");
    // Being declared before the lock, it is destroyed after it, so a sink that logs does not
    // deadlock on the mutex. It also runs on the early return below.
    SinkCall sinks_after(level, logger, message);  // runs the sinks once the lock below is released
    Outputs& o = outputs();
    QString thread = threads::current_thread_name();
    // Taken before waiting for the lock, so the time is that of the call; under contention, lines
    // may stand slightly out of time order.
    QDateTime now = QDateTime::currentDateTime();
    QMutexLocker lock(&o.mutex);
    if (!o.set_up) {
        // Before set-up, only warnings and worse reach standard error.
        if (level >= Level::Warning) {
            QByteArray s = (QLatin1String(level_name(level)) + QLatin1Char(' ') + logger + QStringLiteral(": ") + message).toUtf8() + "\n";
            write_all(STDERR_FILENO, s.constData(), s.size());
        }
        return;
    }
    if (o.file) {
        QString line = o.thread_names ? format_line(now, level, thread, logger, message)
                                      : now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) + QLatin1Char(' ') +
                                            QLatin1String(level_name(level)) + QLatin1Char(' ') + logger +
                                            QStringLiteral(": ") + message;
        // The result is ignored: a record the file refuses is lost there but still goes to
        // standard error, if that is on, and to the sinks.
        o.file->write(line.toUtf8() + LINE_END);
    }
    if (o.to_stderr) {
        QByteArray s = (QLatin1String(level_name(level)) + QLatin1Char(' ') + logger + QStringLiteral(": ") + message).toUtf8() + "\n";
        write_all(STDERR_FILENO, s.constData(), s.size());
    }
}

namespace {
void log_on(const QLoggingCategory& cat, Level level, const QString& message) {
    // Only debug asks the category; info and above are written whatever its filter says.
    if (level == Level::Debug && !cat.isDebugEnabled()) return;
    write(level, QString::fromLatin1(cat.categoryName()), message);
}
}  // namespace

void debug(const QLoggingCategory& cat, const QString& message) { log_on(cat, Level::Debug, message); }
void info(const QLoggingCategory& cat, const QString& message) { log_on(cat, Level::Info, message); }
void warning(const QLoggingCategory& cat, const QString& message) { log_on(cat, Level::Warning, message); }
void error(const QLoggingCategory& cat, const QString& message) { log_on(cat, Level::Error, message); }
void critical(const QLoggingCategory& cat, const QString& message) { log_on(cat, Level::Critical, message); }

void exception(const QLoggingCategory& cat, const QString& message, std::exception_ptr e) {
    QString report = error_report(e);
    // The outputs add the line end themselves, so the report's own would leave a blank line.
    if (report.endsWith(QLatin1Char('\n'))) report.chop(1);
    log_on(cat, Level::Error, message + QLatin1Char('\n') + report);
}

void exception(const QLoggingCategory& cat, const QString& message) {
    // Belongs inside a catch block; elsewhere there is no current exception and the pointer is
    // null.
    exception(cat, message, std::current_exception());
}

void qt_message(QtMsgType mode, const QMessageLogContext& ctx, const QString& msg) {
    if (mode == QtDebugMsg) return;
    // A category registered through register_logger keeps its name and severity, with Qt's
    // critical written as ERROR and its fatal as CRITICAL.
    if (ctx.category && is_own_logger(ctx.category)) {
        Level level = Level::Info;
        switch (mode) {
        case QtWarningMsg: level = Level::Warning; break;
        case QtCriticalMsg: level = Level::Error; break;
        case QtFatalMsg: level = Level::Critical; break;
        default: level = Level::Info; break;
        }
        write(level, QString::fromLatin1(ctx.category), msg);
        return;
    }
    // Messages of other categories become Info under "qt" however severe they are, so before
    // set-up they are not printed.
    write(Level::Info, QStringLiteral("qt"), msg);
}

}  // namespace velmora::log
