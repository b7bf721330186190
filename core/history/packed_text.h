// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/text/text_sink.h"
#include "core/text/text_source.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::history {

// A text kept compressed, in blocks of at most BLOCK_BYTES packed one by one, so that the bytes at
// any offset come back by unpacking one block. The window keeps the composed hosts text this way
// from the moment it is composed until the helper has written it and the history has recorded it:
// a block list compresses several times over, and its text is never held whole.
class PackedText {
public:
    static constexpr std::size_t BLOCK_BYTES = 256 * 1024;

    PackedText() = default;
    static PackedText pack(std::string_view text);

    std::size_t size() const { return size_; }
    std::size_t packed_bytes() const;
    std::string unpack() const;

    // Reads a packed text (which must outlive it) one unpacked block at a time. A block that cannot
    // be unpacked (no memory for the unpacking) reads as the text's end, which its readers report.
    class Reader final : public TextSource {
    public:
        explicit Reader(const PackedText& text);
        ~Reader() override;
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        std::size_t size() const override { return text_.size(); }
        std::string_view read_at(std::size_t offset) override;

    private:
        struct Context;
        const PackedText& text_;
        std::unique_ptr<Context> context_;
        std::string block_;
        std::size_t block_index_ = SIZE_MAX;
    };

private:
    friend class PackedTextWriter;

    std::vector<std::string> blocks_;
    std::vector<std::size_t> starts_;  // offset in the text of each block's first byte
    std::vector<bool> kept_as_is_;     // blocks that did not pack (no memory for it) are kept unpacked
    std::size_t size_ = 0;
};

// Packs a text while it is being produced: whatever goes into sink() is compressed block by block.
// It never fails: a block that cannot be compressed is kept as it is.
class PackedTextWriter {
public:
    PackedTextWriter();
    ~PackedTextWriter();
    PackedTextWriter(const PackedTextWriter&) = delete;
    PackedTextWriter& operator=(const PackedTextWriter&) = delete;

    TextSink& sink() { return sink_; }
    // The text packed so far, with what the sink still buffers. The writer is spent afterwards.
    PackedText finish();

private:
    struct Context;
    void add(std::string_view piece);

    std::unique_ptr<Context> context_;
    PackedText text_;
    std::string bound_;  // room for one compressed block
    TextSink sink_;
};

}  // namespace corvane::history
