#pragma once
// The recording relay: a small program (built beside the tests as "velmora_mpv_relay") that a
// player runs in place of mpv, for tests where the exact commands and their order matter.
//
// What the relay does, started by MpvProcess with the usual mpv command line:
//  - it starts the real mpv ($VELMORA_RELAY_MPV, default "mpv") with the same arguments, except
//    that mpv's channel is a sibling "relay-<relay pid>.sock" in the same private folder; mpv is
//    killed when the relay ends, and the relay ends when mpv does, with mpv's exit code (or by
//    the same signal, so that a killed mpv looks like a crash to the player);
//  - once mpv's channel accepts connections it serves the channel the player asked for, and
//    passes every line both ways;
//  - it appends one JSON record per event to the file named by $VELMORA_RELAY_LOG:
//      {"player", "dir": "argv", "argv": [...]}           the arguments it was given
//      {"player", "dir": "pid", "pid", "relay_pid"}        the real mpv's process id
//      {"player", "dir": "to_mpv" | "to_player", "line"}   a line passed on
//      {"player", "dir": "dropped", "line"}                a line from mpv not passed on
//      {"player", "dir": "exit", "code", "crashed"}        mpv ended
//    each with "t", seconds of the monotonic clock (the clock of MpvProcess and the engine);
//  - lines from mpv to the player that match the regular expression $VELMORA_RELAY_DROP are
//    dropped (a lost reply or report); $VELMORA_RELAY_DROP_FOR limits that to one player name.
// The player's name is read from its channel name ("velmorahost-<pid>-<name>-<n>.sock").
//
// Use: a RelayRun before the players start (it points the relay's variables at a fresh log),
// relay_program() as the engine's mpv path, then RelayLog to read what passed.

#include "velmora/base/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::test {

// The path of the built relay program.
QString relay_program();

// Sets the relay's variables for the players started while it lives (a fresh log file in the
// test's profile; drop pattern and player when given) and clears them again at its end.
class RelayRun {
public:
    explicit RelayRun(const QString& drop = {}, const QString& drop_for = {});
    ~RelayRun();
    RelayRun(const RelayRun&) = delete;
    RelayRun& operator=(const RelayRun&) = delete;
    const QString& log_path() const { return _log; }

private:
    QString _log;
};

struct RelayRecord {
    QString player;
    QString dir;  // "argv", "pid", "to_mpv", "to_player", "dropped", "exit"
    double t = 0.0;
    QByteArray line;  // the line, for the line records
    json::Json data;  // the whole record
};

// The relay log read whole (again on every call of reload).
class RelayLog {
public:
    explicit RelayLog(QString path);
    void reload();
    const std::vector<RelayRecord>& records() const { return _records; }
    // The records of one player, in order; with dir, only those of that kind.
    std::vector<RelayRecord> of(const QString& player, const QString& dir = {}) const;
    // The command arrays the player sent, in order ("set_property", "volume", 50 ...), request
    // ids left out; with name, only commands whose first word is name.
    std::vector<json::Json> commands(const QString& player, const QString& name = {}) const;
    // The same as whole request objects, "request_id" included where the player asked for a reply.
    std::vector<json::Json> requests(const QString& player, const QString& name = {}) const;
    // mpv's reply to the request with that id as the player got it (null while none came).
    json::Json reply(const QString& player, const json::Json& request_id) const;
    // The arguments of the player's latest start, and the real mpv's process id (0 when none).
    QStringList argv(const QString& player) const;
    qint64 mpv_pid(const QString& player) const;

private:
    QString _path;
    std::vector<RelayRecord> _records;
};

}  // namespace velmora::test
