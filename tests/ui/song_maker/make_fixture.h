#pragma once
// A make-a-song dialog over the real host window, with HOME pointed at a fresh fake home (its
// Downloads and Music folders made), no drafts, and the owned-copy search answered by the test:
// each search records what it was asked and returns what `answer_owned` set (or throws when
// `owned_throws`). The watch timer is stopped so a test runs the ticks itself.

#include "tests/support/host_window.h"
#include "tests/support/profile.h"
#include "tests/support/wait.h"
#include "velmora/song_maker/files.h"
#include "velmora/song_maker/frame.h"
#include "velmora/ui/main_window/admin/song_maker_link.h"
#include "velmora/ui/song_maker/make_dialog.h"
#include "velmora/ui/song_maker/make_dialog_workers.h"
#include "tests/support/probes.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace velmora::test {

class MakeDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        _old_home = qgetenv("HOME");
        home = make_temp_dir(QStringLiteral("home"));
        qputenv("HOME", home.toUtf8());
        downloads = mkdir(QStringLiteral("Downloads"));
        music = mkdir(QStringLiteral("Music"));
        QFile::remove(velmora::song_maker::_drafts_path());
        ui::song_maker::set_owned_finder([this](const QStringList& folders, const QString& artist, const QString& title,
                                                const config::Settings*) {
            std::lock_guard lock(_m);
            asked.append(folders.join(QLatin1Char(';')) + QLatin1Char('|') + artist + QLatin1Char('|') + title);
            if (owned_throws) throw std::runtime_error("the music folder went away");
            return _answer;
        });
    }
    void TearDown() override {
        _dialog.reset();
        // No worker of this test may run on into the next one.
        EXPECT_TRUE(wait_until([] { return ui::song_maker::running_workers() == 0; }, 20000));
        ui::song_maker::set_owned_finder({});
        velmora::song_maker::set_files_clock({});
        QFile::remove(velmora::song_maker::_drafts_path());
        qputenv("HOME", _old_home);
    }

    // A new dialog (the previous one closed), its watch stopped, its first owned search started
    // and, unless `answer_on_open` was cleared, answered.
    ui::song_maker::MakeSongDialog& open(const QString& artist = QString(), const QString& title = QString(),
                                         const QString& singer = QString()) {
        _dialog.reset();
        _answers = 0;
        _answered.reset();
        _searches_before = searches();
        _dialog = std::make_unique<ui::song_maker::MakeSongDialog>(&test::probe(host.window()).song_maker_link(), artist, title,
                                                                   singer);
        _dialog->timer->stop();
        // Every answer the dialog is handed, stale or not, in the order it gets them.
        auto* relay = _dialog->findChild<velmora::song_maker::OwnedSearch*>();
        EXPECT_TRUE(relay);
        if (relay)
            QObject::connect(relay, &velmora::song_maker::OwnedSearch::done, _dialog.get(), [this](const QVariant& key) {
                ++_answers;
                _answered = key.value<ui::song_maker::OwnedKey>();
            });
        // The first search starts from the event loop once the dialog is built.
        EXPECT_TRUE(wait_until([&] { return _dialog->_owned_key.has_value(); }));
        if (answer_on_open) settle();
        return *_dialog;
    }
    ui::song_maker::MakeSongDialog& dlg() { return *_dialog; }
    void close_dialog() { _dialog.reset(); }

    // Waits until the dialog has the answer to its latest owned search (none is started for an
    // empty title or without music folders), every search the test's finder ran for it has answered,
    // and at least `at_least` answers came in all (a search of the same key again gives an
    // answer equal to the last one).
    void settle(int at_least = 0) {
        const std::optional<ui::song_maker::OwnedKey> key = _dialog->_owned_key;
        const bool searched = key && !key->title.isEmpty() && !key->folders.isEmpty();
        EXPECT_TRUE(wait_until([&] {
            return (!searched || _answered == key) && _answers >= searches() - _searches_before && _answers >= at_least;
        }))
            << "answers " << _answers << " of " << searches() - _searches_before << " searches";
    }
    // The owned-search answers the open dialog was handed so far.
    int answers() const { return _answers; }
    int searches() {
        std::lock_guard lock(_m);
        return int(asked.size());
    }
    // What the next owned searches find.
    void answer_owned(velmora::song_maker::Scored res) {
        std::lock_guard lock(_m);
        _answer = std::move(res);
    }
    QStringList asked_list() {
        std::lock_guard lock(_m);
        return asked;
    }
    QString mkdir(const QString& name) {
        QDir(home).mkpath(name);
        return home + QLatin1Char('/') + name;
    }
    // A file of `size` bytes (zeros), made or grown in place.
    static QString write_song(const QString& path, qint64 size) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QByteArray(size, '\0'));
        return path;
    }

    HostWindow host;
    QString home, downloads, music;
    std::atomic<bool> owned_throws{false};
    // Off for a test whose finder holds the first search: open() then waits only for it to start.
    bool answer_on_open = true;

private:
    std::mutex _m;
    QStringList asked;
    velmora::song_maker::Scored _answer;
    int _answers = 0;  // owned-search answers the open dialog was handed
    int _searches_before = 0;  // searches the finder ran before the dialog opened
    std::optional<ui::song_maker::OwnedKey> _answered;  // the key of the last one
    QByteArray _old_home;
    std::unique_ptr<ui::song_maker::MakeSongDialog> _dialog;
};

}  // namespace velmora::test
