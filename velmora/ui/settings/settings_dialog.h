#pragma once
// The Settings dialog: nine pages over one working copy `data` of the settings. Pages build
// their controls from `data` and keep them as members under fixed names; Save copies them
// back into `data` and may refuse; the caller takes `data` over only after Accept.

#include "velmora/base/json.h"

#include <QDialog>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QSpinBox;

namespace velmora::config { class Settings; }
namespace velmora::library { class LibraryManager; }

namespace velmora::ui::dialogs {

// The outcome of a songbook publish, handed from the publishing thread to the dialog.
struct SongbookPublished {
    bool success = false;
    QString sentence;
    QList<QPair<QString, QString>> songs;  // (artist, title)
};

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The tab labels, in tab order, as set on the tabs.
    static const QStringList TAB_LABELS;

    SettingsDialog(config::Settings& settings, library::LibraryManager* library, QWidget* parent = nullptr,
                   const QString& start_tab = QString());

    config::Settings& settings;
    library::LibraryManager* library;
    json::Json data;

    // Library page
    QListWidget* folder_list = nullptr;
    QComboBox* pattern = nullptr;
    QCheckBox* prefer_tags = nullptr;
    QCheckBox* skip_plain = nullptr;
    QComboBox* cat_src = nullptr;
    // Video Outputs page
    QList<QCheckBox*> out_enabled;
    QList<QComboBox*> out_screen;
    // Show and Rotation page
    QComboBox* new_pos = nullptr;
    QCheckBox* auto_disp = nullptr;
    QCheckBox* auto_play = nullptr;
    QSpinBox* auto_delay = nullptr;
    QSpinBox* sung_thr = nullptr;
    QDoubleSpinBox* stop_fade = nullptr;
    QCheckBox* stop_fade_pic = nullptr;
    QSpinBox* long_song = nullptr;
    QSpinBox* max_key = nullptr;
    QComboBox* loudness = nullptr;
    QCheckBox* confirm_interrupt = nullptr;
    QCheckBox* skip_silent = nullptr;

    QWidget* _library_tab();
    void _add_folder();
    void _remove_folder();
    QWidget* _outputs_tab();
    QWidget* _show_tab();
    QWidget* _display_tab();
    QWidget* _colors_tab();
    QWidget* _sound_tab();
    QWidget* _audio_tab();
    QWidget* _advanced_tab();
    QWidget* _songbook_tab();
    void _save();

Q_SIGNALS:
    void rescan_requested();
    void _sb_published(const velmora::ui::dialogs::SongbookPublished& result);

private:
    // The folder box of "Add Folder...": a normalised-later path, or "" when cancelled.
    QString _ask_folder();
};

}  // namespace velmora::ui::dialogs

Q_DECLARE_METATYPE(velmora::ui::dialogs::SongbookPublished)
