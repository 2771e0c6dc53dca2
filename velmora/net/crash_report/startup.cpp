// The reporter's start-up checks (a hard crash or an unclean close in the last run) and the log
// excerpt every report carries.

#include "velmora/net/crash_report/reporter.h"
#include "velmora/net/crash_report/log.h"

#include "velmora/base/errors.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/net/crash_report/scrub.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace velmora::net::crash_report {

namespace {

// The most of one crash record that is sent, from its first line.
constexpr qint64 CRASH_RECORD_BYTES = 8000;
// How far back from the end of crash.log the newest record's first line is looked for.
constexpr qint64 CRASH_SEARCH_BYTES = 1 << 20;
constexpr qint64 LOG_TAIL_BYTES = 60000;
constexpr int LOG_LINES = 40;

// The newest crash record that crash.log (`size` bytes) gained past `seen`: from its first line
// ("Fatal error: ...", as the fault handler writes it) on, cut to CRASH_RECORD_BYTES at the end of
// a line (or of a character) when longer. When the new part holds no such line (not written by
// the fault handler), its last CRASH_RECORD_BYTES.
QByteArray newest_record(const QString& path, qint64 seen, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw OSError(QStringLiteral("cannot open %1").arg(path));
    const qint64 from = std::max(seen, size - CRASH_SEARCH_BYTES);
    if (!f.seek(from)) throw OSError(QStringLiteral("cannot seek in %1").arg(path));
    const QByteArray added = f.read(size - from);
    // A first line that starts where the new part starts counts when nothing of its line is older.
    const QByteArray look = (from == seen ? QByteArray("\n") : QByteArray()) + added;
    const qsizetype head = look.lastIndexOf("\nFatal error: ");
    if (head < 0) return added.right(CRASH_RECORD_BYTES);
    QByteArray record = look.mid(head + 1);
    if (record.size() <= CRASH_RECORD_BYTES) return record;
    qsizetype cut = record.lastIndexOf('\n', CRASH_RECORD_BYTES - 1) + 1;
    if (cut <= 0) {
        cut = CRASH_RECORD_BYTES;
        while (cut > 0 && (static_cast<unsigned char>(record[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    }
    record.truncate(cut);
    return record;
}

}  // namespace

void CrashReporter::startup_checks(bool interrupted) {
    try {
        const QString crash_log = config::join(config::LOG_DIR(), QStringLiteral("crash.log"));
        QFileInfo info(crash_log);
        const qint64 size = info.exists() ? info.size() : 0;
        const qint64 seen = settings.get(config::setting::CrashLogSeen);
        if (size > seen) {
            QString text = QString::fromUtf8(newest_record(crash_log, seen, size));
            // The first check on an installation never reports what the file held before.
            if (seen == 0 && !settings.get(config::setting::CrashLogSeenInit)) text.clear();
            if (!text.trimmed().isEmpty())
                report(QStringLiteral("crash"), QStringLiteral("Host closed unexpectedly last time"), text);
        }
        settings.set(config::setting::CrashLogSeen, size);
        settings.set(config::setting::CrashLogSeenInit, true);
        settings.save_async();
        if (interrupted && size <= seen)
            report(QStringLiteral("unclean_close"),
                   QStringLiteral("Host closed in the middle of a song (no crash dump: power or forced close)"),
                   QString());
    } catch (...) {
        log::exception(lcCrash(), QStringLiteral("crash report startup check"));
    }
}

QString CrashReporter::recent_log() const {
    try {
        const QString path = config::join(config::LOG_DIR(), QStringLiteral("velmorahost.log"));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return QString();
        const qint64 length = f.size();
        if (!f.seek(std::max<qint64>(0, length - LOG_TAIL_BYTES))) return QString();
        const QString text = QString::fromUtf8(f.readAll());
        static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\x{0b}\\x{0c}\\x{1c}\\x{1d}\\x{1e}\\x{85}\\x{2028}\\x{2029}]"));
        const QStringList lines = text.split(breaks);
        QStringList kept;
        for (const QString& line : lines) {
            if ((line.contains(QLatin1String(" WARNING ")) || line.contains(QLatin1String(" ERROR ")) ||
                 line.contains(QLatin1String("starting ("))) &&
                !line.contains(QLatin1String("status:")))
                kept << line;
        }
        if (kept.size() > LOG_LINES) kept = kept.mid(kept.size() - LOG_LINES);
        return scrub(kept.join(QLatin1Char('\n')));
    } catch (...) {
        return QString();
    }
}

}  // namespace velmora::net::crash_report
