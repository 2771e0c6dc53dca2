#pragma once
// The program's one log: a rotating file "velmorahost.log" in the log folder and a short copy
// of each line on standard error. Every module logs through its own named logger, a Qt logging
// category with the exact name (declared with VELMORA_LOGGER).
//
// Thread-safe: any thread may log; each line is written whole under one lock.

#include <QByteArray>
#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <functional>

namespace velmora::log {

enum class Level { Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

// "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL".
const char* level_name(Level level);

// Records a logger name as one of the program's own (so its Qt messages keep their name).
bool register_logger(const char* name);
bool is_own_logger(const char* name);

// A line of the file: "2024-05-01 20:15:03,127 INFO [MainThread] main: text" (no line end).
QString format_line(const QDateTime& when, Level level, const QString& thread, const QString& logger,
                    const QString& message);

// Outside text (a file or folder name, a tag, a name from a monitor or a service) as it goes
// into a log message: every control character, line breaks included, becomes an escape
// ("\n", "\r", "\t", "\x1b", "\u2028"), so the text can never start a line of its own.
QString plain(const QString& text);

// A size-limited log file with numbered old copies (name.1 newest to name.N oldest).
class RotatingFile {
public:
    RotatingFile(QString path, qint64 max_bytes, int backups);
    ~RotatingFile();
    RotatingFile(const RotatingFile&) = delete;
    RotatingFile& operator=(const RotatingFile&) = delete;
    // Opens the file for appending; throws OSError when it cannot be opened.
    void open();
    // Writes one whole line (its line end included), rotating first when the file would
    // reach the size limit. Returns false when the line was lost.
    bool write(const QByteArray& line);
    void close();
    const QString& path() const { return _path; }
    // The file is shared with other processes that rotate it on their own: before each line
    // the size is read from the file, and the file is opened again when another process has
    // moved it aside.
    void set_shared(bool shared) { _shared = shared; }

private:
    bool _rotate();
    void _follow();
    QString _path;
    qint64 _max;
    int _backups;
    int _fd = -1;
    qint64 _size = 0;
    bool _shared = false;
};

inline constexpr qint64 LOG_MAX_BYTES = 2'000'000;
inline constexpr int LOG_BACKUPS = 5;

// Attaches the file output "velmorahost.log" in `folder` (and standard error, when there is
// one) and returns the file's path. Throws OSError when the file cannot be opened.
QString setup_logging(const QString& folder);
// The log of a helper process instead: the file `name` in `folder`, shared with the other
// helpers (RotatingFile::set_shared), lines without the thread name ("2024-05-01 20:15:03,127
// INFO velmora.x: text"), nothing on standard error. Throws OSError when it cannot be opened.
QString setup_shared_logging(const QString& folder, const QString& name, qint64 max_bytes, int backups);
// Flushes and closes every output.
void shutdown_logging();

// Writes one record through every output (records below INFO are dropped).
void write(Level level, const QString& logger, const QString& message);

// Logging calls on a named logger.
void debug(const QLoggingCategory& cat, const QString& message);
void info(const QLoggingCategory& cat, const QString& message);
void warning(const QLoggingCategory& cat, const QString& message);
void error(const QLoggingCategory& cat, const QString& message);
void critical(const QLoggingCategory& cat, const QString& message);
// An ERROR record: the text, then on the next lines the error's report.
void exception(const QLoggingCategory& cat, const QString& message, std::exception_ptr e);
// The current exception (call from inside a catch block).
void exception(const QLoggingCategory& cat, const QString& message);

// ---- record sinks ------------------------------------------------------------------------
// A sink sees every record that was written (INFO and above) on the thread that logged it, after
// its line is in the file and outside the log's lock, so a sink may read the log file. A record
// logged from inside a sink reaches no sink (per-thread guard). What a sink throws is swallowed.
struct Record {
    Level level;
    QString logger;
    QString text;  // the message as logged, with its error report when one was attached
};
using Sink = std::function<void(const Record& record)>;
// Adds a sink; returns its id for remove_sink.
int add_sink(Sink sink);
void remove_sink(int id);

// Qt's message handler: Qt's own messages go to the logger "qt" at INFO, debug messages
// nowhere; messages on the program's own categories keep their logger and level.
void qt_message(QtMsgType mode, const QMessageLogContext& ctx, const QString& msg);

}  // namespace velmora::log

// Declares a function `fn()` returning the named logger.
#define VELMORA_LOGGER(fn, name)                                              \
    static const QLoggingCategory& fn() {                                     \
        static const bool registered_ = ::velmora::log::register_logger(name); \
        static const QLoggingCategory category_(name, QtInfoMsg);             \
        (void)registered_;                                                    \
        return category_;                                                     \
    }
// The same for a logger that several files of one folder share, from a header of that folder.
#define VELMORA_SHARED_LOGGER(fn, name)                                       \
    inline const QLoggingCategory& fn() {                                     \
        static const bool registered_ = ::velmora::log::register_logger(name); \
        static const QLoggingCategory category_(name, QtInfoMsg);             \
        (void)registered_;                                                    \
        return category_;                                                     \
    }
