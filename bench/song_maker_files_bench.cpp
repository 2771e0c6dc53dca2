// The Song Maker's file walks, each beside its floor in the same run:
// - the download watcher over a watched folder holding 20,000 files and 5,000 sub-folders that
//   have not changed, against only listing the root and reading each entry's status once;
// - listing the music of a 100,000-file tree (cache cleared each time) against a raw
//   std::filesystem recursive walk.

#include "velmora/song_maker/files.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmora;

namespace {

// Creates an empty file, or leaves an existing one's contents alone, since there is no O_TRUNC.
// The parent folder must already exist: a failed open is passed over silently and simply yields no
// file.
void touch(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) ::close(fd);
}

// Sets access and modification time alike to `when`, in seconds since the epoch with the fraction
// dropped.
void age(const QString& path, double when) {
    struct timespec ts[2];
    ts[0].tv_sec = time_t(when);
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), ts, 0);
}

// The tree adds up as 5,000 loose files in the root plus 5,000 sub-folders of 3 files each, 20,000
// files in all.
struct Watched {
    QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/velmora-watch-bench-XXXXXX")};
    QString root;
    Watched() {
        root = tmp.path() + QStringLiteral("/Downloads");
        const double old = double(std::time(nullptr)) - 30 * 86400.0;
        QDir().mkpath(root);
        const char* exts[] = {".mp3", ".jpg", ".pdf", ".m4a", ".zip"};
        // The extensions take turns, so each gets 1,000 files: file 7 is a .pdf, as 7 % 5 = 2.
        for (int i = 0; i < 5000; ++i) touch(QStringLiteral("%1/file %2%3").arg(root).arg(i).arg(exts[i % 5]));
        for (int d = 0; d < 5000; ++d) {
            const QString sub = QStringLiteral("%1/folder %2").arg(root).arg(d);
            QDir().mkpath(sub);
            for (int i = 0; i < 3; ++i) touch(QStringLiteral("%1/%2.mp3").arg(sub).arg(i));
            // Must come after the files are made, because creating an entry in a folder sets that
            // folder's modification time to now.
            age(sub, old);
        }
    }
};

// Built on the first call and kept until the program exits, so both benchmarks read the same tree.
// They call this before their timing loops, which keeps the building out of the figures.
Watched& watched() {
    static Watched w;
    return w;
}

void BM_FindNewAudio(benchmark::State& state) {
    const QStringList roots{watched().root};
    const double since = double(std::time(nullptr)) - 20;
    for (auto _ : state) benchmark::DoNotOptimize(song_maker::find_new_audio(roots, since));
}
BENCHMARK(BM_FindNewAudio)->Unit(benchmark::kMillisecond);

void BM_FloorListRootAndStat(benchmark::State& state) {
    const QByteArray root = QFile::encodeName(watched().root);
    for (auto _ : state) {
        DIR* dir = ::opendir(root.constData());
        long n = 0;
        while (dirent* e = ::readdir(dir)) {
            struct stat st {};
            // Looking the name up relative to the open folder spares building a full path per
            // entry; flags of 0 mean symbolic links are followed.
            if (::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0) n += st.st_size > 0;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FloorListRootAndStat)->Unit(benchmark::kMillisecond);

struct Music {
    QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/velmora-own-bench-XXXXXX")};
    QString root;
    Music() {
        root = tmp.path() + QStringLiteral("/Music");
        for (int d = 0; d < 100; ++d) {
            // 100 albums spread over 37 artists, so artist folders hold two or three albums: d =
            // 40 gives "Artist 3/Album 40".
            const QString dir = QStringLiteral("%1/Artist %2/Album %3").arg(root).arg(d % 37).arg(d);
            QDir().mkpath(dir);
            // Titles are numbered through the whole tree, so no two files share one: d = 2, i = 25
            // gives "6 - Title 2025.mp3".
            for (int i = 0; i < 1000; ++i)
                touch(QStringLiteral("%1/%2 - Title %3.mp3").arg(dir).arg(i % 20 + 1).arg(d * 1000 + i));
        }
    }
};

// Made only when a music benchmark first runs, so a filtered run of the watcher pair never builds
// these 100,000 files.
Music& music() {
    static Music m;
    return m;
}

void BM_ListMusic(benchmark::State& state) {
    const QString root = music().root;
    for (auto _ : state) {
        // This runs inside the timed loop, so the clearing counts towards the result.
        song_maker::_clear_owned_cache();
        benchmark::DoNotOptimize(song_maker::_list_music(root));
    }
}
BENCHMARK(BM_ListMusic)->Unit(benchmark::kMillisecond);

void BM_FloorRawWalk(benchmark::State& state) {
    const std::filesystem::path root(QFile::encodeName(music().root).toStdString());
    for (auto _ : state) {
        // A new list per iteration makes the floor pay for collecting and freeing the paths as
        // well as for the walk.
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.push_back(e.path().string());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_FloorRawWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
