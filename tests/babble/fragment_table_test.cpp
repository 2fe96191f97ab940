// The fragment table: its shape decides how parts join into words and how
// often each text comes up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "babble/babble.h"

namespace {

using babble::fragmentTable;
using babble::kFragmentCount;

// The length of every entry, by index.
constexpr int kLengths[kFragmentCount] = {
    3, 6,  6, 4, 5,  4, 7, 4,  5,  4,   // 0-9
    2, 6,  6, 7, 6,  8, 5, 1,  1,  6,   // 10-19
    7, 7,  6, 9, 7,  8, 4, 4,  3,  10,  // 20-29
    5, 4,  5, 3, 4,  4, 6, 10, 11, 4,   // 30-39
    7, 11, 4, 3, 14, 4, 5, 5,  4,  8,   // 40-49
    5, 7,  4, 7, 4,  4, 4, 4,  4,  3,   // 50-59
    5, 5,  4, 5, 6,  6, 6, 11, 4,  5,   // 60-69
    5,                                  // 70-70
};

}  // namespace

TEST(FragmentTable, EveryEntryHasItsLength) {
    ASSERT_EQ(fragmentTable.size(), 71u);
    for (int i = 0; i < kFragmentCount; ++i) {
        EXPECT_EQ(static_cast<int>(fragmentTable[static_cast<std::size_t>(i)].size()), kLengths[i]) << "entry " << i;
    }
}

TEST(FragmentTable, SpacesAtTheEndsDecideWhichPartsJoin) {
    const std::set<int> leadingSpace = {17, 20, 23, 29, 57};
    const std::set<int> noTrailingSpace = {0,  3,  4,  5,  6,  10, 18, 19, 28, 30, 31, 32,
                                           33, 35, 36, 48, 54, 55, 58, 59, 60, 62, 63};
    for (int i = 0; i < kFragmentCount; ++i) {
        const std::string_view text = fragmentTable[static_cast<std::size_t>(i)];
        ASSERT_FALSE(text.empty()) << "entry " << i;
        EXPECT_EQ(text.front() == ' ', leadingSpace.count(i) == 1) << "entry " << i << " \"" << text << "\"";
        EXPECT_EQ(text.back() == ' ', noTrailingSpace.count(i) == 0) << "entry " << i << " \"" << text << "\"";
    }
    EXPECT_EQ(fragmentTable[17], " ");
    EXPECT_EQ(fragmentTable[18], "-");
}

TEST(FragmentTable, OnlyMetilAndOdnoStandTwice) {
    // A doubled text is drawn twice as often, so a repeat anywhere else would
    // skew the phrases.
    std::map<std::string_view, std::vector<int>> indicesOf;
    for (int i = 0; i < kFragmentCount; ++i) indicesOf[fragmentTable[static_cast<std::size_t>(i)]].push_back(i);
    for (const auto& [text, indices] : indicesOf) {
        if (text == "metil ") {
            EXPECT_EQ(indices, (std::vector<int>{1, 12}));
        } else if (text == "odno") {
            EXPECT_EQ(indices, (std::vector<int>{3, 48}));
        } else {
            EXPECT_EQ(indices.size(), 1u) << "\"" << text << "\" stands " << indices.size() << " times";
        }
    }
}

TEST(FragmentTable, WordsAreLowerCaseTransliteration) {
    // Besides the lone hyphen, every entry is lower-case Latin letters with
    // spaces only at its ends: nothing that would break the line or the colours.
    for (int i = 0; i < kFragmentCount; ++i) {
        if (i == 18) continue;
        const std::string_view text = fragmentTable[static_cast<std::size_t>(i)];
        const auto first = text.find_first_not_of(' ');
        const auto last = text.find_last_not_of(' ');
        if (first == std::string_view::npos) continue;  // the lone space
        const std::string_view word = text.substr(first, last - first + 1);
        EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            << "entry " << i << " \"" << text << "\"";
    }
}
