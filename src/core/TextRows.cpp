#include "core/TextRows.h"

#include <algorithm>
#include <stdexcept>

namespace quavero {

TextRows::TextRows(std::initializer_list<std::string_view> rows) {
    for (std::string_view r : rows) push_back(r);
}

TextRows::TextRows(const std::vector<std::string>& rows) {
    std::size_t characters = 0;
    for (const std::string& r : rows) characters += r.size();
    reserve(rows.size(), characters);
    for (const std::string& r : rows) push_back(r);
}

void TextRows::reserve(std::size_t rows, std::size_t characters) {
    ends_.reserve(rows);
    text_.reserve(characters);
}

void TextRows::push_back(std::string_view row) {
    if (text_.size() + row.size() > UINT32_MAX) throw std::length_error("list too long");
    text_.append(row);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

void TextRows::erase(std::size_t i) {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    const std::size_t length = ends_[i] - begin;
    text_.erase(begin, length);
    ends_.erase(ends_.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t k = i; k < ends_.size(); ++k) ends_[k] -= static_cast<std::uint32_t>(length);
}

TextRows::operator std::vector<std::string>() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::string_view r : *this) out.emplace_back(r);
    return out;
}

bool operator==(const TextRows& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace quavero
