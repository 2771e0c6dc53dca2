/*
 * Narrows a buffer to the whole huge pages inside it and passes that range to madvise, ignoring
 * the result because it is only a hint.
 */
#include "velmora/platform/processes/memory.h"

#include <QtGlobal>

#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace velmora::platform {

void advise_huge_pages(void* data, std::size_t size) {
#ifdef Q_OS_LINUX
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the end down: 6 MiB from address 3 MiB gives 4 to 8 MiB, while 2
    // MiB from there gives an empty range and no call.
    const std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t last = (begin + size) & ~(huge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

}  // namespace velmora::platform
