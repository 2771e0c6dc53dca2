// The recording relay: a stand-in mpv program that runs the real mpv behind it and records every
// line of the command channel. See tests/support/mpv_relay.h for how tests use it.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

double monotonic() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// One record per line of the log, written with a single append so that the relays of several
// players can share one file.
void record(QJsonObject entry) {
    static const QByteArray path = qgetenv("VELMORA_RELAY_LOG");
    if (path.isEmpty()) return;
    entry.insert(QStringLiteral("t"), monotonic());
    QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    qsizetype done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
}

// The player's name out of its channel "velmorahost-<pid>-<name>-<n>.sock" (the whole base name
// when it has no such form).
QString player_of(const QString& channel) {
    QString base = QFileInfo(channel).fileName();
    if (base.endsWith(QLatin1String(".sock"))) base.chop(5);
    const QStringList parts = base.split(QLatin1Char('-'));
    if (parts.size() >= 4 && parts.first() == QLatin1String("velmorahost")) return parts.mid(2, parts.size() - 3).join('-');
    return base;
}

// Passes whole lines from one socket to the other, recording each.
class Pipe : public QObject {
public:
    Pipe(QLocalSocket* player_side, QLocalSocket* mpv_side, QString player, QRegularExpression drop, QObject* parent)
        : QObject(parent), _player(player_side), _mpv(mpv_side), _name(std::move(player)), _drop(std::move(drop)) {
        connect(_player, &QLocalSocket::readyRead, this, [this] { pass(_player, _mpv, _to_mpv, QStringLiteral("to_mpv")); });
        connect(_mpv, &QLocalSocket::readyRead, this, [this] { pass(_mpv, _player, _to_player, QStringLiteral("to_player")); });
        connect(_player, &QLocalSocket::disconnected, this, [this] { _mpv->disconnectFromServer(); });
        connect(_mpv, &QLocalSocket::disconnected, this, [this] { _player->disconnectFromServer(); });
        pass(_player, _mpv, _to_mpv, QStringLiteral("to_mpv"));
    }

private:
    void pass(QLocalSocket* from, QLocalSocket* to, QByteArray& buf, const QString& dir) {
        buf += from->readAll();
        qsizetype at;
        while ((at = buf.indexOf('\n')) >= 0) {
            const QByteArray line = buf.left(at);
            buf.remove(0, at + 1);
            const bool dropped = dir == QLatin1String("to_player") && !_drop.pattern().isEmpty() &&
                                 _drop.match(QString::fromUtf8(line)).hasMatch();
            record(QJsonObject{{QStringLiteral("player"), _name},
                               {QStringLiteral("dir"), dropped ? QStringLiteral("dropped") : dir},
                               {QStringLiteral("line"), QString::fromUtf8(line)}});
            if (dropped) continue;
            to->write(line + '\n');
        }
        to->flush();
    }

    QLocalSocket* _player;
    QLocalSocket* _mpv;
    QString _name;
    QRegularExpression _drop;
    QByteArray _to_mpv;
    QByteArray _to_player;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString channel;
    for (QString& a : args) {
        if (a.startsWith(QLatin1String("--input-ipc-server="))) channel = a.mid(19);
    }
    if (channel.isEmpty()) return 2;
    const QString name = player_of(channel);
    const QString sibling = QFileInfo(channel).absolutePath() + QStringLiteral("/relay-%1.sock").arg(::getpid());
    for (QString& a : args)
        if (a.startsWith(QLatin1String("--input-ipc-server="))) a = QStringLiteral("--input-ipc-server=") + sibling;

    QRegularExpression drop;
    const QString only = qEnvironmentVariable("VELMORA_RELAY_DROP_FOR");
    if (only.isEmpty() || only == name) drop.setPattern(qEnvironmentVariable("VELMORA_RELAY_DROP"));

    QJsonArray argv_json;
    for (const QString& a : app.arguments().mid(1)) argv_json.append(a);
    record(QJsonObject{{QStringLiteral("player"), name}, {QStringLiteral("dir"), QStringLiteral("argv")},
                       {QStringLiteral("argv"), argv_json}});

    // The real mpv ends with the relay: a killed relay takes it along.
    QProcess mpv;
    const pid_t relay_pid = ::getpid();
    mpv.setChildProcessModifier([relay_pid] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != relay_pid) ::_exit(127);
    });
    mpv.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString program = qEnvironmentVariable("VELMORA_RELAY_MPV", QStringLiteral("mpv"));
    QObject::connect(&mpv, &QProcess::finished, &app, [&](int code, QProcess::ExitStatus status) {
        QFile::remove(sibling);
        record(QJsonObject{{QStringLiteral("player"), name}, {QStringLiteral("dir"), QStringLiteral("exit")},
                           {QStringLiteral("code"), code},
                           {QStringLiteral("crashed"), status == QProcess::CrashExit}});
        if (status == QProcess::CrashExit) {
            // The relay ends the way mpv did, so the player sees a crash.
            const int sig = code > 0 ? code : SIGKILL;
            ::signal(sig, SIG_DFL);
            ::raise(sig);
            ::raise(SIGKILL);
        }
        ::_exit(code);
    });
    mpv.start(program, args);
    if (!mpv.waitForStarted(30000)) return 3;
    record(QJsonObject{{QStringLiteral("player"), name}, {QStringLiteral("dir"), QStringLiteral("pid")},
                       {QStringLiteral("pid"), qint64(mpv.processId())}, {QStringLiteral("relay_pid"), qint64(relay_pid)}});

    // The player's channel opens once mpv's own does, as it would with mpv itself.
    QLocalServer server;
    QObject::connect(&server, &QLocalServer::newConnection, &app, [&] {
        while (QLocalSocket* client = server.nextPendingConnection()) {
            auto* upstream = new QLocalSocket(client);
            upstream->connectToServer(sibling);
            if (!upstream->waitForConnected(10000)) {
                client->abort();
                continue;
            }
            new Pipe(client, upstream, name, drop, client);
        }
    });
    // The connection that finds mpv's channel up stays open until the relay ends, reading and
    // dropping what comes: mpv writes its events to every client, and one closed at once makes
    // mpv log a write error of its own (a broken pipe) that a real player never causes.
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, &app, [&] {
        auto* s = new QLocalSocket(&app);
        s->connectToServer(sibling);
        if (!s->waitForConnected(50)) {
            delete s;
            return;
        }
        QObject::connect(s, &QLocalSocket::readyRead, s, [s] { s->readAll(); });
        probe.stop();
        QLocalServer::removeServer(channel);
        if (!server.listen(channel)) ::_exit(4);
    });
    probe.start();
    return app.exec();
}
