// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace corvane::cli {

// corvanectl lives for one command and handles a few texts of up to some tens of megabytes (store,
// hosts file, composed text), each built in fresh memory. Faulting that memory in page by page
// costs more than everything else the command does with a large profile, so the heap is set up
// once at start: large blocks come from it and are reused once freed, and it is backed by huge
// pages where the system offers them on request. Does nothing where the allocator has no such
// settings.
void prepare_heap_for_large_texts();

}  // namespace corvane::cli
