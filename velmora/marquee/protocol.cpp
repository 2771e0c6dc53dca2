/*
 * Turns messages into lines of bytes and back, and reads the words a helper is started with. A
 * sender passes a JSON value through encode; a receiver appends the bytes that arrive to a
 * LineBuffer, calls take_line until it gives nothing, and hands each line to parse_line.
 */
#include "velmora/marquee/protocol.h"

#include <QUuid>

namespace velmora::marquee {

std::optional<HelperArgs> parse_helper_args(const QStringList& argv) {
    const qsizetype at = argv.indexOf(FLAG);
    // Both words must exist: with the switch at index 1, at least four words are needed.
    if (at < 0 || at + 2 >= argv.size()) return std::nullopt;
    bool ok = false;
    const long long window = argv.at(at + 2).trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return HelperArgs{argv.at(at + 1), window};
}

QString new_server_name(qint64 pid) {
    const QString uuid = QUuid::createUuid().toString(QUuid::Id128).toLower();
    return QStringLiteral("vlmh-marquee-%1-%2").arg(pid).arg(uuid.left(8));
}

QByteArray encode(const Json& msg) {
    QByteArray line = QByteArray::fromStdString(json::dumps(msg));
    line += '\n';
    return line;
}

std::optional<QByteArray> LineBuffer::take_line() {
    const qsizetype nl = _buf.indexOf('\n');
    if (nl < 0) return std::nullopt;
    QByteArray line = _buf.left(nl);
    // The line feed goes too; left behind, it would come out as an empty line next time.
    _buf.remove(0, nl + 1);
    return line;
}

std::optional<Json> parse_line(const QByteArray& line) {
    return json::try_loads(line);
}

bool member_true(const Json& msg, const char* key) {
    if (!msg.is_object()) return false;
    auto it = msg.find(key);
    return it != msg.end() && json::truthy(*it);
}

Json full_state(const QString& text, const QString& bg, const QString& fg, double speed, bool on) {
    Json msg = Json::object();
    msg["text"] = text.toStdString();
    msg["bg"] = bg.toStdString();
    msg["fg"] = fg.toStdString();
    msg["speed"] = speed;
    msg["on"] = on;
    msg["fit"] = true;
    return msg;
}

}  // namespace velmora::marquee
