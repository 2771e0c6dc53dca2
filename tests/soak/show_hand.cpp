// The host as the program starts it (same start-up, settings, database, players), with a hand
// that works the show on command, one line on standard input each:
//
//   singer NAME  adds the singer to the rotation
//   queue PATH   queues the song file for the first singer of the rotation
//   sing         starts the next singer and waits for the turn to be in the history
//   clock        tells the local time as the program reads it
//   quit         closes the window the usual way
//
// It answers each on standard output ("hand: ready" once the players are up, then "hand:
// added", "hand: queued", "hand: sung", "hand: clock yyyy-MM-dd HH:mm:ss"), so a test can do
// something outside between two steps and kill the process at a known moment. A box the show
// brings up is told as "hand: box TITLE" and answered Yes, as a host closing the show would;
// "New night?" is answered No, as by a host who keeps the saved rotation.

#include "velmora/base/errors.h"
#include "velmora/config/paths.h"
#include "velmora/db/showdb.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "velmora/ui/main_window/show/transport.h"
#include "velmora/ui/startup.h"
#include "tests/support/probes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

using namespace velmora;

namespace {

void say(const char* line) {
    std::fprintf(stdout, "hand: %s\n", line);
    std::fflush(stdout);
}

class Hand : public QObject {
public:
    explicit Hand(ui::MainWindow* w) : QObject(w), _w(w) {
        auto* boxes = new QTimer(this);
        connect(boxes, &QTimer::timeout, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            const QMessageBox::ButtonRole role =
                box->windowTitle() == QLatin1String("New night?") ? QMessageBox::NoRole : QMessageBox::YesRole;
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == role || (role == QMessageBox::YesRole && box->buttonRole(b) == QMessageBox::AcceptRole)) {
                    say(QStringLiteral("box %1").arg(box->windowTitle()).toUtf8().constData());
                    return b->click();
                }
        });
        boxes->start(100);
        connect(&test::probe(*_w).show_manager(), &show::ShowManager::changed, this, [this] { _check_sung(); });
        auto* in = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(in, &QSocketNotifier::activated, this, [this] { _read(); });
        _wait_for_players();
    }

private:
    void _wait_for_players() {
        if (!(test::probe(*_w).playback() && test::probe(*_w).playback()->master() && test::probe(*_w).playback()->master()->alive())) {
            QTimer::singleShot(50, this, [this] { _wait_for_players(); });
            return;
        }
        say("ready");
    }

    qint64 _singer() const { return test::probe(*_w).show_manager().rotation().value(0); }
    // The turns in the first singer's history (a song sung twice counts twice).
    qint64 _sung() const {
        qint64 turns = 0;
        for (const db::HistorySong& song : _w->show_db().history(_singer())) turns += song.times;
        return turns;
    }

    void _read() {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) return;
        _line += QString::fromUtf8(buf, int(n));
        for (qsizetype at = _line.indexOf(QLatin1Char('\n')); at >= 0; at = _line.indexOf(QLatin1Char('\n'))) {
            const QString command = _line.left(at).trimmed();
            _line.remove(0, at + 1);
            _run(command);
        }
    }

    void _run(const QString& command) {
        if (command.startsWith(QLatin1String("singer "))) {
            test::probe(*_w).widgets().rotation.add_singer_edit->setText(command.mid(7));
            test::probe(*_w).rotation_control().on_add_singer();
            say("added");
        } else if (command.startsWith(QLatin1String("queue "))) {
            const QString path = command.mid(6);
            const QString name = QFileInfo(path).completeBaseName();
            const db::SongRecord song{path, name.section(QStringLiteral(" - "), 0, 0),
                                      name.section(QStringLiteral(" - "), 1), QString(), std::nullopt};
            test::probe(*_w).queue_control().queue_songs(_singer(), {song}, false);
            say("queued");
        } else if (command == QLatin1String("sing")) {
            _sung_before = _sung();
            _w->transport().on_next_singer();
        } else if (command == QLatin1String("clock")) {
            say(QStringLiteral("clock %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                    .toUtf8()
                    .constData());
        } else if (command == QLatin1String("quit")) {
            _w->close();
        }
    }

    void _check_sung() {
        if (_sung_before < 0 || _sung() <= _sung_before) return;
        _sung_before = -1;
        say("sung");
    }

    ui::MainWindow* _w;
    QString _line;
    qint64 _sung_before = -1;
};

void install_hand() {
    auto* look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, qApp, [look] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* w = qobject_cast<ui::MainWindow*>(top)) {
                look->stop();
                look->deleteLater();
                new Hand(w);
                return;
            }
        }
    });
    look->start(50);
}
Q_COREAPP_STARTUP_FUNCTION(install_hand)

}  // namespace

int main(int argc, char** argv) {
    try {
        config::init_paths();
    } catch (...) {
        std::fprintf(stderr, "%s", error_report(std::current_exception()).toLocal8Bit().constData());
        return 1;
    }
    return ui::run_host(argc, argv);
}
