#pragma once
// Helpers shared by the fuzz targets: a private scratch folder (also the profile, so nothing
// touches the real home), a log kept off the fuzzer's output, and a failure that every fuzzer
// sees as a crash.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "velmora/base/log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velmora::fuzz {

// The scratch folder of this process, made on first use. It is the profile too: the first call
// points XDG_CONFIG_HOME at it, so it must come before anything reads the program's paths. It
// lies in memory (/dev/shm) when the system has that: on a disk, every save the program makes
// safe waits for the disk, and a target that saves runs a few inputs a second.
inline const QString& scratch_dir() {
    static const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/velmora-fuzz-XXXXXX"));
    static const QString path = [] {
        if (!dir.isValid()) {
            std::fprintf(stderr, "fuzz: no scratch folder\n");
            std::abort();
        }
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        return dir.path();
    }();
    return path;
}

// Sends the program's log to a small file of the scratch folder, from the first call on. Most
// inputs of a reader are refused with a log record; on the fuzzer's output a million runs would
// write a gigabyte.
inline void log_to_scratch() {
    static const bool done = [] {
        velmora::log::setup_shared_logging(scratch_dir(), QStringLiteral("fuzz.log"), 256 * 1024, 1);
        return true;
    }();
    (void)done;
}

// Writes the input to a file of the scratch folder and returns its path.
inline QString input_file(const char* name, const std::uint8_t* data, std::size_t size) {
    const QString path = scratch_dir() + QLatin1Char('/') + QLatin1String(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken promise of the code under test: reported and ended like a crash.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

}  // namespace velmora::fuzz
