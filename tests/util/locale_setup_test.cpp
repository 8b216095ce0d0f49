#include "chess/util/locale_setup.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

// A machine without en_US.UTF-8 still has C.UTF-8; without any UTF-8 locale the program must
// refuse to start rather than write non-ASCII texts back empty.
TEST(Utf8Locale, FallsBackAndRefuses)
{
    EXPECT_EQ(SelectUtf8Locale({"xx_NOWHERE.UTF-8", "C.UTF-8"}), "C.UTF-8");
    // A wide character outside ASCII converts in the chosen locale.
    char out[8];
    EXPECT_EQ(std::wctomb(out, L'\u0142'), 2);  // "ł" in UTF-8
    EXPECT_EQ(SelectUtf8Locale({"xx_NOWHERE.UTF-8", "C"}), "");
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_FALSE(SelectUtf8Locale().empty());
    std::setlocale(LC_ALL, "C");
}
