// Fuzz target: the singer-history import of spreadsheet exports: decoding, the dialect sniffer,
// the CSV reader, the column guess and the records. Refusals are Errors, nothing else.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/base/errors.h"
#include "velmora/history_import/csv.h"

namespace hi = velmora::history_import;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = velmora::fuzz::input_file("history.csv", data, size);
    try {
        const hi::CsvContents csv = hi::read_csv(path);
        (void)hi::records_from_csv(csv.rows, hi::guess_mapping(csv.headers), QStringLiteral("2026-01-02 20:00:00"));
    } catch (const velmora::Error&) {
    }
    return 0;
}
