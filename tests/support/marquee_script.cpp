/*
 * Plays the helper's side of the local socket by script: it checks the arguments, connects unless
 * told not to, sends at most one message, then returns at once or runs an event loop until the
 * strip hangs up or a timer fires. A name that matches no branch, such as "mute", just stays
 * connected in silence.
 */
#include "tests/support/marquee_script.h"

#include "velmora/marquee/protocol.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace velmora::test {

int run_marquee_script(const QStringList& argv, const QString& script) {
    const auto args = marquee::parse_helper_args(argv);
    if (!args) return marquee::EXIT_BAD_ARGS;
    if (script == QLatin1String("never")) {
        QThread::sleep(30);
        return 0;
    }
    // QCoreApplication keeps references to argc and argv, so these must outlive it.
    static char name[] = "marquee-script";
    static char* qt_argv[] = {name, nullptr};
    static int qt_argc = 1;
    QCoreApplication app(qt_argc, qt_argv);
    QLocalSocket sock;
    QObject::connect(&sock, &QLocalSocket::disconnected, &app, [] { QCoreApplication::exit(0); });
    sock.connectToServer(args->server);
    if (!sock.waitForConnected(5000)) return marquee::EXIT_NO_CONNECTION;
    auto say = [&](const char* key, const marquee::Json& value) {
        marquee::Json msg = marquee::Json::object();
        msg[key] = value;
        sock.write(marquee::encode(msg));
        // Pushes the bytes out now, because "fail" returns without ever running the event loop.
        sock.waitForBytesWritten(1000);
    };
    if (script == QLatin1String("fail")) {
        say("fail", marquee::FAIL_TEXT.toStdString());
        return marquee::EXIT_NOT_PLACED;
    }
    if (script == QLatin1String("ready-exit")) {
        say("ready", true);
        QTimer::singleShot(100, &app, [] { QCoreApplication::exit(0); });
    } else if (script == QLatin1String("record")) {
        say("ready", true);
        const QString path = qEnvironmentVariable(MARQUEE_RECORD);
        QObject::connect(&sock, &QLocalSocket::readyRead, &app, [&sock, path] {
            QFile f(path);
            if (f.open(QIODevice::Append)) f.write(sock.readAll());
        });
    }
    // Ends with status 1 after a minute, so a helper whose strip never hangs up does not linger.
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(1); });
    return app.exec();
}

}  // namespace velmora::test
