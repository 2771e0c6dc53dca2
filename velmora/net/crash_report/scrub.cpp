#include "velmora/net/crash_report/scrub.h"

#include "velmora/base/text.h"
#include "velmora/config/paths.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QStringList>

#include <algorithm>
#include <functional>

#ifndef Q_OS_WIN
#include <sys/utsname.h>
#endif

namespace velmora::net::crash_report {
namespace {

// Source files as error traces name them.
const QString SRC = QStringLiteral(R"re((?:\.cpp|\.h))re");

// Extensions that end a path in a log line: the song library's, and the program's own files.
// A path ending in anything else runs to the next path or the end of its line.
bool known_extension(const QString& ext) {
    static const QSet<QString> own = {
        QStringLiteral(".bat"), QStringLiteral(".cdg"), QStringLiteral(".csv"), QStringLiteral(".db"),
        QStringLiteral(".dll"), QStringLiteral(".exe"), QStringLiteral(".ini"), QStringLiteral(".jpeg"),
        QStringLiteral(".jpg"), QStringLiteral(".json"), QStringLiteral(".lock"), QStringLiteral(".log"),
        QStringLiteral(".lrc"), QStringLiteral(".m3u"), QStringLiteral(".mdb"), QStringLiteral(".part"),
        QStringLiteral(".png"), QStringLiteral(".sh"), QStringLiteral(".shm"), QStringLiteral(".so"),
        QStringLiteral(".sock"), QStringLiteral(".tmp"), QStringLiteral(".txt"), QStringLiteral(".wal"),
        QStringLiteral(".xml"),
    };
    const QString e = ext.toLower();
    return own.contains(e) || config::MEDIA_EXTS().contains(e);
}

// The program's own log lines that carry a singer's name or a song title outside quotes: each
// slot named "singer" or "title" is blanked.
const QStringList& NAME_TEMPLATES() {
    static const QStringList t = {
        QStringLiteral(R"re(Next song check: (?<singer>.*)'s '(?<title>.*)' - [^'\n]*$)re"),
        QStringLiteral(R"re(Host was closed during '(?<title>.*)' \((?<singer>.*)\)(?: at [0-9:.]+)? - offering to resume)re"),
        QStringLiteral(R"re(Phone matched to (?<singer>.*) \(their songs go to that phone\))re"),
        QStringLiteral(R"re(picked for (?<title>.*) \(singer on: )re"),
    };
    return t;
}

struct Patterns {
    static QRegularExpression re(const QString& pattern, QRegularExpression::PatternOptions more = {}) {
        QRegularExpression r(pattern, QRegularExpression::UseUnicodePropertiesOption | more);
        r.optimize();
        return r;
    }
    QRegularExpression own_trace = re(QStringLiteral(R"re(File "[^"\n]*?(velmora[\\/][^"\n]+?)re") + SRC + QStringLiteral(R"re()")re"));
    QRegularExpression other_trace = re(QStringLiteral(R"re(File "[^"\n]*?([\w]+)re") + SRC + QStringLiteral(R"re()")re"));
    // Where an absolute path starts: the home folder's "~/", a root "/", a drive, a network share.
    QRegularExpression path_start = re(QStringLiteral(R"re((?<![\w.~/\\:-])(?:~[\\/]|/(?=[^\s/])|[A-Za-z]:[\\/]|\\\\(?=[^\s\\])))re"));
    // An extension followed by the end of a name.
    QRegularExpression extension = re(QStringLiteral(R"re(\.[A-Za-z0-9]{1,5}(?=$|[\s:;,)\]'"<>]))re"));
    // (The "'s" after a blanked name is no quote.)
    QRegularExpression single_quoted = re(QStringLiteral(R"re((?<![\w]|<singer>|<title>)'([^\n]+?)'(?![\w]))re"));
    QRegularExpression double_quoted = re(QStringLiteral(R"re((?<![\w])"([^"\n]+?)")re"));
    QRegularExpression email = re(QStringLiteral(R"re([\w.+-]+@[\w-]+\.[\w.]+)re"));
    // What the scrub itself puts in: left as it is inside quotes.
    QRegularExpression token = re(QStringLiteral(R"re(^<(?:file\.\w+|file|folder|email|singer|title)>$)re"));
    QList<QRegularExpression> names = [] {
        QList<QRegularExpression> out;
        for (const QString& t : NAME_TEMPLATES()) out << re(t, QRegularExpression::MultilineOption);
        return out;
    }();
};

// Compiled once per thread.
const Patterns& patterns() {
    thread_local const Patterns p;
    return p;
}

// Every match of re, left to right, replaced by what `with` makes of it.
QString sub(const QRegularExpression& re, const QString& text,
            const std::function<QString(const QRegularExpressionMatch&)>& with) {
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    if (!it.hasNext()) return text;
    while (it.hasNext()) {
        QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += with(m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// The named slots of a template match blanked, the rest of the match kept.
QString blank_slots(const QRegularExpressionMatch& m) {
    const QString whole = m.captured(0);
    const qsizetype base = m.capturedStart();
    struct Slot { qsizetype start, end; QString with; };
    QList<Slot> slots;
    for (const QString& name : m.regularExpression().namedCaptureGroups()) {
        if (name.isEmpty() || m.capturedStart(name) < 0) continue;
        slots << Slot{m.capturedStart(name) - base, m.capturedEnd(name) - base, QLatin1Char('<') + name + QLatin1Char('>')};
    }
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.start > b.start; });
    QString out = whole;
    for (const Slot& s : slots) out.replace(s.start, s.end - s.start, s.with);
    return out;
}

bool has_separator(QStringView text) {
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'));
}

// Every absolute path, spaces and all, replaced by its file type ("<file.mp3>") or "<folder>".
// A path ends after the last known extension that no further folder separator follows before
// the next path; without one it runs to the next path or the end of its line.
QString replace_paths(const QString& text) {
    const Patterns& p = patterns();
    QString out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const QRegularExpressionMatch start = p.path_start.match(text, pos);
        if (!start.hasMatch()) break;
        const qsizetype from = start.capturedStart();
        qsizetype line_end = text.indexOf(QLatin1Char('\n'), from);
        if (line_end < 0) line_end = text.size();
        const QRegularExpressionMatch next = p.path_start.match(text, start.capturedEnd());
        const qsizetype limit = next.hasMatch() && next.capturedStart() < line_end ? next.capturedStart() : line_end;
        const QStringView span = QStringView(text).mid(from, limit - from);

        qsizetype cut = -1;
        QString kind;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        auto it = p.extension.globalMatchView(span);
#else
        auto it = p.extension.globalMatch(span);
#endif
        while (it.hasNext()) {
            const QRegularExpressionMatch e = it.next();
            if (e.capturedLength() == 0 || !known_extension(e.captured(0))) continue;
            if (has_separator(span.mid(e.capturedEnd()))) continue;
            cut = e.capturedEnd();
            kind = QStringLiteral("<file") + e.captured(0).toLower() + QLatin1Char('>');
        }
        qsizetype end = from + cut;
        if (cut < 0) {
            qsizetype n = span.size();
            while (n > 0 && span[n - 1].isSpace()) --n;
            end = from + n;
            kind = QStringLiteral("<folder>");
        }
        out += QStringView(text).mid(pos, from - pos);
        out += kind;
        pos = end;
    }
    out += QStringView(text).mid(pos);
    return out;
}

QString quoted_sub(const QRegularExpressionMatch& m, const QString& mark) {
    if (patterns().token.match(m.captured(1)).hasMatch()) return m.captured(0);
    return mark + QStringLiteral("...") + mark;
}

}  // namespace

QString left_chars(const QString& text, qsizetype n) { return velmora::text::left_code_points(text, n); }

QString right_chars(const QString& text, qsizetype n) {
    qsizetype i = text.size(), count = 0;
    while (i > 0 && count < n) {
        i -= (text[i - 1].isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate()) ? 2 : 1;
        ++count;
    }
    return text.mid(i);
}

QString scrub(const QString& input) {
    if (input.isEmpty()) return QString();
    const Patterns& p = patterns();
    QString s = input;

    const QString home = QDir::homePath();
    if (home.size() > 3) {
        // The home folder itself, not a longer name that starts with it.
        for (const QString& form : {QDir::toNativeSeparators(home), QDir::fromNativeSeparators(home)}) {
            const QRegularExpression at(QRegularExpression::escape(form) + QStringLiteral(R"re((?![\w.-]))re"));
            s.replace(at, QStringLiteral("~"));
        }
    }

    s = sub(p.own_trace, s, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("File <") + m.captured(1).replace(QLatin1Char('\\'), QLatin1Char('/')) + QLatin1Char('>');
    });
    s = sub(p.other_trace, s,
            [](const QRegularExpressionMatch& m) { return QStringLiteral("File <") + m.captured(1) + QLatin1Char('>'); });
    for (const QRegularExpression& name : p.names) s = sub(name, s, blank_slots);
    s = replace_paths(s);
    s = sub(p.single_quoted, s, [](const QRegularExpressionMatch& m) { return quoted_sub(m, QStringLiteral("'")); });
    s = sub(p.double_quoted, s, [](const QRegularExpressionMatch& m) { return quoted_sub(m, QStringLiteral("\"")); });
    s = sub(p.email, s, [](const QRegularExpressionMatch&) { return QStringLiteral("<email>"); });
    return left_chars(s, 6000);
}

QString os_name_of(const QString& system, const QString& release, const QString& version) {
    if (system != QLatin1String("Windows")) return system + QLatin1Char(' ') + release;
    QStringList parts = version.split(QLatin1Char('.'));
    bool ok = false;
    qlonglong build = parts.size() >= 3 ? parts[2].toLongLong(&ok) : 0;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (ok && digits.match(parts[2]).hasMatch())
        return QStringLiteral("Windows %1 (build %2)").arg(build >= 22000 ? 11 : 10).arg(build);
    return system + QLatin1Char(' ') + release + QStringLiteral(" (") + version + QLatin1Char(')');
}

QString os_name() {
#ifdef Q_OS_WIN
    return os_name_of(QStringLiteral("Windows"), QSysInfo::productVersion(), QSysInfo::kernelVersion());
#else
    struct utsname u {};
    if (::uname(&u) != 0) return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    return os_name_of(QString::fromLocal8Bit(u.sysname), QString::fromLocal8Bit(u.release),
                      QString::fromLocal8Bit(u.version));
#endif
}

}  // namespace velmora::net::crash_report
