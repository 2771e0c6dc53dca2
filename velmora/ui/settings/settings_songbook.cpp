// The Songbook page: the online songbook's switch, name, look and web address, the sign-up form
// link, and the buttons that publish, open, copy and take down the page. What "Check",
// "Save && Publish Now" and "Take It Down" do is in settings_songbook_publish.cpp; the form link's
// check, fix and test in settings_songbook_form.cpp.

#include "velmora/base/text.h"
#include "velmora/base/threads.h"
#include "velmora/songbook/publisher.h"
#include "velmora/songbook/songbook.h"
#include "velmora/ui/settings/page_widgets.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/ui/settings/songbook_page.h"
#include "velmora/ui/guard.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora::ui::dialogs {

namespace {

// Limits for the name and address boxes. setMaxLength cuts text already in a box, so a stored name
// of 70 characters shows as 60 and sb_collect then stores the cut one. The address that
// title_edited fills in is held to its limit in the same way.
constexpr int TITLE_MAX = 60;
constexpr int SLUG_MAX = 40;

const char* const INTRO =
    "<b>Online Songbook</b> - a live, searchable list of your songs that singers open on their phones. Put the link "
    "in your sign-up form and you still only need <b>one QR code</b>.<br>It updates by itself when you add songs. "
    "Only artist and title are shared.<br><b>Turn this on only on the computer that has your full song library</b> "
    "(your show laptop). Your songbook shows the list from whichever computer published it last.";

// Shown as rich text, so a literal "&", "<" or ">" in the wording has to be written as an entity,
// as "&gt;" and "&amp;" are here.
const char* const HELP =
    "<b>You can skip this.</b> Publish without it and your songbook still works. Add it later if you like.<br><br>"
    "<b>Quick version</b> (singers type the song themselves): in Google Forms, open your sign-up form, click the "
    "<b>chain link</b> button at the top (older forms: <b>Send</b> \u203a link icon), tick <b>Shorten URL</b>, click "
    "<b>Copy</b> and paste it above. Then click <b>Fix it for me</b>.<br><br><b>Tap-a-song version</b> (the song is "
    "filled in for them): in your form click the <b>three dots</b> menu &gt; <b>Pre-fill form</b>. Type <b>SONG</b> in "
    "the song question (one box for everything? type <b>SONG - Name:</b>). Click <b>Get link</b>, then <b>Copy "
    "link</b>, and paste it above. The link is long - that's normal, just paste the whole thing. Click <b>Test</b> "
    "to check it.<br><br><b>Last step - put your songbook link in your form</b> so singers can find it:<br>1. Click "
    "<b>Copy Link</b> below (after you publish).<br>2. In Google Forms, click in your form's <b>description</b> (the "
    "text under the title).<br>3. Type the words singers will tap, e.g. <b>TAP HERE TO FIND YOUR SONG &amp; SIGN "
    "UP</b>.<br>4. <b>Highlight</b> those words with your mouse.<br>5. Click the <b>link button</b> (the chain icon "
    "next to <b>B</b> <i>I</i> <u>U</u>), paste your link and click <b>OK</b>.<br>The words turn blue and underlined. "
    "Google Forms saves by itself.<br><br><b>Best of all - point your QR code at your songbook</b> (Singer Display "
    "tab: <b>Use my songbook</b>). Most singers skip the link inside a form; starting at the songbook, they search, "
    "tap a song and the form fills itself in. Its <b>Sign up to sing</b> button still opens your form blank for "
    "anyone who'd rather type.";

// A label whose text is always shown as written.
QLabel* plain_label(const char* object_name = nullptr) {
    auto* label = new QLabel;
    // Plain text is set explicitly because a QLabel otherwise guesses the format; a message
    // containing "<b>" would lose its tags. Callers can therefore set messages here without
    // html_text.
    label->setTextFormat(Qt::PlainText);
    if (object_name) label->setObjectName(QString::fromLatin1(object_name));
    return label;
}

// For the fixed texts above. The text is taken as markup, so anything typed by the host would need
// html_text first.
QLabel* rich_label(const char* text) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setText(QString::fromUtf8(text));
    label->setWordWrap(true);
    return label;
}

}  // namespace

QString html_text(const QString& s) { return s.toHtmlEscaped(); }

// Gives the status line for a publish time in seconds since the epoch, or empty text when there is
// none, for example "Last updated Mar 05, 07:30 PM (12 songs)."
QString last_updated_line(double at, qint64 count) {
    // Zero stands for never published. Infinity and NaN must be turned away before the cast below,
    // since converting them to qint64 is undefined.
    if (at == 0 || !std::isfinite(at)) return QString();
    // Scaled to milliseconds before the cast, so part seconds survive: 1700000000.5 becomes
    // 1700000000500.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(at * 1000.0)).toLocalTime();
    // A fixed locale keeps the month name and AM/PM in English, like the words around them,
    // whatever language the system uses.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("Last updated ") + english.toString(when, QStringLiteral("MMM dd, hh:mm AP")) +
           QStringLiteral(" (") + text::group_thousands(count) + QStringLiteral(" songs).");
}

// Builds the page in two stages: first every control with its stored value, then the connections.
// These controls are made directly and not through _controls, so Save does not pick them up by
// itself; sb_collect has to read each one, and a new field must be added there too.
QWidget* SettingsDialog::_songbook_tab() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);

    lay->addWidget(rich_label(INTRO));

    using namespace config::setting;
    sb_enabled = new QCheckBox(QStringLiteral("Share my song list online"));
    sb_enabled->setChecked(config::read_in(data, SongbookEnabled));
    lay->addWidget(sb_enabled);

    auto* form = new QFormLayout;
    sb_title = new QLineEdit(config::read_in(data, SongbookTitle));
    sb_title->setMaxLength(TITLE_MAX);  // after the stored text: a longer one shows cut
    sb_title->setPlaceholderText(QStringLiteral("e.g. StageLark Karaoke"));
    form->addRow(QStringLiteral("Songbook name:"), sb_title);

    sb_theme = new QComboBox;
    for (const auto& [key, label] : songbook::THEMES()) sb_theme->addItem(label, key);
    // A theme key that is not in the list makes findData return -1; max then selects the first
    // theme, so the box is not left blank.
    sb_theme->setCurrentIndex(std::max(0, sb_theme->findData(songbook::theme_of(data))));
    sb_theme->setToolTip(QStringLiteral("The colors singers see on your songbook. Publish to apply it."));
    auto* preview = new QPushButton(QStringLiteral("Preview"));
    preview->setToolTip(QStringLiteral("Opens your songbook in your browser in this look (publish once first)"));
    auto* look_row = new QHBoxLayout;
    look_row->addWidget(sb_theme, 1);
    look_row->addWidget(preview);
    form->addRow(caption_of(QStringLiteral("Look:"), sb_theme), look_row);

    auto* base = plain_label();
    base->setText(songbook::PAGE_BASE.mid(songbook::PAGE_BASE.indexOf(QStringLiteral("://")) + 3));
    sb_slug = new QLineEdit(config::read_in(data, SongbookSlug));
    sb_slug->setMaxLength(SLUG_MAX);
    sb_slug->setPlaceholderText(QStringLiteral("stagelark"));
    sb_check = new QPushButton(QStringLiteral("Check"));
    auto* slug_row = new QHBoxLayout;
    slug_row->addWidget(base);
    slug_row->addWidget(sb_slug, 1);
    slug_row->addWidget(sb_check);
    form->addRow(caption_of(QStringLiteral("Web address:"), sb_slug), slug_row);
    // Starts empty; slug_edited fills it as the host types.
    sb_slug_msg = plain_label("muted");
    form->addRow(QString(), sb_slug_msg);

    sb_form = new QLineEdit(config::read_in(data, SongbookFormUrl));
    sb_form->setPlaceholderText(
        QStringLiteral("Optional - leave empty if you're not sure. Your songbook works without it."));
    sb_form_test = new QPushButton(QStringLiteral("Test"));
    sb_form_test->setToolTip(QStringLiteral("Opens your form the way a singer sees it after tapping a song"));
    sb_form_fix = new QPushButton(QStringLiteral("Fix it for me"));
    sb_form_fix->setToolTip(QStringLiteral(
        "Host opens your form the way a singer would, finds your song question and makes the link that fills in the "
        "song. It also checks your form for common slips."));
    auto* form_row = new QHBoxLayout;
    form_row->addWidget(sb_form, 1);
    form_row->addWidget(sb_form_test);
    form_row->addWidget(sb_form_fix);
    form->addRow(caption_of(QStringLiteral("Sign-up form link\n(optional):"), sb_form), form_row);
    sb_form_msg = plain_label("muted");
    sb_form_msg->setWordWrap(true);
    form->addRow(QString(), sb_form_msg);
    lay->addLayout(form);

    auto* help_toggle = new QPushButton(QStringLiteral("How do I connect my sign-up form? (form link + songbook link)"));
    help_toggle->setFlat(true);
    help_toggle->setCursor(Qt::PointingHandCursor);
    // A flat button styled to read as a link; clicking it shows or hides the help below.
    help_toggle->setStyleSheet(QStringLiteral("text-align:left; text-decoration: underline;"));
    lay->addWidget(help_toggle);
    _sb_help = rich_label(HELP);
    _sb_help->hide();
    lay->addWidget(_sb_help);

    // The doubled "&&" shows as one "&"; a single one would be taken as a shortcut marker and
    // vanish from the caption.
    sb_pub = new QPushButton(QStringLiteral("Save && Publish Now"));
    sb_open = new QPushButton(QStringLiteral("Open My Songbook"));
    sb_copy = new QPushButton(QStringLiteral("Copy Link"));
    sb_down = new QPushButton(QStringLiteral("Take It Down"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sb_pub);
    buttons->addWidget(sb_open);
    buttons->addWidget(sb_copy);
    buttons->addStretch();
    buttons->addWidget(sb_down);
    lay->addLayout(buttons);

    sb_status = new QLabel;
    // Rich text here, unlike the two message labels above, so text put into this label has to pass
    // through html_text first.
    sb_status->setTextFormat(Qt::RichText);
    sb_status->setWordWrap(true);
    // Reading the stored time can throw ValueError. It is caught here so that one bad value does
    // not stop the whole page from being built; 0 then makes last_updated_line return empty text.
    double published_at = 0;
    try {
        published_at = config::read_in(data, SongbookPublishedAt);
    } catch (const ValueError&) {
        published_at = 0;  // a value no publish stores: shown as never published
    }
    sb_status->setText(html_text(last_updated_line(published_at, config::read_in(data, SongbookCount))));
    lay->addWidget(sb_status);
    lay->addStretch(1);

    // Wiring, once every control holds its loaded value.
    window_guard().connect(sb_form, &QLineEdit::textChanged, this, "form_check", [this] { form_check(); });
    window_guard().connect(sb_form_test, &QPushButton::clicked, this, "form_test", [this] { form_test(); });
    window_guard().connect(sb_form_fix, &QPushButton::clicked, this, "_songbook_tab",
                           [this] { threads::run_guarded([this] { form_fix(); }); });
    // The stored link was put in the box before textChanged was connected, so no signal came for
    // it; this call gives it its first check. It must stay after the form controls are made.
    form_check();
    sb_status->setOpenExternalLinks(true);
    // textEdited fires for typing only, not for setText, so only the host's own edits reach
    // title_edited. The form link uses textChanged instead, which also reports text set by the
    // program.
    window_guard().connect(sb_title, &QLineEdit::textEdited, this, "title_edited",
                           [this](const QString& name) { title_edited(name); });
    window_guard().connect(sb_slug, &QLineEdit::textEdited, this, "slug_edited", [this] { slug_edited(); });
    window_guard().connect(sb_check, &QPushButton::clicked, this, "check", [this] { check(); });
    window_guard().connect(sb_pub, &QPushButton::clicked, this, "publish", [this] { publish(); });
    window_guard().connect(preview, &QPushButton::clicked, this, "_songbook_tab", [this] {
        // Takes the look chosen in the box now, saved or not, and passes it in the address, so a
        // preview stores nothing. An entry without a key falls back to the default theme.
        QString key = sb_theme->currentData().toString();
        if (key.isEmpty()) key = songbook::DEFAULT_THEME;
        QDesktopServices::openUrl(QUrl(url() + QStringLiteral("?theme=") + key));
    });
    // url() is called at the click and not when the page is built, so the button follows the
    // address box as it then reads.
    window_guard().connect(sb_open, &QPushButton::clicked, this, "_songbook_tab",
                           [this] { QDesktopServices::openUrl(QUrl(url())); });
    window_guard().connect(sb_copy, &QPushButton::clicked, this, "_songbook_tab", [this] {
        const QString address = url();
        QGuiApplication::clipboard()->setText(address);
        // The address comes from a typed field and the label shows markup, hence the escaping; the
        // clipboard gets the unescaped text.
        sb_status->setText(QStringLiteral("Link copied: ") + html_text(address));
    });
    // isHidden tells whether the label itself was hidden, while isVisible would also be false
    // whenever a parent is not on screen.
    window_guard().connect(help_toggle, &QPushButton::clicked, this, "setVisible",
                           [this] { _sb_help->setVisible(_sb_help->isHidden()); });
    window_guard().connect(sb_down, &QPushButton::clicked, this, "take_down", [this] { take_down(); });
    return page;
}

// Trims and lowers the box's text just as sb_collect does, so the link opened or copied matches
// the address Save would store: " MyBook " ends in "mybook". An empty box gives PAGE_BASE alone.
QString SettingsDialog::url() const { return songbook::PAGE_BASE + sb_slug->text().trimmed().toLower(); }

// The address follows the name only while no address is saved and the host has not edited it.
void SettingsDialog::title_edited(const QString& name) {
    // A saved address may already be in use by singers, so a new name must not change it. Once
    // slug_edited has set _sb_slug_touched, the typed address wins as well, even if the host has
    // since emptied the box.
    if (!config::read_in(data, config::setting::SongbookSlug).isEmpty() || _sb_slug_touched) return;
    // Keeps this fill-in silent: slug_edited must not run for it, or the address would count as
    // edited by the host and stop following the name.
    const QSignalBlocker block(sb_slug);
    sb_slug->setText(songbook::slugify(name));
}

void SettingsDialog::slug_edited() {
    _sb_slug_touched = true;
    // Judges the trimmed, lower-case form, which is what would be stored, while the box keeps what
    // was typed. Capitals or outer spaces are therefore not what the message is about.
    sb_slug_msg->setText(songbook::slug_problem(sb_slug->text().trimmed().toLower()));
}

// Copies the page's fields into `data`. It needs the page built, as it reads the boxes without a
// check, and save_settings calls it before songbook_save_check so that the check sees the new
// values and not the loaded ones.
void SettingsDialog::sb_collect() {
    using namespace config::setting;
    config::store_in(data, SongbookEnabled, sb_enabled->isChecked());
    config::store_in(data, SongbookTitle, sb_title->text().trimmed());
    // Stored in the same form that url() builds links from; changing one without the other would
    // make the copied link differ from the saved address.
    config::store_in(data, SongbookSlug, sb_slug->text().trimmed().toLower());
    QString theme = sb_theme->currentData().toString();
    // Same fallback as the preview button, so an entry without a key is never stored as an empty
    // theme.
    if (theme.isEmpty()) theme = songbook::DEFAULT_THEME;
    config::store_in(data, SongbookTheme, theme);
    config::store_in(data, SongbookFormUrl, songbook::clean_form_url(sb_form->text()));
}

}  // namespace velmora::ui::dialogs
