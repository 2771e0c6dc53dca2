// The Video Outputs page: which audience screens are in use and where each one goes.

#include "velmora/ui/settings/dialogs.h"
#include "velmora/ui/settings/settings_dialog.h"
#include "velmora/ui/settings/settings_logic.h"
#include "velmora/config/counts.h"
#include "velmora/config/option_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::ui::dialogs {

// Builds one row per output from the stored Outputs list and keeps its boxes in out_enabled and
// out_screen. _output_choices reads them back by output index, so both lists must be filled in the
// same order.
QWidget* SettingsDialog::_outputs_tab() {
    auto* page = new QWidget;
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(new QLabel(QStringLiteral(
        "Vid 1 is the main singer screen and plays the sound. Vid 2 and Vid 3 are silent copies for extra "
        "TVs/projectors. Choose a monitor for full screen, or 'Window' for a movable window.")));
    auto* grid = new QGridLayout;
    const QList<ScreenChoice> choices = screen_choices();
    const json::Json outputs = config::read_in(data, config::setting::Outputs);
    // Emptied first, so that index i means the box made for output i in this build of the page.
    out_enabled.clear();
    out_screen.clear();
    for (int i = 0; i < config::OUTPUT_COUNT; ++i) {
        // A list that is too short or no list at all, or an entry that is not an object, gives an
        // empty record here; the checks run before the indexing they protect.
        const json::Json rec =
            outputs.is_array() && size_t(i) < outputs.size() && outputs[i].is_object() ? outputs[i] : json::Json::object();
        // A hand-edited record without "enabled" counts as not in use (Vid 1 is always in use).
        auto* box = new QCheckBox(QStringLiteral("Vid %1").arg(i + 1));
        box->setChecked(i == 0 || config::read_in(rec, config::output_option::Enabled));
        if (i == 0) box->setEnabled(false);
        auto* combo = new QComboBox;
        for (const ScreenChoice& c : choices) combo->addItem(c.first, c.second);
        // findData gives -1 for a stored screen that is not on offer, such as 2 with one monitor
        // attached; max turns that into 0, the first choice.
        combo->setCurrentIndex(std::max(0, combo->findData(config::read_in(rec, config::output_option::Screen))));
        grid->addWidget(box, i, 0);
        grid->addWidget(combo, i, 1);
        out_enabled.append(box);
        out_screen.append(combo);
    }
    lay->addLayout(grid);
    lay->addStretch();
    _controls.bind([this](json::Json& d) { config::store_in(d, config::setting::Outputs, _output_records()); });
    return page;
}

// Needs the page built, since it indexes both box lists up to OUTPUT_COUNT; save_settings tests
// page_built(OUTPUTS) before calling it. Vid 1 counts as in use whatever its box says.
QList<OutputChoice> SettingsDialog::_output_choices() const {
    QList<OutputChoice> chosen;
    for (int i = 0; i < config::OUTPUT_COUNT; ++i)
        chosen.append({i == 0 || out_enabled[i]->isChecked(), out_screen[i]->currentData().toInt()});
    return chosen;
}

// A record's place in the array is its output number, so outputs not in use are written too;
// leaving one out would shift those after it.
json::Json SettingsDialog::_output_records() const {
    json::Json outputs = json::Json::array();
    for (const OutputChoice& c : _output_choices()) {
        json::Json record = json::Json::object();
        config::store_in(record, config::output_option::Enabled, c.enabled);
        config::store_in(record, config::output_option::Screen, c.screen);
        outputs.push_back(std::move(record));
    }
    return outputs;
}

}  // namespace velmora::ui::dialogs
