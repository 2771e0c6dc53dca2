#pragma once
// Helpers shared by the songbook's source files (not for other rooms).

#include "velmora/base/json.h"

#include <QRegularExpression>
#include <QString>

namespace velmora::songbook::detail {

// The first `n` code points of `s` (a pair of surrogates counts once).
QString left_code_points(const QString& s, qsizetype n);
// Number of code points of `s`.
qsizetype code_points(const QString& s);
// A pattern with Unicode classes (\b, \d and \w know every alphabet), optimised once.
QRegularExpression unicode_re(const QString& pattern, bool ignore_case = false);

}  // namespace velmora::songbook::detail
