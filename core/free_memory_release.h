#pragma once

namespace corvane::platform {

// Hands memory that the allocator keeps free inside the heap back to the system. After a large text
// has passed through in pieces (a load, a save), the freed pieces would otherwise stay resident.
void release_free_memory();

}  // namespace corvane::platform
