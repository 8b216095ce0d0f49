// The per-piece tests of the sea-snake blockade: what a black rook can still do (its area of
// usable squares, an L-shaped area), whether a black piece may step to or take on a square,
// the black bishop simulated on every square of its diagonals, the white king stepping out of
// the bishop's way, the bishop that stops a white pawn's promotion, and whether a black pawn
// is stuck or harmless.

#include <algorithm>

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

namespace {

using B = TChessboard;

bool IsWhite(unsigned char code) { return (code & WHITE) != 0; }
bool IsBlack(unsigned char code) { return (code & BLACK) != 0; }
int Sign(int v) { return (v > 0) - (v < 0); }

// Whether a and b lie on one rank, file or diagonal.
bool Aligned(int a, int b)
{
    const int df = FileOf(b) - FileOf(a), dr = RankOf(b) - RankOf(a);
    return a != b && (df == 0 || dr == 0 || std::abs(df) == std::abs(dr));
}

// Whether `target` lies on the line through `king` and `piece` (the pin's line).
bool OnPinLine(int king, int piece, int target)
{
    const int df = Sign(FileOf(piece) - FileOf(king)), dr = Sign(RankOf(piece) - RankOf(king));
    const int tf = FileOf(target) - FileOf(king), tr = RankOf(target) - RankOf(king);
    if (tf == 0 && tr == 0) return false;
    if (Sign(tf) != df || Sign(tr) != dr) return false;
    return df == 0 || dr == 0 ? true : std::abs(tf) == std::abs(tr);
}

// Whether a piece of the given colour on `square` is pinned to its own king so that it cannot
// go to `target`.
bool PinnedAwayFrom(const TChessboard& b, int square, int target, bool white)
{
    const int king = white ? b.WhiteKingSquare() : b.BlackKingSquare();
    if (!Aligned(king, square)) return false;
    if (OnEdge(square) && !OnEdge(king)) return false;
    const char f = (char)FileOf(square), r = (char)RankOf(square);
    const bool pinned = white ? b.InternalIsWhitePinned(f, r, 0, 0) : b.InternalIsBlackPinned(f, r, 0, 0);
    return pinned && !OnPinLine(king, square, target);
}

bool HasWhitePawn(const TChessboard& b, int file, int rank)
{
    return OnBoard(file, rank) && b.m_arBoard[Sq(file, rank)] == WP;
}

// The quick-mate test of a node: a mate in one with one ply left, else a mate in two (on a
// copy with three plies left when more remain).
bool QuickMate(const TChessboard& node)
{
    if (node.m_nPliesLeft <= 1) return node.FindMoveThatMates<0, 0, true>() != 0;
    if (node.m_nPliesLeft <= 3) return node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
    TChessboard local;
    TChessboard* copy = node.MakeChildCopy(local);
    copy->m_nPliesLeft = 3;
    copy->m_pParent = node.m_pParent;
    return copy->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
}

}  // namespace

// --- The rook ------------------------------------------------------------------------------

unsigned char TChessboard::IsBlackRookBlockedEx(signed char file, signed char rank, TCustomSetOfSquares<23>& area,
                                                TCustomSetOfSquares<23>& matingPieces,
                                                TCustomSetOfSquares<23>& protectingWhitePieces,
                                                TCustomSetOfSquares<23>& doomedFigures) const
{
    area.Insert((unsigned char)Sq(file, rank));
    unsigned char result = 1;
    for (const auto& [df, dr] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
        if (!OnBoard(file + df, rank + dr) || IsBlack(m_arBoard[Sq(file + df, rank + dr)])) continue;
        if (IsBlackRookBlockedEffectivelyEx(file, rank, area, matingPieces, protectingWhitePieces, doomedFigures))
            continue;
        if (!IsBlackRookBlockedInLShapedArea(file, rank, area, matingPieces)) return 0;
        result = 2;
    }
    return result;
}

bool TChessboard::IsBlackRookBlockedEffectivelyEx(signed char file, signed char rank, TCustomSetOfSquares<23>& area,
                                                  TCustomSetOfSquares<23>& matingPieces,
                                                  TCustomSetOfSquares<23>& protectingWhitePieces,
                                                  TCustomSetOfSquares<23>& doomedFigures) const
{
    area.Insert((unsigned char)Sq(file, rank));
    if (CanBlackRookMoveAway<true>(file, rank, file, rank, false, protectingWhitePieces)) return false;
    for (const auto& [df, dr] : {std::pair{0, -1}, std::pair{0, 1}, std::pair{-1, 0}, std::pair{1, 0}}) {
        const int f = file + df, r = rank + dr;
        if (!OnBoard(f, r)) continue;
        const unsigned char code = m_arBoard[Sq(f, r)];
        if (IsWhite(code)) {
            if (IsSquareAvailableForBlackInSeaSnake((signed char)f, (signed char)r, matingPieces, protectingWhitePieces,
                                                    doomedFigures))
                return false;
        } else if (code == 0 && IsSquareGoodForBlockedEx((signed char)f, (signed char)r, file, rank, matingPieces)) {
            area.Insert((unsigned char)Sq(f, r));
            if (CanBlackRookMoveAway<true>((char)f, (char)r, file, rank, false, protectingWhitePieces)) return false;
        }
    }
    return true;
}

bool TChessboard::IsBlackRookBlockedInLShapedArea(signed char file, signed char rank, TCustomSetOfSquares<23>& area,
                                                  const TCustomSetOfSquares<23>& matingPieces) const
{
    const int own = Sq(file, rank);
    const int ownGood = IsSquareGoodForBlockedEx(file, rank, file, rank, matingPieces) ? 1 : 0;
    unsigned char queue[64];
    int queued = 0;
    queue[queued++] = (unsigned char)own;
    bool queuedFlag[64] = {};
    queuedFlag[own] = true;
    TCustomSetOfSquares<23> files{}, ranks{}, verticals{}, horizontals{};
    for (int q = 0; q < queued; ++q) {
        const int sf = FileOf(queue[q]), sr = RankOf(queue[q]);
        for (const bool vertical : {true, false}) {
            TCustomSetOfSquares<23>& visited = vertical ? files : ranks;
            const unsigned char line = (unsigned char)(vertical ? sf : sr);
            if (visited.Contains(line)) continue;
            visited.Insert(line);
            int good = 0;
            for (const int step : {-1, 1}) {
                for (int f = sf + (vertical ? 0 : step), r = sr + (vertical ? step : 0); OnBoard(f, r);
                     f += vertical ? 0 : step, r += vertical ? step : 0) {
                    const unsigned char code = m_arBoard[Sq(f, r)];
                    if (IsBlack(code)) break;
                    if (IsSquareGoodForBlockedEx((signed char)f, (signed char)r, file, rank, matingPieces)) {
                        area.Insert((unsigned char)Sq(f, r));
                        if (!queuedFlag[Sq(f, r)]) {
                            queuedFlag[Sq(f, r)] = true;
                            queue[queued++] = (unsigned char)Sq(f, r);
                        }
                        TCustomSetOfSquares<23>& segments = vertical ? verticals : horizontals;
                        segments.Insert((unsigned char)(vertical ? f : r));
                        if (segments.m_nCount >= 2) return false;
                        if (++good + ownGood > 2) return false;
                    }
                    if (code != 0) break;
                }
            }
        }
    }
    return true;
}

bool TChessboard::IsSquareGoodForBlockedEx(signed char file, signed char rank, signed char pieceFile,
                                           signed char pieceRank, const TCustomSetOfSquares<23>& matingPieces) const
{
    unsigned char attackers[32];
    const int n = IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(file, rank, attackers);
    int picked = -1;
    for (int i = 0; i < n; ++i) {
        if (attackers[i] >= 64) continue;
        if (matingPieces.m_nCount && matingPieces.Contains(attackers[i])) continue;
        if (picked < 0 || s_arFigureValues[m_arBoard[attackers[i]] & PT_MASK] <
                              s_arFigureValues[m_arBoard[attackers[picked]] & PT_MASK])
            picked = i;
    }
    const auto fastMate = [&] { return IsFastMateAfterPieceMoved(pieceFile, pieceRank, file, rank); };
    if (picked < 0) return !fastMate();
    if (m_arBoard[attackers[picked]] == WP && (n > 1 || KingDistance(Sq(file, rank), BlackKingSquare()) > 1))
        return false;
    unsigned char defenders[32];
    const int d = IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(file, rank, defenders);
    if (d == 0) return false;
    if (d == 1 && defenders[0] == Sq(pieceFile, pieceRank)) return false;
    return !fastMate();
}

bool TChessboard::IsSquareAvailableForBlackInSeaSnake(signed char file, signed char rank,
                                                      const TCustomSetOfSquares<23>& matingPieces,
                                                      TCustomSetOfSquares<23>& protectingWhitePieces,
                                                      const TCustomSetOfSquares<23>& doomedFigures) const
{
    unsigned char list[32];
    const int a = IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(file, rank, list);
    if (a >= 2) {
        if (matingPieces.m_nCount == 0 && doomedFigures.m_nCount == 0) return true;
        int free = 0;
        for (int i = 0; i < a; ++i)
            if (!matingPieces.Contains(list[i]) && !doomedFigures.Contains(list[i])) ++free;
        if (free >= 2) return true;
    }
    const int d = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(file, rank, list);
    for (int i = 0; i < d; ++i) {
        const unsigned char entry = list[i];
        if (entry == WhiteKingSquare()) continue;
        const int square = entry & ATTACKER_SQUARE;
        if (matingPieces.Contains(entry) &&
            !IsWhiteAttackersOnlyDirectionInSeaSnake((signed char)FileOf(square), (signed char)RankOf(square), file, rank))
            continue;
        protectingWhitePieces.Insert((unsigned char)square);
        return false;
    }
    return true;
}

bool TChessboard::IsWhiteAttackersOnlyDirectionInSeaSnake(signed char file, signed char rank, signed char targetFile,
                                                          signed char targetRank) const
{
    const unsigned char code = m_arBoard[Sq(file, rank)];
    int tests[2][2];
    if (code == WB) {
        const int s = Sign(targetFile - file), t = Sign(targetRank - rank);
        tests[0][0] = file - s, tests[0][1] = rank + t;
        tests[1][0] = file + s, tests[1][1] = rank - t;
    } else if (code == WR && targetRank == rank) {
        tests[0][0] = file, tests[0][1] = rank - 1;
        tests[1][0] = file, tests[1][1] = rank + 1;
    } else if (code == WR && targetFile == file) {
        tests[0][0] = file - 1, tests[0][1] = rank;
        tests[1][0] = file + 1, tests[1][1] = rank;
    } else {
        return false;
    }
    for (const auto& [f, r] : tests) {
        if (!OnBoard(f, r)) continue;
        const unsigned char there = m_arBoard[Sq(f, r)];
        if (IsWhite(there)) continue;
        if (IsBlack(there) && IsSquareAttackedByBlack<true>((char)f, (char)r) &&
            !IsBlackPinnedBy((char)f, (char)r, file, rank))
            continue;
        return false;
    }
    return true;
}

bool TChessboard::CanBlockedFigureMove(signed char square) const
{
    const int f = FileOf(square), r = RankOf(square);
    const unsigned char code = m_arBoard[(unsigned char)square];
    const auto open = [&](int df, int dr) {
        return OnBoard(f + df, r + dr) && !IsBlack(m_arBoard[Sq(f + df, r + dr)]);
    };
    if (code == BN) {
        for (const auto& [df, dr] : {std::pair{-2, -1}, std::pair{-2, 1}, std::pair{-1, -2}, std::pair{-1, 2},
                                    std::pair{1, -2}, std::pair{1, 2}, std::pair{2, -1}, std::pair{2, 1}})
            if (open(df, dr)) return true;
        return false;
    }
    if (code == BB || code == BQ)
        for (const auto& [df, dr] : {std::pair{-1, -1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{1, 1}})
            if (open(df, dr)) return true;
    if (code == BR || code == BQ)
        for (const auto& [df, dr] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
            if (open(df, dr)) return true;
    return false;
}

// --- The bishop ----------------------------------------------------------------------------

bool TChessboard::IsBlackBishopBlockedForSeaSnake(signed char file, signed char rank, TCustomSetOfSquares<23>& area,
                                                  TCustomSetOfSquares<23>& matingPieces,
                                                  TCustomSetOfSquares<23>& protectingWhitePieces,
                                                  const TCustomSetOfSquares<23>& mateCaptureSquares,
                                                  const TCustomSetOfSquares<23>& doomedFigures) const
{
    if (QuickMate(*this)) return false;
    const int start = Sq(file, rank);
    area.Insert((unsigned char)start);
    for (const auto& [df, dr] : {std::pair{-1, -1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{1, 1}}) {
        for (int f = file + df, r = rank + dr; OnBoard(f, r); f += df, r += dr) {
            const int s = Sq(f, r);
            const unsigned char there = m_arBoard[s];
            if (IsBlack(there)) break;
            bool usable = !mateCaptureSquares.Contains((unsigned char)s) &&
                          IsSquareAvailableForBlackInSeaSnake((signed char)f, (signed char)r, matingPieces,
                                                              protectingWhitePieces, doomedFigures);
            if (usable) {
                bool mating = false;
                // The white piece of a mate in four after a safe capture that the bishop, moved
                // to s, no longer covers: it counts as mating when the bishop on its own square
                // covers the capture square, asked once the node is restored.
                TMove uncovered{0xFF, 0xFF, 0, 0};
                {
                    // The bishop on s.
                    TSavedNode saved(*this);
                    TChessboard& b = saved.Board();
                    b.TakePieceOff((char)start, BB);
                    if (there) b.TakePieceOff((char)s, there);
                    b.RestorePiece((char)s, BB);
                    bool skip = false;
                    if (b.m_pParent) {
                        const TMove white = b.IsWhiteToMove() ? b.m_pParent->m_lastMove : b.m_lastMove;
                        if (white.to == b.WhiteKingSquare() &&
                            b.IsSquareAttackedByBlack<true>((char)FileOf(white.to), (char)RankOf(white.to)))
                            skip = true;
                    }
                    if (!skip) {
                        b.MoveWhiteKingInSeaSnakeAwayFrom<2>((signed char)f, (signed char)r);
                        if ((b.m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) &&
                            std::find(b.m_arDLFUSquares, b.m_arDLFUSquares + 8, (unsigned char)start) !=
                                b.m_arDLFUSquares + 8) {
                            b.m_nSpecialHeuristics &= ~(uint32_t)SH_DONTLETFIGUREUNBLOCK;
                            b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
                        }
                        const int bk = b.BlackKingSquare(), wk = b.WhiteKingSquare();
                        if (b.IsSquareAttackedByWhite<true>((char)FileOf(bk), (char)RankOf(bk))) {
                            mating = true;
                        } else {
                            unsigned char attackers[32];
                            const int n = b.IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                                (char)FileOf(wk), (char)RankOf(wk), attackers);
                            if (n > 0 && !b.MoveWhiteKingInSeaSnakeAwayFrom<1>((signed char)FileOf(wk), (signed char)RankOf(wk)))
                                b.m_chWhiteKingChecker = n >= 2 ? 64 : (unsigned char)(attackers[0] & ATTACKER_SQUARE);
                            mating = QuickMate(b);
                            if (!mating) {
                                TChessboard local;
                                const TChessboard* probe = &b;
                                bool asked = true;
                                if (!b.IsWhiteToMove()) {
                                    if (b.m_chBlackKingChecker != NO_SQUARE) {
                                        asked = false;
                                    } else {
                                        TChessboard* pass = b.MakeChildCopy(local);
                                        PassTurn(*pass);
                                        pass->m_chWhiteKingChecker = b.m_chWhiteKingChecker;
                                        probe = pass;
                                    }
                                }
                                if (asked && b.m_pStack && probe->FindMoveThatMatesInFourMovesAfterSafeCapture<false, true>()) {
                                    mating = true;
                                    const TMove found = b.GetThreadInfo().m_quickMateMove;
                                    if (found.to != s &&
                                        !b.IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
                                            found.to, (unsigned char)s))
                                        uncovered = found;
                                }
                            }
                        }
                    }
                }
                if (uncovered.to != 0xFF &&
                    IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(uncovered.to,
                                                                                               (unsigned char)start))
                    matingPieces.Insert(uncovered.from);
                // The bishop blocking a white pawn backed by a rook or queen below it.
                if (!mating && r >= 2 && m_arBoard[Sq(f, r - 1)] == WP) {
                    int backer = -1;
                    for (int rr = r - 2; rr >= 0; --rr)
                        if (m_arBoard[Sq(f, rr)]) {
                            backer = Sq(f, rr);
                            break;
                        }
                    if (backer >= 0 && (m_arBoard[backer] == WR || m_arBoard[backer] == WQ)) {
                        TSavedNode saved(*this);
                        TChessboard& b = saved.Board();
                        const unsigned char heavy = b.m_arBoard[backer];
                        b.TakePieceOff((char)backer, heavy);
                        // The white piece the bishop took on s leaves the board with its count:
                        // putting the rook or queen there writes over the square and raises only
                        // the newcomer's count, which would leave the taken piece counted (a
                        // figure also still in White's figure list) with nothing on the board.
                        if (there) b.TakePieceOff((char)s, there);
                        b.RestorePiece((char)s, heavy);
                        b.TakePieceOff((char)start, BB);
                        b.TakePieceOff((char)Sq(f, r - 1), WP);
                        const int wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
                        if (!b.IsSquareAttackedByBlack<false>((char)FileOf(wk), (char)RankOf(wk)) &&
                            !b.IsSquareAttackedByWhite<true>((char)FileOf(bk), (char)RankOf(bk))) {
                            // The test is of Black's answers, so it is asked only with Black to
                            // move: White in check cannot pass, and with one ply left White's null
                            // move would leave no ply for the mate. Either way the exchange does
                            // not count as mating.
                            TChessboard local;
                            const TChessboard* probe = &b;
                            if (b.IsWhiteToMove() && b.m_chWhiteKingChecker == NO_SQUARE && b.m_nPliesLeft > 1) {
                                TChessboard* pass = b.MakeChildCopy(local);
                                PassTurn(*pass);
                                probe = pass;
                            }
                            mating = !probe->IsWhiteToMove() && probe->IsImmediateMateAfterAnyBlackAnswer<1>();
                        }
                    }
                }
                usable = !mating;
            }
            if (usable) {
                // One more square on the other diagonal through s.
                area.Insert((unsigned char)s);
                for (int g = f - df, h = r + dr; OnBoard(g, h); g -= df, h += dr) {
                    const int t = Sq(g, h);
                    if (IsBlack(m_arBoard[t])) break;
                    const signed char capture = (signed char)CanWhiteCaptureIfShift((char)g, (char)h, (char)start, (char)t);
                    const signed char mate = FindMoveThatMatesIfShift((signed char)start, (signed char)t);
                    if (capture > 0 || mate > 0) {
                        if (IsWhite(m_arBoard[t])) break;
                        continue;
                    }
                    area.Insert((unsigned char)t);
                    break;
                }
                if (area.m_nCount >= 3) return false;
            }
            if (IsWhite(there)) break;
        }
    }
    return true;
}

template <int Distance>
bool TChessboard::MoveWhiteKingInSeaSnakeAwayFrom(signed char file, signed char rank)
{
    const int q = Sq(file, rank), wk = WhiteKingSquare();
    if (KingDistance(wk, q) >= Distance) return true;
    int candidates[8], count = 0;
    {
        m_arBoard[wk] = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = FileOf(wk) + df, r = RankOf(wk) + dr;
                if ((df == 0 && dr == 0) || !OnBoard(f, r) || Sq(f, r) == q || m_arBoard[Sq(f, r)] != 0) continue;
                if (KingDistance(Sq(f, r), q) < Distance || IsSquareAttackedByBlack<true>((char)f, (char)r)) continue;
                candidates[count++] = Sq(f, r);
            }
        m_arBoard[wk] = WK;
    }
    const auto moveKing = [&](int to) {
        const int from = WhiteKingSquare();
        m_arBoard[from] = 0;
        m_arBoard[to] = WK;
        m_posWhiteKing = TPos::FromSquare((unsigned char)to);
    };
    const unsigned char checker = m_chBlackKingChecker;
    for (int i = 0; i < count; ++i) {
        moveKing(candidates[i]);
        const int bk = BlackKingSquare();
        m_chBlackKingChecker = IsSquareAttackedByWhite2((char)FileOf(bk), (char)RankOf(bk), nullptr, nullptr);
        if (!CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1)) return true;
        moveKing(wk);
        m_chBlackKingChecker = checker;
    }
    if (count == 0) return false;
    moveKing(candidates[0]);
    return true;
}
template bool TChessboard::MoveWhiteKingInSeaSnakeAwayFrom<1>(signed char, signed char);
template bool TChessboard::MoveWhiteKingInSeaSnakeAwayFrom<2>(signed char, signed char);

signed char TChessboard::IsBlackBishopThatPreventsPromotionInSeaSnake(signed char square) const
{
    if (square < Sq(0, 6)) return 0;
    for (int g = Sq(0, 6); g <= Sq(7, 6); ++g) {
        if (m_arBoard[g] != WP) continue;
        if (SquareColor(g) == SquareColor(square) || KingDistance(g, square) > 1) continue;
        const int promotion = g + 8;
        if (promotion != square && m_arBoard[promotion] != 0) continue;
        if ((FileOf(g) > 0 && IsBlack(m_arBoard[promotion - 1])) || (FileOf(g) < 7 && IsBlack(m_arBoard[promotion + 1])))
            continue;
        return (signed char)g;
    }
    return 0;
}

// --- The black pawns -----------------------------------------------------------------------

template <bool Reserved>
bool TChessboard::IsBlackPawnLocatedProperlyForSeaSnake(signed char file, signed char rank,
                                                        const TCustomSetOfSquares<23>& matingPieces,
                                                        TCustomSetOfSquares<23>& recordedWhitePawns, signed char& rook,
                                                        signed char pendulum, bool afterBlackNullMove) const
{
    rook = -1;
    if (rank == 0) return false;
    TCustomSetOfSquares<23> scratch{};
    const int pawn = Sq(file, rank);
    // One side of the pawn's path in row w: 1 accepted, -1 rejected, 0 go on.
    const auto side = [&](int w, int dir) -> int {
        const int sf = file + dir;
        if (sf < 0 || sf > 7) return 0;
        const int s = Sq(sf, w);
        const unsigned char code = m_arBoard[s];
        // The pawn tested is a black one, also where the test is asked for a white pawn's square
        // as if a black pawn stood there: its pin is to the black king.
        if (IsWhite(code) && code != WK && code != WP) return PinnedAwayFrom(*this, pawn, s, false) ? 0 : -1;
        if (code != WP) return 0;
        if (w == rank - 1 && afterBlackNullMove) return 0;
        if (w > 0) {
            // A white pawn defending it from behind: on the left side the far file first, on
            // the right side the pawn's own file first.
            const int far = sf + dir;
            const int order[2] = {dir < 0 ? far : file, dir < 0 ? file : far};
            for (const int df : order) {
                if (df < 0 || df > 7) continue;
                if (HasWhitePawn(*this, df, w - 1) && !recordedWhitePawns.Contains((unsigned char)Sq(df, w - 1))) {
                    recordedWhitePawns.Insert((unsigned char)Sq(df, w - 1));
                    return 0;
                }
            }
        }
        bool defend = matingPieces.Contains((unsigned char)s);
        for (int rr = w + 1; rr <= 6 && !defend; ++rr) defend = IsBlackPawnCode(m_arBoard[Sq(sf, rr)]);
        if (!defend && !IsSquareAttackedByBlack<true>((char)file, (char)(w + 1))) {
            recordedWhitePawns.Insert((unsigned char)s);
            return 1;
        }
        // (a) A blocked white figure defends it.
        unsigned char defenders[32];
        const int n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>((char)sf, (char)w, defenders);
        for (int i = 0; i < n; ++i) {
            if (defenders[i] >= 64) continue;
            const unsigned char d = m_arBoard[defenders[i]];
            if (d != WK && d != WP && IsWhiteFigureBlockedEntirely<false>((char)defenders[i])) return 0;
        }
        // (b) The white pawn itself would be stuck as a black pawn.
        if (IsBlackPawnLocatedProperlyForSeaSnake<true>((signed char)sf, (signed char)w, matingPieces, scratch, rook,
                                                        pendulum, afterBlackNullMove))
            return 0;
        // (c) A partner on the other side is needed.
        if (PinnedAwayFrom(*this, s, Sq(file, w + 1), true) || matingPieces.Contains((unsigned char)s) ||
            IsTheOnlyBlocker((signed char)sf, (signed char)w)) {
            const int other = file - dir;
            if (other < 0 || other > 7) return -1;
            return HasWhitePawn(*this, other, w) ? 0 : -1;
        }
        recordedWhitePawns.Insert((unsigned char)s);
        return 1;
    };
    for (int w = rank - 1; w >= 0; --w) {
        for (const int dir : {-1, 1}) {
            const int verdict = side(w, dir);
            if (verdict != 0) return verdict > 0;
        }
        // The square on the path.
        const int s = Sq(file, w);
        const unsigned char code = m_arBoard[s];
        if (code != 0 && code != WK) {
            if (code == WP) recordedWhitePawns.Insert((unsigned char)s);
            return true;
        }
        if (WhitePawnAttacks((char)file, (char)w)) {
            int candidates[2], count = 0;
            for (const int df : {-1, 1}) {
                const int cf = file + df;
                if (w == 0 || !HasWhitePawn(*this, cf, w - 1)) continue;
                if (!IsBlackPawnCode(m_arBoard[Sq(cf, w)]) || HasWhitePawn(*this, cf, w - 2)) candidates[count++] = Sq(cf, w - 1);
            }
            if (count == 2) {
                recordedWhitePawns.Insert((unsigned char)candidates[0]);
                return true;
            }
            if (count == 1 && !PinnedAwayFrom(*this, candidates[0], s, true)) {
                const int cf = FileOf(candidates[0]);
                for (int rr = RankOf(candidates[0]) + 1; rr <= 6; ++rr) {
                    if (!IsBlackPawnCode(m_arBoard[Sq(cf, rr)])) continue;
                    bool holds;
                    {
                        TTakenOff lifted(*this, candidates[0]);
                        signed char inner = -1;
                        holds = IsBlackPawnLocatedProperlyForSeaSnake<false>((signed char)cf, (signed char)rr, matingPieces,
                                                                             recordedWhitePawns, inner, pendulum,
                                                                             afterBlackNullMove);
                    }
                    if (holds) {
                        recordedWhitePawns.Insert((unsigned char)candidates[0]);
                        return true;
                    }
                    break;
                }
            }
        }
        // The promotion square with the pendulum known.
        if (pendulum != -1 && w == 0) {
            if (IsSquareAttackedByBlack<true>((char)file, 0) || WhiteKingSquare() == s) return false;
            unsigned char rooks[16];
            const int n = WhiteRookAttacks<true>((char)file, 0, rooks);
            for (int i = 0; i < n; ++i) {
                const int q = rooks[i];
                if (Aligned(q, s)) {
                    bool clear = true;
                    const int df = Sign(FileOf(s) - FileOf(q)), dr = Sign(RankOf(s) - RankOf(q));
                    for (int f = FileOf(q) + df, r = RankOf(q) + dr; Sq(f, r) != s && clear; f += df, r += dr)
                        clear = m_arBoard[Sq(f, r)] == 0;
                    if (!clear) continue;
                }
                if (CanWhitePieceReturnForcingBlackMoveBackAfter((signed char)q, (signed char)s, pendulum)) {
                    rook = (signed char)q;
                    return true;
                }
            }
        }
    }
    return false;
}
template bool TChessboard::IsBlackPawnLocatedProperlyForSeaSnake<false>(signed char, signed char,
                                                                        const TCustomSetOfSquares<23>&,
                                                                        TCustomSetOfSquares<23>&, signed char&,
                                                                        signed char, bool) const;
template bool TChessboard::IsBlackPawnLocatedProperlyForSeaSnake<true>(signed char, signed char,
                                                                       const TCustomSetOfSquares<23>&,
                                                                       TCustomSetOfSquares<23>&, signed char&,
                                                                       signed char, bool) const;

bool TChessboard::IsTheOnlyBlocker(signed char file, signed char rank) const
{
    for (int r = 0; r < 8; ++r) {
        if (r == rank) continue;
        const unsigned char code = m_arBoard[Sq(file, r)];
        if (code == 0 || code == WK) continue;
        if (IsBlackPawnCode(code)) {
            if (r > rank) return true;
            continue;
        }
        return false;
    }
    return false;
}
