// Fuzz target: the sign-up sheet reader (the CSV a published form sheet serves). A sheet that
// is no CSV may be refused with an Error, nothing else.

#include "tests/fuzz/fuzz_support.h"
#include "velmora/base/errors.h"
#include "velmora/requests/sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        for (const velmora::requests::SignupRow& row :
             velmora::requests::parse_sheet(QString::fromUtf8(velmora::fuzz::bytes(data, size)))) {
            (void)velmora::requests::parse_ts(row.ts);
            (void)velmora::requests::clean(row.song);
        }
    } catch (const velmora::Error&) {
    }
    return 0;
}
