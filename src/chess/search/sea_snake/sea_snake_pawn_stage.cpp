// The stage of the sea-snake move generation that lets White's pawns break the blockade: the
// white pawns of the analysis still on the board offer their captures that pay off; without
// any, the pendulum's capture or the pawns' tempo moves are prepared for the later steps.

#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_moves_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"

namespace sea_snake {

namespace {

// Whether the tempo move's pawn, attacked by a black pawn and by no white pawn, is covered
// from behind: by the king next to it on the first rank, else by a white king or pawn, or a
// blocked white figure on or guarding its file, on the ranks below it beside its file.
bool IsTempoMoveCovered(const TChessboard& node, const TMove& move)
{
    const int o = move.from, f = o & 7, r = o >> 3;
    if (!node.BlackPawnAttacks(static_cast<char>(f), static_cast<char>(r)) ||
        node.WhitePawnAttacks(static_cast<char>(f), static_cast<char>(r)))
        return true;
    if (r == 0) return KingDistance(node.WhiteKingSquare(), o) <= 1;
    for (int rr = 0; rr < r; ++rr)
        for (int ff = std::max(f - 1, 0); ff <= std::min(f + 1, 7); ++ff) {
            const int s = rr * 8 + ff;
            const unsigned char code = node.m_arBoard[s];
            if (code == WK || code == WP) return true;
            if (!IsWhiteFigure(code) || !node.IsWhiteFigureBlocked<true>(static_cast<char>(s))) continue;
            if (ff == f) return true;
            for (int below = 0; below < r; ++below)
                if (node.IsSquareAttackedBy<TChessboard::EInclPinned(1), false, TChessboard::EInclKing(1),
                                            TChessboard::EInclPinned(0), TChessboard::EInclBatteries(0)>(
                        static_cast<unsigned char>(below * 8 + f), static_cast<unsigned char>(s)))
                    return true;
        }
    return false;
}

// A mate in one found by the recording finder: its move in out[0].
bool MateInOne(const TChessboard& node, TMove* out)
{
    if (!node.FindMoveThatMates<1, 1, true>()) return false;
    out[0] = node.GetThreadInfo().m_quickMateMove;
    return true;
}

}  // namespace

bool RunSeaSnakePawnStage(TChessboard& node, int pendulum, TMove* out, TSeaSnakePawnStage& stage, uint16_t& result)
{
    const TChessboard::TThreadInfo& thread = node.GetThreadInfo();
    const TChessboard::TSeaSnakeInfo& info = thread.m_seaSnakeInfo;
    const signed char one = info.m_cPendulumSquare1;
    const TMove last = node.m_lastMove;
    // The pawn list.
    TCustomSetOfSquares<23> pawns{};
    const TCustomSetOfSquares<23>& recorded = thread.m_seaSnakeRecordedWhitePawns;
    for (int i = 0; i < recorded.m_nCount; ++i) {
        const int s = recorded[i];
        const int now = node.m_arBoard[s] == WP ? s : node.FollowSquareThroughLine(static_cast<signed char>(s), false);
        if (IsSquare(now) && node.m_arBoard[now] == WP) pawns.Insert(static_cast<unsigned char>(now));
    }
    node.AddMissingWhitePawnsForSeaSnake(pawns);
    // The node's own king record.
    const TSeaSnakeAvailableSquares* table =
        node.m_pProblem ? node.m_pProblem->m_seaSnakeAvailableSquares.Find(&node, info.m_cPendulumSquare2, one) : nullptr;
    const signed char* available = table ? table->m_arAvailable : nullptr;
    const signed char p = static_cast<signed char>(pendulum);
    const bool first = node.m_nPliesLeft == node.m_nTaskPlies;

    // The captures.
    unsigned char n = 0, k = 0;
    bool guard = true;
    // A figure capture that also takes the checker would be written twice; it is listed and
    // counted once, so the count of captures stays the number of distinct moves.
    const auto write = [&](int from, int to) {
        for (unsigned char i = 0; i < n; ++i)
            if (out[i].from == from && out[i].to == to) return;
        out[n++] = TMove{static_cast<unsigned char>(from), static_cast<unsigned char>(to), 0, 0};
    };
    for (int i = 0; i < pawns.m_nCount; ++i) {
        const int e = pawns[i], f = e & 7, r = e >> 3;
        if (r >= 7) continue;
        for (int pass = 0; pass < (pendulum < 0 ? 2 : 1); ++pass)
            for (int df : {-1, 1}) {
                const int tf = f + df, tr = r + 1, t = tr * 8 + tf;
                if (tf < 0 || tf > 7 || IsWhitePinnedForMove(node, e, t)) continue;
                const unsigned char code = node.m_arBoard[t];
                if (pass == 1) {
                    // The checker that has just moved, taken (pendulum absent).
                    if (IsBlackFigure(code) && node.m_chWhiteKingChecker == t && last.to == t) write(e, t);
                    continue;
                }
                const bool enPassant = code == 0 && r == 4 && IsBlackPawnCode(node.m_arBoard[4 * 8 + tf]) &&
                                       last.from == 6 * 8 + tf && last.to == 4 * 8 + tf;
                if (IsBlackPawnCode(code) || enPassant) {
                    const signed char v = node.IsCaptureAdvantageousInSeaSnake(
                        static_cast<signed char>(f), static_cast<signed char>(r), static_cast<signed char>(tf),
                        static_cast<signed char>(tr));
                    bool flag = false;
                    if (v == 0 || node.IsWhitePawnDefendingAgainstCheckByMovablePendulum(
                                      static_cast<signed char>(f), static_cast<signed char>(r), static_cast<signed char>(tf),
                                      static_cast<signed char>(tr), p, flag, available, one))
                        continue;
                    write(e, t);
                    if (!flag) guard = false;
                    if (v == -1) ++k;
                } else if ((code & BLACK) && code != BK && !first && last.to == t) {
                    // A figure that has just moved, next to the black king two ranks up.
                    const int bk = node.BlackKingSquare();
                    if ((bk >> 3) != r + 2 || std::abs((bk & 7) - tf) != 1) continue;
                    TChessboard lifted = node;
                    lifted.TakePieceOff(static_cast<char>(t), code);
                    if (lifted.IsSquareAttackedByBlack<false>(static_cast<char>(tf), static_cast<char>(tr)) ||
                        !lifted.IsSquareAttackedByWhite_DontUsePositions<true>(static_cast<char>(tf), static_cast<char>(tr)))
                        continue;
                    bool mate;
                    {
                        THeuristicsWordScope suspend(node);
                        suspend.Set(node.m_nSpecialHeuristics & ~static_cast<uint32_t>(TChessboard::SH_SEASNAKE));
                        mate = node.LookForQuickerMate<0, 9, true, true>();
                    }
                    if (mate) {
                        out[0] = TMove{static_cast<unsigned char>(e), static_cast<unsigned char>(t), 0, 0};
                        result = MATE_PROVEN | 1;
                        return true;
                    }
                    write(e, t);
                }
            }
    }
    const int king = node.WhiteKingSquare();
    if (n > 0) {
        if (MateInOne(node, out)) {
            result = MATE_PROVEN | 1;
            return true;
        }
        if (n > 1) node.SortCapturesByWhitePawnsInSeaSnake(out, n);
        const unsigned char captures = n;
        if (guard || k > 0) {
            n = static_cast<unsigned char>(n + node.FindMovesToLoseTempoInSeaSnake(pawns, p, out + n, available, one));
            n = static_cast<unsigned char>(
                n + node.FindMovesWhiteKing<false, false>(static_cast<char>(king & 7), static_cast<char>(king >> 3), out + n));
        }
        if (k < n) {
            if (!guard && k == 0)
                n = static_cast<unsigned char>(
                    n + node.FindMovesWhiteKing<true, false>(static_cast<char>(king & 7), static_cast<char>(king >> 3), out + n));
            result = n;
            return true;
        }
        // Every capture will be answered: put aside for the later steps.
        for (unsigned char i = 0; i < captures && i < sizeof stage.m_arSaved / sizeof(TMove); ++i)
            stage.m_arSaved[stage.m_nSaved++] = out[i];
    } else {
        // The pendulum's capture.
        unsigned char c = node.FindMovesToCapturePendulum(out);
        if (c) c = node.FilterOutMovesToUnavailableSquaresInSeaSnake(c, out);
        if (c) {
            if (MateInOne(node, out)) {
                result = MATE_PROVEN | 1;
                return true;
            }
            result = c;
            return true;
        }
    }
    // The tempo moves.
    const unsigned char t = node.FindMovesToLoseTempoInSeaSnake(pawns, p, out, available, one);
    if (t == 0) return false;
    if (MateInOne(node, out)) {
        result = MATE_PROVEN | 1;
        return true;
    }
    for (unsigned char i = 0; i < t; ++i)
        if (!IsTempoMoveCovered(node, out[i])) {
            // A pawn left hanging: the tempo moves are all the generator offers.
            result = t;
            return true;
        }
    for (unsigned char i = 0; i < t && stage.m_nTempo < 16; ++i) stage.m_arTempo[stage.m_nTempo++] = out[i];
    return false;
}

}  // namespace sea_snake
