/*
 * Builds controls filled from the settings working copy and remembers, for each, how to write its
 * value back. A maker reads its row with read_in and then calls bind, which keeps a closure under
 * the page last given to building. Later, save runs the closures of one page in the order they
 * were bound. The closures hold plain pointers to the controls, so the controls must still exist
 * when save runs.
 */
#include "velmora/ui/settings/page_widgets.h"

#include "velmora/ui/widgets/number_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <utility>

namespace velmora::ui::dialogs {

QSpinBox* SettingControls::whole_box(const config::WholeSetting<int>& s, const QString& suffix, int step) {
    auto* box = new WholeBox;
    box->setRange(s.lo, s.hi);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    // The range is set first, because a spin box clamps a value to the range it has at that
    // moment.
    box->setValue(config::read_in(_data, s));
    // The row is captured by value, so the closure doesn't depend on the caller's reference; the
    // box is read only when save runs.
    bind([box, s](json::Json& data) { config::store_in(data, s, box->value()); });
    return box;
}

QDoubleSpinBox* SettingControls::decimal_box(const config::DecimalSetting& s, const QString& suffix, double step) {
    auto* box = new DecimalBox;
    box->setRange(s.lo, s.hi);
    // Set before the value, which the box rounds to the decimals it has at that moment.
    box->setDecimals(s.decimals);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setValue(config::read_in(_data, s));
    bind([box, s](json::Json& data) { config::store_in(data, s, box->value()); });
    return box;
}

QCheckBox* SettingControls::check_box(const config::FlagSetting& s, const QString& text) {
    auto* box = new QCheckBox(text);
    box->setChecked(config::read_in(_data, s));
    bind([box, s](json::Json& data) { config::store_in(data, s, box->isChecked()); });
    return box;
}

QLineEdit* SettingControls::text_box(const config::TextSetting& s, Typed form, const QString& placeholder) {
    auto* edit = new QLineEdit(config::read_in(_data, s));
    if (!placeholder.isEmpty()) edit->setPlaceholderText(placeholder);
    bind([edit, s, form](json::Json& data) {
             config::store_in(data, s, form == Typed::trimmed ? edit->text().trimmed() : edit->text());
         });
    return edit;
}

// Serves both choice_box overloads: the type of the row selects the matching read_in and store_in.
template <class Row>
QComboBox* SettingControls::_listed_box(const Row& s, std::span<const config::SettingChoice> choices) {
    auto* combo = new QComboBox;
    add_choices(combo, choices);
    select_data(combo, config::read_in(_data, s));
    bind([combo, s](json::Json& data) { config::store_in(data, s, combo->currentData().toString()); });
    return combo;
}

QComboBox* SettingControls::choice_box(const config::ChoiceSetting& s) { return _listed_box(s, s.choices); }

QComboBox* SettingControls::choice_box(const config::TextSetting& s) {
    QComboBox* combo = _listed_box(s, s.offered);
    const QString stored = config::read_in(_data, s);
    // With "a" and "b" offered and "x" stored, _listed_box has selected "a". Here "x" is appended
    // as a third entry and selected; otherwise an untouched Save would replace it with "a".
    if (s.others == config::Others::kept && combo->findData(stored) < 0) {
        combo->addItem(stored, stored);
        combo->setCurrentIndex(combo->count() - 1);
    }
    return combo;
}


// Without an earlier call to building, the control counts as one of the LIBRARY page.
void SettingControls::bind(std::function<void(json::Json&)> store) { _bindings.push_back({_page, std::move(store)}); }

void SettingControls::save(SettingsPage page) {
    for (const Binding& b : _bindings)
        if (b.page == page) b.store(_data);
}

QLabel* caption_of(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    return label;
}

void add_choices(QComboBox* combo, std::span<const config::SettingChoice> choices) {
    for (const config::SettingChoice& c : choices) combo->addItem(QString::fromUtf8(c.shown()), QString::fromUtf8(c.value));
}

// findData gives -1 for an unknown key, which would leave the list with nothing selected; max
// turns it into 0.
void select_data(QComboBox* combo, const QString& key) { combo->setCurrentIndex(std::max(0, combo->findData(key))); }

}  // namespace velmora::ui::dialogs
