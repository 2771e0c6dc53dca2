#pragma once
// Small control makers the Settings pages share: each control shows a stored value the way
// every page does (held in range, unknown choices falling back to the first entry).

#include "velmora/base/json.h"
#include "velmora/ui/settings/stored_values.h"

#include <QString>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace velmora::ui::dialogs {

// A spin box over the range of the whole-number setting `s`, showing its value in `data` as the
// show reads it (config::whole_setting).
QSpinBox* whole_box(const config::NumberSetting& s, const QString& suffix, const json::Json& data, int step = 1);
// A one-decimal spin box the same way, for a setting with decimals.
QDoubleSpinBox* decimal_box(const config::NumberSetting& s, const QString& suffix, const json::Json& data);

// A caption that names `field` for a screen reader (its buddy): the caption of a form row that
// holds several controls, or one that stands inside a row ("Size:").
QLabel* caption_of(const QString& text, QWidget* field);

// Adds the entries of `choices` (text shown, key as the item's data).
void add_choices(QComboBox* combo, const Choices& choices);

// Selects the entry whose item data equals `key`, else the first entry.
void select_data(QComboBox* combo, const QString& key);

}  // namespace velmora::ui::dialogs
