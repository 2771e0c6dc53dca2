/*
 * Turns a player's settings into mpv's command line and channel name, its commands into JSON
 * lines, and the bytes that come back into lines and field texts. Apart from a few constant option
 * lists built on first use, the functions keep no state: LineFramer holds its own unread bytes,
 * and note_exit works on the caller's list of exit times.
 */
#include "velmora/mpvplayer/protocol.h"

#include "velmora/platform/processes/child_process.h"
#include "velmora/base/text.h"

#include <QFile>


namespace velmora::mpvplayer {

const QStringList& FIXED_OPTIONS() {
    static const QStringList options{
        QStringLiteral("--config=no"),
        QStringLiteral("--idle=yes"),
        QStringLiteral("--keep-open=no"),
        QStringLiteral("--osc=no"),
        QStringLiteral("--osd-level=0"),
        QStringLiteral("--input-default-bindings=no"),
        QStringLiteral("--input-vo-keyboard=no"),
        QStringLiteral("--input-cursor=no"),
        QStringLiteral("--cursor-autohide=always"),
        QStringLiteral("--terminal=no"),
        QStringLiteral("--audio-display=no"),
        QStringLiteral("--save-position-on-quit=no"),
        QStringLiteral("--resume-playback=no"),
        QStringLiteral("--ytdl=no"),
        QStringLiteral("--load-scripts=no"),
        QStringLiteral("--load-stats-overlay=no"),
        QStringLiteral("--load-osd-console=no"),
        QStringLiteral("--hr-seek=yes"),
        QStringLiteral("--volume-max=100"),
    };
    return options;
}

const QString& EMBED_VO() {
#ifdef Q_OS_WIN
    static const QString vo = QStringLiteral("--vo=gpu");
#else
    // Where the GPU output can't start (no working GL: a virtual machine, a remote desktop, a
    // virtual screen), mpv would fall back to an output that opens a window of its own.
    static const QString vo = QStringLiteral("--vo=gpu,x11");
#endif
    return vo;
}

const QString& X11_OWN_VO() {
    static const QString vo = QStringLiteral("--vo=x11");
    return vo;
}

const QString& X11_GPU_CONTEXT() {
    static const QString context = QStringLiteral("--gpu-context=x11egl");
    return context;
}

// Order matters, since mpv lets a later setting of an ordinary option replace an earlier one:
// base_args can override the fixed and window options, and extra can override both. Without a wid
// no window or video output option is added here.
QStringList command_line(const QString& channel, std::optional<qint64> wid, const QStringList& base_args,
                         const QStringList& extra, platform::PlayerWindows windows) {
    QStringList args = FIXED_OPTIONS();
    args << QStringLiteral("--input-ipc-server=") + channel;
    if (wid) {
        if (windows == platform::PlayerWindows::None) {
            args << QStringLiteral("--force-window=no") << QStringLiteral("--vo=null") << QStringLiteral("--vid=no");
        } else {
            args << QStringLiteral("--wid=%1").arg(*wid) << QStringLiteral("--force-window=yes");
            if (windows == platform::PlayerWindows::X11InWaylandNoGpu)
                args << X11_OWN_VO();
            else
                args << EMBED_VO();
            if (windows == platform::PlayerWindows::X11InWayland) args << X11_GPU_CONTEXT();
        }
    }
    args << base_args << extra;
    return args;
}

QStringList extra_words(const QString& value) {
    return text::split_ws(value);
}

// The three texts go in with a single arg call, so a "%1" inside name stays as it is and is not
// filled in by a later pass.
QString channel_base_name(qint64 pid, const QString& name, qint64 n) {
    return QStringLiteral("velmorahost-%1-%2-%3").arg(QString::number(pid), name, QString::number(n));
}

// A slash or a NUL can't stand in a file name, so "vid/1" with pid 42 and n 7 gives
// velmorahost-42-vid_1-7.sock. The limit is checked on the encoded bytes, as a non-ASCII letter
// can take several. A path too long drops the name; pid and n still tell the channels apart.
QString socket_path(const QString& dir, qint64 pid, const QString& name, qint64 n) {
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
    QString path = dir + QLatin1Char('/') + channel_base_name(pid, safe, n) + QStringLiteral(".sock");
    if (QFile::encodeName(path).size() > platform::MAX_SOCKET_PATH)
        path = dir + QStringLiteral("/velmorahost-%1-%2.sock").arg(pid).arg(n);
    return path;
}

json::Json request(json::Json command, std::optional<qint64> request_id) {
    json::Json obj = json::Json::object();
    obj["command"] = std::move(command);
    if (request_id) obj["request_id"] = *request_id;
    return obj;
}

// The newline marks the end of the request; one inside a string value is escaped by JSON and can't
// split the line.
QByteArray encode_line(const json::Json& request) {
    std::string line = json::dumps(request);
    line += '\n';
    return QByteArray::fromStdString(line);
}

// Written as a negated comparison so that NaN also gives "none", as do 0.05 and negative values;
// 12.3456 gives "12.346".
QString start_text(double seconds) {
    if (!(seconds > 0.05)) return QStringLiteral("none");
    return QString::number(seconds, 'f', 3);
}

QString field_text(const json::Json& msg, const char* key) {
    if (!msg.is_object()) return {};
    auto it = msg.find(key);
    if (it == msg.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(json::dumps(*it));
}

// Call until it returns nullopt, as one read may bring several lines. From "a\nb" it gives "a",
// then nullopt, and "b" waits for its newline. A blank line comes back as an empty array, not as
// nullopt.
std::optional<QByteArray> LineFramer::next_line() {
    qsizetype at = _buf.indexOf('\n');
    if (at < 0) return std::nullopt;
    QByteArray line = _buf.left(at);
    _buf.remove(0, at + 1);
    return line;
}

// Exits exactly window_s old are dropped. With a window of 60 and a limit of 3, exits at 0, 10, 20
// and 30 make four, so the last returns true; one at 70 then keeps 20 and 30, counts three and
// returns false.
bool note_exit(std::vector<double>& restarts, double now, const RestartRule& rule) {
    std::vector<double> kept;
    for (double t : restarts)
        if (now - t < rule.window_s) kept.push_back(t);
    kept.push_back(now);
    restarts = std::move(kept);
    return int(restarts.size()) > rule.quick_limit;
}

}  // namespace velmora::mpvplayer
