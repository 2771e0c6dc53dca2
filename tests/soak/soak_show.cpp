// The kill -9 soak's two halves, in one program.
//
//   velmora_soak_show drive        the host as the program starts it (same start-up, settings,
//                                  database, players), with a scripted show running in it:
//                                  singers added, songs queued, keys and tempos kept, turns
//                                  started and stopped, undo, New Night, bringing the rotation
//                                  back, background music. Every step and every committed
//                                  change of the show goes to a journal (VELMORA_SOAK_JOURNAL)
//                                  before and after, so a kill at any moment can be judged: a
//                                  step when it begins, a change once the show reports it on
//                                  the disk (db::DiskSync::synced), so the journal may hold
//                                  several steps begun and not yet done.
//                                  VELMORA_SOAK_SEED picks the steps, VELMORA_SOAK_SONGS the songs.
//                                  VELMORA_SOAK_TURNS=N ends the show after N turns, with a
//                                  song added to and taken from the library folder all through
//                                  it, and prints "soak: wal LOG CHECKPOINTED WAL_BYTES DB_BYTES":
//                                  a passive checkpoint from a connection of its own, once the
//                                  show has gone quiet.
//   velmora_soak_show check DB JOURNAL LOG
//                                  after the kill: compares the database with the journal
//                                  and the log (LOG "-": not the log); prints what was lost
//                                  or half done, and
//                                  "resume <qid>" when a song was on at the kill.

#include "tests/soak/show_state.h"
#include "velmora/base/json.h"
#include "velmora/config/paths.h"
#include "velmora/base/errors.h"
#include "velmora/bgm/engine.h"
#include "velmora/db/showdb.h"
#include "velmora/library/manager.h"
#include "velmora/mpvplayer/mpv_process.h"
#include "velmora/playback/engine.h"
#include "velmora/show/manager.h"
#include "velmora/ui/main_window/main_window.h"
#include "velmora/ui/main_window/admin/night_admin.h"
#include "velmora/ui/main_window/engines/music_control.h"
#include "velmora/ui/main_window/show/queue_control.h"
#include "velmora/ui/main_window/show/rotation_control.h"
#include "velmora/ui/main_window/show/transport.h"
#include "velmora/ui/startup.h"
#include "tests/support/probes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace velmora;

namespace {

// ---- the journal: one JSON object a line, written straight to the file ----

class Journal {
public:
    explicit Journal(const QString& path) { _fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600); }
    void write(QJsonObject o) {
        if (_fd < 0) return;
        o.insert(QStringLiteral("n"), ++_n);
        const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
        // One write a line: a kill leaves whole lines, or a last line cut short that the reader drops.
        (void)::write(_fd, line.constData(), size_t(line.size()));
    }

private:
    int _fd = -1;
    int _n = 0;
};

const QStringList NAMES = {QStringLiteral("Ann"),   QStringLiteral("Bo"),    QStringLiteral("Cy"),
                           QStringLiteral("Dee"),   QStringLiteral("Eli"),   QStringLiteral("Fay"),
                           QStringLiteral("Gus"),   QStringLiteral("Hal"),   QStringLiteral("Ida"),
                           QStringLiteral("José"), QStringLiteral("Kat"),   QStringLiteral("Lou")};

class Driver : public QObject {
public:
    Driver(ui::MainWindow* w, const QString& journal, quint64 seed, const QString& songs)
        : QObject(w), _w(w), _journal(journal), _rng(seed) {
        for (const QFileInfo& f : QDir(songs).entryInfoList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name))
            _songs << f.absoluteFilePath();
        connect(&test::probe(*_w).show_manager(), &show::ShowManager::changed, this, [this] { _snap(QStringLiteral("changed")); });
        _turns = qEnvironmentVariableIntValue("VELMORA_SOAK_TURNS");
        if (_turns > 0 && !_songs.isEmpty()) {
            // The library changes all through the show: a song comes and goes, each change read in
            // before the next is made.
            _busy_song = QDir(songs).filePath(QStringLiteral("Artist 99 - Busy.mp3"));
            connect(&test::probe(*_w).library_manager(), &library::LibraryManager::changed, this, [this] {
                if (_library_waits) {
                    _library_waits = false;
                    QTimer::singleShot(1000, this, [this] { _change_library(); });
                }
            });
        }
        auto* boxes = new QTimer(this);
        connect(boxes, &QTimer::timeout, this, [this] { _answer_boxes(); });
        boxes->start(100);
        QTimer::singleShot(0, this, [this] { _wait_for_players(); });
    }

private:
    void _snap(const QString& why) {
        _when_kept({{QStringLiteral("ev"), QStringLiteral("snap")},
                    {QStringLiteral("why"), why},
                    {QStringLiteral("state"), soak::to_json(soak::read_show_state(config::DB_PATH()))}});
    }

    // A picture of the show goes to the journal once the show counts it done: once the commits
    // it shows are reported on the disk (db::DiskSync::synced). A step begun is written at
    // once, so the journal may hold several steps begun and not yet done.
    void _when_kept(const QJsonObject& entry) {
        db::DiskSync* sync = _w->show_db().disk_sync();
        const quint64 upto = sync ? sync->committed_count() : 0;
        if (!sync || (sync->synced_count() >= upto && _unkept.isEmpty())) {
            _journal.write(entry);
            return;
        }
        if (_unkept.isEmpty() && !_watching) {
            _watching = true;
            connect(sync, &db::DiskSync::synced, this, [this](quint64 synced) { _kept_upto(synced); });
        }
        _unkept.append({upto, entry});
    }

    void _kept_upto(quint64 synced) {
        while (!_unkept.isEmpty() && _unkept.first().first <= synced) _journal.write(_unkept.takeFirst().second);
    }

    void _begin(const QString& action, const QString& what) {
        _journal.write({{QStringLiteral("ev"), QStringLiteral("begin")},
                        {QStringLiteral("action"), action},
                        {QStringLiteral("what"), what}});
    }

    void _done(const QString& action) {
        _when_kept({{QStringLiteral("ev"), QStringLiteral("done")},
                    {QStringLiteral("action"), action},
                    {QStringLiteral("status"), _w->statusBar()->currentMessage()},
                    {QStringLiteral("state"), soak::to_json(soak::read_show_state(config::DB_PATH()))}});
    }

    // A box the show brings up is answered like a host would; the resume offer either way.
    void _answer_boxes() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        QAbstractButton* pick = nullptr;
        if (box->windowTitle() == QLatin1String("Pick the song back up?")) {
            const bool resume = _rng.bounded(2) == 0;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == (resume ? QLatin1String("Resume the song") : QLatin1String("Not now"))) pick = b;
            _journal.write({{QStringLiteral("ev"), QStringLiteral("offer")}, {QStringLiteral("resume"), resume}});
            if (resume) {
                _begin(QStringLiteral("resume"), box->text());
                _pending = QStringLiteral("resume");
            }
        } else {
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::YesRole || box->buttonRole(b) == QMessageBox::AcceptRole) pick = b;
            _journal.write({{QStringLiteral("ev"), QStringLiteral("box")}, {QStringLiteral("text"), box->text()}});
        }
        if (pick)
            pick->click();
        else
            box->reject();
    }

    void _wait_for_players() {
        const bool up = test::probe(*_w).playback() && test::probe(*_w).playback()->master() && test::probe(*_w).playback()->master()->alive();
        if (!up) {
            QTimer::singleShot(100, this, [this] { _wait_for_players(); });
            return;
        }
        _snap(QStringLiteral("ready"));
        std::fprintf(stdout, "soak: ready\n");
        std::fflush(stdout);
        if (!_busy_song.isEmpty()) _change_library();
        _next_step();
    }

    void _change_library() {
        if (_quiet) return;
        if (QFileInfo::exists(_busy_song))
            QFile::remove(_busy_song);
        else
            QFile::copy(_songs.first(), _busy_song);
        _library_waits = true;
    }

    // The show is over: the song stopped, the music too, and the last library change read in;
    // then a connection of its own checkpoints the log.
    void _go_quiet() {
        _quiet = true;
        if (test::probe(*_w).playback()->loaded()) _w->transport().on_stop();
        if (test::probe(*_w).music_control().music()) test::probe(*_w).music_control().music()->stop();
        if (_library_waits) {
            connect(&test::probe(*_w).library_manager(), &library::LibraryManager::changed, this, [this] { _checkpoint(); },
                    Qt::SingleShotConnection);
            return;
        }
        _checkpoint();
    }

    void _checkpoint() {
        int log_frames = -1;
        int copied = -1;
        {
            SQLite::Database con(config::DB_PATH().toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement st(con, "PRAGMA wal_checkpoint(PASSIVE)");
            if (st.executeStep()) {
                log_frames = st.getColumn(1).getInt();
                copied = st.getColumn(2).getInt();
            }
        }
        std::fprintf(stdout, "soak: wal %d %d %lld %lld\n", log_frames, copied,
                     qlonglong(QFileInfo(config::DB_PATH() + QStringLiteral("-wal")).size()),
                     qlonglong(QFileInfo(config::DB_PATH()).size()));
        std::fflush(stdout);
    }

    void _next_step() { QTimer::singleShot(int(150 + _rng.bounded(450)), this, [this] { _step(); }); }

    void _step() {
        if (_quiet) return;
        if (QApplication::activeModalWidget()) return _next_step();
        if (!_pending.isEmpty()) _done(std::exchange(_pending, QString()));
        try {
            _one_step();
        } catch (...) {
            _journal.write({{QStringLiteral("ev"), QStringLiteral("error")},
                            {QStringLiteral("text"), velmora::error_report(std::current_exception())}});
        }
        _next_step();
    }

    qint64 _pick(const QList<qint64>& ids) { return ids.at(qsizetype(_rng.bounded(quint32(ids.size())))); }

    void _one_step() {
        ui::MainWindow& w = *_w;
        show::ShowManager& show = test::probe(w).show_manager();
        const QList<qint64> rot = show.rotation();
        const bool playing = test::probe(w).playback()->loaded();
        const quint32 roll = _rng.bounded(100u);

        if (rot.size() < 3 || roll < 8) {
            const QString name = NAMES.at(qsizetype(_rng.bounded(quint32(NAMES.size()))));
            _begin(QStringLiteral("add_singer"), name);
            test::probe(w).widgets().rotation.add_singer_edit->setText(name);
            test::probe(w).rotation_control().on_add_singer();
            return _done(QStringLiteral("add_singer"));
        }
        if (roll < 34 && !_songs.isEmpty()) {
            const qint64 sid = _pick(rot);
            const QString path = _songs.at(qsizetype(_rng.bounded(quint32(_songs.size()))));
            const QString name = QFileInfo(path).completeBaseName();
            const db::SongRecord song{path, name.section(QStringLiteral(" - "), 0, 0),
                                      name.section(QStringLiteral(" - "), 1), QString(), std::nullopt};
            _begin(QStringLiteral("queue"), QStringLiteral("%1 %2").arg(sid).arg(path));
            test::probe(w).queue_control().queue_songs(sid, {song}, false);
            return _done(QStringLiteral("queue"));
        }
        if (roll < 44) {
            const qint64 sid = _pick(rot);
            const QList<db::QueueRow> q = w.show_db().queue(sid);
            if (q.isEmpty()) return;
            const db::QueueRow& row = q.at(qsizetype(_rng.bounded(quint32(q.size()))));
            if (show.playing_item() == row.id) return;
            const int key = std::clamp(row.key + (_rng.bounded(2) ? 1 : -1), -4, 4);
            const int tempo = std::clamp(row.tempo + (_rng.bounded(2) ? 5 : -5), 80, 120);
            _begin(QStringLiteral("key_tempo"), QStringLiteral("%1 %2 %3").arg(row.id).arg(key).arg(tempo));
            show.set_item_settings(row.id, key, tempo);
            return _done(QStringLiteral("key_tempo"));
        }
        if (roll < 62 && !playing) {
            if (_turns > 0 && _turns_begun++ == _turns) return _go_quiet();
            _begin(QStringLiteral("next"), QString());
            w.transport().on_next_singer();
            return _done(QStringLiteral("next"));
        }
        // A show of many turns sings a second of each.
        if ((roll < 70 || _turns > 0) && playing && test::probe(w).playback()->time_pos() > 1.0) {
            _begin(QStringLiteral("stop"), QString());
            w.transport().on_stop();
            return _done(QStringLiteral("stop"));
        }
        if (roll < 76) {
            _begin(QStringLiteral("undo"), QString());
            test::probe(w).night_admin().on_undo_last();
            return _done(QStringLiteral("undo"));
        }
        if (roll < 79 && !playing) {
            _begin(QStringLiteral("new_night"), QString());
            test::probe(w).night_admin().new_night_steps();
            return _done(QStringLiteral("new_night"));
        }
        if (roll < 83 && !playing && show.has_prev_night()) {
            _begin(QStringLiteral("bring_back"), QString());
            test::probe(w).night_admin().on_bring_back_rotation();
            return _done(QStringLiteral("bring_back"));
        }
        if (roll < 87 && !playing && test::probe(w).music_control().music() && !_songs.isEmpty()) {
            const QString path = _songs.at(qsizetype(_rng.bounded(quint32(_songs.size()))));
            _begin(QStringLiteral("bgm"), path);
            test::probe(w).music_control().music()->play_now(path);
            return _done(QStringLiteral("bgm"));
        }
        // Otherwise a pause: the song plays on, its place is saved.
    }

    ui::MainWindow* _w;
    Journal _journal;
    QList<std::pair<quint64, QJsonObject>> _unkept;  // pictures waiting for their commits' sync
    bool _watching = false;
    QRandomGenerator _rng;
    QStringList _songs;
    QString _pending;
    int _turns = 0;               // the turns of a show that ends; 0 for a show without end
    int _turns_begun = 0;
    QString _busy_song;           // the song that comes and goes in the library
    bool _library_waits = false;  // a change not yet read in
    bool _quiet = false;
};

// Started with the application object: waits for the host window, then drives it.
void install_driver() {
    const QString journal = qEnvironmentVariable("VELMORA_SOAK_JOURNAL");
    if (journal.isEmpty()) return;
    auto* look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, qApp, [look, journal] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* w = qobject_cast<ui::MainWindow*>(top)) {
                look->stop();
                look->deleteLater();
                new Driver(w, journal, qEnvironmentVariable("VELMORA_SOAK_SEED").toULongLong(),
                           qEnvironmentVariable("VELMORA_SOAK_SONGS"));
                return;
            }
        }
    });
    look->start(50);
}
Q_COREAPP_STARTUP_FUNCTION(install_driver)

// ---- the check after a kill ----

struct Entry {
    QJsonObject o;
    QString ev() const { return o.value(QStringLiteral("ev")).toString(); }
};

int check(const QString& db_path, const QString& journal_path, const QString& log_path) {
    QFile jf(journal_path);
    if (!jf.open(QIODevice::ReadOnly)) {
        std::printf("LOSS no journal at %s\n", qPrintable(journal_path));
        return 1;
    }
    QList<Entry> entries;
    for (const QByteArray& line : jf.readAll().split('\n')) {
        const QJsonDocument d = QJsonDocument::fromJson(line);
        if (d.isObject()) entries << Entry{d.object()};
    }
    // The last committed picture, and the step that was under way after it (if any).
    std::optional<soak::ShowState> last;
    QStringList in_flight;  // steps begun and not (yet) reported done, oldest first
    QString last_action;
    QStringList statuses;
    for (const Entry& e : entries) {
        if (e.ev() == QLatin1String("snap") || e.ev() == QLatin1String("done"))
            last = soak::from_json(e.o.value(QStringLiteral("state")).toObject());
        if (e.ev() == QLatin1String("begin")) in_flight << e.o.value(QStringLiteral("action")).toString();
        if (e.ev() == QLatin1String("done")) {
            last_action = e.o.value(QStringLiteral("action")).toString();
            in_flight.removeOne(last_action);
            const QString st = e.o.value(QStringLiteral("status")).toString();
            if (!st.isEmpty()) statuses << st;
        }
        if (e.ev() == QLatin1String("error"))
            std::printf("LOSS a step failed: %s\n", qPrintable(e.o.value(QStringLiteral("text")).toString()));
    }
    if (!last) {
        std::printf("LOSS the journal holds no picture of the show\n");
        return 1;
    }
    int losses = 0;
    const soak::ShowState now = soak::read_show_state(db_path);
    const QStringList changed = soak::changed_parts(*last, now);
    // A song that was on may have ended by itself between its last picture and the kill.
    const bool song_on = last->value(QStringLiteral("state:playing_item")) != QLatin1String("-");
    // Of the queues, such an end takes out only that song.
    const auto ended_alone = [&](const QString& part) {
        if (!part.startsWith(QStringLiteral("queue:"))) return true;
        QStringList items = last->value(part).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        items.removeIf([&](const QString& item) {
            return item.startsWith(last->value(QStringLiteral("state:playing_item")) + QLatin1Char('|'));
        });
        return now.value(part) == items.join(QLatin1Char(';'));
    };
    QStringList unexplained;
    for (const QString& part : changed)
        if (!(song_on && soak::may_change(QStringLiteral("finish"), part) && ended_alone(part)) &&
            !std::any_of(in_flight.begin(), in_flight.end(), [&](const QString& a) { return soak::may_change(a, part); }))
            unexplained << part;
    for (const QString& part : unexplained) {
        ++losses;
        std::printf("LOSS %s: journal '%s' database '%s' (under way: %s)\n", qPrintable(part),
                    qPrintable(last->value(part)), qPrintable(now.value(part)),
                    in_flight.isEmpty() ? "nothing" : qPrintable(in_flight.join(QLatin1Char(','))));
    }
    // A song is sung as one step: out of the queue exactly when it is in the history.
    const QStringList moving = {QStringLiteral("next"), QStringLiteral("stop"), QStringLiteral("undo"), QStringLiteral("resume"),
                                QStringLiteral("key_tempo"), QStringLiteral("bgm"), QStringLiteral("add_singer")};
    const bool moves =
        std::all_of(in_flight.begin(), in_flight.end(), [&](const QString& a) { return moving.contains(a); });
    const int dq = soak::queued_total(now) - soak::queued_total(*last);
    const int dh = soak::history_count(now) - soak::history_count(*last);
    if (moves && dq + dh != 0) {
        ++losses;
        std::printf("LOSS half a move: queue %+d, history %+d (under way: %s)\n", dq, dh,
                    in_flight.isEmpty() ? "nothing" : qPrintable(in_flight.join(QLatin1Char(','))));
    }
    for (const QString& rule : soak::broken_rules(db_path)) {
        ++losses;
        std::printf("LOSS half done: %s\n", qPrintable(rule));
    }
    // Every step's status line reached the log before the kill ("-": not asked, after a power
    // cut). (The log may have been moved aside to ".1" meanwhile.)
    QString log;
    if (log_path == QLatin1String("-")) statuses.clear();
    for (const QString& path : {log_path + QStringLiteral(".1"), log_path}) {
        QFile lf(path);
        if (lf.open(QIODevice::ReadOnly)) log += QString::fromUtf8(lf.readAll());
    }
    for (const QString& st : statuses)
        if (!log.contains(QStringLiteral("status: ") + st)) {
            ++losses;
            std::printf("LOSS log: no line 'status: %s'\n", qPrintable(st));
        }
    std::printf("steps %lld, changes %lld, last step %s, under way %s, parts changed since %s\n",
                qlonglong(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.ev() == QLatin1String("done"); })),
                qlonglong(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.ev() == QLatin1String("snap"); })),
                last_action.isEmpty() ? "none" : qPrintable(last_action),
                in_flight.isEmpty() ? "nothing" : qPrintable(in_flight.join(QLatin1Char(','))),
                changed.isEmpty() ? "none" : qPrintable(changed.join(QLatin1Char(','))));
    const QString playing = now.value(QStringLiteral("state:playing_item"));
    if (playing != QLatin1String("-") && !playing.isEmpty()) std::printf("resume %s\n", qPrintable(playing));
    return losses == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && QLatin1String(argv[1]) == QLatin1String("check")) {
        try {
            return check(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        } catch (const std::exception& e) {
            std::printf("LOSS the database cannot be read: %s\n", e.what());
            return 1;
        }
    }
    if (argc < 2 || QLatin1String(argv[1]) != QLatin1String("drive")) {
        std::fprintf(stderr, "usage: %s drive | check DB JOURNAL LOG\n", argv[0]);
        return 2;
    }
    // The program's own start-up from here on.
    try {
        config::init_paths();
    } catch (...) {
        std::fprintf(stderr, "%s", velmora::error_report(std::current_exception()).toLocal8Bit().constData());
        return 1;
    }
    return ui::run_host(argc, argv);
}
