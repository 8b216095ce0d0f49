// Two rook patterns of the move ordering and the automatic set-up.
//
// The sweeping white rook: White's other line pieces pin Black's figures against the black
// king, and one free rook sweeps Black's pawns off the board from below. The tests decide
// which pawn the rook should go for and whether taking it is safe: Black must neither be able
// to take control of the first rank with its pawns and pieces nor to dismiss White's threat
// after the capture.
//
// The two rooks' lines: two white rooks and a minor piece against one black minor piece, the
// black king in a corner. The rooks close the rank and the file next to the king, and the
// white minor piece helps on those lines.
#include <algorithm>
#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;

bool IsBlackFigureCode(unsigned char p)
{
    return (p & BLACK) && (p & PT_MASK) != PT_PAWN && (p & PT_MASK) != PT_KING;
}

// The number of pieces strictly between two aligned squares.
int PiecesBetween(const unsigned char* board, int a, int b)
{
    const int step = board_lines::StepTowards(a, b);
    int n = 0;
    for (int sq = a + step; sq != b; sq += step) n += board[sq] != 0;
    return n;
}

// The only piece strictly between two aligned squares; -1 when there is none or more.
int LonePieceBetween(const unsigned char* board, int a, int b)
{
    const int step = board_lines::StepTowards(a, b);
    int found = -1;
    for (int sq = a + step; sq != b; sq += step) {
        if (!board[sq]) continue;
        if (found >= 0) return -1;
        found = sq;
    }
    return found;
}

// Whether a black piece other than the king, not pinned, attacks the square.
bool FreeBlackPieceAttacks(const TChessboard& b, int sq)
{
    unsigned char list[32];
    return b.IsSquareAttackedByBlack3<B::EXCL_KING, B::EXCL_PINNED, B::ONE_IS_ENOUGH, B::EXCL_BATTERIES>(
               (char)(sq & 7), (char)(sq >> 3), list) != 0;
}

bool BlackDefends(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByBlack<true>((char)(sq & 7), (char)(sq >> 3));
}

// The sweeping rook: the first rook slot, or 255.
unsigned char SweepingRook(const TChessboard& b)
{
    const unsigned char r = b.m_arWhiteFigureSquares[B::WFS_ROOK];
    return r < 64 && b.m_arBoard[r] == WR ? r : NO_SQUARE;
}

int FirstOnBoard(const TChessboard& b, unsigned char code, int from = 0)
{
    for (int sq = from; sq < 64; ++sq)
        if (b.m_arBoard[sq] == code || (code == BP && IsBlackPawnCode(b.m_arBoard[sq]))) return sq;
    return -1;
}

// A white figure's square: the first slot of its kind when the figure list is valid, else the
// first such piece on the board; -1 when there is none.
int WhiteFigureSquare(const TChessboard& b, unsigned char code, int slot)
{
    if (b.m_bWhiteFigureSquaresValid) {
        const unsigned char s = b.m_arWhiteFigureSquares[slot];
        return s < 64 && b.m_arBoard[s] == code ? s : -1;
    }
    return FirstOnBoard(b, code);
}

// The black minor piece of the two rooks' pattern: the first bishop, else the first knight.
int BlackMinorPiece(const TChessboard& b)
{
    return b.m_arPieceCount[B::PC_BB] ? FirstOnBoard(b, BB) : FirstOnBoard(b, BN);
}

// The white rooks as the two rooks' lines take them: the rook slots of a valid figure list,
// else every white rook on the board.
int WhiteRooks(const TChessboard& b, int* rooks)
{
    int n = 0;
    if (b.m_bWhiteFigureSquaresValid) {
        for (int i = 0; i < 2; ++i) {
            const unsigned char s = b.m_arWhiteFigureSquares[B::WFS_ROOK + i];
            if (s < 64 && b.m_arBoard[s] == WR) rooks[n++] = s;
        }
        return n;
    }
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == WR) rooks[n++] = sq;
    return n;
}

// Puts the sweeping rook on the pawn's square for a test and everything back afterwards. Black's
// pawn count follows the board: the test plays moves and mate searches on copies of this node,
// which read the counts and need them to match the board (without it, taking Black's last pawn
// would leave a count of one with no pawn on the board). Only a plain pawn has a piece count to
// lower: one held by the no-advance mark has none.
class TRookOnPawn {
public:
    TRookOnPawn(TChessboard& b, int rook, int pawn)
        : m_board(b), m_nRook(rook), m_nPawn(pawn), m_chPawn(b.m_arBoard[pawn]),
          m_chSlot(b.m_arWhiteFigureSquares[B::WFS_ROOK])
    {
        b.m_arBoard[rook] = 0;
        b.m_arBoard[pawn] = WR;
        b.m_arWhiteFigureSquares[B::WFS_ROOK] = (unsigned char)pawn;
        if (m_chPawn == BP) --b.m_arPieceCount[B::PC_BP];
    }
    ~TRookOnPawn()
    {
        if (m_chPawn == BP) ++m_board.m_arPieceCount[B::PC_BP];
        m_board.m_arWhiteFigureSquares[B::WFS_ROOK] = m_chSlot;
        m_board.m_arBoard[m_nPawn] = m_chPawn;
        m_board.m_arBoard[m_nRook] = WR;
    }
    TRookOnPawn(const TRookOnPawn&) = delete;
    TRookOnPawn& operator=(const TRookOnPawn&) = delete;

private:
    TChessboard& m_board;
    int m_nRook, m_nPawn;
    unsigned char m_chPawn, m_chSlot;
};

}  // namespace

signed char TChessboard::CanWhiteRookAttackCapturableBlackPawnInSweepingWhiteRook()
{
    if (!m_bWhiteFigureSquaresValid) {
        const int first = FirstOnBoard(*this, WR);
        m_arWhiteFigureSquares[WFS_ROOK] = first < 0 ? NO_SQUARE : (unsigned char)first;
    }
    const int rook = SweepingRook(*this);
    if (rook == NO_SQUARE) return 0;

    // The lowest black pawn of each file, lowest ranks first.
    int pawns[8];
    int n = 0;
    unsigned files = 0;
    for (int sq = 8; sq < 56; ++sq) {
        if (!IsBlackPawnCode(m_arBoard[sq]) || (files & (1u << FileOf(sq)))) continue;
        files |= 1u << FileOf(sq);
        pawns[n++] = sq;
    }
    if (n == 0 || (n >= 2 && pawns[1] < 16)) return 0;
    const bool firstLow = pawns[0] < 16;

    // A pawn on the rook's file taken at once.
    for (int i = 0; i < n; ++i) {
        const int b = pawns[i];
        if (FileOf(b) != FileOf(rook)) continue;
        if (!firstLow && i != 0 && !BlackDefends(*this, b) && IsBlackPawnCapturableInSweepingWhiteRook((char)b) &&
            (!(m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) || !WouldBeMateDoubtfulAfter((char)rook, (char)b)))
            return (signed char)-b;
        break;
    }

    // A pawn the rook reaches at once or after one move to a corner square.
    for (int i = 0; i < n && (i == 0 || !firstLow); ++i) {
        const int p = pawns[i];
        if (!IsBlackPawnCapturableInSweepingWhiteRook((char)p)) continue;
        if (FileOf(p) == FileOf(rook) || RankOf(p) == RankOf(rook)) {
            int above = -1;
            for (int sq = rook + 8; sq < 64; sq += 8)
                if (m_arBoard[sq]) {
                    above = sq;
                    break;
                }
            if (above >= 0 && above < 56 && IsBlackPawnCode(m_arBoard[above]) &&
                IsBlackPawnCapturableInSweepingWhiteRook((char)above))
                return (signed char)-above;
            continue;
        }
        const int corner = RankOf(rook) * 8 + FileOf(p);
        if (!board_lines::EmptyBetween(m_arBoard, corner, p) || !board_lines::EmptyBetween(m_arBoard, rook, corner) ||
            BlackDefends(*this, corner) || (m_arBoard[corner] & WHITE))
            continue;
        int above = -1;
        for (int sq = corner + 8; sq < 64; sq += 8)
            if (m_arBoard[sq]) {
                above = sq;
                break;
            }
        if (above < 0 || above >= 56 || !IsBlackPawnCode(m_arBoard[above]) ||
            !IsBlackPawnCapturableInSweepingWhiteRook((char)above))
            continue;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move{(unsigned char)rook, (unsigned char)corner, 0, 0};
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        if (!child->CanBlackDefendPieceWithoutImmediateMateAndEnPrise((char)p)) return (signed char)above;
    }
    return 0;
}

bool TChessboard::IsBlackPawnCapturableInSweepingWhiteRook(char pawnArg)
{
    const int p = (unsigned char)pawnArg;
    const int f = FileOf(p);
    if (!m_arPieceCount[PC_WR] || p >= 64 || BlackDefends(*this, p)) return false;
    const int bk = BlackKingSquare();

    bool threatTest = false;
    // Black's lowest other pawn still near its promotion.
    int h = FirstOnBoard(*this, BP);
    if (h == p) h = FirstOnBoard(*this, BP, p + 1);
    if (h >= 0 && h < 16) threatTest = true;

    // A black pawn on the third rank beside the pawn's file that may come down.
    for (const int side : {-1, 1}) {
        const int g = f + side;
        if (threatTest || g < 0 || g > 7) continue;
        if (!IsBlackPawnCode(m_arBoard[16 + g]) || (m_arBoard[8 + g] & WHITE)) continue;
        if (BlackDefends(*this, 8 + g)) {
            threatTest = true;
            continue;
        }
        const int next = FirstOnBoard(*this, BP, h >= 0 ? h + 1 : 0);
        if (next >= 0 && next < 24) threatTest = true;
    }

    if (!threatTest) {
        // The pawn's rank towards the black king.
        if (f == FileOf(bk)) return true;
        const int target = RankOf(p) * 8 + FileOf(bk);
        const int between = PiecesBetween(m_arBoard, p, target);
        if (between == 0) return true;
        if (between == 1) {
            const int x = LonePieceBetween(m_arBoard, p, target);
            if ((m_arBoard[x] & BLACK) && !BlackDefends(*this, x)) return true;
        }
        // Black cannot take the first rank over.
        if (!CouldBlackControlFirstLineInSweepingWhiteRook((char)f)) return true;
    }

    // The threat after the capture.
    if (!IsWhiteToMove() && m_chBlackKingChecker != NO_SQUARE) return true;
    if (IsWhiteToMove() && m_chWhiteKingChecker != NO_SQUARE) return false;
    int rook = SweepingRook(*this);
    if (rook == NO_SQUARE) rook = FirstOnBoard(*this, WR);
    if (rook < 0) return false;
    TRookOnPawn trial(*this, rook, p);
    TChessboard local;
    TChessboard* copy = MakeChildCopy(local);
    if ((FileOf(p) == FileOf(bk) || RankOf(p) == RankOf(bk)) && board_lines::EmptyBetween(m_arBoard, p, bk)) {
        // The capture gives check: it counts when it mates.
        if (copy->IsWhiteToMove()) PassTurn(*copy);
        copy->m_chBlackKingChecker = (unsigned char)p;
        return !copy->FindOneValidMove4BlackWhenChecked();
    }
    if (!copy->IsWhiteToMove()) PassTurn(*copy);
    return copy->LookForThreatInSWRThatCannotBeDismissed();
}

bool TChessboard::CouldBlackControlFirstLineInSweepingWhiteRook(char file) const
{
    const int b = FirstOnBoard(*this, BP);
    if (b >= 0) {
        if (FileOf(b) != file && b > 23) return false;
        if (FileOf(b) == file) {
            const int next = FirstOnBoard(*this, BP, b + 1);
            if (next < 0 || next >= 24) return false;
        }
    }
    for (int x = 0; x < 8; ++x) {
        const bool pawnBeside = (x > 0 && IsBlackPawnCode(m_arBoard[16 + x - 1])) ||
                                (x < 7 && IsBlackPawnCode(m_arBoard[16 + x + 1]));
        if (pawnBeside && FreeBlackPieceAttacks(*this, x)) return true;
    }
    return false;
}

bool TChessboard::LookForThreatInSWRThatCannotBeDismissed() const
{
    TMove candidates[mate_search::MOVE_LIST_CAPACITY];
    const unsigned char n =
        AppendMovesThatThreatMateOrCheck<0, false, false, 0, false, 0>(0, candidates, mate_search::MOVE_LIST_CAPACITY);
    return AnyWhiteMovePicked(*this, candidates, n, [&](TChessboard& child, int i) {
        const int to = candidates[i].to;
        if (child.CanBlackCaptureWithoutImmediateMate<true>((char)FileOf(to), (char)RankOf(to)))
            return false;
        if (!child.IsImmediateMateAfterAnyDefence()) return false;
        if (child.CanBlackAttackWithoutImmediateMate((char)to)) return false;
        // A check leaves Black no time: every answer allows the mate (the test above holds for
        // every reply), so the threat stands without asking whether Black can bring a piece to
        // the mating square. That test would need the square of a mate recorded for this
        // candidate, which only the pass test below records: for a check it would read a stale
        // square.
        if (child.m_chBlackKingChecker != NO_SQUARE) return true;
        TChessboard passLocal;
        TChessboard* passed = child.MakeChildCopy(passLocal);
        PassTurn(*passed);
        if (!passed->FindMoveThatMates<1, 0, true>()) return false;
        const int mating = child.m_pStack ? child.GetThreadInfo().m_quickMateMove.to : to;
        return !child.CanBlackSafelyAttackInTwoMoves<true>((char)mating, (char)to);
    });
}

bool TChessboard::CanBlackAttackWithoutImmediateMate(char square) const
{
    TChessboard passLocal;
    const TChessboard* node = this;
    if (IsWhiteToMove()) {
        if (m_chWhiteKingChecker != NO_SQUARE) return false;
        TChessboard* passed = MakeChildCopy(passLocal);
        PassTurn(*passed);
        node = passed;
    }
    TMove moves[mate_search::MOVE_LIST_CAPACITY];
    const unsigned char n =
        node->CanBlackAttack<FILL_MOVES, 2, true, true, false>((char)(square & 7), (char)(square >> 3), moves, -1);
    return SweepBlackReplies(*node, moves, n, [](TChessboard& child, int) {
               return !child.FindMoveThatMates<0, 0, true>();
           }) != TReplySweep::Exhausted;
}

template <bool Reserved>
bool TChessboard::CanBlackSafelyAttackInTwoMoves(char target, char excluded) const
{
    TMove replies[mate_search::MOVE_LIST_CAPACITY];
    const unsigned char n = short_mates::GenerateReplies(*this, replies);
    const int t = (unsigned char)target;
    for (unsigned char i = 0; i < n; ++i) {
        if (replies[i].to == (unsigned char)excluded) return false;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = replies[i];
        const signed char made = child->MakeBlackMove<0, false, false>(move, false);
        if (made < 0) return true;
        if (made == 0) continue;
        if (FreeBlackPieceAttacks(*child, t)) return true;
        TChessboard passLocal;
        TChessboard* passed = child->MakeChildCopy(passLocal);
        PassTurn(*passed);
        TMove buffer[64];
        if (passed->CanBlackPieceAttack<true, false, false>(replies[i].to, (unsigned char)t, buffer)) return true;
    }
    return false;
}

template bool TChessboard::CanBlackSafelyAttackInTwoMoves<true>(char, char) const;

bool TChessboard::CanBlackDefendPieceWithoutImmediateMateAndEnPrise(char squareArg) const
{
    const int square = (unsigned char)squareArg;
    // A reply that guards the square, does not hang and lets White no mate at once holds it.
    const auto defends = [square](TChessboard& child, int) {
        return BlackDefends(child, square) && !child.IsPureEnPrise() && !child.FindMoveThatMates<0, 0, true>();
    };
    for (int from = 0; from < 64; ++from) {
        const unsigned char piece = m_arBoard[from];
        if (!(piece & BLACK) || from == square) continue;
        TMove moves[32];
        const unsigned char n = FindMoves4BlackByIndex<false>((unsigned char)from, moves);
        const unsigned char type = piece & PT_MASK;
        // A bishop or rook that guards the square now may try every move.
        const bool guardsNow = (type == PT_BISHOP && board_lines::OnDiagonal(from, square) &&
                                board_lines::EmptyBetween(m_arBoard, from, square)) ||
                               (type == PT_ROOK && (FileOf(from) == FileOf(square) || RankOf(from) == RankOf(square)) &&
                                board_lines::EmptyBetween(m_arBoard, from, square));
        // Worth making only when the move may come to guard the square.
        const auto worthTrying = [&](int i) {
            const int to = moves[i].to;
            const bool diagonal = to != square && board_lines::OnDiagonal(to, square) &&
                                  board_lines::EmptyBetween(m_arBoard, to, square);
            const bool straight = to != square && (FileOf(to) == FileOf(square) || RankOf(to) == RankOf(square)) &&
                                  board_lines::EmptyBetween(m_arBoard, to, square);
            bool tried = false;
            switch (type) {
            case PT_KING: tried = KingDistance(to, square) == 1; break;
            case PT_PAWN: tried = RankOf(to) == RankOf(square) + 1 && std::abs(FileOf(to) - FileOf(square)) == 1; break;
            case PT_BISHOP: tried = diagonal || guardsNow; break;
            case PT_ROOK: tried = straight || guardsNow; break;
            case PT_QUEEN: tried = diagonal || straight; break;
            case PT_KNIGHT: tried = board_lines::KnightDistance(to, square); break;
            default: break;
            }
            return tried;
        };
        if (SweepBlackReplies(*this, moves, n, defends, worthTrying) != TReplySweep::Exhausted) return true;
    }
    return false;
}

bool TChessboard::WouldBeMateDoubtfulAfter(char from, char to) const
{
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    TMove move{(unsigned char)from, (unsigned char)to, 0, 0};
    if (!child->MakeWhiteMove<0, false, false>(move)) return true;
    TMove replies[mate_search::MOVE_LIST_CAPACITY];
    const unsigned char n = short_mates::GenerateReplies(*child, replies);
    bool dropped = false;
    return child->SortBlackMoves<false, 0, true>(n, replies, dropped) < 0;
}

bool TChessboard::CanWhiteRookCheckSafelyInSweepingWhiteRook() const
{
    const int rook = SweepingRook(*this);
    if (rook == NO_SQUARE) return false;
    const int bk = BlackKingSquare();
    if (FileOf(rook) == FileOf(bk)) {
        if (std::abs(RankOf(rook) - RankOf(bk)) == 1) return false;
        const int x = LonePieceBetween(m_arBoard, rook, bk);
        return x >= 0 && (m_arBoard[x] & BLACK) && !BlackDefends(*this, x);
    }
    if (RankOf(rook) == RankOf(bk)) return false;
    const int q = RankOf(rook) * 8 + FileOf(bk);
    return board_lines::EmptyBetween(m_arBoard, q, bk) && board_lines::EmptyBetween(m_arBoard, rook, q) &&
           !BlackDefends(*this, q);
}

template <bool Reserved>
bool TChessboard::CanWhiteRookSafelyAttackBlackKingsNeighborhoodInSWR(char squareArg) const
{
    const int rook = (unsigned char)squareArg;
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    if (std::abs(FileOf(rook) - bkf) <= 1 || RankOf(rook) == bkr) return false;
    const int dr = bkr > RankOf(rook) ? 1 : -1;
    const int df = bkf > FileOf(rook) ? 1 : -1;
    for (int r = RankOf(rook); r >= 0 && r < 8; r += dr) {
        const int x = r * 8 + FileOf(rook);
        const bool own = x == rook;
        if (std::abs(r - bkr) > 1) {
            // The rook's own square does not block its way.
            if (!own && m_arBoard[x]) return false;
            continue;
        }
        if (m_arBoard[x] & WHITE) return false;
        if (!FreeBlackPieceAttacks(*this, x)) {
            for (int f = FileOf(rook) + df; f >= 0 && f < 8; f += df) {
                const unsigned char piece = m_arBoard[r * 8 + f];
                if (!piece) continue;
                if (std::abs(f - bkf) <= 1 && IsBlackFigureCode(piece)) return true;
                break;
            }
        }
        if (m_arBoard[x]) return false;
    }
    return false;
}

template bool TChessboard::CanWhiteRookSafelyAttackBlackKingsNeighborhoodInSWR<true>(char) const;

bool TChessboard::IsWhitePinning(char squareArg) const
{
    const int sq = (unsigned char)squareArg;
    const unsigned char piece = m_arBoard[sq];
    const int bk = BlackKingSquare();
    if (sq == bk || !board_lines::Aligned(sq, bk)) return false;
    const int x = LonePieceBetween(m_arBoard, sq, bk);
    if (x < 0) return false;
    if (board_lines::OnDiagonal(sq, bk))
        return (piece == WB || piece == WQ) && (m_arBoard[x] == BR || m_arBoard[x] == BN);
    return (piece == WR || piece == WQ) && (m_arBoard[x] == BB || m_arBoard[x] == BN);
}

bool TChessboard::WhiteFiguresSetForSweepingWhiteRook() const
{
    if (!m_arPieceCount[PC_WR]) return false;
    int free = 0, last = -1;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char p = m_arBoard[sq];
        if ((p == WB || p == WR || p == WQ) && !IsWhitePinning((char)sq)) {
            ++free;
            last = sq;
        }
    }
    if (free == 0) return true;
    if (free >= 2 || m_arBoard[last] != WR) return false;
    if (RankOf(last) == 0) return true;
    for (int sq = last - 8; sq >= 0; sq -= 8)
        if (m_arBoard[sq]) return false;
    return !BlackDefends(*this, FileOf(last));
}

signed char TChessboard::GetHLineForPSMA(char& rookSquare) const
{
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    const int minor = BlackMinorPiece(*this);
    if (minor >= 0 && RankOf(minor) == bkr) return (signed char)bkr;
    int rooks[10];
    const int n = WhiteRooks(*this, rooks);
    if (n == 0) return -1;
    for (int i = 0; i < n; ++i) {
        const int g = rooks[i];
        if (std::abs(RankOf(g) - bkr) > 1) continue;
        if (RankOf(g) == 0 || RankOf(g) == 7) return (signed char)RankOf(g);
        if (g == (unsigned char)rookSquare) continue;
        const int edge = bkr <= 1 ? 0 : bkr >= 6 ? 7 : -1;
        if (edge < 0) continue;
        const int landing = edge * 8 + FileOf(g);
        if (board_lines::EmptyBetween(m_arBoard, g, landing) &&
            board_lines::EmptyBetween(m_arBoard, edge * 8 + bkf, landing) &&
            !IsSquareAttackedByBlack<false>((char)FileOf(g), (char)edge)) {
            rookSquare = (char)g;
            return (signed char)edge;
        }
    }
    return -1;
}

signed char TChessboard::GetVLineForPSMA(char& rookSquare) const
{
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    const int minor = BlackMinorPiece(*this);
    if (minor >= 0 && FileOf(minor) == bkf) return (signed char)bkf;
    int rooks[10];
    const int n = WhiteRooks(*this, rooks);
    if (n == 0) return -1;
    for (int i = 0; i < n; ++i) {
        const int g = rooks[i];
        if (std::abs(FileOf(g) - bkf) > 1) continue;
        if (FileOf(g) == 0 || FileOf(g) == 7) return (signed char)FileOf(g);
        if (g == (unsigned char)rookSquare) continue;
        const int edge = bkf <= 1 ? 0 : bkf >= 6 ? 7 : -1;
        if (edge < 0) continue;
        const int landing = RankOf(g) * 8 + edge;
        if (board_lines::EmptyBetween(m_arBoard, g, landing) &&
            board_lines::EmptyBetween(m_arBoard, bkr * 8 + edge, landing) &&
            !IsSquareAttackedByBlack<false>((char)edge, (char)RankOf(g))) {
            rookSquare = (char)g;
            return (signed char)edge;
        }
    }
    return -1;
}

char TChessboard::GetPSMACurrentStatus(char v, char h) const
{
    const int bishop = m_arPieceCount[PC_WB] ? WhiteFigureSquare(*this, WB, WFS_BISHOP) : -1;
    int status = 0;
    if (bishop < 0) {
        const int knight = WhiteFigureSquare(*this, WN, WFS_KNIGHT);
        if (knight < 0) return 0;
        status += std::abs(FileOf(knight) - v) < 3;
        status += std::abs(RankOf(knight) - h) < 3;
        return (char)status;
    }
    const int bf = FileOf(bishop), br = RankOf(bishop);
    // Whether the bishop reaches over empty squares the empty square (f, r) on its diagonal.
    auto reaches = [&](int f, int r) {
        if (!OnBoard(f, r)) return false;
        const int sq = r * 8 + f;
        return sq != bishop && !m_arBoard[sq] && board_lines::EmptyBetween(m_arBoard, bishop, sq);
    };
    const int dv = std::abs(v - bf), dh = std::abs(h - br);
    if (bf == v || reaches(v, br + dv) || reaches(v, br - dv)) ++status;
    if (br == h || reaches(bf + dh, h) || reaches(bf - dh, h)) ++status;
    return (char)status;
}
