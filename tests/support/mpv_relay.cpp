/*
 * Points the relay at a log through environment variables, then parses that log's JSON lines into
 * records for tests to query. A RelayRun has to exist before the players start, since a child
 * process gets its environment at launch. RelayLog holds a snapshot taken at construction or by
 * reload(), so later lines stay unseen until the next reload. Its queries filter that snapshot
 * through of(), and commands() builds on requests().
 */
#include "tests/support/mpv_relay.h"

#include "tests/support/profile.h"

#include <QFile>

#include <atomic>

namespace velmora::test {

QString relay_program() { return QStringLiteral(VELMORA_BINARY_DIR "/tests/velmora_mpv_relay"); }

RelayRun::RelayRun(const QString& drop, const QString& drop_for) {
    // Numbers the runs within this process, so their folders are asked for as relay-1, relay-2 and
    // so on.
    static std::atomic<int> runs{0};
    _log = make_temp_dir(QStringLiteral("relay-%1").arg(++runs)) + QStringLiteral("/relay.log");
    qputenv("VELMORA_RELAY_LOG", QFile::encodeName(_log));
    qputenv("VELMORA_RELAY_DROP", drop.toUtf8());
    qputenv("VELMORA_RELAY_DROP_FOR", drop_for.toUtf8());
}

RelayRun::~RelayRun() {
    qunsetenv("VELMORA_RELAY_LOG");
    qunsetenv("VELMORA_RELAY_DROP");
    qunsetenv("VELMORA_RELAY_DROP_FOR");
}

RelayLog::RelayLog(QString path) : _path(std::move(path)) { reload(); }

void RelayLog::reload() {
    _records.clear();
    QFile f(_path);
    if (!f.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        if (raw.trimmed().isEmpty()) continue;
        json::Json j;
        try {
            j = json::loads(raw);
        } catch (...) {
            continue;  // a record another relay is still writing
        }
        RelayRecord r;
        r.player = json::to_qstring(j.value("player", json::Json()));
        r.dir = json::to_qstring(j.value("dir", json::Json()));
        r.t = j.value("t", 0.0);
        r.line = QByteArray::fromStdString(j.value("line", std::string()));
        // Moved last, because the fields above are still read from `j`.
        r.data = std::move(j);
        _records.push_back(std::move(r));
    }
}

std::vector<RelayRecord> RelayLog::of(const QString& player, const QString& dir) const {
    std::vector<RelayRecord> out;
    for (const RelayRecord& r : _records)
        if (r.player == player && (dir.isEmpty() || r.dir == dir)) out.push_back(r);
    return out;
}

std::vector<json::Json> RelayLog::requests(const QString& player, const QString& name) const {
    std::vector<json::Json> out;
    for (const RelayRecord& r : of(player, QStringLiteral("to_mpv"))) {
        json::Json j;
        try {
            // The passed-on line is JSON stored as a string inside the log's JSON, so it needs a
            // parse of its own.
            j = json::loads(r.line);
        } catch (...) {
            continue;
        }
        if (!j.is_object() || !j.contains("command")) continue;
        const json::Json& c = j["command"];
        // With a name, only a non-empty array whose first element equals it is kept; a command in
        // another form passes only when no name is given.
        if (!name.isEmpty() && !(c.is_array() && !c.empty() && c[0] == name.toStdString())) continue;
        out.push_back(std::move(j));
    }
    return out;
}

std::vector<json::Json> RelayLog::commands(const QString& player, const QString& name) const {
    std::vector<json::Json> out;
    for (json::Json& j : requests(player, name)) out.push_back(std::move(j["command"]));
    return out;
}

json::Json RelayLog::reply(const QString& player, const json::Json& request_id) const {
    for (const RelayRecord& r : of(player, QStringLiteral("to_player"))) {
        try {
            json::Json j = json::loads(r.line);
            // Events are not replies. A message without an id counts as null, so it can match only
            // a null `request_id`.
            if (j.is_object() && !j.contains("event") && j.value("request_id", json::Json()) == request_id) return j;
        } catch (...) {
        }
    }
    return nullptr;
}

QStringList RelayLog::argv(const QString& player) const {
    QStringList out;
    for (const RelayRecord& r : of(player, QStringLiteral("argv"))) {
        // Emptied for each start record, so the last one wins instead of the lists being joined.
        out.clear();
        for (const auto& a : r.data["argv"]) out << QString::fromStdString(a.get<std::string>());
    }
    return out;
}

qint64 RelayLog::mpv_pid(const QString& player) const {
    qint64 pid = 0;
    for (const RelayRecord& r : of(player, QStringLiteral("pid"))) pid = r.data.value("pid", qint64(0));
    return pid;
}

}  // namespace velmora::test
