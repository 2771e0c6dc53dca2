#pragma once
// The program version, kept in this one place and read everywhere it is shown, logged, sent or
// compared; the build reads both lines below for the package, its change log and its release list.

namespace velmora {
inline constexpr const char* APP_VERSION = "1.5.90";
// The day this version was released (year-month-day).
inline constexpr const char* APP_RELEASED = "2026-12-28";
}
