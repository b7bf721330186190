// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/history/packed_text.h"

#include <zstd.h>

#include <algorithm>
#include <cstdint>

namespace corvane::history {

namespace {

// The fastest level: the text is packed on every autosave, and a block list shrinks well even so.
constexpr int PACK_LEVEL = 1;

}  // namespace

// Holds one zstd context for the writer's whole life, so its work memory serves every block.
// Creation can give null, which add() answers by keeping blocks unpacked; ZSTD_freeCCtx accepts
// null, so the destructor needs no check.
struct PackedTextWriter::Context {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ~Context() { ZSTD_freeCCtx(cctx); }
};

// With a null context read_at() gives an empty view for a compressed block, while blocks kept as
// they are stay readable.
struct PackedText::Reader::Context {
    ZSTD_DCtx* dctx = ZSTD_createDCtx();
    ~Context() { ZSTD_freeDCtx(dctx); }
};

PackedText PackedText::pack(std::string_view text)
{
    PackedTextWriter writer;
    writer.sink().append(text);
    return writer.finish();
}

std::size_t PackedText::packed_bytes() const
{
    std::size_t bytes = 0;
    for (const std::string& block : blocks_)
        bytes += block.size();
    return bytes;
}

// Each turn asks for the byte after those already gathered, which is the start of the next block.
// An empty piece must end the loop, as the same offset would be asked for again; the result is
// then shorter than size().
std::string PackedText::unpack() const
{
    std::string text;
    text.reserve(size_);
    Reader reader(*this);
    while (text.size() < size_) {
        const std::string_view piece = reader.read_at(text.size());
        if (piece.empty())
            break;
        text += piece;
    }
    return text;
}

PackedText::Reader::Reader(const PackedText& text) : text_(text), context_(std::make_unique<Context>()) {}

PackedText::Reader::~Reader() = default;

std::string_view PackedText::Reader::read_at(std::size_t offset)
{
    if (offset >= text_.size_)
        return {};
    // starts_ ascends from 0, so the block holding offset is the one before the first start beyond
    // it. With starts 0 and 262144, offset 300000 gives index 1 and within 37856.
    const auto after = std::upper_bound(text_.starts_.begin(), text_.starts_.end(), offset);
    const auto index = static_cast<std::size_t>(after - text_.starts_.begin()) - 1;
    const std::size_t within = offset - text_.starts_[index];
    if (text_.kept_as_is_[index])
        return std::string_view(text_.blocks_[index]).substr(within);
    // block_ keeps the block unpacked last, so further reads inside it cost no unpacking. Moving
    // to another compressed block overwrites it and ends the views handed out before.
    if (index != block_index_) {
        const std::size_t start = text_.starts_[index];
        const std::size_t end = index + 1 < text_.starts_.size() ? text_.starts_[index + 1] : text_.size_;
        block_.resize(end - start);
        const std::string& packed = text_.blocks_[index];
        if (context_->dctx == nullptr)
            return {};
        const std::size_t got =
            ZSTD_decompressDCtx(context_->dctx, block_.data(), block_.size(), packed.data(), packed.size());
        if (ZSTD_isError(got) || got != block_.size()) {
            // block_ no longer holds the block unpacked before, so its index is dropped; a later
            // read of that block would otherwise return wrong bytes.
            block_index_ = SIZE_MAX;
            return {};
        }
        block_index_ = index;
    }
    return std::string_view(block_).substr(within);
}

// bound_ fits the worst case of a full block, so packing never runs out of output room.
PackedTextWriter::PackedTextWriter()
    : context_(std::make_unique<Context>()),
      bound_(ZSTD_compressBound(PackedText::BLOCK_BYTES), '\0'),
      sink_(PackedText::BLOCK_BYTES, [this](std::string_view piece) {
          add(piece);
          return 0;
      })
{}

PackedTextWriter::~PackedTextWriter() = default;

void PackedTextWriter::add(std::string_view piece)
{
    // The sink hands a long run over whole; it is packed in blocks all the same, so that reading it
    // back never unpacks more than one block at a time.
    while (!piece.empty()) {
        const std::string_view block = piece.substr(0, PackedText::BLOCK_BYTES);
        piece.remove_prefix(block.size());
        const std::size_t packed = context_->cctx == nullptr
                                       ? 0
                                       : ZSTD_compressCCtx(context_->cctx, bound_.data(), bound_.size(), block.data(),
                                                           block.size(), PACK_LEVEL);
        const bool as_is = context_->cctx == nullptr || ZSTD_isError(packed);
        text_.starts_.push_back(text_.size_);
        text_.blocks_.push_back(as_is ? std::string(block) : std::string(bound_.data(), packed));
        text_.kept_as_is_.push_back(as_is);
        text_.size_ += block.size();
    }
}

PackedText PackedTextWriter::finish()
{
    // The flush comes first because it sends the buffered tail through add() into text_.
    sink_.flush();
    return std::move(text_);
}

}  // namespace corvane::history
