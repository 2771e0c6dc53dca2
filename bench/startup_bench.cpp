// Start-up and orderly close of the real program with a library of 250,000 songs, on a private
// X server, each run in a fresh copy of one generated profile (the first start of a day: the
// day's copy of the database is made).
//
//   BareWindow       the floor: a process that checks the same database file with
//                    "PRAGMA quick_check" and shows a bare Qt main window
//   StartToWindow    the host, from its start until its main window is mapped; "ratio" is its
//                    time over the floor's, measured just before in the same run
//   CopyFloor        the floor of the close: SQLite's online backup of the same database file
//                    into a new file, the least a close that keeps a backup of the show does
//   CloseWithBackup  the host, from the request to end (SIGTERM, which closes the window the
//                    usual way) until the process has ended; a backup is due, and its archive
//                    must be there afterwards; "ratio" is its time over the copy's
//   IdleMemory       the host's resident memory ("mb") with a library of 100,000, 250,000 and
//                    1,000,000 songs, idle after start-up: its search copy made and the library
//                    panel's first search (the whole library listed) answered; beside it the
//                    bare window's ("bare_mb")
//
// This program is also the floor's process: "--bare-window DB" runs the bare window.

#include "bench/bench_library.h"
#include "tests/support/profile.h"
#include "tests/support/xvfb.h"
#include "velmora/config/paths.h"
#include "velmora/db/connection.h"
#include "velmora/library/durations.h"
#include "velmora/library/names.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <memory>

#include <signal.h>
#include <sys/select.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace velmora;

namespace {

constexpr int SONGS = 250000;
const char* const BARE_FLAG = "--bare-window";
const char* const BARE_TITLE = "Velmora bare window";

using Clock = std::chrono::steady_clock;

int run_bare_window(int argc, char** argv) {
    QApplication app(argc, argv);
    {
        auto con = db::connect(QString::fromLocal8Bit(argv[2]));
        SQLite::Statement st(*con, "PRAGMA quick_check");
        st.executeStep();
    }
    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(BARE_TITLE));
    window.resize(1500, 900);
    window.show();
    return app.exec();
}

// Watches the X server for top-level windows being mapped.
class MapWatch {
public:
    explicit MapWatch(const QString& display) : _d(XOpenDisplay(display.toLocal8Bit().constData())) {
        if (!_d) return;
        XSelectInput(_d, DefaultRootWindow(_d), SubstructureNotifyMask);
        XSync(_d, False);
    }
    ~MapWatch() {
        if (_d) XCloseDisplay(_d);
    }
    bool ok() const { return _d != nullptr; }
    // Drops the events so far.
    void clear() {
        XSync(_d, False);
        while (XPending(_d)) {
            XEvent ev;
            XNextEvent(_d, &ev);
        }
    }
    // Waits until a window whose title starts with `title` is mapped; false after the timeout.
    bool wait_mapped(const char* title, int timeout_ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < end) {
            while (XPending(_d)) {
                XEvent ev;
                XNextEvent(_d, &ev);
                if (ev.type == MapNotify && has_title(ev.xmap.window, title)) return true;
            }
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(_d), &fds);
            timeval tv{0, 20000};
            select(ConnectionNumber(_d) + 1, &fds, nullptr, nullptr, &tv);
        }
        return false;
    }

private:
    bool has_title(Window w, const char* title) {
        char* name = nullptr;
        const bool match = XFetchName(_d, w, &name) && name && std::strncmp(name, title, std::strlen(title)) == 0;
        if (name) XFree(name);
        return match;
    }

    Display* _d;
};

// The X server, the watch and the generated profile, made once.
struct Setup {
    test::Xvfb xvfb{QStringLiteral("1920x1080x24")};
    std::unique_ptr<MapWatch> watch;
    QString template_dir;  // XDG_CONFIG_HOME of the generated profile
    QString runtime;
    QString db_copy;  // the database the floor checks (a copy of the profile's)
    double bare_seconds = 0;
    double copy_seconds = 0;

    Setup() {
        if (!xvfb.ok()) return;
        watch = std::make_unique<MapWatch>(xvfb.display());
        template_dir = bench::scratch().path() + QStringLiteral("/template");
        const QString data = make_profile(template_dir);
        QFile::copy(bench::library_file(SONGS), data + QStringLiteral("/velmorahost.db"));
        // The songs' folder is not there: the library keeps its rows and scans nothing. No
        // backup since a day ago: one is due on close.
        test::write_file(data + QStringLiteral("/settings.json"),
                         QStringLiteral("{\"library_folders\": [\"D:/Karaoke\"], \"last_backup_at\": %1}")
                             .arg(QDateTime::currentSecsSinceEpoch() - 86400)
                             .toUtf8());
        db_copy = bench::scratch().path() + QStringLiteral("/floor.db");
        QFile::copy(bench::library_file(SONGS), db_copy);
        runtime = bench::scratch().path() + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    bool ok() const { return xvfb.ok() && watch && watch->ok(); }

    // An empty profile at XDG_CONFIG_HOME `dir` (removed first when there); returns its data
    // folder.
    static QString make_profile(const QString& dir) {
        QDir(dir).removeRecursively();
        test::child_profile(dir);
        const QString data = dir + QStringLiteral("/VelmoraHost");
        QDir().mkpath(data);
        return data;
    }

    // A fresh copy of the generated profile; returns its XDG_CONFIG_HOME.
    QString fresh_profile() const {
        const QString dir = bench::scratch().path() + QStringLiteral("/profile");
        const QString data = make_profile(dir);
        for (const char* name : {"velmorahost.db", "settings.json"})
            QFile::copy(template_dir + QStringLiteral("/VelmoraHost/") + QLatin1String(name),
                        data + QLatin1Char('/') + QLatin1String(name));
        return dir;
    }

    std::unique_ptr<QProcess> start(const QString& program, const QStringList& args, const QString& profile) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VELMORA_MPV_EXTRA"), QStringLiteral("--vo=null --ao=null"));
        // What a child ended at once leaves in its temporary folder goes with this run's.
        const QString tmp = bench::scratch().path() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(program, args);
        p->waitForStarted(10000);
        return p;
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

const QString HOST = QStringLiteral(VELMORA_BINARY_DIR "/velmorahost");

void end_now(QProcess& p) {
    p.kill();
    p.waitForFinished(10000);
}

// The host's log in a profile.
QString host_log(const QString& profile) {
    return test::read_text(profile + QStringLiteral("/VelmoraHost/logs/velmorahost.log"));
}

void BM_BareWindow(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok()) return state.SkipWithError("no X server");
    double total = 0;
    for (auto _ : state) {
        s.watch->clear();
        const auto t0 = Clock::now();
        auto p = s.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(BARE_FLAG), s.db_copy},
                         bench::scratch().path());
        const bool shown = s.watch->wait_mapped(BARE_TITLE, 60000);
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        end_now(*p);
        if (!shown) return state.SkipWithError("the bare window did not show");
        state.SetIterationTime(secs);
        total += secs;
    }
    s.bare_seconds = total / double(state.iterations());
}

void BM_StartToWindow(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok()) return state.SkipWithError("no X server");
    double total = 0;
    for (auto _ : state) {
        const QString profile = s.fresh_profile();
        s.watch->clear();
        const auto t0 = Clock::now();
        auto p = s.start(HOST, {}, profile);
        const bool shown = s.watch->wait_mapped("Velmora Host ", 60000);
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        end_now(*p);
        if (!shown) return state.SkipWithError("the host window did not show");
        state.SetIterationTime(secs);
        total += secs;
    }
    if (s.bare_seconds > 0) state.counters["ratio"] = total / double(state.iterations()) / s.bare_seconds;
}

void BM_CopyFloor(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok()) return state.SkipWithError("no X server");
    const QString dest = bench::scratch().path() + QStringLiteral("/floor-copy.db");
    double total = 0;
    for (auto _ : state) {
        QFile::remove(dest);
        const auto t0 = Clock::now();
        {
            SQLite::Database src(s.db_copy.toStdString(), SQLite::OPEN_READONLY);
            SQLite::Database out(dest.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            sqlite3_backup* job = sqlite3_backup_init(out.getHandle(), "main", src.getHandle(), "main");
            const int step = job ? sqlite3_backup_step(job, -1) : SQLITE_ERROR;
            if (job) sqlite3_backup_finish(job);
            if (step != SQLITE_DONE) return state.SkipWithError("the copy failed");
        }
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(secs);
        total += secs;
    }
    s.copy_seconds = total / double(state.iterations());
}

void BM_CloseWithBackup(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok()) return state.SkipWithError("no X server");
    double total = 0;
    for (auto _ : state) {
        const QString profile = s.fresh_profile();
        s.watch->clear();
        auto p = s.start(HOST, {}, profile);
        if (!s.watch->wait_mapped("Velmora Host ", 60000)) {
            end_now(*p);
            return state.SkipWithError("the host window did not show");
        }
        // The start-up is over once the players are up (the first deferred work).
        QElapsedTimer waited;
        waited.start();
        while (!host_log(profile).contains(QStringLiteral("Library folder not found")) && waited.elapsed() < 60000)
            QThread::msleep(50);
        const auto t0 = Clock::now();
        ::kill(pid_t(p->processId()), SIGTERM);
        const bool ended = p->waitForFinished(120000);
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!ended) {
            end_now(*p);
            return state.SkipWithError("the host did not end");
        }
        const QStringList archives =
            QDir(profile + QStringLiteral("/Documents/Velmora Host Backups")).entryList({QStringLiteral("*.zip")});
        if (archives.isEmpty()) return state.SkipWithError("no backup was written on close");
        state.SetIterationTime(secs);
        total += secs;
    }
    if (s.copy_seconds > 0) state.counters["ratio"] = total / double(state.iterations()) / s.copy_seconds;
}

// One figure of a process's memory in MB ("VmRSS:" all it holds, "RssAnon:" its own, "RssFile:"
// files mapped), from /proc; -1 when it is gone.
double resident_mb(qint64 pid, const char* field = "VmRSS:") {
    const QByteArray status = test::read_text(QStringLiteral("/proc/%1/status").arg(pid)).toUtf8();
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// CPU time the process has used so far, in clock ticks.
qint64 cpu_ticks(qint64 pid) {
    const QString stat = test::read_text(QStringLiteral("/proc/%1/stat").arg(pid));
    const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();  // utime, stime
}

// Waits until the process has used less than 2% of a processor for a second (at most
// `timeout_ms`): its timers alone keep it a little busy.
void wait_idle(qint64 pid, int timeout_ms) {
    QElapsedTimer waited;
    waited.start();
    qint64 before = cpu_ticks(pid);
    while (waited.elapsed() < timeout_ms) {
        QThread::msleep(1000);
        const qint64 now = cpu_ticks(pid);
        if (now - before <= 2) return;
        before = now;
    }
}

void BM_IdleMemory(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok()) return state.SkipWithError("no X server");
    const int songs = int(state.range(0));
    const QString library = bench::library_file(songs);
    double mb = 0, bare_mb = 0, anon_mb = 0, file_mb = 0;
    for (auto _ : state) {
        // The bare window on the same database, idle.
        s.watch->clear();
        auto bare = s.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(BARE_FLAG), library},
                            bench::scratch().path());
        if (!s.watch->wait_mapped(BARE_TITLE, 60000)) {
            end_now(*bare);
            return state.SkipWithError("the bare window did not show");
        }
        wait_idle(bare->processId(), 30000);
        bare_mb += resident_mb(bare->processId());
        end_now(*bare);

        const QString profile = s.fresh_profile();
        const QString db = profile + QStringLiteral("/VelmoraHost/velmorahost.db");
        QFile::remove(db);
        QFile::copy(library, db);
        {
            // A library at rest: read with this program's name parser and durations already, so
            // that no re-read of every song runs at start.
            SQLite::Database con(db.toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement put(con, "INSERT OR REPLACE INTO state (k, v) VALUES (?, ?), (?, ?)");
            put.bind(1, "parser_version");
            put.bind(2, library::PARSER_VERSION.toStdString());
            put.bind(3, "duration_version");
            put.bind(4, library::DURATION_VERSION.toStdString());
            put.exec();
        }
        s.watch->clear();
        auto p = s.start(HOST, {}, profile);
        if (!s.watch->wait_mapped("Velmora Host ", 60000)) {
            end_now(*p);
            return state.SkipWithError("the host window did not show");
        }
        QElapsedTimer waited;
        waited.start();
        while (!host_log(profile).contains(QStringLiteral("Search copy ready")) && waited.elapsed() < 300000)
            QThread::msleep(100);
        wait_idle(p->processId(), 120000);
        mb += resident_mb(p->processId());
        anon_mb += resident_mb(p->processId(), "RssAnon:");
        file_mb += resident_mb(p->processId(), "RssFile:");
        end_now(*p);
    }
    state.counters["mb"] = mb / double(state.iterations());
    state.counters["bare_mb"] = bare_mb / double(state.iterations());
    state.counters["own_mb"] = anon_mb / double(state.iterations());
    state.counters["files_mb"] = file_mb / double(state.iterations());
}

BENCHMARK(BM_BareWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_StartToWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CopyFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CloseWithBackup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_IdleMemory)->Arg(100000)->Arg(250000)->Arg(1000000)->ArgName("songs")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], BARE_FLAG) == 0) return run_bare_window(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
