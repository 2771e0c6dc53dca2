#pragma once
// The controls the Settings pages make from the setting rows (config/setting_rows.h), and the
// small makers the pages share. A control made here shows its setting as the show reads it from
// the dialog's working copy (held to its range, an unknown choice as the default) and is bound
// to its row: Save writes what it shows back through the row's stored form.

#include "velmora/base/json.h"
#include "velmora/config/setting.h"

#include <QString>

#include <functional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace velmora::ui::dialogs {

// The pages in tab order.
enum SettingsPage { LIBRARY, OUTPUTS, SHOW, DISPLAY, COLORS, SOUND, AUDIO, SONGBOOK, ADVANCED };

class SettingControls {
public:
    // The controls read and write `data`, the dialog's working copy, which outlives them.
    explicit SettingControls(json::Json& data) : _data(data) {}

    // The page the controls made from now on belong to.
    void building(SettingsPage page) { _page = page; }

    // A spin box over the setting's range.
    QSpinBox* whole_box(const config::WholeSetting<int>& s, const QString& suffix, int step = 1);
    // A spin box over the setting's range, with its decimals.
    QDoubleSpinBox* decimal_box(const config::DecimalSetting& s, const QString& suffix, double step);
    QCheckBox* check_box(const config::FlagSetting& s, const QString& text);
    // A one-line text box; Save stores its text as typed or with the white space at its ends cut.
    enum class Typed { as_typed, trimmed };
    QLineEdit* text_box(const config::TextSetting& s, Typed form, const QString& placeholder = QString());
    // A drop-down list of the setting's values, their words shown and the value as the item's data.
    QComboBox* choice_box(const config::ChoiceSetting& s);
    // The same for the values a text setting offers. A stored text that is none of them is an
    // entry of its own, kept (Others::kept), or shows the first value (Others::shown_as_first).
    QComboBox* choice_box(const config::TextSetting& s);
    // A control the page makes itself: `store` writes what it shows into the working copy.
    void bind(std::function<void(json::Json&)> store);

    // Writes into the working copy what every control of `page` shows, each through its row.
    void save(SettingsPage page);

private:
    // A drop-down list of `choices` bound to `s`.
    template <class Row>
    QComboBox* _listed_box(const Row& s, std::span<const config::SettingChoice> choices);
    struct Binding {
        SettingsPage page;
        std::function<void(json::Json&)> store;
    };
    json::Json& _data;
    SettingsPage _page = LIBRARY;
    std::vector<Binding> _bindings;
};

// A caption that names `field` for a screen reader (its buddy): the caption of a form row that
// holds several controls, or one that stands inside a row ("Size:").
QLabel* caption_of(const QString& text, QWidget* field);

// Adds the entries of `choices` (their words shown, the value as the item's data).
void add_choices(QComboBox* combo, std::span<const config::SettingChoice> choices);

// Selects the entry whose item data equals `key`, else the first entry.
void select_data(QComboBox* combo, const QString& key);

}  // namespace velmora::ui::dialogs
