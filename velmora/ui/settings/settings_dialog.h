#pragma once
// The Settings dialog: nine pages over one working copy `data` of the settings. Pages build
// their controls from `data` when first shown and keep them as members under fixed names; Save
// copies the built pages' controls back into `data` and may refuse; the caller takes `data`
// over only after Accept.

#include "velmora/base/json.h"
#include "velmora/ui/settings/page_widgets.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QDialog>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;

namespace velmora::config { class Settings; }
namespace velmora::library { class LibraryManager; }
namespace velmora::songbook { struct PrefillResult; }

namespace velmora::ui::dialogs {

class ColorButton;

// The outcome of a songbook publish, handed from the publishing thread to the dialog.
struct SongbookPublished {
    bool success = false;
    QString sentence;
    QList<QPair<QString, QString>> songs;  // (artist, title)
    // On success: the fingerprint of what was published (made on the publishing thread) and
    // the time the result was stored, in seconds since the epoch.
    QString hash;
    double published_at = 0;
};

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The tab labels, in tab order, as set on the tabs.
    static const QStringList TAB_LABELS;

    // `playing` says whether a song or a music track is loaded in the host (none: never).
    SettingsDialog(config::Settings& settings, library::LibraryManager* library, QWidget* parent = nullptr,
                   const QString& start_tab = QString(), std::function<bool()> playing = {});
    ~SettingsDialog() override;

    // A page's controls are built when its tab is first shown (building every page made the
    // first open slow); until then its members are null and Save keeps its stored values.
    // Builds page `index` into its tab now; `ensure_all_pages` does so for every page.
    void ensure_page(int index);
    void ensure_all_pages();
    bool page_built(int index) const;

    config::Settings& settings;
    library::LibraryManager* library;
    std::function<bool()> playing;
    json::Json data;

private:
    // The pages' controls of the settings they show, over `data`, and what Save writes of them.
    SettingControls _controls{data};

public:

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
    // Singer Display page
    QLineEdit* break_title = nullptr;
    QLineEdit* break_msg = nullptr;
    QLineEdit* qr_url = nullptr;
    QLineEdit* qr_image = nullptr;
    QLineEdit* qr_caption = nullptr;
    ColorButton* qr_caption_color = nullptr;
    QComboBox* qr_side = nullptr;  // item data "right" / "left"
    QSpinBox* qr_size = nullptr;
    QLineEdit* tip_venmo = nullptr;
    QLineEdit* tip_cashapp = nullptr;
    QLineEdit* tip_paypal = nullptr;
    QLineEdit* tip_other = nullptr;
    QCheckBox* tip_show_qr = nullptr;  // never shown: keeps the stored value through Save
    QCheckBox* tip_in_marquee = nullptr;
    QLineEdit* logo = nullptr;
    // Item data: "" (none), a built-in loop's name, a file path, or PICK_ENTRY.
    QComboBox* break_video = nullptr;
    QSpinBox* break_video_dim = nullptr;
    QComboBox* break_video_fit = nullptr;  // item data "fill" / "fit" / "stretch"
    QCheckBox* marq_songs = nullptr;
    QCheckBox* marq_waits = nullptr;
    QLineEdit* marq_prefix = nullptr;
    QSpinBox* name_scale = nullptr;
    QSpinBox* marq_size_break = nullptr;
    QSpinBox* marq_size_song = nullptr;
    QSpinBox* marq_speed = nullptr;
    // The background entry last really chosen (never the pick entry).
    int _last_video_i = 0;
    QLabel* _fit_label = nullptr;
    // Colors page
    QComboBox* preset = nullptr;
    QSpinBox* font_size = nullptr;
    // Colour key -> its button, in the order of DEFAULT_THEME.
    QList<QPair<QString, ColorButton*>> color_btns;
    // The application style sheet from just before this dialog's first preview (an empty
    // sheet counts as captured); nothing until then.
    std::optional<QString> _qss_before;
    // Soundboard and Memes page: (label box, path box) per pad, in pad order.
    QList<QPair<QLineEdit*, QLineEdit*>> sb_rows;
    QList<QPair<QLineEdit*, QLineEdit*>> meme_rows;
    QSpinBox* sb_vol = nullptr;
    // Audio page: item data is the mpv device name ("same" on the pads' list for "Same as karaoke").
    QComboBox* audio_dev = nullptr;
    QComboBox* sfx_dev = nullptr;
    // Advanced page
    QLineEdit* mpv_path = nullptr;
    QLineEdit* ffmpeg_path = nullptr;
    QComboBox* hwdec = nullptr;    // the item text is the stored mode
    QComboBox* gpu_pref = nullptr;  // item data "auto" / "high" / "power"
    QCheckBox* crash_reports = nullptr;
    // Songbook page
    QCheckBox* sb_enabled = nullptr;
    QLineEdit* sb_title = nullptr;
    QComboBox* sb_theme = nullptr;  // item text = look label, item data = look key
    QLineEdit* sb_slug = nullptr;
    QLabel* sb_slug_msg = nullptr;  // plain text: the address's problem or the "Check" answer
    QLineEdit* sb_form = nullptr;
    QPushButton* sb_form_test = nullptr;
    QPushButton* sb_form_fix = nullptr;
    QLabel* sb_form_msg = nullptr;  // plain text: the verdict on the form link
    QPushButton* sb_check = nullptr;
    QPushButton* sb_pub = nullptr;
    QPushButton* sb_open = nullptr;
    QPushButton* sb_copy = nullptr;
    QPushButton* sb_down = nullptr;
    QLabel* sb_status = nullptr;  // rich text: everything from outside in it is escaped
private:
    QLabel* _sb_help = nullptr;
    // The host has edited the address field in this dialog: the name no longer drives it.
    bool _sb_slug_touched = false;
    // `_sb_published` reaches the page's result handler (connected by the first publish).
    bool _sb_hooked = false;

public:
    // The background list's action entry: opens the file box, never stored.
    static const QString PICK_ENTRY;

private:
    QWidget* _library_tab();
public:
    void add_folder();
    void remove_folder();
private:
    QWidget* _outputs_tab();
    // The Video Outputs page's choices, and the records Save stores for them.
    QList<OutputChoice> _output_choices() const;
    json::Json _output_records() const;
    QWidget* _show_tab();
    QWidget* _display_tab();
public:
    // Singer Display: the background list's selection changed to `idx` (handles the pick entry).
    void pick_video(int idx);
    // Shows the "Picture fit:" row only while the chosen background is a still picture.
    void show_fit();
private:
    QWidget* _colors_tab();
    // Sets every colour button to the chosen preset's colours, then previews once.
    void _load_preset();
    // Restyles the whole application with the page's colours and text size.
    void _preview_theme();
public:
    // Every ending passes here: anything but Accept puts the look from before the preview back.
    void done(int r) override;
private:
    QWidget* _sound_tab();
    QWidget* _audio_tab();
public:
    QWidget* advanced_tab();
private:
    QWidget* _songbook_tab();
public:
    // Copies the Songbook page's five fields into `data`; checks nothing.
    void sb_collect();
    // Points the QR code at the host's online songbook page.
    void qr_use_songbook();
    // Picks a media file into `edit` (starting in the folder it names) and names an empty
    // `label_edit` after the file.
    void browse_into(QLineEdit* edit, const QString& filt, QLineEdit* label_edit = nullptr);
    void save_settings();

Q_SIGNALS:
    void rescan_requested();
    // The Audio page's device lists were filled from a listing made for this dialog.
    void audio_devices_listed();
    void sb_published(const velmora::ui::dialogs::SongbookPublished& result);
    // The service's answer to Check, Take Down or Fix it for me is shown (its box closed).
    void songbook_answered();

private:
    // Room left around the dialog on its screen, and the length from which a page's label wraps.
    static constexpr int SCREEN_MARGIN = 60;
    static constexpr int LONG_LABEL = 70;
    void _scrolling(QWidget* page, QScrollArea* scroll);
    QTabWidget* tabs = nullptr;

    // The Songbook page's handlers (settings_songbook*.cpp), named as the page calls them.
    QString url() const;  // the page address from the address field as it reads now
    void title_edited(const QString& name);
    void slug_edited();
    void check();
    void publish();
    void published(const SongbookPublished& result);
    void take_down();
    void taken_down(const std::pair<bool, QString>& result);
    void form_check();
    void form_fix();
    void form_fixed(const velmora::songbook::PrefillResult& result, const QString& slug);
    void form_test();
    // After a publish of this dialog's own succeeds, the "Picked for you" data follows on a
    // thread of its own ("SongbookPicks"), forced, with the list just published.
    void _connect_songbook_picks();
    // The folder box of "Add Folder...": a normalised-later path, or "" when cancelled.
    QString _ask_folder();
};

}  // namespace velmora::ui::dialogs

Q_DECLARE_METATYPE(velmora::ui::dialogs::SongbookPublished)
