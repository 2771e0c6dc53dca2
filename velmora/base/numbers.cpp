#include "velmora/base/numbers.h"

#include <charconv>
#include <cstdlib>

namespace velmora::numbers {
namespace {

// The "C" locale, made once and kept for the process's life.
locale_t c_locale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

}  // namespace

double c_strtod(const char* text, char** end) { return strtod_l(text, end, c_locale()); }

std::string fixed(double v, int digits) {
    // Room for the 309 digits before the point of the largest double and the ones after it.
    char buf[400 + 64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    if (res.ec != std::errc()) return {};
    return std::string(buf, res.ptr);
}

CNumbersHere::CNumbersHere() : _before(uselocale(c_locale())) {}

CNumbersHere::~CNumbersHere() { uselocale(_before); }

QLocale program_locale() {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

void use_program_form() {
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(program_locale());
}

}  // namespace velmora::numbers
