// Effectively blocked black figures: a rook, bishop or queen whose every way out leads to a
// square where White wins it, or to a square next to it from which it gets no further.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

constexpr int kRookRays[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kRookRaysDownFirst[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
constexpr int kBishopRays[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int kQueenRays[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                  {0, 1},   {1, -1},  {1, 0},  {1, 1}};

// Whether the white piece may simply be taken to get away: any white figure with the capture
// flag, else only a rook or a queen.
inline bool TakenToGetAway(unsigned char p, bool capture)
{
    return capture ? IsWhiteFigureCode(p) : (p == WR || p == WQ);
}

// The move-away walk of a rook or a bishop along the given rays. The bishop also gets away
// when three or more bad squares are each held by a single white piece. The plain walk gives
// the guard set back as it was when the figure gets away; the full walk (each square judged
// without White's king and with the quick-mate test) keeps every guard it met.
template <bool FullSquareTest, int RayCount>
bool MovesAway(const TChessboard& b, const int (&rays)[RayCount][2], bool countSingles, int f, int r,
               int rf, int rr, bool capture, TCustomSetOfSquares<23>& guards)
{
    const TCustomSetOfSquares<23> saved = guards;
    const auto away = [&] {
        if constexpr (!FullSquareTest) guards = saved;
        return true;
    };
    const int reference = Sq(rf, rr);
    int singles = 0;
    for (const auto& ray : rays) {
        for (int x = f + ray[0], y = r + ray[1]; OnBoard(x, y); x += ray[0], y += ray[1]) {
            const unsigned char p = b.m_arBoard[Sq(x, y)];
            if (IsBlackPiece(p)) break;
            if (p && TakenToGetAway(p, capture)) return away();
            if (!p && KingDistance(Sq(x, y), reference) < 2) continue;
            bool single = false;
            if (b.IsSquareGoodForBlocked<FullSquareTest, FullSquareTest>((char)x, (char)y, (char)rf,
                                                                         (char)rr, single, guards))
                return away();
            singles += single;
            if (p) break;
        }
    }
    if (countSingles && singles >= 3) return away();
    return false;
}

// The second step of the rook and bishop tests: walks the rays (the pin rule applied); a
// white figure on the way can be taken, and every good square counts as an exit and frees the
// figure when `frees` says so. True when the figure stays in.
template <int RayCount, class TFrees>
bool StaysIn(const TChessboard& b, const int (&rays)[RayCount][2], int file, int rank,
             unsigned char& exits, TCustomSetOfSquares<23>& guards, TFrees frees)
{
    for (const auto& ray : rays) {
        for (int x = file + ray[0], y = rank + ray[1]; OnBoard(x, y); x += ray[0], y += ray[1]) {
            if (IsBlackMoveStoppedByPin(b, file, rank, x, y)) break;
            const unsigned char p = b.m_arBoard[Sq(x, y)];
            if (IsWhiteFigureCode(p)) return false;
            if (IsBlackPiece(p)) break;
            bool single = false;
            if (b.IsSquareGoodForBlocked<false, false>((char)x, (char)y, (char)file, (char)rank,
                                                       single, guards)) {
                ++exits;
                if (frees(x, y)) return false;
            }
            if (p) break;
        }
    }
    return true;
}

}  // namespace

template <bool ExclWhiteKing, bool FastMateTest>
bool TChessboard::IsSquareGoodForBlocked(char file, char rank, char refFile, char refRank,
                                         bool& singleGuard, TCustomSetOfSquares<23>& guards) const
{
    // The full test leaves White's king out of the guards (a square only the king holds still
    // counts as a way out: the cautious side for a blockade) and takes a square for good only
    // when moving the figure there from the reference square allows White no quick mate.
    const auto noQuickMate = [&] {
        if constexpr (FastMateTest)
            return !IsFastMateAfterPieceMoved((signed char)refFile, (signed char)refRank, (signed char)file,
                                              (signed char)rank);
        return true;
    };
    // White's attackers, pinned pieces and batteries included.
    unsigned char a[32], d[32];
    constexpr EInclKing kWhiteKing = ExclWhiteKing ? EXCL_KING : INCL_KING;
    const int na =
        IsSquareAttackedByWhite3<kWhiteKing, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(file, rank, a);
    if (na == 0) return noQuickMate();
    // The cheapest usable attacker; a piece pinned by the figure itself is freed once the
    //    figure has left the reference square.
    const unsigned char reference = (unsigned char)(refRank * 8 + refFile);
    const bool validReference = refFile >= 0 && refRank >= 0 && reference < 128;
    int cheapest = -1, best = 99;
    for (int i = 0; i < na; ++i) {
        const unsigned char e = a[i];
        bool usable = e < ATTACKER_PINNED;
        if (validReference && !(e & ATTACKER_BATTERY) && (e & ATTACKER_PINNED))
            usable = IsPinnedBy(e & ATTACKER_SQUARE, reference);
        if (!usable) continue;
        const int v = ValueOf(m_arBoard[e & ATTACKER_SQUARE]);
        if (v < best) {
            best = v;
            cheapest = e & ATTACKER_SQUARE;
        }
    }
    if (cheapest < 0) return noQuickMate();
    // A pawn makes the square bad whatever Black's defence.
    if (m_arBoard[cheapest] == WP) {
        guards.Insert((unsigned char)cheapest);
        singleGuard = false;
        return false;
    }
    // Black's defence of the square; the figure that would stand there does not defend it.
    singleGuard = na == 1;
    const int nd =
        IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(file, rank, d);
    if (nd == 0) {
        guards.Insert((unsigned char)cheapest);
        return false;
    }
    if (nd == 1 && validReference && (d[0] & ATTACKER_SQUARE) == reference) return false;
    return noQuickMate();
}

template <bool FullSquareTest>
bool TChessboard::CanBlackRookMoveAway(char file, char rank, char refFile, char refRank,
                                       bool capture, TCustomSetOfSquares<23>& guards) const
{
    return MovesAway<FullSquareTest>(*this, kRookRays, false, file, rank, refFile, refRank, capture,
                                     guards);
}

bool TChessboard::CanBlackBishopMoveAway(char file, char rank, char refFile, char refRank,
                                         bool capture, TCustomSetOfSquares<23>& guards) const
{
    return MovesAway<false>(*this, kBishopRays, true, file, rank, refFile, refRank, capture, guards);
}

bool TChessboard::IsBlackBishopBlockedEffectively(char file, char rank, unsigned char& exits,
                                                  TCustomSetOfSquares<23>& guards,
                                                  bool capture) const
{
    exits = 1;
    if (CanBlackBishopMoveAway(file, rank, file, rank, capture, guards)) return false;
    // A good square farther away, or one next to the bishop with a way on, frees it.
    const int own = Sq(file, rank);
    return StaysIn(*this, kBishopRays, file, rank, exits, guards, [&](int x, int y) {
        return KingDistance(Sq(x, y), own) > 1 ||
               CanBlackBishopMoveAway((char)x, (char)y, file, rank, capture, guards);
    });
}

bool TChessboard::IsBlackRookBlockedEffectively(char file, char rank, unsigned char& exits,
                                                TCustomSetOfSquares<23>& guards) const
{
    exits = 1;
    if (CanBlackRookMoveAway<false>(file, rank, file, rank, true, guards)) return false;
    // A good square with a way on frees it (farther squares were judged by the move-away test).
    return StaysIn(*this, kRookRaysDownFirst, file, rank, exits, guards, [&](int x, int y) {
        return CanBlackRookMoveAway<false>((char)x, (char)y, file, rank, false, guards);
    });
}

bool TChessboard::IsBlackQueenBlockedEffectively(char file, char rank,
                                                 TCustomSetOfSquares<23>& figures,
                                                 TCustomSetOfSquares<23>& guards) const
{
    const int own = Sq(file, rank);
    figures.Insert((unsigned char)own);
    const TCustomSetOfSquares<23> saved = guards;
    auto notBlocked = [&] {
        guards = saved;
        return false;
    };
    TChessboard& board = const_cast<TChessboard&>(*this);
    for (const auto& ray : kQueenRays) {
        int step = 0;
        for (int x = file + ray[0], y = rank + ray[1]; OnBoard(x, y);
             x += ray[0], y += ray[1], ++step) {
            if (IsBlackMoveStoppedByPin(*this, file, rank, x, y)) break;
            const int s = Sq(x, y);
            const unsigned char p = m_arBoard[s];
            // A white piece the queen takes, or Black wins more cheaply.
            if (IsWhitePiece(p)) {
                if (p == WR || p == WQ) return notBlocked();
                unsigned char list[32];
                const int n = IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                       INCL_BATTERIES>((char)x, (char)y, list);
                int cheapest = 99;
                for (int i = 0; i < n; ++i)
                    if (list[i] < ATTACKER_PINNED && ValueOf(m_arBoard[list[i]]) < cheapest)
                        cheapest = ValueOf(m_arBoard[list[i]]);
                if (cheapest < 9) return notBlocked();
            }
            if (IsBlackPiece(p)) break;
            bool single = false;
            if (!IsSquareGoodForBlocked<false, false>((char)x, (char)y, file, rank, single, guards)) {
                if (p) break;
                continue;
            }
            // A queen that guards her king must not step where White then mates.
            if (!p && IsWhiteToMove() && KingDistance(own, BlackKingSquare()) == 1 &&
                m_chWhiteKingChecker == NO_SQUARE) {
                const unsigned char queen = m_arBoard[own];
                board.m_arBoard[own] = 0;
                board.m_arBoard[s] = queen;
                const TPos wk = m_posWhiteKing;
                const bool mated = !IsSquareAttackedByBlack<false>(wk.x, wk.y) &&
                                   FindMoveThatMates<0, 0, true>() != 0;
                board.m_arBoard[s] = 0;
                board.m_arBoard[own] = queen;
                if (mated) continue;
            }
            // A good square.
            figures.Insert((unsigned char)s);
            if (step >= 1) return notBlocked();
            if (CanBlackRookMoveAway<false>((char)x, (char)y, file, rank, false, guards) ||
                CanBlackBishopMoveAway((char)x, (char)y, file, rank, false, guards))
                return notBlocked();
            if (p) break;
        }
    }
    return true;
}

template bool TChessboard::IsSquareGoodForBlocked<false, false>(char, char, char, char, bool&,
                                                               TCustomSetOfSquares<23>&) const;
template bool TChessboard::IsSquareGoodForBlocked<true, true>(char, char, char, char, bool&,
                                                             TCustomSetOfSquares<23>&) const;
template bool TChessboard::CanBlackRookMoveAway<false>(char, char, char, char, bool,
                                                      TCustomSetOfSquares<23>&) const;
template bool TChessboard::CanBlackRookMoveAway<true>(char, char, char, char, bool,
                                                     TCustomSetOfSquares<23>&) const;
