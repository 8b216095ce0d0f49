#include "chess/search/sort_indications.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Mirroring exchanges the files of every square and nothing else; castling, which has no
// mirror image, becomes the mirrored king's move.
TEST(SortIndications, MirrorFollowsTheBoard)
{
    const struct {
        const char* text;
        const char* mirrored;
    } cases[] = {
        {"1.Kd4-e5", "1.Ke4-d5"},
        {"1.Kd4-e5; 2.Nf6-g8", "1.Ke4-d5; 2.Nc6-b8"},
        {"5.Bc5-b4, e7-e8Q+, ~2.Rh4-f4", "5.Bf5-g4, d7-d8Q+, ~2.Ra4-c4"},
        {"bc3; B4; :e4; >E4*",
         "bf3; G4; :d4; >D4*"},  // piece letters stay, squares of any case move
        {"6.Ne3:f1; 1.Kd4-e5, 3.Ng8-h6", "6.Nd3:c1; 1.Ke4-d5, 3.Nb8-a6"},  // split at commas only
        {"0-0", "d1>b1"},
        {"~3.0-0-0+", "~3.d1>f1+"},
        {"3. 0-0 ; 1.a2-a4", "3. d1>b1 ; 1.h2-h4"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TSortIndications indications;
        indications.FromString(c.text);
        indications.MakeMirror();
        EXPECT_EQ(indications.ToString(), c.mirrored);
        indications.MakeMirror();
        if (std::string(c.text).find("0-0") == std::string::npos) {
            EXPECT_EQ(indications.ToString(), c.text);
        }
    }
}

}  // namespace
