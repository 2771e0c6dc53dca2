/*
 * Gathers a short text about the program, the system and its recent log trouble for a feedback
 * message. tech_details() names the log file and tech_details_of() does the work: it reads the
 * file's tail, splits it into lines, keeps the warnings and errors, and scrubs the latest of them.
 * The version and system lines are set before the log is touched, so they go out even when reading
 * it fails.
 */
#include "velmora/ui/feedback/tech_details.h"

#include "velmora/base/text.h"
#include "velmora/config/paths.h"
#include "velmora/net/crash_report/scrub.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QOperatingSystemVersion>
#else
#include <sys/utsname.h>
#endif

namespace velmora::ui::feedback {

namespace {

struct OsFacts {
    QString name, release, version;
};

OsFacts os_facts() {
#ifdef Q_OS_WIN
    const QOperatingSystemVersion v = QOperatingSystemVersion::current();
    // Windows 11 still reports 10.0: the release follows major.minor, not the build.
    const QString release = v.majorVersion() == 10 ? QStringLiteral("10") : QStringLiteral("%1.%2").arg(v.majorVersion()).arg(v.minorVersion());
    return {QStringLiteral("Windows"), release,
            QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion())};
#else
    struct utsname u {};
    if (::uname(&u) != 0) return {QStringLiteral("unknown"), QString(), QString()};
    return {QString::fromLocal8Bit(u.sysname), QString::fromLocal8Bit(u.release), QString::fromLocal8Bit(u.version)};
#endif
}

// Looks at one UTF-16 unit at a time, which is enough because no boundary needs a surrogate pair.
// CR LF is paired up in split_lines().
bool is_boundary(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0b || c == 0x0c || c == 0x1c || c == 0x1d || c == 0x1e || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

}  // namespace

QString os_line() {
    const OsFacts f = os_facts();
    return f.name + QLatin1Char(' ') + f.release + QStringLiteral(" (") + f.version + QLatin1Char(')');
}

QString os_field() {
    const OsFacts f = os_facts();
    return text::left_code_points(f.name + QLatin1Char(' ') + f.release, 80);
}

QByteArray read_tail(const QString& path, qint64 max_bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    const qint64 size = f.size();
    // A log of 150000 bytes read with a limit of 60000 starts at 90000, often in the middle of a
    // line; a shorter one starts at 0.
    if (!f.seek(std::max<qint64>(0, size - max_bytes))) return QByteArray();
    return f.readAll();  // what the log appended since the size was read comes too
}

QStringList split_lines(const QString& s) {
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (!is_boundary(c)) continue;
        out << s.mid(start, i - start);
        // Steps over the LF of a CR LF, which would otherwise add an empty line: "a\r\nb\n" gives
        // "a" and "b".
        if (c == u'\r' && i + 1 < s.size() && s.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < s.size()) out << s.mid(start);
    return out;
}

QStringList warning_lines(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines) {
        // Tested first, so a status line is dropped even when it is a warning.
        if (line.contains(QLatin1String("status:"))) continue;
        if (line.contains(QLatin1String(" WARNING ")) || line.contains(QLatin1String(" ERROR "))) out << line;
    }
    return out;
}

QString tech_details_of(const QString& log_path) {
    QStringList lines{QStringLiteral("Velmora Host ") + config::APP_VERSION(), os_line()};
    try {
        // Malformed UTF-8 (a tail that starts inside a character) becomes U+FFFD.
        const QStringList kept = warning_lines(split_lines(QString::fromUtf8(read_tail(log_path, TAIL_BYTES))));
        if (!kept.isEmpty()) {
            lines << QStringLiteral("Recent warnings:");
            // Collected apart and added in one go, so an error while scrubbing adds none of the
            // log lines.
            QStringList scrubbed;
            // Keeps the newest lines: of 40, the first 15 are skipped.
            for (const QString& line : kept.mid(std::max<qsizetype>(0, kept.size() - MAX_LOG_LINES)))
                scrubbed << net::crash_report::scrub(line);
            lines << scrubbed;
        }
    } catch (...) {
        // The log is a help, never a reason to fail: what was gathered goes out.
    }
    // The cut falls at the end, so the version and system lines stay.
    return text::left_code_points(lines.join(QLatin1Char('\n')), MAX_SUMMARY_CHARS);
}

QString tech_details() {
    return tech_details_of(config::join(config::LOG_DIR(), QStringLiteral("velmorahost.log")));
}

}  // namespace velmora::ui::feedback
