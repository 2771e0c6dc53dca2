/*
 * Points the index's sleeper, clock and log lines at members of the test object, so a test can
 * check pauses and messages without waiting for them. Recorders and accessors share `_m`, because
 * a background refresh calls the hooks from another thread.
 */
#pragma once
// A clean index for each test: no index file, nothing loaded, real sleeps and clock replaced by
// recorders, and the log lines of "velmora.music_index" collected.

#include "velmora/base/log.h"
#include "velmora/music_index/music_index.h"
#include "tests/support/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace velmora::test {

class MusicIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(music_index::INDEX_PATH());
        music_index::_reset_for_tests();
        music_index::set_sleeper([this](double s) {
            std::lock_guard lock(_m);
            _sleeps.push_back(s);
        });
        music_index::set_clock([this] {
            std::lock_guard lock(_m);
            return _time;
        });
        music_index::set_show_running({});
        _sink = log::add_sink([this](const log::Record& r) {
            if (r.logger != QLatin1String("velmora.music_index")) return;
            std::lock_guard lock(_m);
            _lines.append(r.text);
        });
    }
    void TearDown() override {
        // The sink and the hooks hold `this`, so they have to go before the test object does.
        log::remove_sink(_sink);
        music_index::set_sleeper({});
        music_index::set_clock({});
        music_index::set_show_running({});
        QFile::remove(music_index::INDEX_PATH());
        music_index::_reset_for_tests();
    }
    std::vector<double> sleeps() {
        std::lock_guard lock(_m);
        return _sleeps;
    }
    void clear_sleeps() {
        std::lock_guard lock(_m);
        _sleeps.clear();
    }
    QStringList lines() {
        std::lock_guard lock(_m);
        return _lines;
    }
    void set_time(double t) {
        std::lock_guard lock(_m);
        _time = t;
    }
    // Writes a file of `bytes` bytes (making its folder) and returns its path.
    static QString touch(const QString& path, int bytes = 1) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // WriteOnly truncates a file that exists, so a second call with another count changes its
        // size.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        return path;
    }
    // Copies the table while `_lock` is held, so checks work on the copy and not on the live
    // table.
    static music_index::Files files() {
        std::lock_guard lock(music_index::_lock);
        return music_index::_files;
    }

    std::mutex _m;
    std::vector<double> _sleeps;
    QStringList _lines;
    // Stands still until a test moves it, which lets the limits be stepped by exact seconds.
    double _time = 1'000'000.0;
    int _sink = 0;
};

}  // namespace velmora::test
