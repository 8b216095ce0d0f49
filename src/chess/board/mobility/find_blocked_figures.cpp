// Finding the black figures the search should keep blocked: a marking pass over Black's
// figures, an extension to the figures that stand in a blocked one's way, two taking passes
// with their adjacency rules, and the results the root analysis leaves in the thread record.
// With it the small geometric tests the analysis uses and the distance fill of a bishop.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstring>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/king/neighbours_impl.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

constexpr unsigned char kNone = 255;

// Black's bishops, rooks, queens and knights (not the king, not pawns).
inline bool IsFigure(unsigned char p)
{
    return p == BB || p == BR || p == BQ || p == BN;
}

// Material: pawns 1, bishops and knights 3, rooks 5, queens 9.
int WhiteMaterial(const unsigned char* c)
{
    return c[TB::PC_WP] + 5 * c[TB::PC_WR] + 9 * c[TB::PC_WQ] + 3 * (c[TB::PC_WB] + c[TB::PC_WN]);
}
int BlackMaterial(const unsigned char* c)
{
    return c[TB::PC_BP] + 5 * c[TB::PC_BR] + 9 * c[TB::PC_BQ] + 3 * (c[TB::PC_BB] + c[TB::PC_BN]);
}

// Whether the black figure on the square can move without letting White mate at once (White
// to move passes first), the mate looked for in the given mode.
template <unsigned char MateMode>
inline bool MovesWithoutMate(const TChessboard& b, int sq)
{
    return b.CanBlackPieceMoveWithoutImmediateMate<false, true, 0, false, MateMode>((char)sq, false) != 0;
}

bool Listed(const unsigned char* list, int n, int sq)
{
    return std::find(list, list + n, (unsigned char)sq) != list + n;
}

void RemoveAt(unsigned char* list, int& n, int i)
{
    for (int k = i; k + 1 < n; ++k) list[k] = list[k + 1];
    list[--n] = 0;
}

}  // namespace

unsigned char TChessboard::FindBlockedBlackFigures(unsigned char* list, bool onlyKingMoves)
{
    TThreadInfo* info = m_pStack ? &GetThreadInfo() : nullptr;
    const bool atRoot = m_nPliesLeft == m_nTaskPlies;
    if (atRoot && info) info->m_bRootBlockedAnalysis = 1;
    std::memset(list, 0, 8);
    int n = 0;
    bool marks[64] = {};
    bool rookCanMove[64];
    std::fill(rookCanMove, rookCanMove + 64, true);
    unsigned char blocks[64];
    std::memset(blocks, kNone, sizeof blocks);
    int freeQueens = 0, freeRooks = 0, freeBishops = 0, freeKnights = 0, movableRooks = 0;
    const unsigned char* c = m_arPieceCount;
    const int figures = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    const int whiteFigureCount = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    const int W = WhiteMaterial(c), B = BlackMaterial(c);
    const int king = BlackKingSquare();
    const bool keyFigure = (m_nSpecialHeuristics & SH_KEYWHITEFIGURE) != 0;
    const bool kingHasFlight =
        AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y) != 0;
    int kingBlockedBishop = -1;

    // Pass 0: marks.
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = m_arBoard[s];
        if (!IsFigure(p)) continue;
        const char f = (char)(s & 7), r = (char)(s >> 3);
        const bool keyPinned = keyFigure && IsPinnedByKeyWhiteFigure(f, r);
        unsigned char exits = 0;
        TCustomSetOfSquares<23> figureSet{}, guards{};
        switch (p) {
        case BR:
            marks[s] = IsBlackRookBlocked(f, r, exits, guards, true, true);
            if (!marks[s] && !keyPinned) {
                ++freeRooks;
                if (!IsBlackRookAlmostBlocked(f, r)) {
                    rookCanMove[s] = MovesWithoutMate<0>(*this, s);
                    movableRooks += rookCanMove[s];
                }
            }
            break;
        case BQ:
            marks[s] = IsBlackQueenBlocked(f, r, figureSet, guards, true, true);
            if (!marks[s] && !MovesWithoutMate<0>(*this, s) &&
                HowManyOpenDirectionsForBlackQueen<false>((char)s, {0, 0}) < 2)
                marks[s] = true;
            freeQueens += !marks[s];
            break;
        case BB: {
            marks[s] = IsBlackBishopBlocked(f, r, exits, guards, true, false, true, true);
            // The corner rule below is the other case of this one: a bishop the white king
            // may close in on is judged by that approach alone.
            const bool kingApproach = g_arDistFromEdge64[s] == 0 &&
                                      KingDistance(s, Sq(m_posWhiteKing.x, m_posWhiteKing.y)) == 3;
            if (!marks[s] && kingApproach) {
                // The white king's approach may close the bishop's last way.
                const char w = CanWhiteKingGetNearer<true, true>((char)s);
                if (w >= 0) {
                    const TMove step{(unsigned char)Sq(m_posWhiteKing.x, m_posWhiteKing.y),
                                     (unsigned char)w, 0, 0};
                    if (!CanBlackSafelyCheckIfMove(step) &&
                        IsBlackBishopBlockedIfMove(step, f, r, exits, guards, true, false, true, true)) {
                        marks[s] = true;
                        kingBlockedBishop = s;
                    }
                }
            }
            if (!marks[s] && !kingApproach && InCorner(king) && KingDistance(s, king) == 1 &&
                ((s & 7) == (king & 7) || (s >> 3) == (king >> 3))) {
                const TCustomSetOfSquares<64> to = GetSquaresAvailableForBlack((char)s);
                if (to.Size() == 1 && KingDistance(to[0], king) == 1) marks[s] = true;
            }
            if (!marks[s] && !keyPinned) ++freeBishops;
            break;
        }
        case BN:
            marks[s] = IsBlackKnightBlocked<0>(f, r, true) || ShouldBlackKnightBeConsideredDLFUAnyway((char)s);
            if (!marks[s] && !keyPinned) ++freeKnights;
            break;
        }
    }

    // Pass 1's extension: figures standing in a blocked figure's way.
    int marked = 0;
    for (bool m : marks) marked += m;
    if (marked) {
        const bool allButOne = marked == figures - 1;
        for (int s = 0; s < 64; ++s) {
            // A black figure by its kind: a pawn held by the no-advance mark has a code above
            // the figures' lowest, yet it is a pawn, no figure in a blocked figure's way.
            if (!IsFigure(m_arBoard[s]) || marks[s]) continue;
            int j = 0;
            while (j < 64 && !(marks[j] && IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>((unsigned char)s, (unsigned char)j))) ++j;
            if (j == 64) continue;
            const char f = (char)(s & 7), r = (char)(s >> 3);
            if (MovesWithoutMate<1>(*this, s)) continue;
            if (kingHasFlight && IsBlackFigureAbsolutelyPinned(f, r) &&
                (m_chWhiteKingChecker != NO_SQUARE ||
                 CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1))) {
                const unsigned char pinner = GetPinningPieceOf((unsigned char)s);
                if (pinner < 64 &&
                    CouldBlackCapture<false, 0, false>((char)(pinner & 7), (char)(pinner >> 3)))
                    continue;
            }
            marks[s] = true;
            blocks[s] = (unsigned char)j;
            // A figure that can still move is not kept blocked itself, but it was found in the
            // blocked figure's way, so its record stays: the last step lists it only with that
            // figure.
            if (allButOne && c[PC_WQ] && whiteFigureCount > 1 && KingDistance(s, king) > 1 &&
                CanBlackFigureMove<true, true, false>(f, r))
                marks[s] = false;
        }
    }

    // Passes 1 and 2: taking the candidates.
    TCustomSetOfSquares<16> blocked{};
    TCustomSetOfSquares<23> extra{};
    const bool kingOnEdge = g_arDistFromEdge64[king] == 0;
    const bool blackHasMajor = c[PC_BQ] + c[PC_BR] > 0;
    bool secondPassRan = false;
    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 2) {
            if (blocked.Size() == 0 || extra.Size() < n) break;
            secondPassRan = true;
        }
        for (int s = 0; s < 64 && n < 8; ++s) {
            const unsigned char p = m_arBoard[s];
            if (!IsFigure(p)) continue;
            const char f = (char)(s & 7), r = (char)(s >> 3);
            if (marks[s] && blocked.Size() < 16) blocked.Insert((unsigned char)s);
            bool take = false;
            switch (p) {
            case BR: {
                if (freeQueens && !DoesItBlockAnother(f, r, marks)) break;
                if (movableRooks) {
                    const bool applies = freeBishops + freeKnights
                                             ? true
                                             : kingOnEdge && KingDistance(s, king) == 1 && !kingHasFlight;
                    if (applies) {
                        if (!IsAdjacentToBlockedFigure<1>((char)s, marks)) break;
                        if (info && info->m_setBlockedFiguresA.Size() < 23)
                            info->m_setBlockedFiguresA.Insert((unsigned char)s);
                    }
                }
                take = marks[s] || (!rookCanMove[s] && B > 3 * W / 2);
                break;
            }
            case BQ:
                take = marks[s];
                break;
            default:  // bishops and knights
                if (!marks[s]) break;
                if (pass == 2) {
                    take = !freeQueens && kingHasFlight && W <= B;
                    break;
                }
                if (movableRooks || freeQueens ||
                    (!DoesItBlockAnother(f, r, marks) && freeBishops + freeKnights > 2)) {
                    bool corner = InCorner(king) && KingDistance(s, king) == 1 &&
                                  ((s & 7) == (king & 7) || (s >> 3) == (king >> 3));
                    if (corner) {
                        const TCustomSetOfSquares<64> to = GetSquaresAvailableForBlack((char)s);
                        for (int i = 0; i < to.Size() && corner; ++i) corner = KingDistance(to[i], king) == 1;
                    }
                    if (corner) {
                        take = true;
                    } else if (IsAdjacentToBlockedFigure<1>((char)s, marks)) {
                        take = true;
                        if (blackHasMajor) extra.Insert((unsigned char)s);
                    }
                } else {
                    take = true;
                }
                break;
            }
            if (take) list[n++] = (unsigned char)s;
        }
    }
    if (secondPassRan && n && info) info->m_bBlockedSecondPass = 1;

    // When every candidate stands by the black king: a white move that leaves Black only
    // king moves lets the other figures in.
    if (onlyKingMoves && n >= 1 && n <= 7) {
        bool allNear = true;
        for (int i = 0; i < n; ++i) allNear = allNear && KingDistance(list[i], king) == 1;
        TMove move{};
        if (allNear && CanWhiteForcePosWhenOnlyBlackKingCanMoveWithoutQuickMate(move)) {
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            if (child->MakeWhiteMove<0, false, false>(move)) {
                TMove defence{};
                const unsigned char k = child->m_chBlackKingChecker != NO_SQUARE
                                            ? child->IsSingleDefence<0, 1, true>(defence, -1)
                                            : child->IsSingleDefence<0, 2, true>(defence, -1);
                int excluded = -1;
                if (k == 1 && defence.from != child->BlackKingSquare()) excluded = defence.from;
                for (int s = 0; s < 64 && n < 8; ++s)
                    if (IsFigure(m_arBoard[s]) && s != excluded && !Listed(list, n, s))
                        list[n++] = (unsigned char)s;
            }
        }
    }
    // Figures taken only for their neighbour leave again when no rook or queen is listed.
    if (extra.Size()) {
        bool major = false;
        for (int i = 0; i < n; ++i) major = major || m_arBoard[list[i]] == BR || m_arBoard[list[i]] == BQ;
        if (!major)
            for (int i = n - 1; i >= 0; --i)
                if (extra.Contains(list[i])) RemoveAt(list, n, i);
    }
    // The root's counts, and its blocked figures: the reference the counters of unblocked
    // figures and the figure-unblocking test read below the root, so a call below the root
    // leaves them alone.
    if (atRoot && info) {
        info->m_setBlockedSquares = blocked;
        info->m_arBlockedBlackFigures[0] = (signed char)(c[PC_BQ] - freeQueens);
        info->m_arBlockedBlackFigures[1] = (signed char)(c[PC_BR] - freeRooks);
        info->m_arBlockedBlackFigures[2] = (signed char)(c[PC_BB] - freeBishops);
        info->m_arBlockedBlackFigures[3] = (signed char)(c[PC_BN] - freeKnights);
        info->m_nRootBlockedBlackFigures = (uint8_t)blocked.Size();
        info->m_nRootUnblockedBlackFigures = (uint8_t)std::max(0, figures - blocked.Size());
        int stuck = 0;
        for (int s = 0; s < 64; ++s)
            stuck += IsWhiteFigureCode(m_arBoard[s]) && IsWhiteFigureBlocked((char)s);
        info->m_nBlockedWhiteFigures = (uint8_t)stuck;
        DetectAdditionalBlackFiguresToBeTreatedAsDLFU(list, (unsigned char)n, -1, -1, -1);
    }
    // A full list of Black's figures with nothing able to move gives up its farthest knight.
    if (n > 5 && n == figures && whiteFigureCount > 3 &&
        HowManyBlackFiguresCanMove<false, 1, 0, false, 0, false, false, 0>() == 0) {
        bool allFigures = true;
        for (int i = 0; i < n; ++i) allFigures = allFigures && IsFigure(m_arBoard[list[i]]);
        if (allFigures) {
            unsigned char count = (unsigned char)n;
            RemoveKnightsFromDLFU<true>(list, count);
            n = count;
        }
    }
    if (kingBlockedBishop >= 0 && Listed(list, n, kingBlockedBishop) && info)
        info->m_cKingBlockedBishop = (unsigned char)kingBlockedBishop;
    // A figure in a blocked figure's way stays with it: listed only when that one is.
    for (int s = 0; s < 64; ++s) {
        if (blocks[s] == kNone) continue;
        const bool listedS = Listed(list, n, s), listedJ = Listed(list, n, blocks[s]);
        if (!listedS || listedJ) {
            if (info && info->m_setBlockedFiguresB.Size() < 23) info->m_setBlockedFiguresB.Insert((unsigned char)s);
        } else {
            for (int i = 0; i < n; ++i)
                if (list[i] == s) {
                    RemoveAt(list, n, i);
                    break;
                }
        }
    }
    return (unsigned char)n;
}

bool TChessboard::DoesItBlockAnother(char file, char rank, const bool* marks) const
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = file + dx, y = rank + dy;
            if ((!dx && !dy) || !OnBoard(x, y) || !marks[Sq(x, y)]) continue;
            const unsigned char p = m_arBoard[Sq(x, y)];
            if ((dx && dy) ? (p & PT_BISHOP) != 0 : (p & PT_ROOK) != 0) return true;
        }
    for (int i = 0; i < 8; ++i) {
        const int x = file + g_arKnightDiffsX[i], y = rank + g_arKnightDiffsY[i];
        if (OnBoard(x, y) && marks[Sq(x, y)] && m_arBoard[Sq(x, y)] == BN) return true;
    }
    return false;
}

template <unsigned char Mode>
bool TChessboard::IsAdjacentToBlockedFigure(char square, const bool* marks)
{
    static_assert(Mode == 1, "only the at-least-as-valuable comparison exists");
    const int s = (unsigned char)square;
    const int v = ValueOf(m_arBoard[s]);
    for (int j = 0; j < 64; ++j) {
        if (j == s || !marks[j] || ValueOf(m_arBoard[j]) < v) continue;
        const int df = std::abs((j & 7) - (s & 7)), dr = std::abs((j >> 3) - (s >> 3));
        const unsigned char type = m_arBoard[j] & PT_MASK;
        bool reaches = false;
        switch (type) {
        case PT_KING:
        case PT_QUEEN: reaches = std::max(df, dr) == 1; break;
        case PT_BISHOP: reaches = df == 1 && dr == 1; break;
        case PT_ROOK: reaches = df + dr == 1; break;
        case PT_KNIGHT: reaches = df * dr == 2; break;
        default: break;
        }
        if (reaches) return true;
    }
    return false;
}

bool TChessboard::BlackPawnHelpsBlockingBlackFigure(char square) const
{
    const unsigned char* c = m_arPieceCount;
    const bool diagonals = c[PC_BQ] + c[PC_BB] > 0, lines = c[PC_BQ] + c[PC_BR] > 0;
    const int f = (unsigned char)square & 7;
    // The column of black pawns above the square, held ones among them: they shut the way by
    // standing there.
    for (int r = ((unsigned char)square >> 3) + 1; r <= 6 && IsBlackPawnCode(m_arBoard[Sq(f, r)]); ++r) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int x = f + dx, y = r + dy;
                if ((!dx && !dy) || !OnBoard(x, y)) continue;
                const unsigned char p = m_arBoard[Sq(x, y)];
                if (dx && dy ? diagonals && (p & BB) == BB : lines && (p & BR) == BR) return true;
            }
        for (int i = 0; i < 8; ++i) {
            const int x = f + g_arKnightDiffsX[i], y = r + g_arKnightDiffsY[i];
            if (OnBoard(x, y) && m_arBoard[Sq(x, y)] == BN) return true;
        }
    }
    return false;
}

template <unsigned char nSafetyTest>
void TChessboard::FillDistanceToReachForBlackBishop(signed char* distance,
                                                    TCustomSetOfSquares<64>& frontier,
                                                    char bishop) const
{
    static_assert(nSafetyTest == 1, "only the form that stops at squares White holds exists");
    static constexpr signed char dirs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const int b = (unsigned char)bishop;
    const int whiteKing = Sq(m_posWhiteKing.x, m_posWhiteKing.y);
    while (frontier.Size()) {
        TCustomSetOfSquares<64> next{};
        for (int i = 0; i < frontier.Size(); ++i) {
            const int s = frontier[i];
            for (const auto& d : dirs) {
                for (int x = (s & 7) + d[0], y = (s >> 3) + d[1]; OnBoard(x, y); x += d[0], y += d[1]) {
                    const int t = Sq(x, y);
                    const unsigned char p = m_arBoard[t];
                    if (t != b && (p & BLACK)) break;
                    if (distance[t] < 0) {
                        distance[t] = (signed char)(distance[s] + 1);
                        bool stop = false;
                        if (t != b) {
                            if (CouldWhiteCapture((char)x, (char)y)) {
                                stop = true;
                            } else if (KingDistance(t, whiteKing) == 1) {
                                TLiftedByte lifted(*this, b);
                                stop = !IsSquareAttackedByBlack<true>((char)x, (char)y);
                            }
                        }
                        if (!stop) next.Insert((unsigned char)t);
                    }
                    // Any piece but the white king ends the ray, the bishop's own square too:
                    // the walks go on from there one step later.
                    if (p && t != whiteKing) break;
                }
            }
        }
        frontier = next;
    }
}

bool TChessboard::ShouldBlackKnightBeConsideredDLFUAnyway(char square) const
{
    const int s = (unsigned char)square;
    if (g_arDistFromEdge64[s] != 0) return false;
    const unsigned char* c = m_arPieceCount;
    const char f = (char)(s & 7), r = (char)(s >> 3);
    const bool only = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] == 1;
    if (!only) {
        if (c[PC_WQ] || c[PC_WR]) return false;
        if (AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y))
            return false;
        if (CanBlackKnightMove<true, true>(f, r)) return false;
        // Giving the knight away must at least free the black king.
        if (!AnyFreeAroundBlackKingAfterPureEnPriseBy(square)) return false;
    }
    // No black pawn on the first two ranks, a held one included: it promotes by a capture.
    for (int q = 0; q < 16; ++q)
        if (IsBlackPawnCode(m_arBoard[q])) return false;
    return IsBlackKnightBlocked<2>(f, r, false) || IsBlackKnightBlockedAfterFirstMove<2>(f, r, false, nullptr);
}

template bool TChessboard::IsAdjacentToBlockedFigure<1>(char, const bool*);
template void TChessboard::FillDistanceToReachForBlackBishop<1>(signed char*, TCustomSetOfSquares<64>&,
                                                                char) const;
