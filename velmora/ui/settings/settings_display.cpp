// The Singer Display page: what the audience screens show around the singers (the UP NEXT
// screen's words, QR code, tips, logo and background, the names' size) and the marquee.

#include "velmora/display/bgloop.h"
#include "velmora/ui/settings/color_button.h"
#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/page_widgets.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"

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

const QString SettingsDialog::PICK_ENTRY = QStringLiteral("__pick__");

namespace {

const QString QR_IMAGE_FILTER = QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)");
const QString LOGO_FILTER = QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif)");
const QString BACKGROUND_FILTER = QStringLiteral(
    "Videos and pictures (*.mp4 *.mov *.mkv *.webm *.avi *.png *.jpg *.jpeg *.bmp *.webp *.gif);;"
    "Videos (*.mp4 *.mov *.mkv *.webm *.avi);;Pictures (*.png *.jpg *.jpeg *.bmp *.webp *.gif)");

QString stored_text(const json::Json& data, const char* key) {
    return json::to_qstring(stored_value(data, key));
}

QLineEdit* line_edit(const QString& text, const QString& placeholder = QString()) {
    auto* edit = new QLineEdit(text);
    if (!placeholder.isEmpty()) edit->setPlaceholderText(placeholder);
    return edit;
}

QCheckBox* check_box(const QString& text, const json::Json& stored) {
    auto* box = new QCheckBox(text);
    box->setChecked(json::truthy(stored));
    return box;
}

QLabel* note_label(const QString& text, Qt::TextFormat format) {
    auto* label = new QLabel;
    label->setTextFormat(format);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

QWidget* SettingsDialog::_display_tab() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);

    // Rows 1 to 10: the break screen's words, the QR code and the tips.
    break_title = line_edit(stored_text(data, "break_title"));
    form->addRow(QStringLiteral("Title:"), break_title);
    break_msg = line_edit(stored_text(data, "break_message"));
    form->addRow(QStringLiteral("Message line:"), break_msg);

    qr_url = line_edit(stored_text(data, "qr_url"),
                       QStringLiteral("https://... (your songbook or sign-up form; leave blank for no QR code)"));
    auto* use_songbook = new QPushButton(QStringLiteral("Use my songbook"));
    use_songbook->setToolTip(QStringLiteral(
        "Point the QR code at your online songbook. Singers search, tap a song, and your sign-up form\n"
        "opens with the song filled in. 'Sign up to sing' on the songbook still opens the form blank."));
    connect(use_songbook, &QPushButton::clicked, this, [this] { _qr_use_songbook(); });
    auto* url_row = new QHBoxLayout;
    url_row->addWidget(qr_url, 1);
    url_row->addWidget(use_songbook);
    form->addRow(caption_of(QStringLiteral("QR code link:"), qr_url), url_row);

    auto* qr_hint = note_label(QStringLiteral("Tip: point the QR code at your songbook, not your form. Most singers "
                                              "skip links inside a form."),
                               Qt::PlainText);
    qr_hint->setObjectName(QStringLiteral("muted"));
    form->addRow(QString(), qr_hint);

    qr_image = line_edit(stored_text(data, "qr_image"),
                         QStringLiteral("Optional: your own QR picture (used instead of the link)"));
    auto* qr_browse = new QPushButton(QStringLiteral("Browse..."));
    auto* qr_clear = new QPushButton(QStringLiteral("Clear"));
    connect(qr_browse, &QPushButton::clicked, this, [this] { _browse_into(qr_image, QR_IMAGE_FILTER); });
    connect(qr_clear, &QPushButton::clicked, this, [this] { qr_image->clear(); });
    auto* image_row = new QHBoxLayout;
    image_row->addWidget(qr_image);
    image_row->addWidget(qr_browse);
    image_row->addWidget(qr_clear);
    form->addRow(caption_of(QStringLiteral("QR code image:"), qr_image), image_row);

    qr_caption = line_edit(stored_text(data, "qr_caption"),
                           QStringLiteral("Leave blank for none (e.g. if your picture has its own words)"));
    qr_caption_color = new ColorButton(stored_text(data, "qr_caption_color"));
    auto* caption_row = new QHBoxLayout;
    caption_row->addWidget(qr_caption);
    qr_caption_color->setAccessibleName(QStringLiteral("QR caption color"));
    caption_row->addWidget(new QLabel(QStringLiteral("Color:")));
    caption_row->addWidget(qr_caption_color);
    form->addRow(caption_of(QStringLiteral("QR caption:"), qr_caption), caption_row);

    qr_side = new QComboBox;
    add_choices(qr_side, QR_SIDES());
    select_data(qr_side, stored_text(data, "qr_side"));
    qr_size = whole_box(config::QR_SIZE, QStringLiteral(" %"), data, 5);
    auto* side_row = new QHBoxLayout;
    side_row->addWidget(qr_side);
    side_row->addWidget(caption_of(QStringLiteral("Size:"), qr_size));
    side_row->addWidget(qr_size);
    side_row->addStretch();
    form->addRow(caption_of(QStringLiteral("QR position:"), qr_side), side_row);

    form->addRow(QString(), note_label(QStringLiteral("<b>Tips</b> - shown on the Up Next screen and the marquee. "
                                                      "Leave blank to skip an app."),
                                       Qt::RichText));

    tip_venmo = line_edit(stored_text(data, "tip_venmo"), QStringLiteral("Venmo username, e.g. StageLark"));
    tip_cashapp = line_edit(stored_text(data, "tip_cashapp"), QStringLiteral("Cash App $cashtag"));
    tip_paypal = line_edit(stored_text(data, "tip_paypal"), QStringLiteral("PayPal.me name, e.g. StageLark"));
    tip_venmo->setAccessibleName(QStringLiteral("Venmo username"));
    tip_cashapp->setAccessibleName(QStringLiteral("Cash App cashtag"));
    tip_paypal->setAccessibleName(QStringLiteral("PayPal.me name"));
    auto* tips_row = new QHBoxLayout;
    tips_row->addWidget(tip_venmo);
    tips_row->addWidget(tip_cashapp);
    tips_row->addWidget(tip_paypal);
    form->addRow(QStringLiteral("Tip apps:"), tips_row);
    tip_other = line_edit(stored_text(data, "tip_other"),
                          QStringLiteral("Optional, shown as text: e.g. Zelle 816-555-0123, or Tip jar at the KJ booth"));
    form->addRow(QStringLiteral("Other tip info:"), tip_other);

    // Made but never placed: Save reads it, so the stored choice passes through unchanged.
    tip_show_qr = check_box(QStringLiteral("Show tip QR codes on the Up Next screen (they take turns with your "
                                           "sign-up QR)"),
                            stored_value(data, "tip_show_qr"));
    tip_show_qr->setParent(page);
    tip_show_qr->setVisible(false);

    // Rows 11 and 12.
    tip_in_marquee = check_box(QStringLiteral("Add tip info to the scrolling marquee"),
                               stored_value(data, "tip_in_marquee"));
    form->addRow(QString(), tip_in_marquee);
    logo = line_edit(stored_text(data, "break_logo"));
    auto* logo_browse = new QPushButton(QStringLiteral("Browse..."));
    connect(logo_browse, &QPushButton::clicked, this, [this] { _browse_into(logo, LOGO_FILTER); });
    auto* logo_row = new QHBoxLayout;
    logo_row->addWidget(logo);
    logo_row->addWidget(logo_browse);
    form->addRow(caption_of(QStringLiteral("Logo image:"), logo), logo_row);

    // The background list, filled and selected before its handler is connected, so building the
    // page leaves Darken at its stored value even for a built-in loop.
    const QString stored_video = stored_text(data, "break_video");
    break_video = new QComboBox;
    break_video->addItem(QStringLiteral("None (plain colour)"), QString());
    for (const auto& [name, label] : display::BUILT_IN())
        break_video->addItem(label + QStringLiteral(" (built in)"), name);
    if (!stored_video.isEmpty() && !display::built_in_dim(stored_video))
        break_video->addItem(file_part(stored_video), stored_video);
    break_video->addItem(QStringLiteral("Choose a video or picture..."), PICK_ENTRY);
    select_data(break_video, stored_video);
    _last_video_i = break_video->currentIndex();
    break_video_dim = whole_box(config::BREAK_VIDEO_DIM, QStringLiteral(" %"), data, 5);
    connect(break_video, &QComboBox::currentIndexChanged, this, [this](int idx) { pick_video(idx); });

    auto* background_row = new QHBoxLayout;
    background_row->addWidget(break_video, 1);
    background_row->addWidget(caption_of(QStringLiteral("Darken:"), break_video_dim));
    background_row->addWidget(break_video_dim);
    form->addRow(caption_of(QStringLiteral("Background:"), break_video), background_row);

    break_video_fit = new QComboBox;
    add_choices(break_video_fit, VIDEO_FITS());
    select_data(break_video_fit, stored_text(data, "break_video_fit"));
    _fit_label = new QLabel(QStringLiteral("Picture fit:"));
    form->addRow(_fit_label, break_video_fit);
    connect(break_video, &QComboBox::currentIndexChanged, this, [this] { show_fit(); });
    show_fit();

    // Rows 15 to 21: the marquee and the names' size.
    marq_songs = check_box(QStringLiteral("Show the rotation marquee at the bottom during songs too"),
                           stored_value(data, "marquee_during_songs"));
    form->addRow(QString(), marq_songs);
    marq_waits = check_box(QStringLiteral("Show estimated wait time after each name, e.g. Joe - (15 minutes)"),
                           stored_value(data, "marquee_wait_times"));
    form->addRow(QString(), marq_waits);
    marq_prefix = line_edit(stored_text(data, "marquee_prefix"));
    form->addRow(QStringLiteral("Marquee starts with:"), marq_prefix);
    name_scale = whole_box(config::BREAK_NAME_SCALE, QStringLiteral(" %"), data, 10);
    form->addRow(QStringLiteral("Names size on UP NEXT screen:"), name_scale);
    const QString of_height = QStringLiteral(" % of screen height");
    marq_size_break = whole_box(config::MARQUEE_SIZE_BREAK, of_height, data);
    form->addRow(QStringLiteral("Marquee size between singers:"), marq_size_break);
    marq_size_song = whole_box(config::MARQUEE_SIZE_SONG, of_height, data);
    marq_size_song->setToolTip(
        QStringLiteral("Bigger = easier to read, but the lyrics area gets a bit smaller during songs"));
    form->addRow(QStringLiteral("Marquee size during songs:"), marq_size_song);
    marq_speed = whole_box(config::MARQUEE_SPEED, QString(), data);
    form->addRow(QStringLiteral("Marquee speed:"), marq_speed);
    return page;
}

void SettingsDialog::pick_video(int idx) {
    const QString choice = break_video->itemData(idx).toString();
    if (choice != PICK_ENTRY) {
        _last_video_i = idx;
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
        break_video->insertItem(idx, file_part(path), path);
    }
    break_video->setCurrentIndex(idx);
    _last_video_i = idx;
}

void SettingsDialog::show_fit() {
    const bool picture = display::is_image(break_video->currentData().toString());
    break_video_fit->setVisible(picture);
    _fit_label->setVisible(picture);
}

}  // namespace velmora::ui::dialogs
