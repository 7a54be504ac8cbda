#include "core/TextRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quavero {
namespace {

// Rows that share folders, rows that are each other's beginnings, empty rows, rows longer
// than one count byte, bytes above 0x7F and a NUL: each must come back as it went in.
std::vector<std::string> MixedRows(std::size_t count) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < count; ++i) {
        switch (i % 6) {
        case 0:
            rows.push_back("/home/user/Music/Album " + std::to_string(i / 12) + "/a.mp3");
            break;
        case 1: rows.push_back(rows.back() + ".bak"); break;
        case 2: rows.push_back(""); break;
        case 3: rows.push_back(std::string(300 + i, 'x')); break;
        case 4: rows.push_back(std::string("/m/caf\xc3\xa9\x80\0z", 11)); break;
        case 5: rows.push_back("/m"); break;
        }
    }
    return rows;
}

TEST(TextRows, EveryRowComesBackWholeAcrossBlocks) {
    for (std::size_t count : {0u, 1u, 15u, 16u, 17u, 32u, 33u, 100u}) {
        const std::vector<std::string> rows = MixedRows(count);
        const TextRows coded(rows);
        ASSERT_EQ(coded.size(), count);
        EXPECT_EQ(std::vector<std::string>(coded), rows) << count << " rows";
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(coded[i], rows[i]) << i;
        if (count) {
            EXPECT_EQ(coded.back(), rows.back());
        }
        EXPECT_THROW(coded[count], std::out_of_range);
    }
}

// Removing any row, then appending one, leaves what the same edits leave in a plain list,
// and the coding equals that of the list built afresh.
TEST(TextRows, EraseAnyRowThenAppendMatchesAPlainList) {
    const std::vector<std::string> rows = MixedRows(35);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> want = rows;
        want.erase(want.begin() + static_cast<std::ptrdiff_t>(i));
        TextRows coded(rows);
        coded.erase(i);
        EXPECT_EQ(coded, want) << "erased " << i;
        if (!want.empty()) {
            EXPECT_EQ(coded.back(), want.back()) << "erased " << i;
        }
        want.push_back("/home/user/Music/Album 0/new.mp3");
        coded.push_back("/home/user/Music/Album 0/new.mp3");
        EXPECT_EQ(coded, want) << "erased " << i << ", appended";
        EXPECT_TRUE(coded == TextRows(want)) << "erased " << i;
    }
    TextRows one{"/m/only.mp3"};
    one.erase(0);
    EXPECT_TRUE(one.empty());
    one.push_back("/m/next.mp3");
    EXPECT_EQ(one, std::vector<std::string>{"/m/next.mp3"});
}

// The beginning of a row is its own beginning at every length, across the rows it shares
// with, without the rest of it.
TEST(TextRows, AHeadIsTheRowsBeginning) {
    const std::vector<std::string> rows = MixedRows(40);
    const TextRows coded(rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t most : {0u, 1u, 5u, 24u, 40u, 400u})
            EXPECT_EQ(coded.head(i, most), rows[i].substr(0, most)) << i << ", " << most;
    EXPECT_THROW(coded.head(rows.size(), 1), std::out_of_range);
}

}  // namespace
}  // namespace quavero
