// Save: copies the pages' controls into `data`, checks them and accepts the dialog.

#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>

#include <cmath>

namespace velmora::ui::dialogs {

void SettingsDialog::_save() {
    // Library
    json::Json folders = json::Json::array();
    for (int i = 0; i < folder_list->count(); ++i) folders.push_back(json::from_qstring(folder_list->item(i)->text()));
    data["library_folders"] = folders;
    data["filename_pattern"] = json::from_qstring(pattern->currentText());
    data["prefer_tags"] = prefer_tags->isChecked();
    data["skip_plain_audio"] = skip_plain->isChecked();
    data["category_source"] = json::from_qstring(cat_src->currentText());

    // Video Outputs
    json::Json outputs = json::Json::array();
    QList<OutputChoice> chosen;
    for (int i = 0; i < 3; ++i) {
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

    // Show and Rotation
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

    accept();
}

}  // namespace velmora::ui::dialogs
