#include "free_memory_release.h"

#include <malloc.h>

namespace corvane::platform {

void release_free_memory()
{
    // glibc keeps freed chunks below its dynamic mmap threshold in the heap; trimming also returns
    // free pages in the middle of the heap, not only at its top.
    ::malloc_trim(0);
}

}  // namespace corvane::platform
