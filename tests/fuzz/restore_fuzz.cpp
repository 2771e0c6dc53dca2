// Fuzz target: staging a restore from a chosen backup file, given arbitrary database (or
// archive) bytes. A file that is no sound backup is refused with an Error; the check never
// lets the file act, and nothing is left pending after a refusal.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/backup/restore.h"
#include "velmora/base/errors.h"

#include <QFileInfo>

// The largest database taken from an archive here. A backup of the program's own tables is a
// few pages; a small member in a small archive can claim megabytes, and writing them out only
// makes each run slower.
constexpr qint64 MEMBER_LIMIT = 256 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmora::fuzz::log_to_scratch();
    const QString pending = velmora::backup::staged_restore_path();
    QFile::remove(pending);
    const QString path = velmora::fuzz::input_file("backup.db", data, size);
    try {
        velmora::backup::stage_restore(path, MEMBER_LIMIT);
        if (!QFileInfo::exists(pending)) velmora::fuzz::fail("staged restore left nothing pending");
    } catch (const velmora::Error&) {
        if (QFileInfo::exists(pending)) velmora::fuzz::fail("refused restore left a pending file");
    }
    if (QFileInfo::exists(velmora::backup::restore_check_path())) velmora::fuzz::fail("check copy left behind");
    return 0;
}
