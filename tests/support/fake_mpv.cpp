/*
 * Lets player tests run without the real program: shell scripts take its place as a process, and
 * FakeChannel takes its place at the other end of the socket. FakeChannel gathers what arrives
 * through Qt signals, so lines appear as events are processed; a test listens, waits for the
 * connection and then sends. record() ties a player's signals to a PlayerRecord, which can then be
 * searched.
 */
#include "tests/support/fake_mpv.h"

#include "tests/support/profile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace velmora::test {

QString write_silent_mpv(const QString& dir) {
    QString path = dir + QStringLiteral("/silent-mpv");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    // exec puts sleep in the shell's own process, so killing the player leaves no sleeping child
    // behind.
    f.write("#!/bin/sh\nexec sleep 120\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString write_listing_mpv(const QString& dir, const std::vector<std::pair<QString, QString>>& devices) {
    const QString path = dir + QStringLiteral("/mpv");
    // The run is noted in a file beside the script, found through $0, which is where listing_runs
    // looks.
    QByteArray script = "#!/bin/sh\necho run >> \"$(dirname \"$0\")/runs\"\n"
                        "echo 'List of detected audio devices:'\necho \"  'auto' (Autoselect device)\"\n";
    for (const auto& [name, description] : devices)
        script += "echo \"  '" + name.toUtf8() + "' (" + description.toUtf8() + ")\"\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(script);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

int listing_runs(const QString& path) {
    QFile f(QFileInfo(path).absolutePath() + QStringLiteral("/runs"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(f.readAll().count("run"));
}

void use_runtime_dir_in_profile() {
    QString dir = profile_dir() + QStringLiteral("/run");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
}

FakeChannel::FakeChannel() {
    QObject::connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = _server.nextPendingConnection()) {
            _peer = s;
            // A newer connection takes over, and half a line from the old one must not join its
            // first line. Lines already complete stay in _lines.
            _buf.clear();
            QObject::connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s != _peer) return;
                _buf += s->readAll();
                qsizetype at;
                // One read can hold part of a line or several. From "a", a line feed and "b", the
                // line "a" is stored and "b" waits for its line feed.
                while ((at = _buf.indexOf('\n')) >= 0) {
                    _lines << _buf.left(at);
                    _buf.remove(0, at + 1);
                }
            });
        }
    });
}

bool FakeChannel::listen(const QString& name) {
    // A socket file left by a run that crashed would make listen fail.
    QLocalServer::removeServer(name);
    return _server.listen(name);
}

bool FakeChannel::wait_connected(int ms) {
    return wait_until([this] { return !_peer.isNull(); }, ms);
}

bool FakeChannel::wait_lines(int n, int ms) {
    // Counts from the first line ever received, so a second wait needs a higher n.
    return wait_until([this, n] { return _lines.size() >= n; }, ms);
}

void FakeChannel::send(const QByteArray& bytes) {
    // Without a peer the bytes are dropped, hence wait_connected comes first.
    if (!_peer) return;
    _peer->write(bytes);
    _peer->flush();
}

int PlayerRecord::count(const QString& prefix) const {
    int n = 0;
    for (const QString& e : events) n += e.startsWith(prefix) ? 1 : 0;
    return n;
}

json::Json PlayerRecord::last(const QString& property) const {
    // Searched from the back, so the newest report wins.
    for (auto it = properties.rbegin(); it != properties.rend(); ++it)
        if (it->first == property) return it->second;
    return nullptr;
}

void record(mpvplayer::MpvProcess& player, PlayerRecord& rec) {
    // The lambdas hold rec by reference and stay connected as long as the player lives, so rec
    // must outlive the player's last signal.
    QObject::connect(&player, &mpvplayer::MpvProcess::ready, &player, [&rec] { rec.events << QStringLiteral("ready"); });
    QObject::connect(&player, &mpvplayer::MpvProcess::crashed, &player,
                     [&rec](const QString& text) { rec.events << QStringLiteral("crashed: ") + text; });
    QObject::connect(&player, &mpvplayer::MpvProcess::file_loaded, &player,
                     [&rec] { rec.events << QStringLiteral("file_loaded"); });
    QObject::connect(&player, &mpvplayer::MpvProcess::end_file, &player, [&rec](const QString& reason, const QString& error) {
        rec.events << QStringLiteral("end_file: %1 | %2").arg(reason, error);
    });
    QObject::connect(&player, &mpvplayer::MpvProcess::property_changed, &player,
                     [&rec](const QString& name, const json::Json& value) {
                         rec.properties.emplace_back(name, value);
                         rec.events << QStringLiteral("property: %1 = %2").arg(name, QString::fromStdString(json::dumps(value)));
                     });
}

}  // namespace velmora::test
