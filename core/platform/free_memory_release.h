// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace corvane::platform {

// Hands memory that the allocator keeps free inside the heap back to the system. After a large text
// has passed through in pieces (a load, a save), the freed pieces would otherwise stay resident.
void release_free_memory();

// Makes the allocator give large blocks (long texts and their copies) their own mappings, returned to
// the system as soon as they are freed, instead of carving them from the heap, where the holes they
// leave keep the process large. Affects the whole process; the window calls it once.
void return_large_blocks_at_once();

}  // namespace corvane::platform
