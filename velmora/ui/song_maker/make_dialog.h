#pragma once
// The make-a-song dialog: three steps in one window (buy the song, the song file, the lyrics)
// and "🎵 Make it", which hands a job to the window's SongMaker. Not modal; several may be open.
//
// Where the members live:
//   make_dialog_build.cpp    open_make_dialog, the constructor, _head, _song, _open
//   make_dialog_make.cpp     _update, _make, done, _out_folder, _show_credits
//   make_dialog_file.cpp     _pick, scan (the hand pick and the download watch)
//   make_dialog_owned.cpp    _search_owned, _owned_found, use_owned (a copy the host owns)
//   make_dialog_drafts.cpp   _draft, _save_draft, _resume, _show_resume, _resume_link, _clear_form
//   make_dialog_folders.cpp  music_folders (the host's own music folders list)
//   out_folder.cpp           ensure_out_folder, _make_library_root, _ask_on_top, offer_start_studio
//
// Main thread only. The worker threads it starts (the credit count, the owned-copy search, the
// studio reachability test) hand their answers back through signals and never touch a widget.

#include "velmora/ui/song_maker/maker_windows.h"
#include "velmora/base/json.h"
#include "velmora/song_maker/files.h"

#include <QDialog>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace velmora::song_maker { class CreditsFetch; class OwnedSearch; }

namespace velmora::ui::song_maker {

// What one owned-copy search looked for: the artist and title lower-cased and the folders in
// their order. Equal only when all three are.
struct OwnedKey {
    QString artist;
    QString title;
    QStringList folders;
    bool operator==(const OwnedKey&) const = default;
};

class MakeSongDialog : public QDialog {
    Q_OBJECT
public:
    // `parent` is the Qt parent window when given, else the host window.
    explicit MakeSongDialog(MakerWindowHost* win, const QString& artist = QString(), const QString& title = QString(),
                            const QString& singer = QString(), QWidget* parent = nullptr);
    ~MakeSongDialog() override;

private:
    // A step heading: a gold bold "n." and the bold step name (both inserted unescaped).
    static QLabel* _head(const QString& n, const QString& text);
public:
    // The form's (artist, title), runs of white space made one blank, ends trimmed.
    std::pair<QString, QString> song() const;
    // Hands an address to the desktop's handler; the outcome is ignored.
    void open_url(const QString& url);

    // ---- readiness and making a song (make_dialog_make.cpp) ----
    // The file and output lines, the lyrics box and "Make it" in step with the form; starts the
    // draft autosave when the song file changed since the previous pass.
    void update_pass();
private:
    // "Make it": checks the file, settles the output folder, asks who it is for, tests the
    // studio and starts the job.
    void _make();
    // Make it with the song file as it is now: the warning when it is gone, else the studio asked.
    void _make_with_file();
public:
    // The one closing path: stops the timers and saves the draft unless a song was made.
    void done(int r) override;
private:
    // songmaker_folder, "" when unset.
    QString _out_folder() const;
public:
    // The credits line for a count, or the fallback when there is none.
    void show_credits(std::optional<double> n);

    // ---- the song file: hand pick and download watch (make_dialog_file.cpp) ----
    void pick_file();
    // One look at the watched folders, listed on the "songmaker-watch" worker; `then` runs here
    // once its result has been taken. A tick of the watch timer while a listing runs does
    // nothing; any other call replaces the listing in flight.
    void scan(std::function<void()> then = {});

    // ---- the owned-music check (make_dialog_owned.cpp) ----
    void search_owned();
    void owned_found(const OwnedKey& key, const velmora::song_maker::Scored& res);
    void use_owned();

private:
    // ---- drafts and resume (make_dialog_drafts.cpp) ----
    json::Json _draft() const;
public:
    void save_draft();
private:
    void _resume(const QString& artist, const QString& title, const QString& singer);
    void _show_resume(const json::Json& d);
public:
    void resume_link(const QString& href);
private:
    void _clear_form(bool keep_song);

public:
    // ---- music folders list (make_dialog_folders.cpp) ----
    void music_folders();

    // Attributes, in the order the constructor makes them.
    MakerWindowHost* win;
    // What the dialog uses of its host, taken when it is made.
    HostServices host;
    double opened = 0.0;                     // seconds since the epoch
    QString file;                            // the song file, "" for none
    QHash<QString, qint64> _sizes;           // sizes the download watch saw
    bool _picked_by_hand = false;
    QLabel* lbl_credits = nullptr;
    velmora::song_maker::CreditsFetch* _cf = nullptr;  // only with an account key
    QLabel* lbl_resume = nullptr;
    QLineEdit* ed_artist = nullptr;
    QLineEdit* ed_title = nullptr;
    QLineEdit* ed_singer = nullptr;
    QLabel* lbl_owned = nullptr;
    QPushButton* btn_use_owned = nullptr;
    velmora::song_maker::Scored _owned;      // the last result taken, best first
    std::optional<OwnedKey> _owned_key;      // the latest search started
private:
    // done carries QVariant::fromValue(OwnedKey) and QVariant::fromValue(Scored).
    velmora::song_maker::OwnedSearch* _owned_sig = nullptr;
public:
    QTimer* _owned_timer = nullptr;          // 700 ms, single shot
    QLabel* lbl_file = nullptr;
    QCheckBox* cb_ear = nullptr;
    QPlainTextEdit* ed_lyrics = nullptr;
    QLabel* lbl_out = nullptr;
    QPushButton* btn_make = nullptr;
    QTimer* timer = nullptr;                 // the download watch, POLL_MS
    QString _draft_key;
    bool _blank_open = false;
    QTimer* _autosave = nullptr;             // 800 ms, single shot
    std::optional<QString> _owned_auto;      // unset until the check takes a file by itself
    std::optional<QStringList> _other_keys;  // unset until the banner lists other drafts
    std::optional<QString> _saved_file;      // unset before the first _update
    bool _made = false;
private:
    std::shared_ptr<QObject> _listing;      // the download watch's listing in flight (make_dialog_file.cpp)

    // The studio reachability test on a worker thread; `then` gets the answer on the GUI thread
    // (at once when no client can be made), never when the dialog closed meanwhile.
    // `last_error` is the account client's failure text.
    struct Reach {
        bool alive = false;
        bool cloud = false;
        QString base;
        QString last_error;
        QString refused;  // why no client could be made for the studio the settings name
    };
    void _reach(std::function<void(const Reach&)> then);
    // "Make it" once the studio answered: tells the host why not, or starts the job and closes.
    void _reached(const Reach& reach, const QString& artist, const QString& title, const QString& out);
    bool _asking = false;  // the studio is being asked
    bool _relisting = false;  // Make it waits for the folders to be listed again
    int _generation = 0;   // counts closings, so an answer knows the dialog ended under it

Q_SIGNALS:
    // A "Make it" that asked the studio has acted on its answer (the job started, or the host
    // was told why not).
    void studio_answered();
};

// ---- output folder and the offline studio (out_folder.cpp) ----
// The folder for made songs: songmaker_folder while it exists (made a library folder when it is
// in none), else asked once; "" when the host picks nothing.
QString ensure_out_folder(MakerWindowHost& win, QWidget* parent);
// Adds `folder` as a library folder unless it lies in one.
void _make_library_root(MakerWindowHost& win, const QString& folder);
// A Yes/No question that stays on top of every window; true only for Yes.
bool _ask_on_top(QWidget* parent, const QString& title, const QString& text);
// Tells the host the offline studio is not running and offers to start its launcher. Always false.
bool offer_start_studio(QWidget* parent);

}  // namespace velmora::ui::song_maker

Q_DECLARE_METATYPE(velmora::ui::song_maker::OwnedKey)
Q_DECLARE_METATYPE(velmora::song_maker::Scored)
