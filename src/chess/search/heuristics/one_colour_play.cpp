// One-colour play: with bishops of opposite colours, when White's whole mating net lies on
// its bishop's colour and the lone black bishop can neither defend nor get in the way, the
// bishop is lifted off the board, White plays on its colour only and Black may pass.
//
// A mate found that way need not exist in the real position: the search checks it in the
// real position before it counts.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/search/heuristics/special_heuristics.h"

namespace {

int Sign(int x) { return (x > 0) - (x < 0); }

// The number of white pieces attacking (f, r), the white king counted; the first in first.
// A pinned piece and one behind another attacker count too: the net is judged by the squares
// White's pieces cover around the black king, and a pinned knight still covers its squares.
int WhiteAttackers(const TChessboard& b, int f, int r, unsigned char& first)
{
    unsigned char list[32];
    const int n = b.IsSquareAttackedByWhite3<TChessboard::INCL_KING, TChessboard::INCL_PINNED,
                                             TChessboard::ALL_ATTACKERS,
                                             TChessboard::INCL_BATTERIES>((char)f, (char)r, list);
    first = n ? (unsigned char)(list[0] & TChessboard::ATTACKER_SQUARE) : 255;
    return n;
}

// The white knights from the figure list.
int WhiteKnights(const TChessboard& b, int* squares)
{
    int n = 0;
    for (int i = 0; i < 2 && i < b.m_arPieceCount[TChessboard::PC_WN]; ++i) {
        const unsigned char sq = b.m_arWhiteFigureSquares[TChessboard::WFS_KNIGHT + i];
        if (sq < 64 && b.m_arBoard[sq] == WN) squares[n++] = sq;
    }
    return n;
}

}  // namespace

bool TChessboard::ApplySpecialHeuristics()
{
    // The heuristic chosen, the figure list valid, no mode yet.
    if (!(m_nSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) || !m_bWhiteFigureSquaresValid ||
        (m_byFlags & 3))
        return false;
    // Depth.
    if (m_nPliesLeft == m_nTaskPlies) {
        if (m_nTaskPlies < 13 || !m_pProblem || !m_pProblem->m_bAuxMate) return false;
    } else if (m_nPliesLeft < 13) {
        return false;
    }
    // Material: one bishop each, no queen, rook or black knight, White not in check.
    const unsigned char* c = m_arPieceCount;
    if (c[PC_WQ] || c[PC_BQ] || c[PC_WR] || c[PC_BR] || c[PC_BN] || c[PC_BB] != 1 || c[PC_WB] != 1 ||
        m_chWhiteKingChecker != NO_SQUARE)
        return false;
    // Bishops of opposite colours.
    const int whiteBishop = m_arWhiteFigureSquares[WFS_BISHOP];
    int b = -1;
    for (int sq = 0; sq < 64 && b < 0; ++sq)
        if (m_arBoard[sq] == BB) b = sq;
    if (whiteBishop > 63 || b < 0 || SquareColor(whiteBishop) == SquareColor(b)) return false;
    const unsigned char w = (unsigned char)SquareColor(whiteBishop);
    // A bishop kept blocked stays.
    if (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)
        for (unsigned char sq : m_arDLFUSquares)
            if (sq == b) return false;
    // With black pawns the bishop must be free to move; a pawn held by the no-advance mark, which
    // has no piece count, is one of them.
    if (HasAnyBlackPawn()) {
        TMove moves[32];
        if (FindMoves4BlackByIndex<false>((unsigned char)b, moves) <= 4) return false;
    }
    if (!BlackBishopDoesNotBlockOwnKing((unsigned char)b)) return false;
    if (SquareColor(WhiteKingSquare()) != w) return false;
    if (!WhiteKnightsLocatedProperlyForOneColorPlay() || !PawnsLocatedProperlyForOneColorPlay(w))
        return false;
    if (c[PC_WN]) {
        int knights[2];
        const int n = WhiteKnights(*this, knights);
        for (int i = 0; i < n; ++i)
            if (SquareColor(knights[i]) != w) return false;
        if (!AllWhiteKnightMovesImplyMateDoubtful()) return false;
    }
    m_byFlags = (unsigned char)((m_byFlags & ~3) | (w == 1 ? 1 : 2));
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    m_arBoard[b] = 0;
    --m_arPieceCount[PC_BB];
    return true;
}

bool TChessboard::BlackBishopDoesNotBlockOwnKing(unsigned char square) const
{
    const int k = BlackKingSquare();
    if (KingDistance(square, k) >= 2) return true;
    // Black's previous move brought the bishop here, or was a free king move.
    const TChessboard* parent = m_pParent;
    const TChessboard* grand = parent ? parent->m_pParent : nullptr;
    if (grand && grand->m_pParent && m_nTaskPlies - m_nPliesLeft >= 3) {
        const TMove& previous = grand->m_lastMove;
        const TChessboard* before = grand->m_pParent;
        if (!previous.IsNull()) {
            if (previous.to == square && before->m_arBoard[square] == 0) return true;
            if (grand->m_arBoard[previous.to] == BK && before->m_chBlackKingChecker == NO_SQUARE)
                return true;
        }
    }
    if (!IsSquareAttackedByWhite<true>((char)FileOf(square), (char)RankOf(square))) return false;
    return SquareColor(square) != SquareColor(k);
}

TChessboard::TKnightNearSquares TChessboard::GetSquaresAttackedByKnightNearSquare(char knightSquare,
                                                                                  char square)
{
    TKnightNearSquares out{};
    const int n = (unsigned char)knightSquare, s = (unsigned char)square;
    const int df = std::abs(FileOf(n) - FileOf(s)), dr = std::abs(RankOf(n) - RankOf(s));
    if (df > 3 || dr > 3 || df + dr > 5) return out;
    for (int x = FileOf(s) - 1; x <= FileOf(s) + 1; ++x)
        for (int y = RankOf(s) - 1; y <= RankOf(s) + 1; ++y) {
            if (!OnBoard(x, y) || (x == FileOf(s) && y == RankOf(s))) continue;
            if (std::abs(x - FileOf(n)) * std::abs(y - RankOf(n)) != 2 || out.count == 2) continue;
            out.squares[out.count][0] = (unsigned char)x;
            out.squares[out.count][1] = (unsigned char)y;
            ++out.count;
        }
    return out;
}

bool TChessboard::WhiteKnightsLocatedProperlyForOneColorPlay() const
{
    if (!m_bWhiteFigureSquaresValid) return false;
    int knights[2];
    const int n = WhiteKnights(*this, knights);
    for (int i = 0; i < n; ++i) {
        const TKnightNearSquares near =
            GetSquaresAttackedByKnightNearSquare((char)knights[i], (char)BlackKingSquare());
        if (near.count == 0) return false;
        bool adds = false;
        for (int j = 0; j < near.count; ++j) {
            const int f = near.squares[j][0], r = near.squares[j][1];
            const unsigned char piece = m_arBoard[r * 8 + f];
            unsigned char first;
            const bool covered = ((piece & BLACK) && piece != BB) || WhiteAttackers(*this, f, r, first) >= 2;
            adds = adds || !covered;
        }
        if (!adds) return false;  // the knight would add nothing to the net
    }
    return true;
}

bool TChessboard::PawnsLocatedProperlyForOneColorPlay(unsigned char whiteColourBit) const
{
    if (!m_arPieceCount[PC_WP] && !HasAnyBlackPawn()) return true;
    const int k = BlackKingSquare(), kf = FileOf(k), kr = RankOf(k);
    for (int p = 8; p < 56; ++p) {
        if (!IsBlackPawnCode(m_arBoard[p])) continue;
        const int pf = FileOf(p), pr = RankOf(p), s = p - 8;
        const int dx = pf - kf, dy = pr - kr;
        const bool kingLine = dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy);
        const bool edgeAligned = OnEdge(p) && OnEdge(k) && ShareEdgeLine(p, k);
        const bool placed = !OnEdge(p) || edgeAligned;
        if (SquareColor(p) == whiteColourBit) return false;
        // A pawn held by the no-advance mark never steps forward: it passes as a pawn does whose
        // step its own piece bars.
        if ((m_arBoard[s] & BLACK) || IsHeldBlackPawnCode(m_arBoard[p])) continue;
        if (m_arBoard[s] & WHITE) {
            if (IsSquareAttackedByBlack<true>((char)pf, (char)(pr - 1))) return false;
            continue;
        }
        // Every capture the pawn could make must be ruled out by a pin.
        if (pf > 0 && (m_arBoard[s - 1] & WHITE) &&
            !(kingLine && dy != dx && placed &&
              InternalIsBlackPinned((char)pf, (char)pr, (char)(pf - 1), (char)(pr - 1))))
            return false;
        if (pf < 7 && (m_arBoard[s + 1] & WHITE) &&
            !(kingLine && dx + dy != 0 && placed &&
              InternalIsBlackPinned((char)pf, (char)pr, (char)(pf + 1), (char)(pr - 1))))
            return false;
        // The advance: pinned, or held by White alone.
        if (kingLine && dx != 0 && placed &&
            InternalIsBlackPinned((char)pf, (char)pr, (char)pf, (char)(pr - 1)))
            continue;
        if (!IsSquareAttackedByWhite<true>((char)pf, (char)(pr - 1)) ||
            IsSquareAttackedByBlack<true>((char)pf, (char)(pr - 1)))
            return false;
    }
    for (int p = 8; p < 56; ++p) {
        if (m_arBoard[p] != WP) continue;
        if (SquareColor(p) != whiteColourBit) return false;
        const int r = RankOf(p);
        if (!IsBlackPawnCode(m_arBoard[p + 8]) && (r == 1 || r == 5 || r == 6)) return false;
    }
    return true;
}

bool TChessboard::AllWhiteKnightMovesImplyMateDoubtful() const
{
    const int k = BlackKingSquare(), kf = FileOf(k), kr = RankOf(k);
    for (int n = 0; n < 64; ++n) {
        if (m_arBoard[n] != WN) continue;
        const int nf = FileOf(n), nr = RankOf(n);
        const int df = std::abs(kf - nf), dr = std::abs(kr - nr);
        const int sf = Sign(kf - nf), sr = Sign(kr - nr);
        if (df > 3 || dr > 3 || (df == 3 && dr == 3)) return false;
        int candidates[2][2], count = 0;
        auto add = [&](int f, int r) {
            candidates[count][0] = f;
            candidates[count][1] = r;
            ++count;
        };
        if (nf == kf) {
            if (!OnBoard(0, nr + 2 * sr)) return false;
            add(nf - 1, nr + 2 * sr), add(nf + 1, nr + 2 * sr);
        } else if (nr == kr) {
            if (!OnBoard(nf + 2 * sf, 0)) return false;
            add(nf + 2 * sf, nr - 1), add(nf + 2 * sf, nr + 1);
        } else if (std::max(df, dr) == 3 && df == 3) {
            add(nf + 2 * sf, nr + sr);
        } else if (std::max(df, dr) == 3) {
            add(nf + sf, nr + 2 * sr);
        } else {
            add(nf + sf, nr + 2 * sr), add(nf + 2 * sf, nr + sr);
        }
        bool passes = false;
        for (int i = 0; i < count && !passes; ++i) {
            const int f = candidates[i][0], r = candidates[i][1];
            if (!OnBoard(f, r)) continue;
            unsigned char first;
            passes = WhiteAttackers(*this, f, r, first) == 1 && first == n;
        }
        if (!passes) return false;
    }
    return true;
}
