#pragma once
// Stand-ins and recorders for player tests: a program that runs but never opens a channel, the
// mpv end of a channel served by the test itself, and a record of what a player reports.

#include "tests/support/wait.h"
#include "velmora/base/json.h"
#include "velmora/mpvplayer/mpv_process.h"

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace velmora::test {

// Writes an executable script into dir that ignores its arguments and sleeps: a player process
// that never answers. Returns its path.
QString write_silent_mpv(const QString& dir);

// Writes an executable "mpv" into dir that answers a device listing: it prints "List of
// detected audio devices:", mpv's own 'auto' line and one line "  'name' (description)" per
// device, and counts its runs (see listing_runs). Returns its path.
QString write_listing_mpv(const QString& dir, const std::vector<std::pair<QString, QString>>& devices);
// How many times the stand-in at `path` has run.
int listing_runs(const QString& path);

// Points XDG_RUNTIME_DIR at a private folder inside the test's profile (before the players'
// socket folder is first made), so that sockets go with the profile.
void use_runtime_dir_in_profile();


// The mpv end of one player's channel: listens on the player's channel name, takes the player's
// connection, collects the request lines it sends and sends lines back.
class FakeChannel : public QObject {
public:
    FakeChannel();
    bool listen(const QString& name);
    // Waits for the player to connect; true once it has.
    bool wait_connected(int ms = 15000);
    // Waits until at least n lines arrived.
    bool wait_lines(int n, int ms = 15000);
    void send(const QByteArray& bytes);
    // The lines received, without their line feeds, in order.
    const QList<QByteArray>& lines() const { return _lines; }
    QLocalSocket* peer() const { return _peer; }

private:
    QLocalServer _server;
    QPointer<QLocalSocket> _peer;
    QByteArray _buf;
    QList<QByteArray> _lines;
};

// What a player reported, in order: "ready", "crashed: <text>", "file_loaded",
// "end_file: <reason> | <error>" and "property: <name> = <json>".
struct PlayerRecord {
    QStringList events;
    int count(const QString& prefix) const;
    // The last value a property reported (null when none came).
    json::Json last(const QString& property) const;
    std::vector<std::pair<QString, json::Json>> properties;
};
void record(mpvplayer::MpvProcess& player, PlayerRecord& rec);

}  // namespace velmora::test
