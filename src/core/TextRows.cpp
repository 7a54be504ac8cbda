/*
 * Keeps a list of rows in one byte buffer, each row coded as two counts (bytes shared with the row
 * before, bytes that follow) and then the bytes that differ. Reading starts at a block's recorded
 * offset, where the shared count is 0, and decodes forward to the row wanted. Appending codes
 * against the last row, which is held whole, so the buffer, the block offsets, the size and that
 * last row must change together. Removal cuts the list back to a block start and appends the later
 * rows again.
 */
#include "core/TextRows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace quavero {

namespace {

// Seven bits a byte, lowest first, the high bit set while more follow: 300 becomes 0xAC 0x02.
void PutCount(std::string& out, std::size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

// Needs `at` on the first byte of a count and leaves it just past the last; nothing here checks
// the buffer's end.
std::size_t TakeCount(const std::string& in, std::size_t& at) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(in[at++]);
        n |= std::size_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return n;
    }
}

// How many leading bytes two rows share, eight at a time: a long list's rows mostly share
// tens of bytes of folder.
std::size_t SharedLength(std::string_view a, std::string_view b) {
    const std::size_t most = std::min(a.size(), b.size());
    std::size_t n = 0;
    for (; n + 8 <= most; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + n, 8);
        std::memcpy(&y, b.data() + n, 8);
        if (x == y) continue;
        const std::uint64_t diff = x ^ y;
        // The first differing byte in memory holds the lowest bits on a little-endian machine and
        // the highest on a big-endian one. A difference in byte 3 gives a bit from 24 to 31, and
        // dividing by 8 gives 3.
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                   : std::countl_zero(diff);
        return n + static_cast<std::size_t>(bit / 8);
    }
    while (n < most && a[n] == b[n]) ++n;
    return n;
}

// Rebuilds the row coded at `at` over `row`, the row before it, and moves `at` past it.
void DecodeRow(const std::string& code, std::size_t& at, std::string& row) {
    const std::size_t shared = TakeCount(code, at);
    const std::size_t rest = TakeCount(code, at);
    row.resize(shared);
    row.append(code, at, rest);
    at += rest;
}

}  // namespace

TextRows::const_iterator::const_iterator(const TextRows* rows, std::size_t row) :
    rows_(rows), row_(row) {
    // The end iterator stops here, with nothing decoded.
    if (row_ >= rows_->size_) return;
    const std::size_t block = row_ / kRowsPerBlock;
    at_ = rows_->blocks_[block];
    // Row 37 lies in block 2, so rows 32 to 37 are decoded in turn.
    for (std::size_t k = block * kRowsPerBlock; k <= row_; ++k)
        DecodeRow(rows_->code_, at_, value_);
}

TextRows::const_iterator& TextRows::const_iterator::operator++() {
    // A new block needs no lookup: its coding follows directly and its shared count of 0 clears
    // the old text.
    if (++row_ < rows_->size_) DecodeRow(rows_->code_, at_, value_);
    return *this;
}

TextRows::TextRows(std::initializer_list<std::string_view> rows) {
    for (std::string_view r : rows) push_back(r);
}

TextRows::TextRows(const std::vector<std::string>& rows) {
    for (const std::string& r : rows) push_back(r);
}

std::string TextRows::operator[](std::size_t i) const {
    if (i >= size_) throw std::out_of_range("row out of range");
    return *const_iterator(this, i);
}

std::string TextRows::head(std::size_t i, std::size_t most) const {
    if (i >= size_) throw std::out_of_range("row out of range");
    const std::size_t block = i / kRowsPerBlock;
    std::size_t at = blocks_[block];
    std::string row;
    for (std::size_t k = block * kRowsPerBlock; k <= i; ++k) {
        const std::size_t shared = TakeCount(code_, at);
        const std::size_t rest = TakeCount(code_, at);
        // The row before is kept to `most` bytes, all this row can take of it.
        row.resize(std::min(shared, row.size()));
        // With `most` 10, a row sharing 4 bytes and adding 20 takes only 6 of them.
        if (row.size() < most) row.append(code_, at, std::min(rest, most - row.size()));
        // Skips the whole rest, copied or not, to reach the next row's counts.
        at += rest;
    }
    return row;
}

void TextRows::push_back(std::string_view row) {
    std::size_t shared = 0;
    if (size_ % kRowsPerBlock == 0) {
        // Offsets are kept in 32 bits; checking before any change leaves the list as it was on a
        // throw.
        if (code_.size() > UINT32_MAX) throw std::length_error("list too long");
        blocks_.push_back(static_cast<std::uint32_t>(code_.size()));
    } else {
        shared = SharedLength(last_, row);
    }
    PutCount(code_, shared);
    PutCount(code_, row.size() - shared);
    code_.append(row, shared);
    last_.assign(row);
    ++size_;
}

// Codes again every row from the start of the removed row's block.
void TextRows::erase(std::size_t i) {
    if (i >= size_) throw std::out_of_range("row out of range");
    const std::size_t first = i / kRowsPerBlock * kRowsPerBlock;
    const std::size_t total = size_;
    // Copied out because push_back writes into the same buffer while the old rows are still being
    // read.
    std::string old = code_.substr(blocks_[first / kRowsPerBlock]);
    code_.resize(blocks_[first / kRowsPerBlock]);
    blocks_.resize(first / kRowsPerBlock);
    // A multiple of 16, so the first row pushed again opens a block and is written whole.
    size_ = first;
    last_.clear();
    std::size_t at = 0;
    std::string row;
    for (std::size_t k = first; k < total; ++k) {
        DecodeRow(old, at, row);
        if (k != i) push_back(row);
    }
    // Nothing pushed again: the row before the block is the last.
    if (size_ == first && size_ > 0) last_ = (*this)[size_ - 1];
}

TextRows::operator std::vector<std::string>() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (const std::string& r : *this) out.push_back(r);
    return out;
}

bool operator==(const TextRows& a, const std::vector<std::string>& b) {
    // Sizes are compared first because std::equal reads as many elements of `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace quavero
