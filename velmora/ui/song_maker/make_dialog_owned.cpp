/*
 * Checks whether the song typed in the dialog is already among the user's music folders and can
 * make a match the dialog's song file. search_owned stores a key of artist, title and folders,
 * then starts a worker that emits its result together with that key. owned_found takes a result
 * only while its key is still the stored one, shows it and may fill in the file; use_owned applies
 * a match on request. The finder is the one thing here kept behind a lock.
 */
#include "velmora/ui/song_maker/make_dialog.h"

#include "velmora/base/log.h"
#include "velmora/music_index/music_index.h"
#include "velmora/song_maker/folders.h"
#include "velmora/song_maker/frame.h"
#include "velmora/ui/rich_text.h"
#include "velmora/ui/song_maker/make_dialog_texts.h"
#include "velmora/ui/song_maker/make_dialog_workers.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/ui/guard.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <memory>
#include <mutex>

VELMORA_LOGGER(lcOwnedCheck, "velmora.ui.song_maker")

namespace velmora::ui::song_maker {

namespace sm = velmora::song_maker;

namespace {

std::mutex finder_lock;
OwnedFinder owned_finder;

sm::Scored run_finder(const QStringList& folders, const QString& artist, const QString& title,
                      const config::Settings* settings) {
    // The finder is copied under the lock and called after it is released, so a long search never
    // makes set_owned_finder wait.
    OwnedFinder f;
    {
        std::lock_guard lock(finder_lock);
        f = owned_finder;
    }
    if (f) return f(folders, artist, title, settings);
    return sm::find_owned(folders, artist, title, 4, settings);
}

}  // namespace

void set_owned_finder(OwnedFinder finder) {
    std::lock_guard lock(finder_lock);
    owned_finder = std::move(finder);
}

void MakeSongDialog::search_owned() {
    const auto [artist, title] = song();
    const QStringList folders = sm::music_folders(host.settings);
    // Lower case keeps a change of capitals alone from starting a new search, while a changed
    // folder list does start one.
    OwnedKey key{artist.toLower(), title.toLower(), folders};
    if (_owned_key && *_owned_key == key) return;
    _owned_key = key;
    _owned.clear();
    // Only the path owned_found filled in for the former song is dropped; a different file stays
    // when the song name changes.
    if (!file.isEmpty() && _owned_auto && file == *_owned_auto) {
        file.clear();
        _picked_by_hand = false;
        update_pass();
    }
    btn_use_owned->hide();
    // This comes after the new key is stored, so a search still running for the former song can't
    // overwrite the line.
    if (title.isEmpty() || folders.isEmpty()) {
        lbl_owned->setText(folders.isEmpty() ? owned_hint_text() : QString());
        return;
    }
    lbl_owned->setText(owned_searching_text(_esc(owned_folder_names(folders)), music_index::count_quick(folders)));

    // The worker reports through a relay of its own that belongs to no window: once this dialog
    // is gone the relay's connection to _owned_sig is gone too and the answer goes nowhere.
    auto relay = std::make_shared<sm::OwnedSearch>();
    window_guard().connect(relay.get(), &sm::OwnedSearch::done, _owned_sig, "done", &sm::OwnedSearch::done);
    const config::Settings* settings = &host.settings;
    _start_worker(QStringLiteral("songmaker-owned"), [relay, key, folders, artist = artist, title = title, settings] {
        sm::Scored res;
        try {
            res = run_finder(folders, artist, title, settings);
        } catch (...) {
            // A failed search still emits, with an empty result, so it is answered like one that
            // found nothing.
            log::exception(lcOwnedCheck(), QStringLiteral("music folder search"));
            res.clear();
        }
        Q_EMIT relay->done(QVariant::fromValue(key), QVariant::fromValue(res));
    });
}

void MakeSongDialog::owned_found(const OwnedKey& key, const sm::Scored& res) {
    // Searches can overlap: if the title goes from "Hello" to "Hello Again", the first answer
    // carries the old key and ends here.
    if (!_owned_key || !(*_owned_key == key)) return;
    _owned = res;
    if (res.empty()) {
        const int n = music_index::count_quick(sm::music_folders(host.settings));
        lbl_owned->setText(owned_none_text(n, music_index::busy()));
        btn_use_owned->hide();
        return;
    }
    const QString& p = res.front().second;
    lbl_owned->setText(owned_found_text(res));
    // A file already set is never replaced. With none set, a score of 0.75 is taken at once, while
    // 0.74 is only shown.
    if (file.isEmpty() && res.front().first >= 0.75) {
        file = p;
        _picked_by_hand = true;
        _owned_auto = p;
        update_pass();
    }
    // With the best match in use, the button is hidden if it is the sole match and reads "Pick
    // another..." if there are more; with another file in use it reads "Use this one".
    btn_use_owned->setVisible(file != p || res.size() > 1);
    btn_use_owned->setText(file != p ? QStringLiteral("Use this one") : QStringLiteral("Pick another..."));
    QStringList others;
    for (size_t i = 1; i < res.size(); ++i) others << res[i].second;
    btn_use_owned->setToolTip(others.isEmpty() ? QString()
                                                : plain_tooltip(QStringLiteral("Other matches:\n") + others.join(QLatin1Char('\n'))));
}

void MakeSongDialog::use_owned() {
    if (_owned.empty()) return;
    QString p;
    if (_owned.size() > 1) {
        QMenu menu(this);
        // The path travels as the action's data because the entry's text is reshaped for display.
        for (const auto& [score, path] : _owned) menu.addAction(owned_menu_text(path))->setData(path);
        QAction* chosen = menu.exec(btn_use_owned->mapToGlobal(btn_use_owned->rect().bottomLeft()));
        // Closing the menu without a choice leaves the file as it was.
        if (!chosen) return;
        p = chosen->data().toString();
    } else {
        p = _owned.front().second;
    }
    file = p;
    _picked_by_hand = true;
    btn_use_owned->hide();
    update_pass();
}

}  // namespace velmora::ui::song_maker
