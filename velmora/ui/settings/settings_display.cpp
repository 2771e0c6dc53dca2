// The Singer Display page: what the audience screens show around the singers (the UP NEXT
// screen's words, QR code, tips, logo and background, the names' size) and the marquee.

#include "velmora/display/bgloop.h"
#include "velmora/ui/settings/color_button.h"
#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/page_widgets.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/ui/guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace velmora::ui::dialogs {

// Builds the page and runs its background list. Controls made through `_controls` show the values
// in `data` and are written back by Save; the caption colour button and the background list are
// made by hand, so each adds its own `bind`. A change of background reaches two handlers:
// pick_video notes the choice, sets Darken for a built-in loop or opens the file box, and show_fit
// shows or hides the fit row. Both use members that _display_tab sets, so they can run only once
// the page is built.
const QString SettingsDialog::PICK_ENTRY = QStringLiteral("__pick__");

namespace {

const QString QR_IMAGE_FILTER = QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)");
const QString LOGO_FILTER = QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif)");
// Three filters separated by ";;". The first takes both kinds, so a host can pick a video or a
// picture without switching the filter.
const QString BACKGROUND_FILTER = QStringLiteral(
    "Videos and pictures (*.mp4 *.mov *.mkv *.webm *.avi *.png *.jpg *.jpeg *.bmp *.webp *.gif);;"
    "Videos (*.mp4 *.mov *.mkv *.webm *.avi);;Pictures (*.png *.jpg *.jpeg *.bmp *.webp *.gif)");

// Makes a wrapping label for a sentence in the form. The caller names the text format because
// QLabel would otherwise guess from the text whether it is markup: the QR hint is plain, the tips
// line needs rich text for its <b>. The label has no parent until a layout on the page takes it
// in.
QLabel* note_label(const QString& text, Qt::TextFormat format) {
    auto* label = new QLabel;
    label->setTextFormat(format);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

QWidget* SettingsDialog::_display_tab() {
    // Made without a parent: ensure_page hands the returned page to the tab's scroll area, which
    // then owns it. The widgets added to the form, also those inside row layouts, become the
    // page's children and go with it.
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);

    using namespace config::setting;
    using Typed = SettingControls::Typed;

    // Rows 1 to 10: the break screen's words, the QR code and the tips.
    break_title = _controls.text_box(BreakTitle, Typed::as_typed);
    form->addRow(QStringLiteral("Title:"), break_title);
    break_msg = _controls.text_box(BreakMessage, Typed::as_typed);
    form->addRow(QStringLiteral("Message line:"), break_msg);

    qr_url = _controls.text_box(QrUrl, Typed::trimmed,
                                QStringLiteral("https://... (your songbook or sign-up form; leave blank for no QR code)"));
    auto* use_songbook = new QPushButton(QStringLiteral("Use my songbook"));
    use_songbook->setToolTip(QStringLiteral(
        "Point the QR code at your online songbook. Singers search, tap a song, and your sign-up form\n"
        "opens with the song filled in. 'Sign up to sing' on the songbook still opens the form blank."));
    window_guard().connect(use_songbook, &QPushButton::clicked, this, "qr_use_songbook", [this] { qr_use_songbook(); });
    auto* url_row = new QHBoxLayout;
    url_row->addWidget(qr_url, 1);
    url_row->addWidget(use_songbook);
    // QFormLayout ties a caption to its field by itself only when the field is a single widget.
    // Here the field is a layout, so caption_of is given the box that the caption belongs to; the
    // other rows with a button or a second box do the same.
    form->addRow(caption_of(QStringLiteral("QR code link:"), qr_url), url_row);

    auto* qr_hint = note_label(QStringLiteral("Tip: point the QR code at your songbook, not your form. Most singers "
                                              "skip links inside a form."),
                               Qt::PlainText);
    qr_hint->setObjectName(QStringLiteral("muted"));
    form->addRow(QString(), qr_hint);

    qr_image = _controls.text_box(QrImage, Typed::trimmed,
                                  QStringLiteral("Optional: your own QR picture (used instead of the link)"));
    auto* qr_browse = new QPushButton(QStringLiteral("Browse..."));
    auto* qr_clear = new QPushButton(QStringLiteral("Clear"));
    // The lambda holds `this`, not the box, and reads `qr_image` when clicked. No label box is
    // passed, so only the path is filled in.
    window_guard().connect(qr_browse, &QPushButton::clicked, this, "browse_into",
                           [this] { browse_into(qr_image, QR_IMAGE_FILTER); });
    // Empties the box only; the path in `data` stays until Save copies the controls back.
    window_guard().connect(qr_clear, &QPushButton::clicked, this, "_display_tab", [this] { qr_image->clear(); });
    auto* image_row = new QHBoxLayout;
    image_row->addWidget(qr_image);
    image_row->addWidget(qr_browse);
    image_row->addWidget(qr_clear);
    form->addRow(caption_of(QStringLiteral("QR code image:"), qr_image), image_row);

    qr_caption = _controls.text_box(QrCaption, Typed::as_typed,
                                    QStringLiteral("Leave blank for none (e.g. if your picture has its own words)"));
    qr_caption_color = new ColorButton(config::read_in(data, QrCaptionColor));
    // The button is not made by `_controls`, so without this binding a new colour would never be
    // saved. It reads `color` when the binding runs, not now, and writes to the `d` it is given.
    _controls.bind([this](json::Json& d) { config::store_in(d, QrCaptionColor, qr_caption_color->color); });
    auto* caption_row = new QHBoxLayout;
    caption_row->addWidget(qr_caption);
    qr_caption_color->setAccessibleName(QStringLiteral("QR caption color"));
    caption_row->addWidget(new QLabel(QStringLiteral("Color:")));
    caption_row->addWidget(qr_caption_color);
    form->addRow(caption_of(QStringLiteral("QR caption:"), qr_caption), caption_row);

    qr_side = _controls.choice_box(QrSide);
    qr_size = _controls.whole_box(QrSize, QStringLiteral(" %"), 5);
    auto* side_row = new QHBoxLayout;
    side_row->addWidget(qr_side);
    side_row->addWidget(caption_of(QStringLiteral("Size:"), qr_size));
    side_row->addWidget(qr_size);
    side_row->addStretch();
    form->addRow(caption_of(QStringLiteral("QR position:"), qr_side), side_row);

    form->addRow(QString(), note_label(QStringLiteral("<b>Tips</b> - shown on the Up Next screen and the marquee. "
                                                      "Leave blank to skip an app."),
                                       Qt::RichText));

    tip_venmo = _controls.text_box(TipVenmo, Typed::trimmed, QStringLiteral("Venmo username, e.g. StageLark"));
    tip_cashapp = _controls.text_box(TipCashapp, Typed::trimmed, QStringLiteral("Cash App $cashtag"));
    tip_paypal = _controls.text_box(TipPaypal, Typed::trimmed, QStringLiteral("PayPal.me name, e.g. StageLark"));
    // The three boxes share the one caption "Tip apps:", which cannot tell them apart, so each
    // gets a name of its own for screen readers.
    tip_venmo->setAccessibleName(QStringLiteral("Venmo username"));
    tip_cashapp->setAccessibleName(QStringLiteral("Cash App cashtag"));
    tip_paypal->setAccessibleName(QStringLiteral("PayPal.me name"));
    auto* tips_row = new QHBoxLayout;
    tips_row->addWidget(tip_venmo);
    tips_row->addWidget(tip_cashapp);
    tips_row->addWidget(tip_paypal);
    form->addRow(QStringLiteral("Tip apps:"), tips_row);
    tip_other =
        _controls.text_box(TipOther, Typed::trimmed,
                           QStringLiteral("Optional, shown as text: e.g. Zelle 816-555-0123, or Tip jar at the KJ booth"));
    form->addRow(QStringLiteral("Other tip info:"), tip_other);

    // Made but never placed: Save reads it, so the stored choice passes through unchanged.
    tip_show_qr = _controls.check_box(TipShowQr, QStringLiteral("Show tip QR codes on the Up Next screen (they take "
                                                                "turns with your sign-up QR)"));
    // The page as parent deletes the box along with the other controls. It sits in no layout, so
    // it must also be hidden explicitly: otherwise Qt would show it with the page, on top of the
    // other controls.
    tip_show_qr->setParent(page);
    tip_show_qr->setVisible(false);

    // Rows 11 and 12.
    tip_in_marquee = _controls.check_box(TipInMarquee, QStringLiteral("Add tip info to the scrolling marquee"));
    form->addRow(QString(), tip_in_marquee);
    logo = _controls.text_box(BreakLogo, Typed::trimmed);
    auto* logo_browse = new QPushButton(QStringLiteral("Browse..."));
    window_guard().connect(logo_browse, &QPushButton::clicked, this, "browse_into",
                           [this] { browse_into(logo, LOGO_FILTER); });
    auto* logo_row = new QHBoxLayout;
    logo_row->addWidget(logo);
    logo_row->addWidget(logo_browse);
    form->addRow(caption_of(QStringLiteral("Logo image:"), logo), logo_row);

    // The background list, filled and selected before its handler is connected, so building the
    // page leaves Darken at its stored value even for a built-in loop.
    const QString stored_video = config::read_in(data, BreakVideo);
    break_video = new QComboBox;
    // The empty item data is the stored form of "no background", the same value that the binding
    // below writes in place of the pick entry.
    break_video->addItem(QStringLiteral("None (plain colour)"), QString());
    for (const auto& [name, label] : display::BUILT_IN())
        break_video->addItem(label + QStringLiteral(" (built in)"), name);
    // A stored file is not among the built-in loops, so it needs an entry of its own before
    // select_data can find it. built_in_dim serves here only as a test: it has a value for a
    // built-in loop's name. The entry shows file_part of the path and keeps the full path as its
    // data.
    if (!stored_video.isEmpty() && !display::built_in_dim(stored_video))
        break_video->addItem(file_part(stored_video), stored_video);
    // Has to stay last: pick_video inserts a chosen file at this entry's index, so the entries
    // before it keep their indexes and `_last_video_i` stays valid.
    break_video->addItem(QStringLiteral("Choose a video or picture..."), PICK_ENTRY);
    select_data(break_video, stored_video);
    // Selecting the stored entry ran no handler, so the index is noted here. Left at 0, a
    // cancelled file box would jump to "None" instead of going back to the stored background.
    _last_video_i = break_video->currentIndex();
    // The pick entry is an action, never a choice: a background of it is stored as none.
    _controls.bind([this](json::Json& d) {
                       const QString video = break_video->currentData().toString();
                       config::store_in(d, BreakVideo, video == PICK_ENTRY ? QString() : video);
                   });
    // Must exist before the list's handler is connected, since pick_video writes to it.
    break_video_dim = _controls.whole_box(BreakVideoDim, QStringLiteral(" %"), 5);
    window_guard().connect(break_video, &QComboBox::currentIndexChanged, this, "pick_video",
                           [this](int idx) { pick_video(idx); });

    auto* background_row = new QHBoxLayout;
    background_row->addWidget(break_video, 1);
    background_row->addWidget(caption_of(QStringLiteral("Darken:"), break_video_dim));
    background_row->addWidget(break_video_dim);
    form->addRow(caption_of(QStringLiteral("Background:"), break_video), background_row);

    break_video_fit = _controls.choice_box(BreakVideoFit);
    // Kept as a member, unlike the other captions, because show_fit has to hide the caption
    // together with the box; hiding the box alone could leave its words on the page.
    _fit_label = new QLabel(QStringLiteral("Picture fit:"));
    form->addRow(_fit_label, break_video_fit);
    // show_fit takes no index but reads the selection itself, so it is still right when pick_video
    // has moved the selection during the same change.
    window_guard().connect(break_video, &QComboBox::currentIndexChanged, this, "show_fit", [this] { show_fit(); });
    // The first selection was made before the connection, so the row's starting state has to be
    // set by hand.
    show_fit();

    // Rows 15 to 21: the marquee and the names' size.
    marq_songs =
        _controls.check_box(MarqueeDuringSongs, QStringLiteral("Show the rotation marquee at the bottom during songs too"));
    form->addRow(QString(), marq_songs);
    marq_waits = _controls.check_box(
        MarqueeWaitTimes, QStringLiteral("Show estimated wait time after each name, e.g. Joe - (15 minutes)"));
    form->addRow(QString(), marq_waits);
    marq_prefix = _controls.text_box(MarqueePrefix, Typed::as_typed);
    form->addRow(QStringLiteral("Marquee starts with:"), marq_prefix);
    name_scale = _controls.whole_box(BreakNameScale, QStringLiteral(" %"), 10);
    form->addRow(QStringLiteral("Names size on UP NEXT screen:"), name_scale);
    const QString of_height = QStringLiteral(" % of screen height");
    marq_size_break = _controls.whole_box(MarqueeSizeBreak, of_height);
    form->addRow(QStringLiteral("Marquee size between singers:"), marq_size_break);
    marq_size_song = _controls.whole_box(MarqueeSizeSong, of_height);
    marq_size_song->setToolTip(
        QStringLiteral("Bigger = easier to read, but the lyrics area gets a bit smaller during songs"));
    form->addRow(QStringLiteral("Marquee size during songs:"), marq_size_song);
    marq_speed = _controls.whole_box(MarqueeSpeed, QString());
    form->addRow(QStringLiteral("Marquee speed:"), marq_speed);
    return page;
}

// Handles real entries and the pick entry alike. A real one becomes the entry to fall back on; the
// pick entry opens the file box, and its result is selected through the list again, which calls
// this a second time with a real entry.
void SettingsDialog::pick_video(int idx) {
    const QString choice = break_video->itemData(idx).toString();
    if (choice != PICK_ENTRY) {
        _last_video_i = idx;
        // Only built-in loops bring a Darken value of their own; "None" and files leave the box as
        // it is. The stored value does not change before Save.
        if (const auto dim = display::built_in_dim(choice)) break_video_dim->setValue(*dim);
        return;
    }
    const QString path =
        pick_media_file(this, QStringLiteral("Background video or picture for the UP NEXT screen"), BACKGROUND_FILTER);
    if (path.isEmpty()) {
        break_video->setCurrentIndex(_last_video_i);  // runs this again for that entry
        return;
    }
    {
        // Inserting at the current index moves the selection, which would report a change of
        // its own and open the box a second time.
        const QSignalBlocker quiet(break_video);
        // With the pick entry at index 4, the file goes in at 4 and the pick entry moves to 5,
        // taking the selection with it.
        break_video->insertItem(idx, file_part(path), path);
    }
    // Runs after the blocker is gone, so this change is reported: in the example the selection
    // goes from 5 to 4, and the handlers see the file's path, which also brings the fit row up to
    // date.
    break_video->setCurrentIndex(idx);
    _last_video_i = idx;
}

// Judges by the item data, since the label is only display text. Hiding the box does not change
// its value, so a chosen fit survives a switch to a video and back.
void SettingsDialog::show_fit() {
    const bool picture = display::is_image(break_video->currentData().toString());
    break_video_fit->setVisible(picture);
    _fit_label->setVisible(picture);
}

}  // namespace velmora::ui::dialogs
