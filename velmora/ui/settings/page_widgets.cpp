#include "velmora/ui/settings/page_widgets.h"

#include "velmora/ui/settings/settings_logic.h"

#include <QComboBox>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace velmora::ui::dialogs {

QSpinBox* whole_box(int lo, int hi, const QString& suffix, const json::Json& stored, int step) {
    auto* box = new QSpinBox;
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setValue(whole_value(lo, hi, stored));
    return box;
}

QSpinBox* whole_box(const WholeSetting& s, const QString& suffix, const json::Json& data, int step) {
    return whole_box(s.lo, s.hi, suffix, value_or(data, s.key, s.fallback), step);
}

void add_choices(QComboBox* combo, const Choices& choices) {
    for (const auto& [key, text] : choices) combo->addItem(text, key);
}

void select_data(QComboBox* combo, const QString& key) { combo->setCurrentIndex(std::max(0, combo->findData(key))); }

}  // namespace velmora::ui::dialogs
