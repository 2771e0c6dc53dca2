#pragma once
// Small control makers the Settings pages share: each control shows a stored value the way
// every page does (held in range, unknown choices falling back to the first entry).

#include "velmora/base/json.h"

#include <QString>

class QComboBox;
class QSpinBox;

namespace velmora::ui::dialogs {

// A whole-number spin box from `lo` to `hi` showing the stored number rounded and held inside
// the range; a value that is not a number shows `lo`.
QSpinBox* whole_box(int lo, int hi, const QString& suffix, const json::Json& stored, int step = 1);

// Selects the entry whose item data equals `key`, else the first entry.
void select_data(QComboBox* combo, const QString& key);

}  // namespace velmora::ui::dialogs
