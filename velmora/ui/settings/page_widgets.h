#pragma once
// Small control makers the Settings pages share: each control shows a stored value the way
// every page does (held in range, unknown choices falling back to the first entry).

#include "velmora/base/json.h"
#include "velmora/ui/settings/stored_values.h"

#include <QString>

class QComboBox;
class QSpinBox;

namespace velmora::ui::dialogs {

// A whole-number spin box from `lo` to `hi` showing the stored number rounded and held inside
// the range; a value that is not a number shows `lo`.
QSpinBox* whole_box(int lo, int hi, const QString& suffix, const json::Json& stored, int step = 1);
// The same for the setting `s` as stored in `data`.
QSpinBox* whole_box(const WholeSetting& s, const QString& suffix, const json::Json& data, int step = 1);

// Adds the entries of `choices` (text shown, key as the item's data).
void add_choices(QComboBox* combo, const Choices& choices);

// Selects the entry whose item data equals `key`, else the first entry.
void select_data(QComboBox* combo, const QString& key);

}  // namespace velmora::ui::dialogs
