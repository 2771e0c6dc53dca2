/*
 * Carries the dialog's form to and from stored drafts, which are JSON objects held under a key.
 * _draft_key ties the form to one stored draft: save_draft passes it to the store and keeps the
 * key that comes back, while an empty key means no draft is attached. _resume fills the form from
 * a found draft and then shows a banner whose links come back through resume_link. Switching
 * drafts has a fixed order: save the current form, clear it, then take over the new key.
 */
#include "velmora/ui/song_maker/make_dialog.h"

#include "velmora/base/log.h"
#include "velmora/base/text.h"
#include "velmora/ui/song_maker/make_dialog_texts.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <vector>

VELMORA_LOGGER(lcDraftsUi, "velmora.ui.song_maker")

namespace velmora::ui::song_maker {

namespace sm = velmora::song_maker;
using json::Json;

namespace {

QString text_of(const Json& d, const char* key) {
    const auto it = d.find(key);
    return it != d.end() ? json::to_qstring(*it) : QString();
}

// A value that is not a boolean counts as false, because get<bool>() would throw on it.
bool flag_of(const Json& d, const char* key) {
    const auto it = d.find(key);
    return it != d.end() && it->is_boolean() && it->get<bool>();
}

// A draft without a numeric time reads as 0.0, so the newest-first sort in _show_resume puts it
// behind dated ones.
double saved_of(const Json& d) {
    const auto it = d.find("saved");
    return it != d.end() && it->is_number() ? it->get<double>() : 0.0;
}

QString clean(const QString& s) { return text::split_ws(s).join(QLatin1Char(' ')); }

}  // namespace

Json MakeSongDialog::_draft() const {
    const auto [artist, title] = song();
    Json d = Json::object();
    d["artist"] = json::from_qstring(artist);
    d["title"] = json::from_qstring(title);
    d["singer"] = json::from_qstring(clean(ed_singer->text()));
    d["lyrics"] = json::from_qstring(ed_lyrics->toPlainText());
    d["ear"] = cb_ear->isChecked();
    d["file"] = json::from_qstring(file);
    d["picked"] = _picked_by_hand;
    d["opened"] = opened;
    return d;
}

// A form without content removes its stored draft as well, so emptying the fields leaves no old
// copy to resume.
void MakeSongDialog::save_draft() {
    const Json d = _draft();
    if (!draft_has_content(d, _blank_open)) {
        if (!_draft_key.isEmpty()) {
            sm::delete_draft(_draft_key);
            _draft_key.clear();
        }
        return;
    }
    try {
        // The key is assigned only once the store returns, so a failed save leaves the earlier key
        // in place.
        _draft_key = sm::save_draft(d, _draft_key);
    } catch (...) {
        log::exception(lcDraftsUi(), QStringLiteral("song maker draft save failed"));
    }
}

void MakeSongDialog::_resume(const QString& artist, const QString& title, const QString& singer) {
    std::optional<std::pair<QString, Json>> found;
    try {
        found = sm::find_draft(artist, title);
    } catch (...) {
        log::exception(lcDraftsUi(), QStringLiteral("song maker draft load failed"));
        found.reset();
    }
    if (!found) return;
    const auto& [key, d] = *found;
    _draft_key = key;
    // Only a call without any song takes the names from the draft; given a title alone, the artist
    // field stays as it is.
    if (artist.isEmpty() && title.isEmpty()) {
        ed_artist->setText(text_of(d, "artist"));
        ed_title->setText(text_of(d, "title"));
    }
    if (singer.isEmpty() && !text_of(d, "singer").isEmpty()) ed_singer->setText(text_of(d, "singer"));
    const QString lyrics = text_of(d, "lyrics");
    if (!lyrics.isEmpty() && text::strip(ed_lyrics->toPlainText()).isEmpty()) ed_lyrics->setPlainText(lyrics);
    cb_ear->setChecked(flag_of(d, "ear"));
    const QString f = text_of(d, "file");
    // The hand-pick mark is restored only together with a file that still exists.
    if (!f.isEmpty() && QFileInfo(f).isFile()) {
        file = f;
        _picked_by_hand = flag_of(d, "picked");
    }
    // The earlier opening time wins, so downloads since then still count: with 5000 now and 3200
    // stored, opened becomes 3200 and scan() lists from 3180.
    if (const auto it = d.find("opened"); it != d.end())
        if (const std::optional<double> was = number_of(*it); was && *was != 0.0) opened = std::min(opened, *was);
    _show_resume(d);
}

void MakeSongDialog::_show_resume(const Json& d) {
    const double now = sm::_files_now();
    const double saved = d.contains("saved") && d["saved"].is_number() ? d["saved"].get<double>() : now;
    QStringList links;
    _other_keys = QStringList();
    try {
        const Json all = sm::load_drafts();
        std::vector<std::pair<QString, const Json*>> drafts;
        for (auto it = all.begin(); it != all.end(); ++it) drafts.emplace_back(QString::fromStdString(it.key()), &it.value());
        std::stable_sort(drafts.begin(), drafts.end(),
                         [](const auto& a, const auto& b) { return saved_of(*a.second) > saved_of(*b.second); });
        for (const auto& [key, other] : drafts) {
            if (links.size() >= 4) break;
            const QString title = text_of(*other, "title");
            if (key == _draft_key || title.isEmpty()) continue;
            // The link's number is the index its key is about to get, so link n always matches
            // entry n; skipped drafts use up no number.
            links << other_draft_link(int(_other_keys->size()), title);
            _other_keys->append(key);
        }
    } catch (...) {
        // the links made so far stay
    }
    lbl_resume->setText(resume_banner_text(resume_time_text(saved, now), _blank_open, links));
    lbl_resume->show();
}

// "over" deletes the stored draft, while "new" only detaches from it and leaves it in the store.
void MakeSongDialog::resume_link(const QString& href) {
    if (href == QLatin1String("over")) {
        if (!_draft_key.isEmpty()) sm::delete_draft(_draft_key);
        _draft_key.clear();
        _clear_form(!_blank_open);
        lbl_resume->hide();
        return;
    }
    if (href == QLatin1String("new")) {
        _draft_key.clear();
        _clear_form(false);
        lbl_resume->hide();
        ed_artist->setFocus();
        return;
    }
    if (!href.startsWith(QLatin1String("draft:"))) return;
    bool ok = false;
    const int n = href.mid(6).toInt(&ok);
    if (!ok || !_other_keys || n < 0 || n >= _other_keys->size()) return;
    const QString key = _other_keys->at(n);
    const Json all = sm::load_drafts();
    const auto it = all.find(key.toStdString());
    if (it == all.end()) return;
    const Json d = *it;
    // This must run while _draft_key still names the old draft; after the switch it would write
    // the old form over the chosen one.
    save_draft();
    _clear_form(false);
    _draft_key = key;
    ed_artist->setText(text_of(d, "artist"));
    ed_title->setText(text_of(d, "title"));
    _resume(text_of(d, "artist"), text_of(d, "title"), QString());
    _autosave->stop();
    update_pass();
}

// Leaves _draft_key alone, so callers set or clear it themselves. Resetting opened keeps the watch
// from offering downloads that belong to the previous song.
void MakeSongDialog::_clear_form(bool keep_song) {
    _autosave->stop();
    if (!keep_song) {
        ed_artist->clear();
        ed_title->clear();
    }
    ed_singer->clear();
    ed_lyrics->clear();
    cb_ear->setChecked(false);
    file.clear();
    _picked_by_hand = false;
    opened = sm::_files_now();
    _sizes.clear();
    _autosave->stop();
    update_pass();
}

}  // namespace velmora::ui::song_maker
