#pragma once
// The program's own form of numbers: digits 0-9 and '.' as the decimal point, in every locale.
// The application object sets the C library's locale from the host's language, and a library or
// another thread may change it again; the readers and writers here do not look at it, so the
// files the program keeps, the players' commands and replies and lyrics stamps read and write
// the same whatever it is.

#include <QLocale>

#include <clocale>
#include <string>

namespace velmora::numbers {

// Reads a decimal number as strtod reads it in the "C" locale, `end` (when given) pointing past
// what was read.
double c_strtod(const char* text, char** end = nullptr);

// `v` with `digits` decimals, rounded as printf("%.*f") rounds in the "C" locale (the exact
// binary value, ties to even): 2.675 -> "2.67", 0.5 -> "0" with no decimals.
std::string fixed(double v, int digits);

// While it lives, this thread's C library reads and writes numbers in the "C" locale, whatever
// the process's locale is (a library that reads the decimal point from localeconv() sees '.').
class CNumbersHere {
public:
    CNumbersHere();
    ~CNumbersHere();
    CNumbersHere(const CNumbersHere&) = delete;
    CNumbersHere& operator=(const CNumbersHere&) = delete;

private:
    locale_t _before;
};

// How the program shows and reads numbers in its windows: Latin digits and '.', no group
// separators (a typed one is refused rather than read as part of the number).
QLocale program_locale();

// Sets the C library's numbers back to "C" and makes program_locale() the default of every
// widget. Called once, right after the application object is made (which took the host's
// language from the environment).
void use_program_form();

}  // namespace velmora::numbers
