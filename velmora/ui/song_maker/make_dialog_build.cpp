/*
 * Builds the make-a-song dialog and opens it, first offering to connect the studio account when
 * sm::ready turns the settings down. The constructor lays out the three steps and wires them to
 * the methods that do the work: edits of artist or song lead through a timer to search_owned,
 * changes to the lyrics or the tick box run update_pass, and form edits restart the draft timer.
 * Its order matters, because restoring a draft can already set off handlers connected further up,
 * so the widgets and timers they use have to exist by then. The store and lyrics buttons read the
 * form when clicked and so follow later edits.
 */
#include "velmora/ui/song_maker/make_dialog.h"

#include "velmora/base/threads.h"
#include "velmora/config/paths.h"
#include "velmora/config/settings.h"
#include "velmora/song_maker/credits.h"
#include "velmora/song_maker/frame.h"
#include "velmora/song_maker/links.h"
#include "velmora/song_maker/studio.h"
#include "velmora/ui/song_maker/connect.h"
#include "velmora/ui/song_maker/song_maker.h"
#include "velmora/ui/guard.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora::ui::song_maker {

namespace sm = velmora::song_maker;

namespace {

// The maker's terms page, at the part on the rights to the music.
QString terms_url() {
    // Every trailing slash is cut off first, so the join below puts exactly one between the site
    // and the page.
    QString site = config::SITE_URL;
    while (site.endsWith(QLatin1Char('/'))) site.chop(1);
    return site + QStringLiteral("/terms.html#s13b");
}

}  // namespace

// `w` must not be null even when `parent` is given, since its services are read into `host` before
// the body runs. The body takes the settings from that member.
MakeSongDialog::MakeSongDialog(MakerWindowHost* w, const QString& artist, const QString& title,
                               const QString& singer, QWidget* parent)
    : QDialog(parent ? parent : w->services().window), win(w), host(w->services()) {
    setWindowTitle(QStringLiteral("Make a song we don't have (beta)"));
    setMinimumWidth(620);
    opened = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const config::Settings& settings = host.settings;

    auto* lay = new QVBoxLayout(this);

    // Credits line: only with an account, filled once the count comes back.
    lbl_credits = new QLabel(this);
    lbl_credits->setTextFormat(Qt::RichText);
    lbl_credits->setOpenExternalLinks(true);
    lbl_credits->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbl_credits->setStyleSheet(QStringLiteral("padding:2px 2px 6px 2px"));
    const QString key = settings.get(config::setting::StudioKey);
    // Without a key the label stays hidden and _cf stays null, so code that uses _cf has to allow
    // for that.
    if (!key.isEmpty()) {
        lbl_credits->setText(QStringLiteral("<span style='color:#9aa3b2'>🎟 Checking your song credits…</span>"));
        _cf = new sm::CreditsFetch(this);
        // Connected before start, so that no answer can come while nobody is listening.
        window_guard().connect(_cf, &sm::CreditsFetch::got, this, "show_credits",
                               [this](std::optional<double> n) { show_credits(n); });
        _cf->start(key, settings.get(config::setting::StudioCloudUrl));
    } else {
        lbl_credits->hide();
    }
    lay->addWidget(lbl_credits);

    // Resume banner: its links act inside the dialog and never open a browser.
    lbl_resume = new QLabel(this);
    lbl_resume->setTextFormat(Qt::RichText);
    lbl_resume->setWordWrap(true);
    lbl_resume->setStyleSheet(QStringLiteral("background:rgba(240,180,41,0.12);border-radius:6px;padding:6px 8px"));
    // QLabel emits linkActivated only while opening external links is off, which is its default;
    // turning it on for this label would keep clicks from reaching resume_link.
    window_guard().connect(lbl_resume, &QLabel::linkActivated, this, "resume_link",
                           [this](const QString& href) { resume_link(href); });
    lbl_resume->hide();
    lay->addWidget(lbl_resume);

    auto* grid = new QGridLayout;
    // Each caption names its box for a screen reader.
    auto plain_label = [this](const QString& text, QWidget* box) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        l->setBuddy(box);
        return l;
    };
    // The first texts go in through the constructors, before any textChanged connection exists, so
    // they start neither the search timer nor the draft timer.
    ed_artist = new QLineEdit(artist, this);
    ed_title = new QLineEdit(title, this);
    ed_singer = new QLineEdit(singer, this);
    ed_singer->setPlaceholderText(QStringLiteral("(optional) queued for them when it's ready"));
    grid->addWidget(plain_label(QStringLiteral("Artist:"), ed_artist), 0, 0);
    grid->addWidget(ed_artist, 0, 1);
    grid->addWidget(plain_label(QStringLiteral("Song:"), ed_title), 1, 0);
    grid->addWidget(ed_title, 1, 1);
    grid->addWidget(plain_label(QStringLiteral("For singer:"), ed_singer), 2, 0);
    grid->addWidget(ed_singer, 2, 1);
    lay->addLayout(grid);

    // Step 1: the stores, each searched for the song as the form holds it at the click.
    lay->addWidget(_head(QStringLiteral("1"), QStringLiteral("Buy it")));
    auto* stores = new QHBoxLayout;
    // This call with an empty song serves only to get the store names for the buttons; its
    // addresses are dropped.
    for (const auto& [name, address] : sm::store_links(QString(), QString())) {
        Q_UNUSED(address);
        auto* b = new QPushButton(QStringLiteral("🛒 ") + name, this);
        // The click asks for the links again with the current song and picks the one whose store
        // name matches. That works only while store_links gives the same names for every song, as
        // a name without a match opens nothing. The name is captured as a copy because the loop
        // variable is gone by the time of the click.
        window_guard().connect(b, &QPushButton::clicked, this, "MakeSongDialog", [this, name = name](bool) {
                    const auto [a, t] = song();
                    for (const auto& [store, url] : sm::store_links(a, t))
                        if (store == name) open_url(url);
                });
        stores->addWidget(b);
    }
    stores->addStretch(1);
    lay->addLayout(stores);

    // Step 2, first row: a copy the host already owns.
    lay->addWidget(_head(QStringLiteral("2"), QStringLiteral("The song file")));
    auto* owned_row = new QHBoxLayout;
    lbl_owned = new QLabel(this);
    lbl_owned->setTextFormat(Qt::RichText);
    lbl_owned->setWordWrap(true);
    owned_row->addWidget(lbl_owned, 1);
    btn_use_owned = new QPushButton(QStringLiteral("Use this one"), this);
    window_guard().connect(btn_use_owned, &QPushButton::clicked, this, "use_owned", [this](bool) { use_owned(); });
    btn_use_owned->hide();
    owned_row->addWidget(btn_use_owned);
    auto* folders = new QPushButton(QStringLiteral("Music folders..."), this);
    folders->setToolTip(QStringLiteral("Folders where you keep your own music (like your DJ Music folder). The Song "
                                       "Maker looks there first, so you don't buy a song you already have."));
    window_guard().connect(folders, &QPushButton::clicked, this, "music_folders", [this](bool) { music_folders(); });
    owned_row->addWidget(folders);
    lay->addLayout(owned_row);

    _owned_sig = new sm::OwnedSearch(this);
    window_guard().connect(_owned_sig, &sm::OwnedSearch::done, this, "owned_found",
                           [this](const QVariant& k, const QVariant& r) {
                // The key comes back together with the result, so the handler can tell which
                // search is being answered. A QVariant holding another type would give a
                // default-constructed value here, so the signal must carry exactly these two
                // types.
                owned_found(k.value<OwnedKey>(), r.value<sm::Scored>());
            });
    _owned_timer = new QTimer(this);
    _owned_timer->setSingleShot(true);
    // Each edit starts the timer afresh, so a search waits for a pause in typing: edits at 0, 300
    // and 600 ms lead to a single search at 1300 ms.
    _owned_timer->setInterval(700);
    window_guard().connect(_owned_timer, &QTimer::timeout, this, "search_owned", [this](auto&&...) { search_owned(); });
    window_guard().connect(ed_artist, &QLineEdit::textChanged, _owned_timer, "MakeSongDialog",
                           [this](const QString&) { _owned_timer->start(); });
    window_guard().connect(ed_title, &QLineEdit::textChanged, _owned_timer, "MakeSongDialog",
                           [this](const QString&) { _owned_timer->start(); });

    // Step 2, second row: the file in hand (or the watch's wait) and the hand pick.
    auto* file_row = new QHBoxLayout;
    // Left empty here, like lbl_owned and lbl_out; update_pass at the end of the constructor gives
    // this line its first text.
    lbl_file = new QLabel(this);
    lbl_file->setWordWrap(true);
    file_row->addWidget(lbl_file, 1);
    auto* pick = new QPushButton(QStringLiteral("Pick file..."), this);
    window_guard().connect(pick, &QPushButton::clicked, this, "pick_file", [this](bool) { pick_file(); });
    file_row->addWidget(pick);
    lay->addLayout(file_row);

    // Step 3: the lyrics, or the studio takes them down by ear.
    lay->addWidget(_head(QStringLiteral("3"), QStringLiteral("Lyrics")));
    auto* lyrics_row = new QHBoxLayout;
    auto* find = new QPushButton(QStringLiteral("🔍 Find the lyrics"), this);
    window_guard().connect(find, &QPushButton::clicked, this, "MakeSongDialog", [this](bool) {
                const auto [a, t] = song();
                open_url(sm::lyrics_link(a, t));
            });
    lyrics_row->addWidget(find);
    cb_ear = new QCheckBox(QStringLiteral("No time - let Velmora write them down by ear"), this);
    // Ticking the box changes what the form still needs, so the lyrics box and "Make it" are
    // brought into line at once.
    window_guard().connect(cb_ear, &QCheckBox::toggled, this, "update_pass", [this](bool) { update_pass(); });
    lyrics_row->addWidget(cb_ear);
    lyrics_row->addStretch(1);
    lay->addLayout(lyrics_row);

    ed_lyrics = new QPlainTextEdit(this);
    ed_lyrics->setPlaceholderText(QStringLiteral("Paste the lyrics here"));
    ed_lyrics->setMinimumHeight(170);
    ed_lyrics->setAccessibleName(QStringLiteral("Lyrics"));
    // Tab goes on to the next control; pasted lyrics keep their own tab characters.
    ed_lyrics->setTabChangesFocus(true);
    window_guard().connect(ed_lyrics, &QPlainTextEdit::textChanged, this, "update_pass", [this] { update_pass(); });
    lay->addWidget(ed_lyrics);

    auto* rights = new QLabel(this);
    rights->setTextFormat(Qt::RichText);
    rights->setOpenExternalLinks(true);
    rights->setWordWrap(true);
    rights->setStyleSheet(QStringLiteral("color:#7d8596;font-size:11px"));
    rights->setText(QStringLiteral("Only make tracks from songs you own or have the rights to use. Velmora doesn't "
                                   "supply music and isn't responsible for how it's used. <a href='") +
                    terms_url() + QStringLiteral("' style='color:#9aa3b2'>Terms</a>"));
    lay->addWidget(rights);

    auto* bottom = new QHBoxLayout;
    lbl_out = new QLabel(this);
    lbl_out->setTextFormat(Qt::PlainText);
    lbl_out->setStyleSheet(QStringLiteral("color:#9aa3b2"));
    bottom->addWidget(lbl_out, 1);
    auto* later = new QPushButton(QStringLiteral("Later"), this);
    later->setToolTip(QStringLiteral("Close this - the song stays in Songs We Didn't Have, and what you typed here is "
                                     "kept for when you open it again"));
    // QDialog::reject ends in done, so this button takes the same closing path as Escape and the
    // draft is saved there.
    window_guard().connect(later, &QPushButton::clicked, this, "reject", &QDialog::reject);
    bottom->addWidget(later);
    btn_make = new QPushButton(QStringLiteral("🎵 Make it"), this);
    // Enter in one of the single-line boxes presses this button, while in the lyrics box it starts
    // a new line.
    btn_make->setDefault(true);
    window_guard().connect(btn_make, &QPushButton::clicked, this, "_make", [this](bool) { _make(); });
    bottom->addWidget(btn_make);
    lay->addLayout(bottom);

    // The download watch.
    timer = new QTimer(this);
    window_guard().connect(timer, &QTimer::timeout, this, "scan", [this](auto&&...) { scan(); });
    // The first look at the folders comes one full interval from now, not during construction.
    timer->start(sm::POLL_MS);

    // Drafts: what the opening restores starts no save; edits after it do.
    _draft_key.clear();
    // Judged by the arguments and not by the boxes, because _resume below may fill the boxes of a
    // dialog that was opened blank.
    _blank_open = artist.isEmpty() && title.isEmpty();
    // Has to exist before _resume: restored lyrics or a restored tick can run update_pass through
    // the connections above, and update_pass may start this timer.
    _autosave = new QTimer(this);
    _autosave->setSingleShot(true);
    // Restarted by each edit like the search timer, so a burst of typing ends in one save 800 ms
    // after the last key.
    _autosave->setInterval(800);
    window_guard().connect(_autosave, &QTimer::timeout, this, "save_draft", [this](auto&&...) { save_draft(); });
    _resume(artist, title, singer);
    for (QLineEdit* ed : {ed_artist, ed_title, ed_singer})
        window_guard().connect(ed, &QLineEdit::textChanged, _autosave, "MakeSongDialog",
                               [this](const QString&) { _autosave->start(); });
    window_guard().connect(ed_lyrics, &QPlainTextEdit::textChanged, _autosave, "MakeSongDialog",
                           [this] { _autosave->start(); });
    window_guard().connect(cb_ear, &QCheckBox::toggled, _autosave, "MakeSongDialog",
                           [this](bool) { _autosave->start(); });

    // Needed even when no draft was restored: no change signal has fired then, and the file and
    // output lines and "Make it" would not yet match the form.
    update_pass();
    // The initial texts started no search timer, so the first search is asked for here. The delay
    // of 0 lets the constructor return first and runs the search from the event loop.
    window_guard().later(0, this, "search_owned", [this](auto&&...) { search_owned(); });
}

// The label is made without a parent and belongs to the caller until a layout takes it; the
// constructor adds each one straight to the dialog's layout, which gives it its parent.
QLabel* MakeSongDialog::_head(const QString& n, const QString& text) {
    auto* l = new QLabel;
    l->setText(QStringLiteral("<b style='color:#f0b429'>") + n + QStringLiteral(".</b> <b>") + text +
               QStringLiteral("</b>"));
    l->setTextFormat(Qt::RichText);
    return l;
}

// Reads the boxes afresh on each call: "  The   Band " comes out as "The Band", and a box with
// only blanks as an empty string.
std::pair<QString, QString> MakeSongDialog::song() const {
    return {ed_artist->text().simplified(), ed_title->text().simplified()};
}

void MakeSongDialog::open_url(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

// Returns without waiting for the dialog. When the account is not ready it asks, hands over to
// open_connect and is called again from there, so the dialog may open much later or not at all.
void open_make_dialog(MakerWindowHost& win, QWidget* host, const QString& artist, const QString& title,
                      const QString& singer) {
    // Used only as the parent of the question, so that it appears over whatever window is in
    // front; the dialogs themselves get `host`.
    QWidget* top = _top(host);
    if (sm::ready(&win.services().settings)) {
        auto* d = new MakeSongDialog(&win, artist, title, singer, host);
        // Nothing here keeps the pointer and each call makes a new dialog, so closing it has to
        // delete it. Otherwise closed dialogs would pile up until the host window goes.
        d->setAttribute(Qt::WA_DeleteOnClose);
        _show_on_top(d);
        return;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Connect to Velmora Studio"),
                    QStringLiteral("Song Maker makes the karaoke track with your Velmora Studio account.\n\n"
                                   "Connect this computer to your Studio account now? (One time only.)"),
                    QMessageBox::Yes | QMessageBox::No, top);
    // Escape or closing the box counts as No, and then nothing is opened.
    if (box.exec() != QMessageBox::Yes) return;
    // The host lives as long as the window the question opened over.
    QPointer<QWidget> again(host);
    // This runs after the function has returned, so artist, title and singer are captured as
    // copies, and win is used only while the host window still exists. The repeated call checks
    // sm::ready again: if the settings are still not accepted the question comes back instead of
    // the dialog.
    open_connect(win, host, [&win, again, artist, title, singer] {
        if (again) open_make_dialog(win, again, artist, title, singer);
    });
}

}  // namespace velmora::ui::song_maker

#include "moc_make_dialog.cpp"
