#include "packed_text.h"

#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace corvane::history {

namespace {

// The fastest level: the text is packed on every autosave, and a block list shrinks well even so.
constexpr int PACK_LEVEL = 1;

}  // namespace

struct PackedTextWriter::Context {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ~Context() { ZSTD_freeCCtx(cctx); }
};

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

std::string PackedText::unpack() const
{
    std::string text;
    text.reserve(size_);
    Reader reader(*this);
    while (text.size() < size_)
        text += reader.read_at(text.size());
    return text;
}

PackedText::Reader::Reader(const PackedText& text) : text_(text), context_(std::make_unique<Context>())
{
    if (context_->dctx == nullptr)
        throw std::bad_alloc();
}

PackedText::Reader::~Reader() = default;

std::string_view PackedText::Reader::read_at(std::size_t offset)
{
    if (offset >= text_.size_)
        return {};
    const auto after = std::upper_bound(text_.starts_.begin(), text_.starts_.end(), offset);
    const auto index = static_cast<std::size_t>(after - text_.starts_.begin()) - 1;
    if (index != block_index_) {
        const std::size_t start = text_.starts_[index];
        const std::size_t end = index + 1 < text_.starts_.size() ? text_.starts_[index + 1] : text_.size_;
        block_.resize(end - start);
        const std::string& packed = text_.blocks_[index];
        const std::size_t got =
            ZSTD_decompressDCtx(context_->dctx, block_.data(), block_.size(), packed.data(), packed.size());
        // Only this process ever packed the block, so a failure here is a fault in memory, not input.
        if (ZSTD_isError(got) || got != block_.size())
            throw std::runtime_error("a packed text block did not unpack");
        block_index_ = index;
    }
    return std::string_view(block_).substr(offset - text_.starts_[index]);
}

PackedTextWriter::PackedTextWriter()
    : context_(std::make_unique<Context>()),
      bound_(ZSTD_compressBound(PackedText::BLOCK_BYTES), '\0'),
      sink_(PackedText::BLOCK_BYTES, [this](std::string_view piece) {
          add(piece);
          return 0;
      })
{
    if (context_->cctx == nullptr)
        throw std::bad_alloc();
}

PackedTextWriter::~PackedTextWriter() = default;

void PackedTextWriter::add(std::string_view piece)
{
    // The sink hands a long run over whole; it is packed in blocks all the same, so that reading it
    // back never unpacks more than one block at a time.
    while (!piece.empty()) {
        const std::string_view block = piece.substr(0, PackedText::BLOCK_BYTES);
        piece.remove_prefix(block.size());
        const std::size_t packed =
            ZSTD_compressCCtx(context_->cctx, bound_.data(), bound_.size(), block.data(), block.size(), PACK_LEVEL);
        if (ZSTD_isError(packed))
            throw std::runtime_error(std::string("packing a text failed: ") + ZSTD_getErrorName(packed));
        text_.starts_.push_back(text_.size_);
        text_.blocks_.emplace_back(bound_.data(), packed);
        text_.size_ += block.size();
    }
}

PackedText PackedTextWriter::finish()
{
    sink_.flush();
    return std::move(text_);
}

}  // namespace corvane::history
