// The white pawns' part in the sea-snake manoeuvre and the pendulum's capture: which pawn
// captures break the blockade without freeing Black and in what order they are tried, which
// pawn steps lose a tempo without letting the pendulum check, and which white pieces may take
// the pendulum without breaking the net.

#include <algorithm>
#include <cstdlib>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/sea_snake/sea_snake_moves_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

namespace {

// Coordinates may lie off the board, and callers rely on that: they pass neighbouring files and
// higher ranks without testing them first.
bool IsBlackPawnOn(const TChessboard& node, int file, int rank)
{
    // The board test has to come first, because it keeps the array index in range for a file of -1
    // or 8.
    return OnBoard(file, rank) && IsBlackPawnCode(node.m_arBoard[rank * 8 + file]);
}

// Whether a black pawn stands on the file on ranks 2 to 7, `except` left out.
bool BlackPawnOnFile(const TChessboard& node, int file, int except)
{
    // The mirrored file that the capture sorting passes in can be -1 or 8, and such a file simply
    // holds no pawn.
    if (file < 0 || file > 7) return false;
    // An `except` of -1 leaves nothing out, since the squares scanned here start at index 8.
    for (int r = 1; r <= 6; ++r)
        if (r * 8 + file != except && IsBlackPawnCode(node.m_arBoard[r * 8 + file])) return true;
    return false;
}

}  // namespace

// True when no black piece attacks the recorded approach square, with the pendulum itself not
// counted as its defender.
bool TChessboard::IsPendulumCapturableOnApproachableSquare() const
{
    const TSeaSnakeInfo& info = GetThreadInfo().m_seaSnakeInfo;
    const int a = info.m_cPendulumSquare1;
    if (!IsSquare(a)) return false;
    const int p = SeaSnakePendulumSquare(info);
    // With no pendulum on the board, or with it already on the square, there is nothing to lift,
    // so the present position is tested directly.
    if (p < 0 || p == a) return !IsSquareAttackedByBlack<true>(static_cast<char>(a & 7), static_cast<char>(a >> 3));
    // The pendulum lifted, as if it had stepped onto the square.
    TChessboard lifted = *this;
    // Lifting works on a copy. It stops the pendulum from guarding the square and also opens the
    // lines it blocked, so a black rook behind it now counts as a defender.
    lifted.TakePieceOff(static_cast<char>(p), m_arBoard[p]);
    return !lifted.IsSquareAttackedByBlack<true>(static_cast<char>(a & 7), static_cast<char>(a >> 3));
}

// Writes the permitted captures of the pendulum to `out` and returns their number. It intersects
// two lists: the attackers that CanPendulumBeCapturedBy accepts, and the capture moves generated
// on that square.
unsigned char TChessboard::FindMovesToCapturePendulum(TMove* out) const
{
    const TSeaSnakeInfo& info = GetThreadInfo().m_seaSnakeInfo;
    // The pendulum, or where it has just gone.
    int p = SeaSnakePendulumSquare(info);
    if (p < 0) {
        // With no pendulum found here, it may be the piece that has just moved. The parent node
        // tells: if the last move started from the pendulum's square there, its target square is
        // used instead.
        if (!m_pParent || m_lastMove.IsNull() || m_pParent->SeaSnakePendulumSquare(info) != m_lastMove.from) return 0;
        p = m_lastMove.to;
    }
    if (!IsSquare(p)) return 0;
    // A check from any other square would not be answered by taking on p, so no capture is offered
    // then.
    if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != p) return 0;
    // The white pieces that may take it.
    unsigned char attackers[16];
    const unsigned char a = IsSquareAttackedByWhite3<EInclKing(1), EInclPinned(1), EOneIsEnough(0), EInclBatteries(1)>(
        static_cast<char>(p & 7), static_cast<char>(p >> 3), attackers);
    TCustomSetOfSquares<23> capturers{};
    for (unsigned char i = 0; i < a; ++i)
        if (attackers[i] < 64 && CanPendulumBeCapturedBy(static_cast<signed char>(p), static_cast<signed char>(attackers[i])))
            capturers.Insert(attackers[i]);
    if (!capturers.m_nCount) return 0;
    TMove captures[kSideMoves];
    const unsigned char c = CapturesOn<false>(*this, captures, p);
    unsigned char n = 0;
    // The filter looks at the origin square only, so several moves by one permitted piece, such as
    // capturing promotions, all stay.
    for (unsigned char i = 0; i < c; ++i)
        if (capturers.Contains(captures[i].from)) out[n++] = captures[i];
    return n;
}

// Tries each move of the black piece on a child copy and collects in `checks` the target squares
// that give check. The set is added to, not cleared, so the caller must hand in an empty one.
bool TChessboard::CanPendulumCheck(signed char square, TCustomSetOfSquares<23>& checks) const
{
    // No move is made on a node without plies left: it has no child to make it on.
    if (!IsSquare(square) || m_nPliesLeft == 0) return false;
    const int wk = WhiteKingSquare();
    // A bishop stays on one square colour and cannot attack a king on the other. From c8 (2 + 7,
    // odd) against a king on e1 (4 + 0, even) the answer is false before any move is generated.
    if (m_arBoard[square] == BB && (((square & 7) + (square >> 3)) & 1) != (((wk & 7) + (wk >> 3)) & 1)) return false;
    TMove moves[32];
    const unsigned char n = FindMoves4BlackByIndex<false>(static_cast<unsigned char>(square), moves);
    bool can = false;
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = moves[i];
        const signed char made = child->MakeBlackMove<0, false, false>(move, false);
        // A negative result ends the search at once, so true can come back with `checks` still
        // empty. That is why the pawn test below also looks at the set's count.
        if (made < 0) return true;
        if (made == 0 || child->m_chWhiteKingChecker == NO_SQUARE) continue;
        checks.Insert(moves[i].to);
        can = true;
    }
    return can;
}

// Plays the pawn move on a child and asks where the pendulum can then check. True means that a
// check comes from a square the pawn guarded before moving. `check` is the weaker answer: it is
// set for any check that counts, even when the method returns false.
bool TChessboard::IsWhitePawnDefendingAgainstCheckByMovablePendulum(signed char file, signed char rank,
                                                                    signed char toFile, signed char toRank,
                                                                    signed char pendulum, bool& check,
                                                                    const signed char* available,
                                                                    signed char excluded) const
{
    check = false;
    // No move is made on a node without plies left: it has no child to make it on.
    if (!IsSquare(pendulum) || toRank * 8 + toFile == pendulum || m_nPliesLeft == 0) return false;
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    // A move to the last rank is tried with a queen only, and the answer then stands for the other
    // promotions too.
    TMove move{static_cast<unsigned char>(rank * 8 + file), static_cast<unsigned char>(toRank * 8 + toFile),
               static_cast<unsigned char>(toRank == 7 ? PT_QUEEN : 0), 0};
    if (!child->MakeWhiteMove<0, false, false>(move)) return false;
    TCustomSetOfSquares<23> checks{};
    if (!child->CanPendulumCheck(pendulum, checks) || !checks.m_nCount) return false;
    // The checks that count; one from a square the pawn guarded makes the move bad.
    const int wk = child->WhiteKingSquare();
    for (int i = 0; i < checks.m_nCount; ++i) {
        const int c = checks[i];
        if (c == excluded) continue;
        // A check from right beside the king does not count if the table marks that square.
        // Without a table, such checks count like the others.
        if (available && available[c] != 0 && KingDistance(wk, c) < 2) continue;
        check = true;
        // The thread-wide mark is only raised here, never lowered, so it outlives this call and
        // the node.
        GetThreadInfo().m_bPendulumCanCheck = true;
        // For a pawn that stood on e4 (file 4, rank 3) the guarded squares are d5 and f5, so a
        // check from either returns true. A check from d6 sets `check` alone.
        if ((c >> 3) == rank + 1 && std::abs((c & 7) - file) == 1) return true;
    }
    return false;
}

// Writes the pawn steps to `out` and returns their number. `out` needs room for four moves per
// pawn, because a step to the last rank is written once for each promotion piece.
unsigned char TChessboard::FindMovesToLoseTempoInSeaSnake(const TCustomSetOfSquares<23>& pawns, signed char pendulum,
                                                          TMove* out, const signed char* available,
                                                          signed char excluded) const
{
    const TThreadInfo& thread = GetThreadInfo();
    const int bk = BlackKingSquare();
    unsigned char n = 0;
    for (int i = 0; i < pawns.m_nCount; ++i) {
        const int e = pawns[i], f = e & 7, r = e >> 3;
        // The list may be out of date, so the pawn is checked on the board; the rank limit keeps e
        // + 8 inside the array.
        if (m_arBoard[e] != WP || r > 6) continue;
        // A pawn that alone (or with one other piece) guards a square next to the black
        // king stays.
        bool stays = false;
        for (int df : {-1, 1}) {
            const int gf = f + df, gr = r + 1;
            if (!OnBoard(gf, gr) || KingDistance(bk, gr * 8 + gf) != 1) continue;
            unsigned char attackers[16];
            // The count includes the pawn itself but not the white king. With the pawn on e4 and
            // the black king on e6, a count of 1 for d5 means the pawn is its sole guard and must
            // stay; a knight also guarding d5 makes it 2 and frees the pawn.
            stays |= IsSquareAttackedByWhite3<EInclKing(0), EInclPinned(1), EOneIsEnough(0), EInclBatteries(0)>(
                         static_cast<char>(gf), static_cast<char>(gr), attackers) < 2;
        }
        if (stays) continue;
        // The single step.
        const int t = e + 8;
        // A blocked square ends the work on this pawn altogether, since the double step would have
        // to pass over it.
        if (m_arBoard[t] != 0) continue;
        bool ok = true;
        // A step to the last rank has no rank above it from which a black pawn could take.
        if (r != 6) {
            // A black pawn that could take on the step square.
            for (int df : {-1, 1}) {
                if (!ok || !IsBlackPawnOn(*this, f + df, r + 2)) continue;
                bool support = false;
                // The search runs down the black pawn's file from the square right below it. For
                // the step e3-e4 with a black pawn on d5, it looks for a white pawn on d4, d3 and
                // d2.
                for (int k = r + 1; k >= 1 && !support && OnBoard(f + df, k); --k) support = m_arBoard[k * 8 + f + df] == WP;
                ok = support && WhitePawnAttacks(static_cast<char>(f), static_cast<char>(r + 1));
                if (ok) {
                    unsigned char attackers[16];
                    const unsigned char a =
                        IsSquareAttackedByBlack3<EInclKing(0), EInclPinned(0), EOneIsEnough(0), EInclBatteries(0)>(
                            static_cast<char>(f), static_cast<char>(r + 1), attackers);
                    // Support by pawns is not enough: a single listed black attacker outside the
                    // doomed set rules the step out.
                    for (unsigned char j = 0; j < a && ok; ++j)
                        ok = thread.m_seaSnakeDoomedFigures.Contains(attackers[j] & ATTACKER_SQUARE);
                }
            }
        }
        bool flag = false;
        // The pendulum test comes last because it plays a move on a copy. If an earlier test fails
        // it is not run, and `flag` stays false.
        ok = ok && !IsWhitePinnedForMove(*this, e, t) && !thread.m_seaSnakePawnMateSquares.Contains(static_cast<unsigned char>(t)) &&
             !IsWhitePawnDefendingAgainstCheckByMovablePendulum(static_cast<signed char>(f), static_cast<signed char>(r),
                                                                static_cast<signed char>(f), static_cast<signed char>(r + 1),
                                                                pendulum, flag, available, excluded);
        // A recorded pawn must not open the step square to a black figure that is not doomed.
        // The figures are the codes from the black bishop up; a pawn held by the no-advance
        // mark has such a code but is a pawn, and a pawn can attack the step square only from
        // the squares the black-pawn test above has already judged, so it is left out here.
        if (ok && thread.m_seaSnakeRecordedWhitePawns.Contains(static_cast<unsigned char>(e))) {
            // The pawn is lifted so that a black rook or queen behind it on the file is seen to
            // reach the step square.
            TChessboard lifted = *this;
            lifted.TakePieceOff(static_cast<char>(e), WP);
            unsigned char attackers[16];
            const unsigned char a = lifted.IsSquareAttackedByBlack3<EInclKing(0), EInclPinned(0), EOneIsEnough(0),
                                                                    EInclBatteries(0)>(static_cast<char>(f),
                                                                                       static_cast<char>(r + 1), attackers);
            for (unsigned char j = 0; j < a && ok; ++j) {
                const int s = attackers[j] & ATTACKER_SQUARE;
                ok = m_arBoard[s] < 0x84 || IsHeldBlackPawnCode(m_arBoard[s]) ||
                     thread.m_seaSnakeDoomedFigures.Contains(static_cast<unsigned char>(s));
            }
        }
        if (ok) {
            const unsigned char first = n;
            if (r == 6) {
                for (unsigned char type : {PT_QUEEN, PT_ROOK, PT_BISHOP, PT_KNIGHT})
                    out[n++] = TMove{static_cast<unsigned char>(e), static_cast<unsigned char>(t), type, 0};
            } else {
                out[n++] = TMove{static_cast<unsigned char>(e), static_cast<unsigned char>(t), 0, 0};
            }
            // A step after which the pendulum has no check that counts goes to the front of the
            // list. Only the first move of the group is swapped, so of four promotions the queen
            // moves up. The displaced move takes the vacated slot.
            if (first > 0 && !flag) std::swap(out[0], out[first]);
        }
        if (r == 6) continue;
        // The double step.
        if (r != 1 || m_arBoard[e + 16] != 0 || thread.m_seaSnakePawnMateSquares.Contains(static_cast<unsigned char>(e + 16)))
            continue;
        // No black pawn that takes on the square or en passant.
        if (IsBlackPawnOn(*this, f - 1, 4) || IsBlackPawnOn(*this, f - 1, 3) || IsBlackPawnOn(*this, f + 1, 4) ||
            IsBlackPawnOn(*this, f + 1, 3) || IsWhitePinnedForMove(*this, e, e + 16))
            continue;
        if (IsWhitePawnDefendingAgainstCheckByMovablePendulum(static_cast<signed char>(f), 1, static_cast<signed char>(f), 3,
                                                              pendulum, flag, available, excluded))
            continue;
        // Double steps are appended where they fall, even when `flag` is false.
        out[n++] = TMove{static_cast<unsigned char>(e), static_cast<unsigned char>(e + 16), 0, 0};
    }
    return n;
}

// Looks at the two squares a white pawn on `square` would attack. True if one holds a black piece
// from the free set, or a black rook or knight that has no move.
template <bool Reserved>
bool TChessboard::WhitePawnAttacksUndefendedUnmovable(unsigned char square) const
{
    const int f = square & 7, r = (square >> 3) + 1;
    // A pawn on the last rank attacks nothing.
    if (r > 7) return false;
    const TCustomSetOfSquares<23>& free = GetThreadInfo().m_seaSnakeFreeBlackPieces;
    for (int df : {-1, 1}) {
        const int s = r * 8 + f + df;
        if (OnBoard(f + df, r) && (m_arBoard[s] & BLACK) && free.Contains(static_cast<unsigned char>(s))) return true;
    }
    for (int df : {-1, 1}) {
        if (!OnBoard(f + df, r)) continue;
        const unsigned char code = m_arBoard[r * 8 + f + df];
        if (code == BR && !CanBlackRookMove<true, false>(static_cast<char>(f + df), static_cast<char>(r))) return true;
        if (code == BN && !CanBlackKnightMove<true, false>(static_cast<char>(f + df), static_cast<char>(r))) return true;
    }
    return false;
}
// The body lives in this source file, so callers elsewhere link against this instantiation.
template bool TChessboard::WhitePawnAttacksUndefendedUnmovable<true>(unsigned char) const;

// Extends the list with white pawns that can take the black pawn that has just moved. After a pawn
// move to d5, these are the pawns on c4 and e4. The task's first node is left alone.
void TChessboard::AddMissingWhitePawnsForSeaSnake(TCustomSetOfSquares<23>& list) const
{
    if (!m_pParent || m_nPliesLeft == m_nTaskPlies || m_lastMove.IsNull()) return;
    const int t = m_lastMove.to, tf = t & 7, tr = t >> 3;
    if (!IsBlackPawnCode(m_arBoard[t]) || tr == 0) return;
    for (int df : {-1, 1}) {
        if (!OnBoard(tf + df, tr - 1)) continue;
        const int s = (tr - 1) * 8 + tf + df;
        if (m_arBoard[s] == WP && !list.Contains(static_cast<unsigned char>(s)))
            AddMissingWhitePawnForSeaSnake(list, static_cast<signed char>(tf + df), static_cast<signed char>(tr - 1));
    }
}

// Inserts the pawn unless one of the early returns finds a reason against it. It reads m_lastMove,
// so it must be called while the last move is the black pawn move next to this pawn.
void TChessboard::AddMissingWhitePawnForSeaSnake(TCustomSetOfSquares<23>& list, signed char file, signed char rank) const
{
    const unsigned char square = static_cast<unsigned char>(rank * 8 + file);
    if (GetThreadInfo().m_seaSnakeMatingPieces.Contains(square)) return;
    // The white king counts as an empty square in these file scans.
    const auto passable = [&](int f, int r) { return m_arBoard[r * 8 + f] == 0 || m_arBoard[r * 8 + f] == WK; };
    // A black pawn ahead on its own file.
    for (int r = rank + 1; r <= 6; ++r) {
        // The pawn test precedes the break, so only the first obstacle matters: a black pawn
        // behind another piece is not seen.
        if (IsBlackPawnCode(m_arBoard[r * 8 + file])) return;
        if (!passable(file, r)) break;
    }
    // The file beyond the pawn, seen from the black pawn.
    const int g = 2 * file - (m_lastMove.to & 7);
    if (g >= 0 && g <= 7 && rank <= 4) {
        int q = -1;
        for (int r = rank + 2; r <= 6 && q < 0; ++r) {
            if (IsBlackPawnCode(m_arBoard[r * 8 + g])) q = r;
            else if (!passable(g, r)) break;
        }
        bool clearBelow = q >= 0;
        // The file must also be open from the first rank up to the found pawn, which includes the
        // squares the upward scan skipped.
        for (int r = 0; r < q && clearBelow; ++r) clearBelow = passable(g, r);
        if (clearBelow) {
            bool other = false;
            // Looks for another white pawn that could still come to guard the square in front of
            // the found pawn. With white e4 and black f7 (q = 6), it searches the e- and g-files
            // on ranks 1 to 4, leaving e4 out. If there is none, e4 is not added.
            for (int h : {g - 1, g + 1})
                for (int r = 1; r <= q - 2 && !other; ++r)
                    other = h >= 0 && h <= 7 && r * 8 + h != square && m_arBoard[r * 8 + h] == WP;
            if (!other) return;
        }
    }
    list.Insert(square);
}

// Returns 0 for a capture the caller drops, 1 when no black pawn can retake, and -1 for one it
// keeps but counts separately. When a black pawn stands on the target square the result is only 0
// or -1, so what follows that case also serves en passant, where the square is empty.
signed char TChessboard::IsCaptureAdvantageousInSeaSnake(signed char file, signed char rank, signed char toFile,
                                                        signed char toRank) const
{
    const bool b = BlackPawnAttacks(toFile, toRank);
    if (IsBlackPawnCode(m_arBoard[toRank * 8 + toFile]))
        return IsSquareBeforeOccupiedOrAttackedByWhitePawn<true>(file, rank, b ? toFile : static_cast<signed char>(-1)) ? -1
                                                                                                                      : 0;
    if (!b) return 1;
    const TCustomSetOfSquares<23>& bishopBlocking = GetThreadInfo().m_seaSnakeBishopBlockingPawns;
    if (toRank < 7)
        for (int df : {-1, 1})
            if (IsBlackPawnOn(*this, toFile + df, toRank + 1) &&
                bishopBlocking.Contains(static_cast<unsigned char>((toRank + 1) * 8 + toFile + df)))
                return 0;
    // Another white pawn further back on the file remains after the exchange, so the capture is
    // kept as -1.
    for (int k = rank - 1; k >= 1; --k)
        if (m_arBoard[k * 8 + file] == WP) return -1;
    // If the retaking pawn has another black pawn on its file, the file stays closed after it
    // leaves, and the capture is dropped.
    for (int df : {-1, 1})
        if (IsBlackPawnOn(*this, toFile + df, toRank + 1) &&
            BlackPawnOnFile(*this, toFile + df, (toRank + 1) * 8 + toFile + df))
            return 0;
    return -1;
}

// Walks down the file from below the pawn and looks for white pawns on it or guarding its squares.
// With `toFile` -1 any guard is enough; otherwise one guard from that file is forgiven.
template <bool Reserved>
bool TChessboard::IsSquareBeforeOccupiedOrAttackedByWhitePawn(signed char file, signed char rank,
                                                              signed char toFile) const
{
    if (rank <= 1) return false;
    bool seen = false;
    for (int k = rank - 1; k >= 1; --k) {
        // A white pawn directly below does not count as occupying; the test starts one square
        // further down.
        if (k < rank - 1 && m_arBoard[k * 8 + file] == WP) return true;
        const unsigned char a = GetWhitePawnThatAttacks(file, static_cast<char>(k));
        if (a == 255) continue;
        if (toFile == -1 || a == 64) return true;
        // With the pawn on e5 and `toFile` 3, a guard of e4 from d3 is only noted. A second one,
        // from d2 on e3, returns true, and a guard from the f-file does so at once.
        if (seen || (a & 7) != toFile) return true;
        seen = true;
    }
    return false;
}
template bool TChessboard::IsSquareBeforeOccupiedOrAttackedByWhitePawn<true>(signed char, signed char, signed char) const;

// Gives each move a ranking from the position before the capture, then sorts by it. Pawn captures
// get 0, -5, -10 or -15.
void TChessboard::SortCapturesByWhitePawnsInSeaSnake(TMove* list, unsigned char count) const
{
    for (unsigned char i = 0; i < count; ++i) {
        TMove& move = list[i];
        TChessboard local;
        if (!mate_search::WhiteMoveOnCopy(*this, move, local)) {
            // A move that cannot be played stays in the list with a ranking far from all others,
            // so the count does not change.
            move.ranking = 127;
            continue;
        }
        const int ff = move.from & 7, tf = move.to & 7;
        if (m_arBoard[move.from] != WP || ff == tf) {
            move.ranking = 0;
            continue;
        }
        signed char ranking = BlackPawnAttacks(static_cast<char>(tf), static_cast<char>(move.to >> 3)) ? 0 : -10;
        // The pawn's own file and the one on the far side are checked for black pawns. For e5xd6
        // these are the e- and f-files, as 2 * 4 - 3 = 5; if both are free of them, the ranking
        // drops by 5.
        if (!BlackPawnOnFile(*this, ff, -1) && !BlackPawnOnFile(*this, 2 * ff - tf, -1)) ranking -= 5;
        move.ranking = ranking;
    }
    // qsort promises no order among moves of equal ranking, so callers must not rely on one.
    std::qsort(list, count, sizeof(TMove), TMove::rankingComparer);
}
