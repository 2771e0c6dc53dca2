#pragma once
// The program version, kept in this one place and read everywhere it is shown, logged, sent or compared.

namespace velmora {
inline constexpr const char* APP_VERSION = "1.5.90";
}
