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
    const double v = number_or(stored, lo);
    box->setValue(std::isfinite(v) ? int(std::clamp(std::round(v), double(lo), double(hi))) : lo);
    return box;
}

void select_data(QComboBox* combo, const QString& key) { combo->setCurrentIndex(std::max(0, combo->findData(key))); }

}  // namespace velmora::ui::dialogs
