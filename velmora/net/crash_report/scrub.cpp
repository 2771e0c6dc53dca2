#include "velmora/net/crash_report/scrub.h"

#include "velmora/base/text.h"

#include <QDir>
#include <QRegularExpression>
#include <QSysInfo>
#include <QStringList>

#include <functional>

#ifndef Q_OS_WIN
#include <sys/utsname.h>
#endif

namespace velmora::net::crash_report {
namespace {

// Source files as error traces name them.
const QString SRC = QStringLiteral(R"re((?:\.cpp|\.h))re");

struct Patterns {
    static QRegularExpression re(const QString& pattern) {
        QRegularExpression r(pattern, QRegularExpression::UseUnicodePropertiesOption);
        r.optimize();
        return r;
    }
    QRegularExpression own_trace = re(QStringLiteral(R"re(File "[^"\n]*?(velmora[\\/][^"\n]+?)re") + SRC + QStringLiteral(R"re()")re"));
    QRegularExpression other_trace = re(QStringLiteral(R"re(File "[^"\n]*?([\w]+)re") + SRC + QStringLiteral(R"re()")re"));
    QRegularExpression win_file = re(QStringLiteral(R"re((?:[A-Za-z]:[\\/]|\\\\)[^\n'"<>|*?]*?\.[A-Za-z0-9]{1,5}(?=[\s'",):]|$))re"));
    QRegularExpression win_path = re(QStringLiteral(R"re((?:[A-Za-z]:[\\/]|\\\\)[^\s'"<>|*?]*)re"));
    QRegularExpression unix_path = re(QStringLiteral(R"re((?:~[\\/]|/home/|/Users/|/mnt/|/tmp/)[^\s'"<>|*?]*)re"));
    QRegularExpression single_quoted = re(QStringLiteral(R"re((?<![\w])'[^\n]{1,200}?'(?![\w]))re"));
    QRegularExpression double_quoted = re(QStringLiteral(R"re((?<![\w])"[^"\n]{1,200}?")re"));
    QRegularExpression email = re(QStringLiteral(R"re([\w.+-]+@[\w-]+\.[\w.]+)re"));
    QRegularExpression extension = re(QStringLiteral(R"re(\.([A-Za-z0-9]{1,5})$)re"));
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

QString path_sub(const QRegularExpressionMatch& m) {
    QRegularExpressionMatch ext = patterns().extension.match(m.captured(0));
    if (ext.hasMatch()) return QStringLiteral("<file.") + ext.captured(1).toLower() + QLatin1Char('>');
    return QStringLiteral("<folder>");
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

    QString home = QDir::homePath();
    if (home.size() > 3) {
        s.replace(QDir::toNativeSeparators(home), QStringLiteral("~"));
        s.replace(QString(QDir::toNativeSeparators(home)).replace(QLatin1Char('\\'), QLatin1Char('/')), QStringLiteral("~"));
    }

    s = sub(p.own_trace, s, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("File <") + m.captured(1).replace(QLatin1Char('\\'), QLatin1Char('/')) + QLatin1Char('>');
    });
    s = sub(p.other_trace, s,
            [](const QRegularExpressionMatch& m) { return QStringLiteral("File <") + m.captured(1) + QLatin1Char('>'); });
    s = sub(p.win_file, s, path_sub);
    s = sub(p.win_path, s, path_sub);
    s = sub(p.unix_path, s, path_sub);
    s = sub(p.single_quoted, s, [](const QRegularExpressionMatch&) { return QStringLiteral("'...'"); });
    s = sub(p.double_quoted, s, [](const QRegularExpressionMatch&) { return QStringLiteral("\"...\""); });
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
