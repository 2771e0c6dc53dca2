// Fuzz target: the settings reader. The input is "settings.json"; whatever it holds, the
// program starts on repaired settings, and what it saves of them reads back the same.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/config/settings.h"

#include <algorithm>

// A settings file of the program is a few kilobytes; a longer input only makes each run slower.
constexpr std::size_t MAX_SETTINGS_BYTES = 8192;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    size = std::min(size, MAX_SETTINGS_BYTES);
    const QString folder = velmora::fuzz::scratch_dir() + QStringLiteral("/settings");
    QDir().mkpath(folder);
    QFile::remove(folder + QStringLiteral("/settings.bad.json"));
    const QString path = folder + QStringLiteral("/settings.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) velmora::fuzz::fail("cannot write the settings file");
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    velmora::config::Settings first(path);
    if (!first.save()) velmora::fuzz::fail("repaired settings could not be saved");
    velmora::config::Settings second(path);
    if (second.data() != first.data()) velmora::fuzz::fail("saved settings read back differently");
    return 0;
}
