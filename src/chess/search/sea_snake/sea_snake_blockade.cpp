// The sea-snake blockade: which black pieces are blocked, doomed or tolerated and which one
// swings as the pendulum between two squares, and whether every white piece but the king only
// keeps Black blocked (with the pinned-black-rook kind, in which a white bishop shields the
// king's way to the pendulum).
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

namespace {

using TSquares = TCustomSetOfSquares<23>;

bool IsWhite(unsigned char code) { return (code & WHITE) != 0; }
bool IsBlack(unsigned char code) { return (code & BLACK) != 0; }
int Sign(int v) { return (v > 0) - (v < 0); }

// Compacts the set in place: j trails i and counts the squares kept, so their order stays.
// Removing 9 from {4, 9, 12} ends with j = 2 and leaves {4, 12}; a square that is not in the set
// changes nothing.
void RemoveFromSet(TSquares& set, unsigned char square)
{
    int j = 0;
    for (int i = 0; i < set.m_nCount; ++i)
        if (set.m_arSquares[i] != square) set.m_arSquares[j++] = set.m_arSquares[i];
    set.m_nCount = (unsigned char)j;
}

// The white king's shortest path length over `available` (255 none).
int KingPathLength(const TChessboard& b, int from, int to, const signed char* available, signed char* path)
{
    // The cast matters: a signed result of -1 would never equal the 255 that the callers compare
    // with.
    return static_cast<unsigned char>(b.FindSeaSnakeShortestPathToTarget<false>(
        (unsigned char)FileOf(from), (unsigned char)RankOf(from), (unsigned char)FileOf(to), (unsigned char)RankOf(to),
        available, path, 0, nullptr, static_cast<signed char>(TChessboard::TSeaSnakeInfoEx::NO_PATH)));
}

bool HasKingPath(const TChessboard& b, int to, const signed char* available)
{
    signed char path[64];
    const int n = KingPathLength(b, b.WhiteKingSquare(), to, available, path);
    // A length of 0 counts as no path, just like 255, so a caller learns only whether there is a
    // real walk of at least one step.
    return n > 0 && n != 255;
}

// Whether Black, with the node's pieces, has any move (White to move: after White's pass).
bool BlackHasAMove(const TChessboard& node)
{
    const auto asked = [](const TChessboard& b) {
        // A check counts as having a move without looking for an evasion, so true here does not
        // rule out mate.
        if (b.m_chBlackKingChecker != NO_SQUARE) return true;
        const int bk = b.BlackKingSquare();
        if (b.AnyFreeAround<true, true>((unsigned char)FileOf(bk), (unsigned char)RankOf(bk))) return true;
        for (int s = 0; s < 64; ++s) {
            const unsigned char code = b.m_arBoard[s];
            // The king was asked about above, before the slower scan of the board.
            if (!IsBlack(code) || code == BK) continue;
            if (IsBlackPawnCode(code) ? b.CanBlackPawnMove((char)s)
                                  : b.CanBlackFigureMove<true, false, false>((char)FileOf(s), (char)RankOf(s)))
                return true;
        }
        return false;
    };
    if (!node.IsWhiteToMove()) return asked(node);
    // White cannot pass while in check, because the king would be left en prise; the answer is
    // then true without a search.
    if (node.m_chWhiteKingChecker != NO_SQUARE) return true;
    TChessboard local;
    TChessboard* pass = node.MakeChildCopy(local);
    PassTurn(*pass);
    return asked(*pass);
}

}  // namespace

// --- Black's pieces ------------------------------------------------------------------------

TChessboard::TSeaSnakeInfo TChessboard::__AreBlackPiecesBlockedForSeaSnake(
    unsigned char /*Reserved*/, TSquares& matingPieces, TSquares& doomedFigures, TSquares& protectingWhitePieces,
    TSquares& mateCaptureSquares, TSquares& freeBlackPieces, TSquares& recordedWhitePawns, TSquares& pawnMateSquares,
    signed char& turnBackMode) const
{
    // The record stays empty when the analysis below is skipped. The inner block ends the saved
    // node's life, so everything after it reads the real position again, with the white king on
    // its own square.
    TSeaSnakeInfo record = TSeaSnakeInfo::None();
    {
        // With the kings close, the analysis sees the white king on a triangle square.
        TSavedNode saved(*this);
        TChessboard& b = saved.Board();
        bool shifted = false;
        if (IsWhiteToMove() && KingDistance(WhiteKingSquare(), BlackKingSquare()) <= 2) {
            const signed char to = ShiftWhiteKingToPotentialTurnBackSquare<2>();
            if (to >= 0) {
                // The king is kept both in the board array and in m_posWhiteKing, so both must
                // change together. The old square is cleared first, while WhiteKingSquare() still
                // names it.
                b.m_arBoard[b.WhiteKingSquare()] = 0;
                b.m_arBoard[(unsigned char)to] = WK;
                b.m_posWhiteKing = TPos::FromSquare((unsigned char)to);
                shifted = true;
            }
        }
        const int bk = BlackKingSquare();
        // Moving the king can open a white line onto the black king. With White to move that would
        // be an illegal position, so it is not analysed and the empty record stands. The test is
        // needed only after a shift.
        if (!shifted || !b.IsSquareAttackedByWhite<true>((char)FileOf(bk), (char)RankOf(bk)))
            record = b.AreBlackPiecesBlockedForSeaSnake(9, matingPieces, doomedFigures, protectingWhitePieces,
                                                        mateCaptureSquares, freeBlackPieces, recordedWhitePawns,
                                                        pawnMateSquares, turnBackMode, false);
    }
    if (IsSquare(record.m_cPendulumSquare2))
        record.m_cPendulumPiece = (signed char)m_arBoard[(unsigned char)record.m_cPendulumSquare2];
    // A white piece on the other square would make the swing a capture, so both squares are
    // dropped. m_cPendulumPiece was set just above and keeps its code, which is why the two sets
    // below are not cleared in this case.
    if (IsSquare(record.m_cPendulumSquare1) && IsWhite(m_arBoard[(unsigned char)record.m_cPendulumSquare1])) {
        record.m_cPendulumSquare2 = record.m_cPendulumSquare1 = -1;
    } else if (IsSquare(record.m_cPendulumSquare2)) {
        TSavedNode saved(*this);
        TChessboard& b = saved.Board();
        // The pendulum squares survive only if Black still has a move with the pendulum off the
        // board. BlackHasAMove passes for White first when White is to move.
        b.TakePieceOff((char)record.m_cPendulumSquare2, b.m_arBoard[(unsigned char)record.m_cPendulumSquare2]);
        if (!BlackHasAMove(b)) record.m_cPendulumSquare2 = record.m_cPendulumSquare1 = -1;
    }
    // The piece is still -1 only when no pendulum square was recorded. The protecting and free
    // pieces then mean nothing to the caller and are emptied; the other sets keep whatever was
    // collected.
    if (record.m_cPendulumPiece == -1) {
        protectingWhitePieces.Clear();
        freeBlackPieces.Clear();
    }
    return record;
}

// Works in stages whose order counts: the black king must be shut in, the doomed figures are
// collected, each remaining piece must be blocked or become the single pendulum, and last come the
// pendulum's defenders and the running pawns. The sets are filled along the way and are not undone
// on a rejection, so a caller must look at the pendulum squares of the record before using them.
TChessboard::TSeaSnakeInfo TChessboard::AreBlackPiecesBlockedForSeaSnake(
    unsigned char depth, TSquares& matingPieces, TSquares& doomedFigures, TSquares& protectingWhitePieces,
    TSquares& mateCaptureSquares, TSquares& freeBlackPieces, TSquares& recordedWhitePawns, TSquares& pawnMateSquares,
    signed char& turnBackMode, bool afterBlackNullMove) const
{
    TSeaSnakeInfo record = TSeaSnakeInfo::None();
    // The analysis proper needs White to move. For Black it runs on a child after a pass, and the
    // final true tells the pawn tests so. A black king in check cannot pass, hence the empty
    // record.
    if (!IsWhiteToMove()) {
        // Black's null move needs a ply to pass: a node without plies left has no child.
        if (m_chBlackKingChecker != NO_SQUARE || m_nPliesLeft == 0) return record;
        TChessboard local;
        TChessboard* pass = MakeChildCopy(local);
        PassTurn(*pass);
        return pass->AreBlackPiecesBlockedForSeaSnake(depth, matingPieces, doomedFigures, protectingWhitePieces,
                                                      mateCaptureSquares, freeBlackPieces, recordedWhitePawns,
                                                      pawnMateSquares, turnBackMode, true);
    }
    // When the thread already holds a record, the question changes: the pendulum is taken as
    // known, the test of the black king's freedom is skipped, and a piece that is not blocked is
    // listed as free instead of ending the analysis.
    const bool given = m_pStack && GetThreadInfo().m_bSeaSnakeInfoGiven;
    const int bk = BlackKingSquare();
    if (given) {
        record = GetThreadInfo().m_seaSnakeInfo;
    } else if (AnyFreeAround<true, true>((unsigned char)FileOf(bk), (unsigned char)RankOf(bk)) &&
               !IsBlackKingVsTwoWhitePawnsPosType()) {
        return record;
    }
    // Whether the black figure on `square` of `node` is doomed; what the test collects joins the
    // analysis sets and raises the turn-back mode.
    const auto doomed = [&](const TChessboard& node, int square) {
        // An unset mode of -1 would become 255 as an unsigned char and win every later maximum, so
        // it is raised to 0 first.
        unsigned char kind = (unsigned char)std::max<signed char>(turnBackMode, 0);
        const bool all = node.DoAllMovesImplyMate<true, true>((unsigned char)square, depth, matingPieces,
                                                              mateCaptureSquares, pawnMateSquares, kind);
        // The mode only goes up, and it does so even when the figure turns out not to be doomed.
        turnBackMode = (signed char)std::max<int>(turnBackMode, kind);
        return all;
    };
    // This pass must cover the whole board before the blocking tests: they skip the doomed figures
    // and read the mating pieces that the doom tests add.
    for (int i = 0; i < 64; ++i) {
        const int s = FileMajorSquare(i);
        const unsigned char code = m_arBoard[s];
        if ((code == BB || code == BR || code == BQ || code == BN) &&
            doomed(*this, s))
            doomedFigures.Insert((unsigned char)s);
    }
    // Only square 2 is reset, so after a rejection square 1 may still hold a value; square 2 is
    // the one that tells whether a pendulum exists.
    const auto reject = [&] {
        TSeaSnakeInfo none = record;
        none.m_cPendulumSquare2 = -1;
        return none;
    };
    // The flag stops both loops at their next condition. The rest of the current step still runs
    // unless it leaves by itself.
    bool rejected = false;
    // Tolerating: the piece stays free when the squares are given; otherwise no sea snake. A
    // tolerated line piece is done with: the line-piece steps could only add its square to the
    // free pieces again, and the white-king retest of a one-square area repeats the blocking
    // test unchanged (the white king counted as a mating piece decides none of its questions).
    const auto tolerate = [&](int square) {
        if (given) freeBlackPieces.Insert((unsigned char)square);
        else rejected = true;
    };
    // The area is shared by all pieces and cleared for each one. The retest set holds running
    // pawns, whose verdict has to wait until the pendulum is known.
    TSquares area{}, retest{};
    bool pendulumChosen = false;
    // Every piece but the bishops, then the bishops.
    for (const bool bishops : {false, true}) {
        for (int i = 0; i < 64 && !rejected; ++i) {
            const int s = FileMajorSquare(i);
            const unsigned char code = m_arBoard[s];
            // The pass flag selects the pieces: the first pass skips bishops, the second skips
            // everything else. Doomed figures need no blocking test.
            if (!IsBlack(code) || code == BK || (code == BB) != bishops || doomedFigures.Contains((unsigned char)s))
                continue;
            const signed char f = (signed char)FileOf(s), r = (signed char)RankOf(s);
            area.Clear();
            unsigned char rookResult = 0;
            // The white king counted as a blocking piece for one more look at the area.
            const auto kingRetest = [&](auto&& retestCall) {
                const unsigned char wk = WhiteKingSquare();
                // The membership test also protects the set: a king that was in it beforehand
                // would otherwise be lost by the removal below. The retest's verdict is ignored;
                // what counts is what it adds to the area, which may grow from one square to two
                // and so make the piece a pendulum candidate.
                if (area.m_nCount == 1 && KingDistance(wk, s) >= 2 && !matingPieces.Contains(wk)) {
                    matingPieces.Insert(wk);
                    retestCall();
                    RemoveFromSet(matingPieces, wk);
                }
            };
            if (IsBlackPawnCode(code)) {
                signed char out = -1;
                // The pendulum is not known yet, so -1 is passed for it; the same test is repeated
                // with the real square for the pawns put aside below.
                if (IsBlackPawnLocatedProperlyForSeaSnake<false>(f, r, matingPieces, recordedWhitePawns, out, -1,
                                                                 afterBlackNullMove))
                    continue;
                if (given) {
                    freeBlackPieces.Insert((unsigned char)s);
                    continue;
                }
                // (a) The white king stands beside or below the pawn and may take it.
                const int wk = WhiteKingSquare();
                // Any rank up to the pawn's own will do, not just an adjacent one. For a pawn on
                // file 4, rank 4, a king on file 3, rank 4 or on file 5, rank 1 qualifies, while
                // one on file 4, rank 5 does not.
                if (RankOf(wk) <= r && std::abs(FileOf(wk) - f) <= 1) {
                    unsigned char list[32];
                    const int n = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(f, r, list);
                    bool covered = n == 0;
                    if (!covered) {
                        covered = true;
                        for (int i = 0; i < n; ++i) covered = covered && matingPieces.Contains(list[i]);
                    }
                    if (covered) continue;
                }
                // (b) A pawn running to a promotion square that White covers and Black does not.
                bool way = m_arBoard[f] == 0;
                // Black pawns further down the file do not close the way, since they run ahead of
                // this one; any other piece does. From rank 5 the loop looks at ranks 4 to 1, and
                // from rank 1 it looks at nothing, because the promotion square on rank 0 was
                // tested first and must be empty.
                for (int rr = r - 1; rr > 0 && way; --rr) way = m_arBoard[Sq(f, rr)] == 0 || IsBlackPawnCode(m_arBoard[Sq(f, rr)]);
                if (way && !IsSquareAttackedByBlack<true>(f, 0) && IsSquareAttackedByWhite<true>(f, 0)) {
                    // The pawn is put aside, not accepted: it can still reject the position once
                    // the pendulum is chosen.
                    retest.Insert((unsigned char)s);
                    continue;
                }
                rejected = true;
                continue;
            }
            if (code == BN) {
                // Two tests of different strictness: failing the first rejects the position unless
                // the squares are given, while failing the second alone merely lists the knight as
                // free. A knight never becomes the pendulum, since this branch leaves before the
                // area is looked at.
                if (!IsBlackKnightBlocked<1>(f, r, true)) tolerate(s);
                if (!IsBlackKnightBlocked<0>(f, r, true)) freeBlackPieces.Insert((unsigned char)s);
                continue;
            }
            if (code == BQ) {
                // An area of two squares may still be a pendulum's; three or more means that the
                // queen is not held.
                if (!IsBlackQueenBlocked(f, r, area, protectingWhitePieces, true, true) || area.m_nCount >= 3) {
                    tolerate(s);
                    continue;
                }
            } else if (code == BR) {
                rookResult = IsBlackRookBlockedEx(f, r, area, matingPieces, protectingWhitePieces, doomedFigures);
                // The result is also a limit on the area: 1 allows two squares and 2 allows three.
                // A result of 2 is remembered because it later lets a rook with three squares
                // become the pendulum.
                if (rookResult == 0 || area.m_nCount > rookResult + 1) {
                    tolerate(s);
                    continue;
                }
                kingRetest([&] { IsBlackRookBlockedEx(f, r, area, matingPieces, protectingWhitePieces, doomedFigures); });
            } else if (code == BB) {
                if (!IsBlackBishopBlockedForSeaSnake(f, r, area, matingPieces, protectingWhitePieces, mateCaptureSquares,
                                                     doomedFigures) ||
                    area.m_nCount >= 3) {
                    if (given) {
                        freeBlackPieces.Insert((unsigned char)s);
                        continue;
                    }
                    // A bishop with too much room is still held if it has to watch a promotion
                    // square. The answer is the white pawn's square, with 0 for none.
                    const signed char pawn = IsBlackBishopThatPreventsPromotionInSeaSnake((signed char)s);
                    if (pawn == 0) {
                        rejected = true;
                        continue;
                    }
                    // Adding 8 goes one rank up the same file: a pawn on 52 (file 4, rank 6)
                    // promotes on 60.
                    const int promotion = pawn + 8;
                    TSquares kept{};
                    // Keeps the squares from which the bishop still watches the promotion square,
                    // and that square itself. For promotion on 60 (file 4, rank 7), square 33
                    // (file 1, rank 4) stays because both differences are 3, and 34 goes because
                    // they are 2 and 3. If three or more squares are left, the line-piece step
                    // still turns the bishop down.
                    for (int i = 0; i < area.m_nCount; ++i) {
                        const int q = area[i];
                        if (q == promotion || std::abs(FileOf(q) - FileOf(promotion)) == std::abs(RankOf(q) - RankOf(promotion)))
                            kept.Insert((unsigned char)q);
                    }
                    area = kept;
                }
                kingRetest([&] {
                    IsBlackBishopBlockedForSeaSnake(f, r, area, matingPieces, protectingWhitePieces, mateCaptureSquares,
                                                    doomedFigures);
                });
            } else {
                continue;
            }
            // The line-piece steps.
            if (area.m_nCount == 1 && CanBlockedFigureMove((signed char)s)) freeBlackPieces.Insert((unsigned char)s);
            if (area.m_nCount >= 2) {
                if (area.m_nCount != 2 && rookResult != 2) {
                    tolerate(s);
                } else if (given) {
                    // With the squares given, the known pendulum is expected to have room, so it
                    // is not reported as free.
                    if (s != record.m_cPendulumSquare2 && s != record.m_cPendulumSquare1)
                        freeBlackPieces.Insert((unsigned char)s);
                } else if (pendulumChosen) {
                    // Only one piece may swing. A second one with two squares gives Black another
                    // waiting move and ends the analysis.
                    rejected = true;
                } else {
                    pendulumChosen = true;
                    record.m_cPendulumSquare2 = (signed char)s;
                    // The area contains the piece's own square, so the other entry is the far end
                    // of the swing: for a piece on 12, both {12, 28} and {28, 12} give 28. With
                    // three squares, only the first two entries are looked at.
                    record.m_cPendulumSquare1 = (signed char)(area[1] == s ? area[0] : area[1]);
                }
            }
        }
    }
    if (rejected) return reject();
    // The black figures defending the pendulum must be doomed once it has swung.
    if (IsSquare(record.m_cPendulumSquare2)) {
        const int p2 = record.m_cPendulumSquare2, p1 = record.m_cPendulumSquare1;
        unsigned char list[32];
        const int n = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            (char)FileOf(p2), (char)RankOf(p2), list);
        for (int i = 0; i < n; ++i) {
            const unsigned char d = list[i];
            // The list entries can carry flags beside the square, so they are masked before
            // indexing the board. Defending pawns are passed over here.
            const unsigned char dc = m_arBoard[d & ATTACKER_SQUARE];
            if (dc != BB && dc != BR && dc != BQ && dc != BN) continue;
            // The swing is played by hand below and needs an empty target square.
            if (!IsSquare(p1) || m_arBoard[p1] != 0) continue;
            TSavedNode saved(*this);
            TChessboard& b = saved.Board();
            const unsigned char piece = b.m_arBoard[p2];
            b.TakePieceOff((char)p2, piece);
            b.RestorePiece((char)p1, piece);
            // The piece was moved without the normal move code, so the check and pin data must be
            // rebuilt before the doom test reads them. A swing that leaves either king in check is
            // not judged.
            b.FillKingInfo<false, false>(true);
            if (b.m_chWhiteKingChecker != NO_SQUARE || b.m_chBlackKingChecker != NO_SQUARE) continue;
            if (!doomed(b, d)) {
                // Unlike the ordinary rejection, this one drops both squares: the pendulum itself
                // has failed, as a defender would be free to act after the swing.
                TSeaSnakeInfo none = record;
                none.m_cPendulumSquare2 = none.m_cPendulumSquare1 = -1;
                return none;
            }
        }
    }
    // The running pawns, once the pendulum is known.
    if (retest.m_nCount && IsSquare(record.m_cPendulumSquare2)) {
        // One variable serves all the pawns, so the record gets whatever it holds after the last
        // of them. One pawn that fails rejects the position.
        signed char out = -1;
        for (int i = 0; i < retest.m_nCount; ++i)
            if (!IsBlackPawnLocatedProperlyForSeaSnake<false>((signed char)FileOf(retest[i]), (signed char)RankOf(retest[i]),
                                                              matingPieces, recordedWhitePawns, out,
                                                              record.m_cPendulumSquare2, afterBlackNullMove))
                return reject();
        record.m_bRunningBlackPawns = true;
        record.m_cForcingReturnPiece = out;
        if (IsSquare(out)) record.m_cForcingReturnPieceCode = (signed char)m_arBoard[(unsigned char)out];
    }
    // Reached only on success: every earlier return leaves the thread's previous set in place, so
    // it must not be taken as the result of a rejected analysis.
    if (m_pStack) GetThreadInfo().m_seaSnakeFreeBlackPieces = freeBlackPieces;
    return record;
}

// Looks for a square at least 4 king steps from the black king on which the white king could lose
// a tempo. The first candidate that passes the extra attack test at the end wins; failing that,
// the first candidate found is used. The result is -1 if there is none, or if the king is already
// more than 3 steps away.
template <char Depth>
signed char TChessboard::ShiftWhiteKingToPotentialTurnBackSquare() const
{
    const int bk = BlackKingSquare();
    if (KingDistance(WhiteKingSquare(), bk) > 3) return -1;
    signed char map[64];
    // A non-zero entry marks a square that Black does not attack; it is used both for the
    // candidate and for its neighbours.
    FillSquaresNotAttackedByBlack<Depth>(map, nullptr);
    signed char remembered = -1;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            const int s = Sq(f, r);
            if (!map[s] || m_arBoard[s] != 0 || KingDistance(s, bk) < 4) continue;
            int listed[8], n = 0;
            for (const auto& [df, dr] : kNeighbourOrder)
                if (OnBoard(f + df, r + dr) && map[Sq(f + df, r + dr)]) listed[n++] = Sq(f + df, r + dr);
            bool triangle = false;
            // Two usable neighbours that touch each other make a triangle. The king goes round it
            // and is back after three moves instead of two, which hands the move to Black.
            for (int i = 0; i < n && !triangle; ++i)
                for (int j = i + 1; j < n && !triangle; ++j) triangle = KingDistance(listed[i], listed[j]) == 1;
            if (!triangle) continue;
            if (!CanBlackAttack<ANSWER_ONLY, 0, false, false, false>((char)f, (char)r, nullptr, -1)) return (signed char)s;
            if (remembered < 0) remembered = (signed char)s;
        }
    return remembered;
}
// The template's body lives in this source file, so each depth used elsewhere needs an
// instantiation line here, or the program will not link.
template signed char TChessboard::ShiftWhiteKingToPotentialTurnBackSquare<2>() const;

// --- White's pieces ------------------------------------------------------------------------

bool TChessboard::AllWhitePiecesButKingSeemToBeBlocking(
    TSeaSnakeInfo& info, TSquares& matingPieces, TSquares& protectingWhitePieces, TSquares& onlyBlockingWhitePawns,
    TSquares& freeBlackPieces, std::map<unsigned char, std::map<unsigned char, TSquares>>& turnBackMaps,
    std::vector<std::pair<unsigned char, TSquares>>& kingPath) const
{
    // Found once for the whole scan; 0 means that there is no such rook, and the shielding test is
    // then skipped.
    const signed char rook = IsBlackPinnedRookOnKingPathPosType(info);
    kingPath.clear();
    // Built aside and handed over only after the full scan, so an early false leaves turnBackMaps
    // untouched. The set of only-blocking pawns is filled directly and may then be partial.
    std::map<unsigned char, std::map<unsigned char, TSquares>> result;
    int shields = 0;
    signed char shieldingBishop = -1;
    std::vector<std::pair<unsigned char, TSquares>> shieldPath;
    const int bk = BlackKingSquare();
    for (int i = 0; i < 64; ++i) {
        const int s = FileMajorSquare(i);
        const unsigned char code = m_arBoard[s];
        if (!IsWhite(code) || code == WK) continue;
        // The square 8 higher is the one straight ahead, so this piece stops a black pawn by
        // standing there. The bound of 56 keeps the index on the board.
        if (s < 56 && IsBlackPawnCode(m_arBoard[s + 8])) continue;
        if (matingPieces.Contains((unsigned char)s) || protectingWhitePieces.Contains((unsigned char)s)) continue;
        const unsigned char type = code & PT_MASK;
        if ((type == PT_BISHOP || type == PT_ROOK || type == PT_QUEEN) && DoesItPinBlackPiece_Internal<false, true>((char)s))
            continue;
        // A knight this near can reach a square beside the black king, except from the corner of
        // the zone. From offset (3, 3) a jump leads at best to (1, 2), still two steps away, while
        // from (3, 2) it reaches (1, 1).
        if (type == PT_KNIGHT && KingDistance(s, bk) <= 3 &&
            !(std::abs(FileOf(s) - FileOf(bk)) == 3 && std::abs(RankOf(s) - RankOf(bk)) == 3))
            continue;
        if (IsWhiteFigureBlockedEntirely<false>((char)s)) continue;
        std::map<unsigned char, TSquares> map;
        if (code == WP) {
            bool guardsKingSquare = false;
            // A pawn without significance never spoils the verdict, but one that guards a square
            // beside the black king does more than block and is kept out of the list.
            if (!IsWhitePawnSignificantInSeaSnake((signed char)s, guardsKingSquare)) {
                if (!guardsKingSquare) onlyBlockingWhitePawns.Insert((unsigned char)s);
                continue;
            }
            // A significant pawn gets no further chance: the later excuses are for figures, so it
            // must hold a free black piece or the answer is false.
            if (!DoesItBlockAlmostBlocked((signed char)s, freeBlackPieces, map)) return false;
            // An empty map means that the piece blocks by standing in the way, so there are no
            // squares to record for it.
            if (!map.empty()) result[(unsigned char)s] = map;
            continue;
        }
        if (DoesItBlockAlmostBlocked((signed char)s, freeBlackPieces, map)) {
            if (!map.empty()) result[(unsigned char)s] = map;
            continue;
        }
        // It guards the pendulum next to the black king.
        const int p2 = info.m_cPendulumSquare2;
        if (IsSquare(p2) && KingDistance(p2, bk) <= 1 &&
            IsSquareAttackedBy<EXCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>((unsigned char)p2, (unsigned char)s)) {
            unsigned char list[32];
            // The count includes the white king and pinned pieces. Fewer than two means that this
            // piece is the pendulum's only attacker and is tied to that duty.
            if (IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>((char)FileOf(p2),
                                                                                                (char)RankOf(p2), list) < 2)
                continue;
        }
        // It shields the king's way past the pinned rook.
        if (rook > 0) {
            std::vector<std::pair<unsigned char, TSquares>> path;
            if (CanItShieldPathToPendulumForKingInPinnedBlackRookPosType((signed char)s, rook, info, path)) {
                ++shields;
                shieldingBishop = (signed char)s;
                shieldPath = path;
                continue;
            }
        }
        // It alone covers a square next to the black king.
        TSquares exclusive{};
        if (GetSquaresInBlackKingsNeighborhoodAttackedExclusivelyBy<true, true>((char)s, exclusive) > 0) continue;
        // A knight without a usable jump square.
        if (code == WN) {
            bool usable = false;
            // A pinned knight has no usable jump at all, so it passes as harmless. Otherwise one
            // square free of white pieces and of black pawn attacks is enough to send it on to the
            // last test.
            const bool pinned = InternalIsWhitePinned((char)FileOf(s), (char)RankOf(s), 0, 0);
            for (const auto& [df, dr] : {std::pair{-2, -1}, std::pair{-2, 1}, std::pair{-1, -2}, std::pair{-1, 2},
                                        std::pair{1, -2}, std::pair{1, 2}, std::pair{2, -1}, std::pair{2, 1}}) {
                const int f = FileOf(s) + df, r = RankOf(s) + dr;
                if (!OnBoard(f, r) || IsWhite(m_arBoard[Sq(f, r)]) || pinned || BlackPawnAttacks((char)f, (char)r)) continue;
                usable = true;
            }
            if (!usable) continue;
        }
        // The last resort: a piece that none of the reasons above ties down, and that can move
        // without loss, is not just blocking. One that cannot move this way is accepted.
        if (CanWhiteFigureMoveSafely<true>((char)s)) return false;
    }
    turnBackMaps = result;
    // Exactly one shielding bishop makes the pinned-rook kind, and only then are the info fields
    // and the path written. With two or more the answer is false, although turnBackMaps has
    // already been replaced.
    if (shields == 1) {
        info.m_cPinnedBlackRook = rook;
        info.m_cFreeWhitePiece = shieldingBishop;
        kingPath = shieldPath;
        return true;
    }
    kingPath.clear();
    return shields == 0;
}

signed char TChessboard::IsBlackPinnedRookOnKingPathPosType(const TSeaSnakeInfo& info) const
{
    if (!IsSquare(info.m_cPendulumSquare2) || !IsSquare(info.m_cPendulumSquare1) || m_arPieceCount[PC_BR] == 0) return 0;
    unsigned char grid[64];
    // The kind requires a black king with no free square around it.
    if (GetFreeAroundBlackKing(grid) != 0) return 0;
    const signed char p = SeaSnakePendulumSquare(info);
    if (p < 0) return 0;
    const signed char t = p == info.m_cPendulumSquare2 ? info.m_cPendulumSquare1 : info.m_cPendulumSquare2;
    const int bk = BlackKingSquare();
    for (int s = 0; s < 64; ++s) {
        if (m_arBoard[s] != BR || !IsBlackFigureAbsolutelyPinned((char)FileOf(s), (char)RankOf(s))) continue;
        // The signs give the unit step from the king to the rook, and walking on past the rook
        // leads to the pinning piece. For a king on file 4, rank 7 and a rook on file 2, rank 5
        // the step is (-1, -1), so the walk starts on file 1, rank 4.
        const int df = Sign(FileOf(s) - FileOf(bk)), dr = Sign(RankOf(s) - RankOf(bk));
        int f = FileOf(s) + df, r = RankOf(s) + dr;
        while (OnBoard(f, r) && m_arBoard[Sq(f, r)] == 0) f += df, r += dr;
        if (!OnBoard(f, r)) continue;
        const unsigned char pinner = m_arBoard[Sq(f, r)];
        // A bishop pins on a diagonal, where a rook has no move at all. The pinner must also be
        // out of Black's reach, and the rook must really be what closes the king's way.
        if ((pinner == WB || pinner == WQ) && !CouldBlackCapture<false, 0, false>((char)f, (char)r) &&
            DoesBlackRookBlockPathForWhiteKingTo((signed char)s, p, t))
            return (signed char)s;
    }
    return 0;
}

// Asks for a king path twice, first with the rook in place and then with the squares added that
// open when it is lifted. True means that the first search fails and the second succeeds, so the
// rook alone makes the difference.
bool TChessboard::DoesBlackRookBlockPathForWhiteKingTo(signed char rook, signed char pendulum, signed char other) const
{
    const int p = pendulum, t = other;
    // Whether the king may use square j; liftRook: with the rook off the board for every test,
    // the pendulum's own attacks included, so that a line the rook shut is open again.
    const auto qualifies = [&](int j, bool liftRook) {
        if (IsWhite(m_arBoard[j])) return false;
        TSavedNode lifted(*this);
        TChessboard& b = lifted.Board();
        if (liftRook) b.m_arBoard[(unsigned char)rook] = 0;
        if (t == 0) return !b.IsSquareAttackedByBlack<true>((char)FileOf(j), (char)RankOf(j));
        {
            // The pendulum is lifted so that only the other black pieces are asked about here. The
            // inner guard puts it back on b at the end of the block, and the tests after it depend
            // on that.
            TSavedNode withoutPendulum(b);
            b.m_arBoard[p] = 0;
            unsigned char list[32];
            if (b.IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>((char)FileOf(j),
                                                                                                 (char)RankOf(j), list))
                return false;
        }
        if (j == p || j == t || !b.m_arBoard[p]) return true;
        // A square is lost only if the pendulum hits it from both ends of its swing. If it is hit
        // from p but not from t, the king can use it while the pendulum is on t.
        return !b.IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>((unsigned char)j,
                                                                                                   (unsigned char)p) ||
               // The pendulum after its swing, on t.
               !b.IsSquareAttackedByIfMove<INCL_PINNED>((unsigned char)j, (unsigned char)t, (unsigned char)p,
                                                        (unsigned char)t);
    };
    if (!IsSquare(p) || !IsSquare(t)) return false;
    signed char map[64];
    for (int j = 0; j < 64; ++j) map[j] = qualifies(j, false) ? 1 : 0;
    // A path that exists already means the rook blocks nothing.
    if (HasKingPath(*this, p, map)) return false;
    // Squares can only be added, so those that passed the first time are not asked about again.
    for (int j = 0; j < 64; ++j)
        if (!map[j] && qualifies(j, true)) map[j] = 1;
    return HasKingPath(*this, p, map);
}

// Tries each empty square the bishop can go to, and staying put, and notes the king squares at
// which the black rook remains pinned and the black king shut in. The path is then searched over
// the squares that work for at least one bishop square, and each step comes with the bishop
// squares that go with it.
bool TChessboard::CanItShieldPathToPendulumForKingInPinnedBlackRookPosType(
    signed char piece, signed char rook, const TSeaSnakeInfo& info,
    std::vector<std::pair<unsigned char, TSquares>>& kingPath) const
{
    kingPath.clear();
    if (m_arBoard[(unsigned char)piece] != WB) return false;
    if (!IsWhiteToMove()) {
        // Black's null move needs a ply to pass: a node without plies left has no child.
        if (m_chBlackKingChecker != NO_SQUARE || m_nPliesLeft == 0) return false;
        TChessboard local;
        TChessboard* pass = MakeChildCopy(local);
        PassTurn(*pass);
        return pass->CanItShieldPathToPendulumForKingInPinnedBlackRookPosType(piece, rook, info, kingPath);
    }
    TMove moves[32];
    int n = FindMoves4WhiteByIndex<false, false>((unsigned char)piece, moves);
    // Staying put is added as a move from the square to itself, so that it is tried and counted
    // like the real moves.
    moves[n++] = TMove{(unsigned char)piece, (unsigned char)piece, 0, 0};
    const signed char p = SeaSnakePendulumSquare(info);
    if (p < 0) return false;
    const int p2 = info.m_cPendulumSquare2, p1 = info.m_cPendulumSquare1;
    signed char map[64] = {};
    std::vector<TSquares> sets(64, TSquares{});
    int considered = 0;
    for (int i = 0; i < n; ++i) {
        const int to = moves[i].to;
        if (to != piece && m_arBoard[to] != 0) continue;
        // Counted before the check test below, so a bishop move that exposes the king still raises
        // the total. No king square can then match the total, and the list of suitable bishop
        // squares is kept for each step.
        ++considered;
        TSavedNode saved(*this);
        TChessboard& b = saved.Board();
        if (to != piece) {
            b.TakePieceOff((char)piece, WB);
            b.RestorePiece((char)to, WB);
        }
        const int wk = b.WhiteKingSquare();
        if (b.IsSquareAttackedByBlack<true>((char)FileOf(wk), (char)RankOf(wk))) continue;
        // The king is lifted so that it does not shadow the squares behind it on a black line.
        b.m_arBoard[wk] = 0;
        for (int j = 0; j < 64; ++j) {
            if (IsWhite(b.m_arBoard[j]) || b.m_arBoard[j] == BK) continue;
            {
                // The pendulum is taken off for this test, because its own attacks are judged
                // next, over both of its squares.
                TSavedNode lifted(b);
                lifted.Board().m_arBoard[(unsigned char)p] = 0;
                if (lifted.Board().IsSquareAttackedByBlack<true>((char)FileOf(j), (char)RankOf(j))) continue;
            }
            if (j != p2 && j != p1 && b.m_arBoard[p2] &&
                b.IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>((unsigned char)j,
                                                                                                   (unsigned char)p2) &&
                // The piece after its swing, on pendulum square 1.
                b.IsSquareAttackedByIfMove<INCL_PINNED>((unsigned char)j, (unsigned char)p1, (unsigned char)p2,
                                                        (unsigned char)p1))
                continue;
            const unsigned char there = b.m_arBoard[j];
            // The king is really placed on j, capturing what stands there, since its position can
            // change the pin and the black king's freedom. The former content goes back before the
            // next square is tried.
            b.m_arBoard[j] = WK;
            b.m_posWhiteKing = TPos::FromSquare((unsigned char)j);
            unsigned char grid[64];
            if (b.IsBlackFigureAbsolutelyPinned((char)FileOf(rook), (char)RankOf(rook)) && b.GetFreeAroundBlackKing(grid) == 0) {
                map[j] = 1;
                sets[j].Insert((unsigned char)to);
            }
            b.m_arBoard[j] = there;
        }
    }
    signed char path[64];
    // The search starts from the king's real square on the untouched board; only the map carries
    // what was learned from the trial positions.
    const int length = KingPathLength(*this, WhiteKingSquare(), p2, map, path);
    if (length <= 0 || length == 255) return false;
    for (int i = 0; i < length; ++i) {
        const unsigned char step = (unsigned char)path[i];
        TSquares bishops = sets[step];
        // An empty set tells the caller that any of the bishop squares will do. With 5 tried, a
        // step that suits all 5 gets an empty set, and one that suits 2 gets those 2.
        if (bishops.m_nCount == considered) bishops.Clear();
        kingPath.emplace_back(step, bishops);
    }
    return true;
}

// A piece blocks in one of two ways: it stands on a square that a free black piece attacks, or it
// is White's only guard of a square that such a piece can reach. The first gives true with an
// empty map, the second fills the map by black piece.
bool TChessboard::DoesItBlockAlmostBlocked(signed char piece, const TSquares& freeBlackPieces,
                                           std::map<unsigned char, TSquares>& out) const
{
    if (freeBlackPieces.m_nCount == 0) return false;
    TSquares attacked{};
    GetSquaresAttackedBy<true>((unsigned char)piece, attacked);
    bool result = false;
    for (int i = 0; i < freeBlackPieces.m_nCount; ++i) {
        const unsigned char b = freeBlackPieces[i];
        TSquares reach{};
        GetSquaresAttackedBy<true>(b, reach);
        if (reach.Contains((unsigned char)piece)) {
            // Entries gathered from earlier black pieces are dropped too, since standing in the
            // way settles the matter by itself.
            out.clear();
            return true;
        }
        for (int k = 0; k < reach.m_nCount; ++k) {
            const unsigned char c = reach[k];
            if (!attacked.Contains(c)) continue;
            unsigned char list[32];
            // The piece is known to attack c, so a count of 1 means that no other white piece
            // does, the king and pinned pieces included.
            if (IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>((char)FileOf(c), (char)RankOf(c),
                                                                                               list) == 1) {
                // The entry is created only when there is a square to put in it, so the map has no
                // empty sets and its emptiness can be relied on by the caller.
                TSquares& squares = out[b];
                squares.Insert(c);
                result = true;
            }
        }
    }
    return result;
}

bool TChessboard::IsWhitePawnSignificantInSeaSnake(signed char square, bool& guardsKingSquare) const
{
    guardsKingSquare = false;
    const int f = FileOf(square), y = RankOf(square);
    // A capture available at once makes the pawn significant, even if it also guards a square
    // beside the king, because this test comes first.
    for (const int df : {-1, 1})
        if (OnBoard(f + df, y + 1) && IsBlack(m_arBoard[Sq(f + df, y + 1)])) return true;
    for (const int df : {-1, 1}) {
        if (!OnBoard(f + df, y + 1)) continue;
        const int c = Sq(f + df, y + 1);
        if (KingDistance(c, BlackKingSquare()) != 1) continue;
        // Another white piece but the king covering the square. The pawn itself is always on
        // its capture square's list (pawns come first in it), so a search that stopped at the
        // first attacker would find the pawn every time and never mark it as the square's only
        // guard: the whole list is read and the pawn's own entry left out.
        unsigned char list[32];
        const int n = IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>((char)FileOf(c),
                                                                                                     (char)RankOf(c), list);
        bool other = false;
        for (int i = 0; i < n && !other; ++i) other = (list[i] & ATTACKER_SQUARE) != square;
        if (!other) {
            // False here does not mean useless: the flag tells the caller that the pawn is the
            // sole guard, leaving the white king aside, of a square next to the black king.
            guardsKingSquare = true;
            return false;
        }
    }
    // A black pawn anywhere ahead on the file takes away the pawn's significance; with none, it
    // can hope to run. For a pawn on rank 3 the loop looks at ranks 4 to 7, and pawns on the
    // neighbouring files are not considered.
    for (int r = y + 1; r < 8; ++r)
        if (IsBlackPawnCode(m_arBoard[Sq(f, r)])) return false;
    return true;
}
