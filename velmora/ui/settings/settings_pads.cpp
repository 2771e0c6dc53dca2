// The Soundboard and Memes page: a label and a file for each of the nine sound pads (F1-F9) and
// the nine meme pads (Shift+F1-F9), and the master soundboard volume. The boxes are only read
// by Save; a pad's own volume, added sound and looping are set on the main window.

#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/page_widgets.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/config/counts.h"
#include "velmora/config/option_rows.h"
#include "velmora/ui/guard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::ui::dialogs {

namespace {

// Entry `i` of a stored pad list, or null when the list is shorter or no list.
json::Json pad_at(const json::Json& list, int i) {
    return list.is_array() && int(list.size()) > i ? list[size_t(i)] : json::Json();
}

QString pad_field(const json::Json& pad, const char* key) {
    return pad.is_object() ? json::to_qstring(value_or(pad, key, "")) : QString();
}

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

QWidget* SettingsDialog::_sound_tab() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);

    auto* help = new QLabel(
        QStringLiteral("Top row (F1-F9): sounds or short video clips. Bottom row (Shift+F1 - Shift+F9): video clips.\n"
                       "Video clips play full screen on the singer screens with their sound, then go back to what "
                       "was showing. Esc stops them.\n"
                       "Right-click a pad on the main screen for its volume, mute, or to add a sound to a silent "
                       "clip."));
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(false);
    lay->addWidget(help);

    auto* grid = new QGridLayout;
    // Each row's label box, path box and browse button, bank by bank: Tab goes through the grid a
    // row at a time, as it reads (the banks are made one after the other).
    QList<QWidget*> stops[2];
    // One bank into grid columns col..col+3: key name, label box, path box, browse button.
    auto add_bank = [&](const json::Json& stored, const QString& key_prefix, int col, const QString& filt,
                        QList<QPair<QLineEdit*, QLineEdit*>>& rows) {
        for (int r = 0; r < config::PAD_COUNT; ++r) {
            const json::Json pad = pad_at(stored, r);
            auto* label = new QLineEdit(pad_field(pad, config::pad_option::Label.key));
            label->setPlaceholderText(QStringLiteral("Label"));
            label->setMaximumWidth(150);
            auto* path = new QLineEdit(pad_field(pad, config::pad_option::Path.key));
            auto* browse = new QPushButton(QStringLiteral("..."));
            // 34 pixels, or wider where its three dots and the sheet's padding need it (a fixed 34
            // showed one dot at a large text size).
            browse->ensurePolished();
            browse->setFixedWidth(std::max(34, browse->fontMetrics().horizontalAdvance(browse->text()) + 22));
            window_guard().connect(browse, &QPushButton::clicked, this, "browse_into",
                                   [this, path, label, filt] { browse_into(path, filt, label); });
            const QString pad_key = key_prefix + QString::number(r + 1);
            label->setAccessibleName(pad_key + QStringLiteral(" label"));
            path->setAccessibleName(pad_key + QStringLiteral(" file"));
            browse->setAccessibleName(QStringLiteral("Choose the file for ") + pad_key);
            grid->addWidget(new QLabel(key_prefix + QString::number(r + 1)), r, col);
            grid->addWidget(label, r, col + 1);
            grid->addWidget(path, r, col + 2);
            grid->addWidget(browse, r, col + 3);
            rows.append(qMakePair(label, path));
            stops[col == 0 ? 0 : 1] << label << path << browse;
        }
    };
    add_bank(config::read_in(data, config::setting::Soundboard), QStringLiteral("F"), 0, PAD_FILTER, sb_rows);
    add_bank(config::read_in(data, config::setting::Memes), QStringLiteral("Shift+F"), 4, VIDEO_FILTER, meme_rows);
    // Each row meets the entry stored at its place before the list is replaced.
    for (const auto& [bank, rows] : {std::pair{&config::setting::Soundboard, &sb_rows}, std::pair{&config::setting::Memes, &meme_rows}}) {
        _controls.bind([bank = bank, rows = rows](json::Json& d) {
            config::store_in(d, *bank, merged_pads(*rows, config::read_in(d, *bank)));
        });
    }
    lay->addLayout(grid);
    constexpr int ROW_STOPS = 3;
    QWidget* last = nullptr;
    for (int r = 0; r < config::PAD_COUNT; ++r)
        for (const QList<QWidget*>& bank : stops)
            for (int i = 0; i < ROW_STOPS; ++i) {
                QWidget* w = bank[r * ROW_STOPS + i];
                if (last) QWidget::setTabOrder(last, w);
                last = w;
            }

    auto* vol_row = new QHBoxLayout;
    sb_vol = _controls.whole_box(config::setting::SoundboardVolume, QString());
    vol_row->addWidget(caption_of(QStringLiteral("Soundboard volume:"), sb_vol));
    vol_row->addWidget(sb_vol);
    vol_row->addStretch();
    lay->addLayout(vol_row);
    lay->addStretch();
    return page;
}

}  // namespace velmora::ui::dialogs
