// The key white figure and the shoot-out of the root classification.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/square_geometry.h"
#include "chess/board/core/static_tables.h"
#include "chess/search/heuristics/pass_configuration.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;

// Files from the centre outwards: d, e, c, f, b, g, a, h. DetectKeyWhiteFigure stops at the first
// figure it accepts, so this order decides which of two candidates on one rank wins.
constexpr int kScanFiles[8] = {3, 4, 2, 5, 1, 6, 0, 7};

bool IsFigure(unsigned char p)
{
    const unsigned char t = p & PT_MASK;
    return t == PT_QUEEN || t == PT_ROOK || t == PT_BISHOP || t == PT_KNIGHT;
}

// The black pieces of the kind that are not listed as kept blocked.
int FreeOfKind(const TChessboard& b, unsigned char code)
{
    // The thread info holds one list and the board another, and m_bDLFUEff picks which applies.
    // The count comes from the thread info either way and is capped at 8 entries.
    const B::TThreadInfo& info = b.GetThreadInfo();
    NoteDLFUEffRead(const_cast<B::TThreadInfo&>(info));
    const unsigned char* listed = info.m_bDLFUEff ? b.m_arDLFUSquares : info.m_arDLFUSquares;
    int n = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (b.m_arBoard[sq] != code) continue;
        bool kept = false;
        for (int i = 0; i < std::min<int>(info.m_nDLFUCount, 8); ++i) kept |= listed[i] < 128 && listed[i] == sq;
        n += !kept;
    }
    return n;
}

// Walks from the white figure towards the black king: the black figure it pins (one of the
// two kinds), or -1. One white knight may stand in the way; the white king never counts.
int PinnedOnLine(const TChessboard& b, int from, unsigned char kind1, unsigned char kind2)
{
    const int bk = b.BlackKingSquare();
    const int df = (FileOf(bk) > FileOf(from)) - (FileOf(bk) < FileOf(from));
    const int dr = (RankOf(bk) > RankOf(from)) - (RankOf(bk) < RankOf(from));
    int pinned = -1, knights = 0;
    for (int f = FileOf(from) + df, r = RankOf(from) + dr; Sq(f, r) != bk; f += df, r += dr) {
        const unsigned char p = b.m_arBoard[Sq(f, r)];
        if (!p || p == WK) continue;
        // With a black figure already found, a further piece breaks the pin, a white knight
        // included. The one knight allowed must therefore stand between the white figure and the
        // black one, not behind it.
        if (pinned >= 0) return -1;
        if (p == kind1 || p == kind2) {
            pinned = Sq(f, r);
        } else if (p == WN && knights == 0) {
            ++knights;
        } else {
            return -1;
        }
    }
    return pinned;
}

// Adds its bit with |=, so the other heuristics in the word stay on. The last field is 1 for a
// rook and 0 for a bishop; it is read off the board, so `figure` must still stand on its square.
void SetKeyFigure(TChessboard& b, int figure, int pinned)
{
    B::TThreadInfo& info = b.GetThreadInfo();
    b.m_nSpecialHeuristics |= B::SH_KEYWHITEFIGURE;
    info.m_cKeyWhiteFigure = (signed char)figure;
    info.m_cKeyWhiteFigure2 = (uint8_t)pinned;
    info.m_bKeyWhiteFigurePinned = b.m_arBoard[figure] == WR ? 1 : 0;
}

// A black bishop on the first rank whose diagonal neighbours on the second rank all hold
// black pawns, held by the no-advance mark or not: either kind shuts it in.
bool ShutInByOwnPawns(const TChessboard& b, int sq)
{
    if (b.m_arBoard[sq] != BB || RankOf(sq) != 0) return false;
    for (const int df : {-1, 1}) {
        const int f = FileOf(sq) + df;
        if (OnBoard(f, 1) && !IsBlackPawnCode(b.m_arBoard[Sq(f, 1)])) return false;
    }
    return true;
}

int FreeAround(const TChessboard& b) { return b.GetFreeAroundBlackKing(nullptr); }

// Whether White defends the square with the piece on `lifted` off the board.
bool WhiteDefendsWithout(TChessboard& n, int square, int lifted)
{
    const unsigned char code = n.m_arBoard[lifted];
    n.TakePieceOff((char)lifted, code);
    unsigned char list[32];
    const bool defended = n.IsSquareAttackedByWhite3<B::INCL_KING, B::EXCL_PINNED, B::ONE_IS_ENOUGH, B::EXCL_BATTERIES>(
                              (char)FileOf(square), (char)RankOf(square), list) != 0;
    n.RestorePiece((char)lifted, code);
    return defended;
}

}  // namespace

// Scans White's bishops and rooks from the first rank up and records the first one that pins a
// black figure and passes ShouldSetKeyWhiteFigure. A rook that pins only a shut-in bishop is kept
// back and used if the scan finds nothing better.
bool TChessboard::DetectKeyWhiteFigure()
{
    TChessboard& b = *this;
    const unsigned char* c = b.m_arPieceCount;
    const int freeQueens = FreeOfKind(b, BQ), freeRooks = FreeOfKind(b, BR);
    const bool near = b.IsBlackKingNearAdvancedBlackPawn();
    // A white queen, or a black queen not listed as kept blocked, rules the pattern out unless the
    // black king is near an advanced pawn of its own.
    if (!near && (freeQueens > 0 || c[B::PC_WQ] > 0)) return false;
    const int bk = b.BlackKingSquare();
    // If Black has a free rook, white rooks count only when `near` holds. If not, they count when
    // White has a single rook, no safe rook move, or `near`. With two white rooks, a safe rook
    // move and `near` false, only bishops are examined.
    const bool rooksConsidered =
        (freeRooks > 0 && near) || (freeRooks == 0 && (c[B::PC_WR] == 1 || !b.CanWhiteRookMoveSafely() || near));
    int fallbackFigure = -1, fallbackPinned = -1;
    for (int rank = 0; rank < 8; ++rank)
        for (const int file : kScanFiles) {
            const int sq = Sq(file, rank);
            const unsigned char p = b.m_arBoard[sq];
            // Next to the king there is no square left between them for a pinned figure.
            if ((p != WB && p != WR) || KingDistance(sq, bk) <= 1) continue;
            if (p == WB) {
                // Equal file and rank distances mean a shared diagonal, which PinnedOnLine relies
                // on to reach the king. A bishop on c1 and a king on h6 are 5 files and 5 ranks
                // apart, so they pass.
                if (std::abs(FileOf(sq) - FileOf(bk)) != std::abs(RankOf(sq) - RankOf(bk))) continue;
                // The kinds asked for cannot move along the pinning line: a rook or knight on a
                // diagonal here, a bishop or knight on a file or rank below.
                const int pinned = PinnedOnLine(b, sq, BR, BN);
                if (pinned < 0 || !b.ShouldSetKeyWhiteFigure((signed char)sq, (signed char)pinned)) continue;
                // While Black has a free rook, a bishop must pin a rook; pinning a knight is not
                // enough.
                if (freeRooks > 0 && b.m_arBoard[pinned] == BN) continue;
                SetKeyFigure(b, sq, pinned);
                return true;
            }
            if (!rooksConsidered || (FileOf(sq) != FileOf(bk) && RankOf(sq) != RankOf(bk))) continue;
            const int pinned = PinnedOnLine(b, sq, BB, BN);
            if (pinned < 0 || !b.ShouldSetKeyWhiteFigure((signed char)sq, (signed char)pinned)) continue;
            if (ShutInByOwnPawns(b, pinned)) {
                // A later rook of this sort overwrites an earlier one, so the last one scanned
                // becomes the fallback.
                fallbackFigure = sq, fallbackPinned = pinned;
                continue;
            }
            SetKeyFigure(b, sq, pinned);
            return true;
        }
    if (fallbackFigure < 0) return false;
    SetKeyFigure(b, fallbackFigure, fallbackPinned);
    return true;
}

// Works down by tiers and stops at the first that yields an unblocked figure, so a free queen
// hides the rooks and minor pieces. The set is cleared first and stays empty if no figure is free.
void TChessboard::GetMostValuableBlackFigures(TCustomSetOfSquares<64>& set) const
{
    const TChessboard& b = *this;
    set.Clear();
    TCustomSetOfSquares<23> figures{}, guards{};
    unsigned char exits = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == BQ &&
            !b.IsBlackQueenBlockedEffectively((char)FileOf(sq), (char)RankOf(sq), figures, guards))
            set.Insert((unsigned char)sq);
    if (set.m_nCount) return;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == BR && !b.IsBlackRookBlockedEffectively((char)FileOf(sq), (char)RankOf(sq), exits, guards))
            set.Insert((unsigned char)sq);
    if (set.m_nCount) return;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == BB &&
            !b.IsBlackBishopBlockedEffectively((char)FileOf(sq), (char)RankOf(sq), exits, guards, true))
            set.Insert((unsigned char)sq);
    // There is no early return before this loop: knights join the bishops as one tier.
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == BN && !b.IsBlackKnightBlocked<0, true>((char)FileOf(sq), (char)RankOf(sq)))
            set.Insert((unsigned char)sq);
}

namespace {

// The squares of the white pieces of one kind: the figure list's slots when it is valid,
// else the board from a1.
int WhiteSquaresOf(const TChessboard& b, unsigned char code, int slot, int slots, int* out)
{
    int n = 0;
    if (b.m_bWhiteFigureSquaresValid) {
        for (int i = 0; i < slots; ++i) {
            const unsigned char sq = b.m_arWhiteFigureSquares[slot + i];
            // A slot is used only if it names a board square that still holds a piece of this
            // kind.
            if (sq < 64 && b.m_arBoard[sq] == code) out[n++] = sq;
        }
        return n;
    }
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == code) out[n++] = sq;
    return n;
}

// Capturing a black figure is useful even if a black pawn guards it. A square held by a white pawn
// qualifies only if that pawn could move on: the square ahead holds no black piece, or there is
// one to take diagonally. Apart from the capture, the square must also be free of black pawn
// attacks.
bool UsefulKnightJump(const TChessboard& b, int j)
{
    const unsigned char p = b.m_arBoard[j];
    if ((p & BLACK) && IsFigure(p)) return true;
    if (p == WP) {
        const int f = FileOf(j), r = RankOf(j);
        bool moves = r < 7 && !(b.m_arBoard[Sq(f, r + 1)] & BLACK);
        for (const int df : {-1, 1})
            moves |= r < 7 && OnBoard(f + df, r + 1) && (b.m_arBoard[Sq(f + df, r + 1)] & BLACK);
        if (!moves) return false;
    }
    return !b.BlackPawnAttacks((char)FileOf(j), (char)RankOf(j));
}

}  // namespace

// Uses the same tiers as the black version, with one more condition on knights: at least one
// useful jump.
void TChessboard::GetMostValuableWhiteFigures(TCustomSetOfSquares<64>& set) const
{
    const TChessboard& b = *this;
    set.Clear();
    int squares[64];
    int n = WhiteSquaresOf(b, WQ, B::WFS_QUEEN, 1, squares);
    for (int i = 0; i < n; ++i)
        if (!b.IsWhiteQueenBlocked<true>((char)squares[i])) set.Insert((unsigned char)squares[i]);
    if (set.m_nCount) return;
    n = WhiteSquaresOf(b, WR, B::WFS_ROOK, 2, squares);
    for (int i = 0; i < n; ++i)
        if (!b.IsWhiteRookBlocked<false>((char)squares[i])) set.Insert((unsigned char)squares[i]);
    if (set.m_nCount) return;
    n = WhiteSquaresOf(b, WB, B::WFS_BISHOP, 2, squares);
    for (int i = 0; i < n; ++i)
        if (!b.IsWhiteBishopBlocked<false>((char)squares[i])) set.Insert((unsigned char)squares[i]);
    static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    n = WhiteSquaresOf(b, WN, B::WFS_KNIGHT, 2, squares);
    for (int i = 0; i < n; ++i)
        for (const auto& d : kJumps) {
            const int f = FileOf(squares[i]) + d[0], r = RankOf(squares[i]) + d[1];
            if (OnBoard(f, r) && UsefulKnightJump(b, Sq(f, r))) {
                set.Insert((unsigned char)squares[i]);
                // One useful jump is enough, and stopping here keeps the knight from being
                // inserted twice.
                break;
            }
        }
}

// Plays out a two-move exchange: White's only capturer takes Black's single most valuable figure,
// then Black takes the one white figure left hanging. A failed condition on the way returns null.
const TChessboard* TChessboard::IsShootOutPosition() const
{
    const TChessboard& b = *this;
    const unsigned char* c = b.m_arPieceCount;
    // The exchange needs two plies, and its nodes come from the stack.
    if (!b.m_pStack || b.m_nPliesLeft <= 1) return nullptr;
    if (c[B::PC_BQ] + c[B::PC_BR] + c[B::PC_BB] + c[B::PC_BN] == 0 ||
        c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN] == 0)
        return nullptr;
    if (b.CanWhiteSafelyCheck<false, true, false, (char)1, false, false, false>(255, nullptr)) return nullptr;
    // The exchange is judged without heuristics; the node's words come back on return.
    TChessboard& node = const_cast<TChessboard&>(b);
    // The destructor puts both words back on whichever return is taken from here on. The old
    // values are captured before the word is cleared below.
    struct TWords {
        TChessboard& node;
        const uint32_t word, params;
        ~TWords()
        {
            node.m_nSpecialHeuristics = word;
            node.m_nHeuristicsParams = params;
        }
    } words{node, node.m_nSpecialHeuristics, node.m_nHeuristicsParams};
    node.m_nSpecialHeuristics = 0;
    node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
    TCustomSetOfSquares<64> black{};
    b.GetMostValuableBlackFigures(black);
    if (black.m_nCount != 1) return nullptr;
    const int M = black.m_arSquares[0];
    const int V = s_arFigureValues[b.m_arBoard[M] & PT_MASK];
    // Black's free material besides that figure may not outweigh it. Each pawn on the board
    // counts one, a pawn held by the no-advance mark too; the pawns taken back off the sum are
    // the piece count's.
    int sum = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char p = b.m_arBoard[sq];
        if (!(p & BLACK) || p == BK) continue;
        if (IsBlackPawnCode(p)) ++sum;
        else if (!b.IsBlackFigureAbsolutelyPinned((char)FileOf(sq), (char)RankOf(sq)) &&
                 !b.IsBlackFigureAbsolutelyBlocked<false>((char)FileOf(sq), (char)RankOf(sq)))
            sum += s_arFigureValues[p & PT_MASK];
    }
    // `sum` includes the figure itself when it is free, so V is taken off once before comparing.
    // Leaving pawns aside, with V at 5 and other free figures worth 6, 11 - 5 = 6 exceeds 5 and
    // the position is rejected.
    if (sum - V - c[B::PC_BP] > V) return nullptr;
    unsigned char capturers[32];
    if (b.CanWhiteCapture<false>((char)FileOf(M), (char)RankOf(M), capturers) != 1) return nullptr;
    const int C = capturers[0] & B::ATTACKER_SQUARE;
    const int bk = b.BlackKingSquare();
    // The baseline for the king's room: the counts after the capture and after the recapture may
    // not exceed it.
    const int freeBefore = FreeAround(b);
    if (KingDistance(M, bk) == 1 && freeBefore == 0) return nullptr;
    const int key = (unsigned char)b.GetThreadInfo().m_cKeyWhiteFigure;
    // The flag is read from the saved word because the node's own was cleared above. A pawn on the
    // seventh rank is excluded as its capture would promote, while the move built below carries no
    // promotion piece.
    if (((words.word & B::SH_KEYWHITEFIGURE) && C == key) || (b.m_arBoard[C] == WP && RankOf(C) == 6)) return nullptr;
    TCustomSetOfSquares<64> white{};
    b.GetMostValuableWhiteFigures(white);
    // White must be giving up less than it takes: its best unblocked figure has to be worth
    // strictly less than V.
    if (!white.m_nCount || s_arFigureValues[b.m_arBoard[white.m_arSquares[0]] & PT_MASK] >= V) return nullptr;
    // White's capture.
    TChessboard local;
    TChessboard* child = b.MakeChildCopy(local);
    TMove capture{(unsigned char)C, (unsigned char)M, 0, 0};
    if (!child->MakeWhiteMove<0, false, false>(capture)) return nullptr;
    if (FreeAround(*child) > freeBefore) return nullptr;
    // The capturer may not leave its post next to the black king.
    if (b.m_arBoard[C] == WK) {
        // A king on g6 facing one on g8 is at distance 2. Taking on f5 would make it 3, so that
        // capture is refused.
        if (KingDistance(C, bk) == 2 && KingDistance(M, bk) > 2) return nullptr;
    } else if (b.WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>((char)FileOf(C), (char)RankOf(C)) &&
               !child->WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>((char)FileOf(M), (char)RankOf(M))) {
        return nullptr;
    }
    // Exactly one white figure may hang after the capture.
    child->GetMostValuableWhiteFigures(white);
    if (!white.m_nCount) return nullptr;
    int attacker = -1, target = -1;
    const int childKing = child->BlackKingSquare();
    for (unsigned char i = 0; i < white.m_nCount; ++i) {
        const int S = white.m_arSquares[i];
        unsigned char list[32];
        const unsigned char n = child->IsSquareAttackedByBlack3<B::INCL_KING, B::EXCL_PINNED, B::ALL_ATTACKERS,
                                                                B::EXCL_BATTERIES>((char)FileOf(S), (char)RankOf(S), list);
        int counting = -1;
        for (unsigned char k = 0; k < n && counting < 0; ++k) {
            const int A = list[k] & B::ATTACKER_SQUARE;
            const unsigned char p = child->m_arBoard[A];
            // A pawn attacker counts even if the figure is defended. Another attacker counts only
            // if White has no defender once it has left its square, so defenders lined up behind
            // it are seen.
            if (IsBlackPawnCode(p) || !WhiteDefendsWithout(*child, S, A == childKing ? childKing : A)) counting = A;
        }
        if (counting < 0) continue;
        // A second hanging figure would leave Black a choice of recaptures, so the position is no
        // shoot-out.
        if (attacker >= 0) return nullptr;
        attacker = counting, target = S;
    }
    if (attacker < 0) return nullptr;
    // Black's recapture.
    TChessboard local2;
    TChessboard* after = child->MakeChildCopy(local2);
    // The result is handed to the caller, so it must not be the local copy, which dies with this
    // function.
    if (after == &local2) return nullptr;
    // A pawn that recaptures on the first rank becomes a queen; otherwise the promotion field
    // stays 0.
    const bool promotes = IsBlackPawnCode(child->m_arBoard[attacker]) && RankOf(target) == 0;
    TMove recapture{(unsigned char)attacker, (unsigned char)target, (unsigned char)(promotes ? PT_QUEEN : 0), 0};
    // An illegal recapture gives none, and so does -1: the move maker may return it before it
    // has finished the move, and a half-made node is no position to hand on.
    if (after->MakeBlackMove<0, false, false>(recapture, false) <= 0) return nullptr;
    if (FreeAround(*after) > freeBefore) return nullptr;
    return after;
}
