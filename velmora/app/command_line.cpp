/*
 * Decides from the argument list alone whether the program starts, prints an answer or refuses.
 * The arguments are read left to right and the first decisive one wins: "--version --bogus" prints
 * the version and returns 0, while "--bogus --version" returns 2. Qt's own options are stepped
 * over using the two name tables, since Qt reads them later. An empty result means that the start
 * goes on.
 */
#include "velmora/app/command_line.h"

#include "velmora/base/version.h"
#include "velmora/marquee/protocol.h"
#include "velmora/update/installer.h"

#include <QSet>

namespace velmora::app {

namespace {

// Qt's own options, which its application object reads (a desktop's session manager restarts the
// program with "-session <id>"): those followed by a value, and those without one.
const QSet<QString>& qt_options_with_value() {
    static const QSet<QString> names{
        QStringLiteral("-platform"),   QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),     QStringLiteral("-qwindowgeometry"),    QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"), QStringLiteral("-session"),          QStringLiteral("-display"),
        QStringLiteral("-geometry"),   QStringLiteral("-name"),               QStringLiteral("-title"),
        QStringLiteral("-style"),      QStringLiteral("-stylesheet")};
    return names;
}
const QSet<QString>& qt_options_alone() {
    static const QSet<QString> names{QStringLiteral("-reverse"), QStringLiteral("-widgetcount"), QStringLiteral("-nograb"),
                                     QStringLiteral("-dograb"), QStringLiteral("-sync")};
    return names;
}

void write(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    // Flushed here so that the text is out before the caller acts on the exit status.
    std::fflush(to);
}

}  // namespace

QString version_text() { return QStringLiteral("velmorahost ") + QLatin1String(APP_VERSION); }

QString usage_text() {
    return QStringLiteral(
        "Usage: velmorahost [--version | --help]\n"
        "Runs a karaoke night: the singers' rotation, the song library and the audience screens.\n"
        "Started without options, it opens the host's window (one copy for each user).\n"
        "\n"
        "  --version  print the program's version and end\n"
        "  --help     print this help and end\n");
}

std::optional<int> answer_command_line(const QStringList& args, std::FILE* out, std::FILE* err) {
    // Tested over the whole list before the loop, so a "--help" among another role's arguments is
    // not answered here.
    if (args.contains(marquee::FLAG) || update::is_install_helper(args)) return std::nullopt;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--version")) {
            write(out, version_text() + QLatin1Char('\n'));
            return 0;
        }
        if (a == QStringLiteral("--help")) {
            write(out, usage_text());
            return 0;
        }
        if (qt_options_alone().contains(a)) continue;
        // The one-argument form: "-platform=offscreen" is looked up as "-platform", the part
        // before the first "=", and nothing after it is skipped.
        if (a.contains(QLatin1Char('=')) && qt_options_with_value().contains(a.section(QLatin1Char('='), 0, 0))) continue;
        // The value is skipped unread, so "-title --help" starts the host. As the last argument
        // such an option has no value and falls through to the refusal.
        if (qt_options_with_value().contains(a) && i + 1 < args.size()) {
            ++i;
            continue;
        }
        // Line breaks inside the argument become spaces to keep the answer on one line.
        write(err, QStringLiteral("velmorahost: unknown option \"%1\" (velmorahost --help lists the options)\n")
                       .arg(QString(a).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        return 2;
    }
    return std::nullopt;
}

}  // namespace velmora::app
