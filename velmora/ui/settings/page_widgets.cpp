#include "velmora/ui/settings/page_widgets.h"

#include "velmora/config/settings.h"
#include "velmora/ui/settings/settings_logic.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace velmora::ui::dialogs {

QSpinBox* whole_box(const config::NumberSetting& s, const QString& suffix, const json::Json& data, int step) {
    auto* box = new QSpinBox;
    box->setRange(int(s.lo), int(s.hi));
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setValue(config::whole_setting(stored_value(data, s.key), s));
    return box;
}

QDoubleSpinBox* decimal_box(const config::NumberSetting& s, const QString& suffix, const json::Json& data) {
    auto* box = new QDoubleSpinBox;
    box->setRange(s.lo, s.hi);
    box->setDecimals(s.decimals);
    box->setSuffix(suffix);
    box->setValue(config::number_setting(stored_value(data, s.key), s));
    return box;
}

QLabel* caption_of(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    return label;
}

void add_choices(QComboBox* combo, const Choices& choices) {
    for (const auto& [key, text] : choices) combo->addItem(text, key);
}

void select_data(QComboBox* combo, const QString& key) { combo->setCurrentIndex(std::max(0, combo->findData(key))); }

}  // namespace velmora::ui::dialogs
