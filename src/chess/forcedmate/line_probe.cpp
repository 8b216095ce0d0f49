// The quicker-mate probe of a forced-mate node along the lines next to the black king: a white
// rook or queen move that newly bears on a file or rank beside the king, cannot be taken and
// checks or threatens mate in four, after which every black reply allows a quicker mate.
#include <algorithm>

#include "chess/forcedmate/forcedmate_impl.h"

using namespace forced_mate;
using namespace board_lines;

namespace {

// Weighted blockers between the square two steps from the king towards (f, r) on the line next
// to the king and (f, r) itself; alongFile: the line is the file f.
unsigned char LineBlockers(const TChessboard& b, int f, int r, bool alongFile)
{
    const int kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    if (alongFile) {
        const int start = std::clamp(kr + 2 * Sgn(r - kr), 0, 7);
        return b.NumOfPiecesBetween<8>((char)f, (char)start, (char)f, (char)r);
    }
    const int start = std::clamp(kf + 2 * Sgn(f - kf), 0, 7);
    return b.NumOfPiecesBetween<8>((char)start, (char)r, (char)f, (char)r);
}

}  // namespace

template <int mode, int maxPlies, bool deepen, bool keepBook>
bool TChessboard::LookForQuickerMateOnlyAfterWhiteMajorFigureAttacksLineNearBlackKing()
{
    const uint16_t R = m_nPliesLeft;
    if (R < 11) return false;
    TMove moves[SIDE_MOVES];
    int total = 0;
    for (int sq = 0; sq < 64 && total < SIDE_MOVES - 27; ++sq)
        if ((m_arBoard[sq] & (WHITE | PT_ROOK)) == (WHITE | PT_ROOK))
            total += FindMoves4WhiteByIndex<false, false>((unsigned char)sq, moves + total);
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y, king = BlackKingSquare();
    for (int i = 0; i < total; ++i) {
        TMove move = moves[i];
        const int ff = move.from & 7, fr = move.from >> 3, tf = move.to & 7, tr = move.to >> 3;
        bool fileLine;
        if (ff != tf && std::abs(tf - kf) <= 1) fileLine = true;
        else if (fr != tr && std::abs(tr - kr) <= 1) fileLine = false;
        else continue;
        if (KingDistance(move.to, king) >= 4 && LineBlockers(*this, tf, tr, fileLine) > 2) continue;
        if (std::abs(ff - kf) <= 1 || std::abs(fr - kr) <= 1) {
            if (KingDistance(move.from, king) < 4) continue;
            if (LineBlockers(*this, ff, fr, std::abs(ff - kf) <= 1) < 3) continue;
        }
        TChessboard* child = TryWhiteMove(*this, move);
        if (!child) continue;
        if (child->CouldBlackCapture<false, 0, false>((char)tf, (char)tr)) continue;
        TMove replies[SIDE_MOVES];
        int k;
        const bool check = child->m_chBlackKingChecker != NO_SQUARE;
        if (check) {
            k = child->FindMoves4BlackWhenChecked(replies);
        } else {
            // The pass clears the repetition mark of its own ply, as every null move does.
            TChessboard* pass = BlackPass(*child);
            pass->m_chWhiteKingChecker = child->m_chWhiteKingChecker;
            if (!pass->FindMoveThatMatesInFourMoves<false, false>()) continue;
            k = GenerateBlackMoves(*child, replies);
            if (child->m_byFlags & 3) {
                const unsigned char bk = child->BlackKingSquare();
                replies[k++] = TMove{bk, bk, 0, 0};
            }
        }
        if (k == 0) {
            if (check) return true;
            continue;
        }
        int made = 0;
        bool holds = false;
        for (int j = 0; j < k && !holds; ++j) {
            TChessboard* grand = ChildSlot(*child);
            const signed char r = grand->MakeBlackMove<0, false, false>(replies[j], false);
            if (r == 0) continue;
            ++made;
            holds = r < 0 || !grand->LookForQuickerMate<mode, maxPlies, deepen, keepBook>();
        }
        if (holds) continue;
        if (made || check) return true;
    }
    return false;
}

template bool TChessboard::LookForQuickerMateOnlyAfterWhiteMajorFigureAttacksLineNearBlackKing<0, 9, true, true>();
