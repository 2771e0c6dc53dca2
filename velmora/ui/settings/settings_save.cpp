// Save: copies the pages' controls into `data`, checks them and accepts the dialog.

#include "velmora/config/settings.h"
#include "velmora/ui/settings/color_button.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/ui/settings/songbook_form.h"
#include "velmora/ui/settings/stored_values.h"
#include "velmora/ui/widgets/tooltip.h"
#include "velmora/config/counts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

namespace velmora::ui::dialogs {

namespace {

// The current item's data as text, or the default of `key` when it is empty or there is none.
json::Json data_or(const QComboBox* combo, const char* key) {
    const QString v = combo->currentData().toString();
    return v.isEmpty() ? config::DEFAULT_SETTINGS().at(key) : json::from_qstring(v);
}

json::Json trimmed(const QLineEdit* edit) { return json::from_qstring(edit->text().trimmed()); }
json::Json typed(const QLineEdit* edit) { return json::from_qstring(edit->text()); }

// Nine pad entries from the rows, each merged with the entry stored at its place.
json::Json merged_pads(const QList<QPair<QLineEdit*, QLineEdit*>>& rows, const json::Json& stored) {
    json::Json pads = json::Json::array();
    for (int i = 0; i < rows.size(); ++i) {
        const json::Json old = stored.is_array() && int(stored.size()) > i ? stored[size_t(i)] : json::Json::object();
        pads.push_back(_merge_pad(old, rows[i].first->text(), rows[i].second->text().trimmed()));
    }
    return pads;
}

}  // namespace

void SettingsDialog::_save() {
    // A page never shown has no controls: its stored values are held as its controls would
    // hold them, the rest stay in `data` as they are.
    hold_unbuilt_pages(data, [this](SettingsPage page) { return page_built(page); });

    // Library
    if (page_built(LIBRARY)) {
        json::Json folders = json::Json::array();
        for (int i = 0; i < folder_list->count(); ++i)
            folders.push_back(json::from_qstring(folder_list->item(i)->text()));
        data["library_folders"] = folders;
        data["filename_pattern"] = json::from_qstring(pattern->currentText());
        data["prefer_tags"] = prefer_tags->isChecked();
        data["skip_plain_audio"] = skip_plain->isChecked();
        data["category_source"] = json::from_qstring(cat_src->currentText());
    }

    // Video Outputs
    if (page_built(OUTPUTS)) {
        json::Json outputs = json::Json::array();
        QList<OutputChoice> chosen;
        for (int i = 0; i < config::OUTPUT_COUNT; ++i) {
            OutputChoice c{i == 0 || out_enabled[i]->isChecked(), out_screen[i]->currentData().toInt()};
            chosen.append(c);
            json::Json rec = json::Json::object();
            rec["enabled"] = c.enabled;
            rec["screen"] = c.screen;
            outputs.push_back(rec);
        }
        data["outputs"] = outputs;
        if (duplicate_monitor(chosen)) {
            QMessageBox::warning(this, QStringLiteral("Monitors"),
                                 QStringLiteral("Two outputs are set to the same monitor. Pick different monitors."));
            return;
        }
    }

    // Show and Rotation
    if (page_built(SHOW)) {
        data["new_singer_position"] = json::from_qstring(new_pos->currentData().toString());
        data["auto_show_singer_display"] = auto_disp->isChecked();
        data["auto_play_next"] = auto_play->isChecked();
        data["auto_play_delay"] = auto_delay->value();
        data["sung_threshold_seconds"] = sung_thr->value();
        // The value as shown: one decimal, so 2.55 stored comes back as the shown 2.6, not 2.55.
        data["stop_fade_seconds"] = std::round(stop_fade->value() * 10.0) / 10.0;
        data["stop_fade_picture"] = stop_fade_pic->isChecked();
        data["long_song_seconds"] = long_song->value();
        data["max_key_steps"] = max_key->value();
        data["loudness_mode"] = json::from_qstring(loudness->currentData().toString());
        data["confirm_interrupt"] = confirm_interrupt->isChecked();
        data["skip_silent_start"] = skip_silent->isChecked();
    }

    // Audio (before the Singer Display)
    if (page_built(AUDIO)) {
        data["audio_device"] = data_or(audio_dev, "audio_device");
        data["sfx_device"] = data_or(sfx_dev, "sfx_device");
    }

    // Singer Display
    if (page_built(DISPLAY)) {
        data["break_title"] = typed(break_title);
        data["break_message"] = typed(break_msg);
        data["qr_url"] = trimmed(qr_url);
        data["qr_caption"] = typed(qr_caption);
        data["qr_image"] = trimmed(qr_image);
        data["qr_caption_color"] = json::from_qstring(qr_caption_color->color);
        data["qr_side"] = json::from_qstring(qr_side->currentData().toString());
        data["qr_size"] = qr_size->value();
        data["tip_venmo"] = trimmed(tip_venmo);
        data["tip_cashapp"] = trimmed(tip_cashapp);
        data["tip_paypal"] = trimmed(tip_paypal);
        data["tip_other"] = trimmed(tip_other);
        data["tip_show_qr"] = tip_show_qr->isChecked();
        data["tip_in_marquee"] = tip_in_marquee->isChecked();
        data["break_logo"] = trimmed(logo);
        const QString video = break_video->currentData().toString();
        data["break_video"] = json::from_qstring(video == PICK_ENTRY ? QString() : video);
        data["break_video_dim"] = break_video_dim->value();
        data["break_video_fit"] = data_or(break_video_fit, "break_video_fit");
        data["marquee_during_songs"] = marq_songs->isChecked();
        data["marquee_wait_times"] = marq_waits->isChecked();
        data["marquee_prefix"] = typed(marq_prefix);
        data["marquee_speed"] = marq_speed->value();
        data["marquee_size_break"] = marq_size_break->value();
        data["break_name_scale"] = name_scale->value();
        data["marquee_size_song"] = marq_size_song->value();
    }

    // Colors
    if (page_built(COLORS)) {
        data["theme_name"] = json::from_qstring(preset->currentText());
        json::Json theme = json::Json::object();
        for (const auto& [key, button] : color_btns) theme[key.toStdString()] = json::from_qstring(button->color);
        data["theme"] = theme;
        data["font_size"] = font_size->value();
    }

    // Soundboard and Memes: each row meets the entry stored at its place before the list is replaced.
    if (page_built(SOUND)) {
        data["soundboard"] = merged_pads(sb_rows, value_or(data, "soundboard", nullptr));
        data["memes"] = merged_pads(meme_rows, value_or(data, "memes", nullptr));
        data["soundboard_volume"] = sb_vol->value();
    }

    // Advanced
    if (page_built(ADVANCED)) {
        data["mpv_path"] = trimmed(mpv_path);
        data["ffmpeg_path"] = trimmed(ffmpeg_path);
        data["hwdec"] = json::from_qstring(hwdec->currentText());
        data["gpu_pref"] = data_or(gpu_pref, "gpu_pref");
        data["crash_reports"] = crash_reports->isChecked();
    }

    // Songbook: the page's fields, then (only while it is on) its checks.
    if (page_built(SONGBOOK)) _sb_collect();
    auto text_at = [this](const char* key) {
        const json::Json v = stored_value(data, key);
        return v.is_string() ? json::to_qstring(v) : QString();
    };
    const json::Json saved_link = settings["songbook_form_url"];
    const SongbookSaveCheck sb = songbook_save_check(
        json::truthy(stored_value(data, "songbook_enabled")), text_at("songbook_title"), text_at("songbook_slug"),
        text_at("songbook_form_url"), saved_link.is_string() ? json::to_qstring(saved_link) : QString());
    if (!sb.problem.isEmpty()) {
        plain_box(this, QMessageBox::Warning, QString::fromLatin1(SB_TITLE), sb.problem);
        return;
    }
    if (sb.ask_form) {
        QMessageBox box(QMessageBox::Warning, QString::fromLatin1(SB_TITLE), form_question_text(),
                        QMessageBox::NoButton, this);
        box.setInformativeText(form_question_info());
        QPushButton* fix = box.addButton(QStringLiteral("Fix the link"), QMessageBox::RejectRole);
        box.addButton(QStringLiteral("Save anyway"), QMessageBox::AcceptRole);
        box.setDefaultButton(fix);
        box.setEscapeButton(fix);
        box.exec();
        if (box.clickedButton() == fix || box.clickedButton() == nullptr) return;
    }
    accept();
}

}  // namespace velmora::ui::dialogs
