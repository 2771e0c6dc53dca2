// Runs one fuzz target over every file of a corpus folder: the regression check of the normal
// build. Usage: fuzz_corpus_check <target> <folder>. A failure of the target aborts (a crash of
// this program); a missing target or an empty folder is an error too.

#include "tests/fuzz/fuzz_support.h"

#include <QDirIterator>
#include <QElapsedTimer>

#include <cstring>
#include <vector>

#define VELMORA_FUZZ_ENTRY(name) extern "C" int velmora_fuzz_##name(const std::uint8_t* data, std::size_t size);
#include "fuzz_entries.inc"
#undef VELMORA_FUZZ_ENTRY

namespace {

struct Entry {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};

const Entry ENTRIES[] = {
#define VELMORA_FUZZ_ENTRY(name) {#name, velmora_fuzz_##name},
#include "fuzz_entries.inc"
#undef VELMORA_FUZZ_ENTRY
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <target> <corpus folder>\n", argv[0]);
        return 2;
    }
    velmora::fuzz::scratch_dir();
    const Entry* entry = nullptr;
    for (const Entry& e : ENTRIES)
        if (std::strcmp(e.name, argv[1]) == 0) entry = &e;
    if (!entry) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    QStringList files;
    QDirIterator it(QString::fromLocal8Bit(argv[2]), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    if (files.isEmpty()) {
        std::fprintf(stderr, "no inputs in %s\n", argv[2]);
        return 2;
    }
    for (const QString& file : std::as_const(files)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
            return 2;
        }
        const QByteArray input = f.readAll();
        // The target may keep the pointer for no longer than the call; a copy of its own
        // lets a sanitizer build see reads past the end.
        std::vector<std::uint8_t> copy(input.begin(), input.end());
        QElapsedTimer timer;
        timer.start();
        entry->run(copy.data(), copy.size());
        std::printf("%s: %lld ms\n", qPrintable(file), static_cast<long long>(timer.elapsed()));
    }
    std::printf("%s: %lld inputs passed\n", entry->name, static_cast<long long>(files.size()));
    return 0;
}
