#pragma once
// Hints to the operating system about large memory blocks.

#include <cstddef>

namespace velmora::platform {

// Asks for huge pages behind a large buffer that is about to be written in full (the
// whole-member output of the zip decoder): far fewer page faults on first touch. Only the
// whole 2 MiB pages inside the block are affected; a no-op where the system has no such hint.
void advise_huge_pages(void* data, std::size_t size);

}  // namespace velmora::platform
