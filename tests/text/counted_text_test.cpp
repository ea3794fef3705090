/*
 * Checks how countedText joins a count and its noun, from zero up to the largest 64-bit number.
 */
#include "text/counted_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(CountedText, SingularOnlyForExactlyOne) {
    struct Case {
        std::uint64_t count;
        const char* singular;
        const char* plural;
        const char* expected;
    };
    // An empty plural stands for the singular with an s added, which would not do for "row
    // skipped". 11 and 21 end in 1 and still take the plural.
    const Case cases[] = {
        {0, "reading", "", "0 readings"},
        {1, "reading", "", "1 reading"},
        {2, "reading", "", "2 readings"},
        {11, "reading", "", "11 readings"},
        {21, "reading", "", "21 readings"},
        {1, "row skipped", "rows skipped", "1 row skipped"},
        {3, "row skipped", "rows skipped", "3 rows skipped"},
        {std::numeric_limits<std::uint64_t>::max(), "byte", "", "18446744073709551615 bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(countedText(c.count, c.singular, c.plural), c.expected) << c.count;
}

}  // namespace
