#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace quavero {

// Rows of text kept in one buffer with the end of each row, so that a list of 100,000 paths
// costs its characters and four bytes a row rather than a string and an allocation each.
class TextRows {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const TextRows* rows, std::size_t i) : rows_(rows), row_(i) {}
        std::string_view operator*() const { return (*rows_)[row_]; }
        std::string_view operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() {
            ++row_;
            return *this;
        }
        const_iterator operator++(int) {
            auto t = *this;
            ++row_;
            return t;
        }
        const_iterator& operator--() {
            --row_;
            return *this;
        }
        const_iterator operator--(int) {
            auto t = *this;
            --row_;
            return t;
        }
        const_iterator& operator+=(difference_type n) {
            row_ += std::size_t(n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            row_ -= std::size_t(n);
            return *this;
        }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return difference_type(a.row_) - difference_type(b.row_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.row_ == b.row_;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.row_ <=> b.row_;
        }

    private:
        const TextRows* rows_ = nullptr;
        std::size_t row_ = 0;
    };

    TextRows() = default;
    // Takes over a buffer that already holds the rows one after the other, and their ends.
    TextRows(std::string text, std::vector<std::uint32_t> ends) :
        text_(std::move(text)), ends_(std::move(ends)) {}
    TextRows(std::initializer_list<std::string_view> rows);
    TextRows(const std::vector<std::string>& rows);  // NOLINT: a list of strings is rows

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return {text_.data() + begin, ends_[i] - begin};
    }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    void reserve(std::size_t rows, std::size_t characters);
    void push_back(std::string_view row);
    void erase(std::size_t i);

    operator std::vector<std::string>() const;  // NOLINT: as a list of strings
    friend bool operator==(const TextRows& a, const TextRows& b) {
        return a.ends_ == b.ends_ && a.text_ == b.text_;
    }
    friend bool operator==(const TextRows& a, const std::vector<std::string>& b);

private:
    std::string text_;
    std::vector<std::uint32_t> ends_;
};

}  // namespace quavero
