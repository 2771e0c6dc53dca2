#pragma once
// The host window's texts and decisions as pure functions of plain values:
// Audience screens: setting readers for the windows' start-up and content (host_logic_audience_windows.cpp).

#include "velmora/base/json.h"

#include <QString>

namespace velmora::ui::host_logic {

// One record of the `outputs` setting: whether that screen is switched on and the monitor it
// goes on (-1: an ordinary window), read through its rows (config::output_option). A missing
// record or field, or a `screen` that is no whole number from -1 to 999, gives false and -1.
struct OutputSlot {
    bool enabled = false;
    int screen = -1;
};
OutputSlot output_slot(const json::Json& outputs, int i);

// The mirror player name of audience slot i ("vid" + i + 1).
QString mirror_name(int i);

// A text quoted the way the log's "%r" shows it: in single quotes (double quotes when the text
// holds a single quote and no double quote), with backslashes, the quote and control
// characters escaped.
QString quoted(const QString& s);

}  // namespace velmora::ui::host_logic
