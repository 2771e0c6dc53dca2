// The Colors page: a colour preset, the 21 theme colours and the text size, previewed on the
// whole program at once; any ending of the dialog but Save puts the earlier look back.

#include "velmora/base/log.h"
#include "velmora/config/defaults.h"
#include "velmora/config/settings.h"
#include "velmora/config/theme.h"
#include "velmora/ui/settings/color_button.h"
#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/page_widgets.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/ui/settings/theme_preview.h"
#include "velmora/ui/guard.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora::ui::dialogs {

namespace {

VELMORA_LOGGER(lcDialogs, "velmora.ui.dialogs")

// The colour of `key` in `theme` when it holds one, else the default colour.
QString colour_of(const json::Json& theme, const std::string& key) {
    if (theme.is_object()) {
        auto it = theme.find(key);
        // An entry that isn't a string is passed over, so a damaged theme still gives the default
        // colour.
        if (it != theme.end() && it->is_string()) return json::to_qstring(*it);
    }
    const json::Json& defaults = config::DEFAULT_THEME();
    auto it = defaults.find(key);
    // A key in neither theme gives a null string.
    return it == defaults.end() ? QString() : json::to_qstring(*it);
}

// A key without an entry in THEME_LABELS is shown as it stands, so a new theme colour still gets a
// caption.
QString label_of(const QString& key) {
    for (const auto& [k, label] : THEME_LABELS)
        if (k == key) return label;
    return key;
}

}  // namespace

// Fills the page from the working copy: the preset by name, and each button from the stored theme
// rather than from the preset, so colours changed by hand survive reopening. Two closures are
// bound here for the preset and the colours; the text size binds itself through whole_box.
QWidget* SettingsDialog::_colors_tab() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);

    preset = new QComboBox;
    for (auto it = config::THEME_PRESETS().begin(); it != config::THEME_PRESETS().end(); ++it)
        preset->addItem(QString::fromStdString(it.key()));
    const int stored = preset->findText(config::read_in(data, config::setting::ThemeName));  // exact, case too
    // An unknown name leaves the first preset selected, as a list selects its first entry when it
    // is added; Save then stores that preset's name.
    if (stored >= 0) preset->setCurrentIndex(stored);
    _controls.bind([this](json::Json& d) { config::store_in(d, config::setting::ThemeName, preset->currentText()); });
    preset->setToolTip(
        QStringLiteral("Pick a color theme: the Host changes to it right away. OK keeps it, Cancel goes back."));
    auto* reset = new QPushButton(QStringLiteral("↺ Reset colors"));
    reset->setToolTip(QStringLiteral("Changed some colors by hand? Put them back to this preset's colors"));
    // Choosing the preset already shown emits no currentTextChanged, so this button is the way to
    // load its colours again.
    window_guard().connect(reset, &QPushButton::clicked, this, "_load_preset", [this] { _load_preset(); });

    // The text size previews nothing by itself; the next preview uses it.
    font_size = _controls.whole_box(config::setting::FontSize, QString());

    auto* top = new QHBoxLayout;
    top->addWidget(caption_of(QStringLiteral("Preset:"), preset));
    top->addWidget(preset);
    top->addWidget(reset);
    top->addStretch();
    top->addWidget(caption_of(QStringLiteral("Text size:"), font_size));
    top->addWidget(font_size);
    lay->addLayout(top);

    // Only now: building the page never loads a preset or previews.
    window_guard().connect(preset, &QComboBox::currentTextChanged, this, "_load_preset", [this] { _load_preset(); });

    const json::Json theme = config::read_in(data, config::setting::Theme);
    auto* grid = new QGridLayout;
    // The list holds plain pointers, so those from an earlier build of the page must not stay in
    // it.
    color_btns.clear();
    int i = 0;
    for (auto it = config::DEFAULT_THEME().begin(); it != config::DEFAULT_THEME().end(); ++it, ++i) {
        const QString key = QString::fromStdString(it.key());
        auto* button = new ColorButton(colour_of(theme, it.key()));
        button->setAccessibleName(label_of(key));  // its text is the colour's code
        window_guard().connect(button, &ColorButton::picked, this, "_preview_theme", [this] { _preview_theme(); });
        color_btns.append({key, button});
        // Two colours share a grid row, each taking a caption and a button column: i = 5 goes to
        // row 2, columns 2 and 3.
        grid->addWidget(new QLabel(label_of(key)), i / 2, (i % 2) * 2);
        grid->addWidget(button, i / 2, (i % 2) * 2 + 1);
    }
    lay->addLayout(grid);
    lay->addStretch();
    // Reads the buttons at the time of the call, so Save gets the colours then shown, with one
    // entry for each key of the default theme.
    const auto colours = [this] {
        json::Json chosen = json::Json::object();
        for (const auto& [key, button] : color_btns) chosen[key.toStdString()] = json::from_qstring(button->color);
        return chosen;
    };
    _controls.bind([colours](json::Json& d) { config::store_in(d, config::setting::Theme, colours()); });
    return page;
}

// Puts the selected preset's colours on the buttons and previews once at the end; set_color emits
// nothing, so the buttons don't each start a preview of their own.
void SettingsDialog::_load_preset() {
    const json::Json& presets = config::THEME_PRESETS();
    const std::string name = preset->currentText().toStdString();
    // The check must come first: indexing a const JSON object with a key it lacks is undefined.
    const json::Json& chosen = presets.contains(name) ? presets[name] : config::DEFAULT_THEME();
    // A colour the preset leaves out comes from the default theme through colour_of.
    for (const auto& [key, button] : color_btns) button->set_color(colour_of(chosen, key.toStdString()));
    _preview_theme();
}

void SettingsDialog::_preview_theme() {
    json::Json colours;
    try {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app) throw std::runtime_error("no application to restyle");
        // Kept only at the first preview, since a later one would save an already previewed look.
        // Being an optional, it also tells an empty style sheet from no preview at all.
        if (!_qss_before) _qss_before = app->styleSheet();
        colours = config::DEFAULT_THEME();
        for (const auto& [key, button] : color_btns) colours[key.toStdString()] = button->color.toStdString();
        app->setStyleSheet(config::build_qss(colours, font_size->value()));
    } catch (...) {
        log::exception(lcDialogs(), QStringLiteral("theme preview"));
        // After a failure bgm_preview_theme is not called, so it never gets a half-filled set of
        // colours.
        return;
    }
    bgm_preview_theme(colours);
}

// QDialog's accept and reject both end here, and closing the window goes through reject, so one
// place covers them all. Without a preview _qss_before is empty and there is nothing to put back.
void SettingsDialog::done(int r) {
    if (_qss_before && r != QDialog::Accepted) {
        try {
            if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(*_qss_before);
            json::Json saved = config::DEFAULT_THEME();
            // Taken from settings and not from the working copy. Laid over the defaults, it still
            // gives a full set when the stored theme lacks some colours.
            const json::Json stored = settings.get(config::setting::Theme);
            if (stored.is_object())
                for (auto it = stored.begin(); it != stored.end(); ++it) saved[it.key()] = it.value();
            bgm_preview_theme(saved);
        } catch (...) {
            // The window closes whatever happens while the old look is put back.
        }
    }
    // Outside the try block, so the dialog ends even when restoring the look throws.
    QDialog::done(r);
}

}  // namespace velmora::ui::dialogs
