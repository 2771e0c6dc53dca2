// Fuzz target: the settings reader. The input is "settings.json"; whatever it holds, the
// program starts on repaired settings, and what it saves of them reads back the same.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/config/settings.h"

#include <algorithm>

// A settings file of the program is a few kilobytes; a longer input only makes each run slower.
constexpr std::size_t MAX_SETTINGS_BYTES = 8192;

namespace {

// Saves the settings and reads them back: the program must find what it wrote.
void check_round_trip(velmora::config::Settings& first) {
    if (!first.save()) velmora::fuzz::fail("repaired settings could not be saved");
    velmora::config::Settings second(first.path());
    if (second.data() != first.data()) velmora::fuzz::fail("saved settings read back differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmora::fuzz::log_to_scratch();
    size = std::min(size, MAX_SETTINGS_BYTES);
    static const QString folder = [] {
        const QString path = velmora::fuzz::scratch_dir() + QStringLiteral("/settings");
        QDir().mkpath(path);
        return path;
    }();
    // Nothing of the last input stays: its bad copy or its key file would change this run.
    const QString bad = folder + QStringLiteral("/settings.bad.json");
    QFile::remove(bad);
    QFile::remove(folder + QLatin1Char('/') + QLatin1String(velmora::config::STUDIO_KEY_FILE));
    const QString path = folder + QStringLiteral("/settings.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) velmora::fuzz::fail("cannot write the settings file");
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    f.close();
    velmora::config::Settings first(path);
    if (QFileInfo::exists(bad)) {
        // A refused file leaves the program on its defaults, the same for every refused input:
        // their round trip is checked once.
        static bool defaults_checked = false;
        if (defaults_checked) return 0;
        defaults_checked = true;
    }
    check_round_trip(first);
    return 0;
}
