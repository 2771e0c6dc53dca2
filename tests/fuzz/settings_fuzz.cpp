// Fuzz target: the settings reader. The input is "settings.json"; whatever it holds, the
// program starts on repaired settings, and what it saves of them reads back the same.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/config/settings.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

// A settings file of the program is a few kilobytes; a longer input only makes each run slower
// (the reader's own size limit is far above any input and has a test of its own).
constexpr std::size_t MAX_SETTINGS_BYTES = 4096;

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
    static const QString path = folder + QStringLiteral("/settings.json");
    // The target's own file work in plain system calls: through QFile it costs as much as a
    // good part of the reader.
    static const QByteArray bad = QFile::encodeName(folder + QStringLiteral("/settings.bad.json"));
    static const QByteArray key = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(velmora::config::STUDIO_KEY_FILE));
    static const QByteArray file = QFile::encodeName(path);
    // Nothing of the last input stays: its bad copy or its key file would change this run.
    ::unlink(bad.constData());
    ::unlink(key.constData());
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::close(fd) != 0)
        velmora::fuzz::fail("cannot write the settings file");
    velmora::config::Settings first(path);
    if (::access(bad.constData(), F_OK) == 0) {
        // A refused file leaves the program on its defaults, the same for every refused input:
        // their round trip is checked once.
        static bool defaults_checked = false;
        if (defaults_checked) return 0;
        defaults_checked = true;
    }
    check_round_trip(first);
    return 0;
}
