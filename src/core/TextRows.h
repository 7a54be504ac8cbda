#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace quavero {

// Rows of text kept front-coded in one buffer: each row is written as the length it shares
// with the row before it and the rest, and every 16th row whole, with its place kept. A
// playlist's paths share their folders, so 100,000 of them cost a fraction of their
// characters, with no allocation per row; any row is rebuilt from at most 15 before it.
class TextRows {
public:
    static constexpr std::size_t kRowsPerBlock = 16;

    // Walks the rows in order, rebuilding each from the one before.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string*;
        using reference = const std::string&;

        const_iterator() = default;
        const_iterator(const TextRows* rows, std::size_t row);
        const std::string& operator*() const { return value_; }
        const std::string* operator->() const { return &value_; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            auto t = *this;
            ++*this;
            return t;
        }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return difference_type(a.row_) - difference_type(b.row_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.row_ == b.row_;
        }

    private:
        void decode();

        const TextRows* rows_ = nullptr;
        std::size_t row_ = 0;
        std::size_t at_ = 0;  // where the next row's coding starts
        std::string value_;
    };

    TextRows() = default;
    TextRows(std::initializer_list<std::string_view> rows);
    TextRows(const std::vector<std::string>& rows);  // NOLINT: a list of strings is rows

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string operator[](std::size_t i) const;
    // Row i's first `most` bytes at most, rebuilt without the rest of it or of the rows
    // before it, so a huge row costs no more to show than a short one.
    std::string head(std::size_t i, std::size_t most) const;
    const std::string& back() const { return last_; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    void push_back(std::string_view row);
    void erase(std::size_t i);
    // Gives back the room the buffer grew by beyond what it holds (after a long load).
    void shrink_to_fit() { code_.shrink_to_fit(); }

    operator std::vector<std::string>() const;  // NOLINT: as a list of strings
    // The coding of a list of rows is one, so equal rows are equal bytes.
    friend bool operator==(const TextRows& a, const TextRows& b) {
        return a.size_ == b.size_ && a.code_ == b.code_;
    }
    friend bool operator==(const TextRows& a, const std::vector<std::string>& b);

private:
    std::string code_;
    std::vector<std::uint32_t> blocks_;  // where each 16th row's coding starts
    std::size_t size_ = 0;
    std::string last_;  // the last row whole, which the next one is coded against
};

}  // namespace quavero
