// The search addresses of the two public problem databases for a position.

#include <gtest/gtest.h>

#include "chess/gui/database_lookup.h"
#include "chess/problems/problem.h"
#include "chess/util/options.h"

TEST(DatabaseLookup, PositionIsWrittenKingsFirstThenSquareBySquare)
{
    const struct {
        const char* fen;
        std::string pdb, meson;
    } cases[] = {
        {"4k3/4p3/8/8/8/8/8/3QK3 w - - 0 1", "wKe1%20wDd1%20sKe8%20sBe7%27", "wke1%3Bwqd1%3Bbke8%3Bbpe7%3B%3A"},
        {"8/8/8/8/8/8/8/k1K5 w - - 0 1", "wKc1%20sKa1%27", "wkc1%3Bbka1%3B%3A"},
        // Pieces of a colour from a1 upward, never sorted by kind.
        {"k7/8/8/8/8/2N5/1P6/RB2K3 w - - 0 1", "wKe1%20wTa1%20wLb1%20wBb2%20wSc3%20sKa8%27",
         "wke1%3Bwra1%3Bwbb1%3Bwpb2%3Bwnc3%3Bbka8%3B%3A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem problem(c.fen, 2);
        const TChessboard& board = *problem.GetChessboard();
        EXPECT_EQ(GetDatabaseSearchAddress(board, 'P'),
                  "https://" + g_descriptionLinkHosts.m_sPdb + "/search.jsp?expression=POSITION%3D%27" + c.pdb);
        EXPECT_EQ(GetDatabaseSearchAddress(board, 'M'),
                  "https://" + g_descriptionLinkHosts.m_sMeson + "/meson/matsearch.pl?pattern=" + c.meson);
    }
}
