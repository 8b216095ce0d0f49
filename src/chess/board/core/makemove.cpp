// The move makers: a move is made on a copy of its node, which becomes the child. Nothing is
// ever unmade; a refused move leaves a copy that the caller discards.
#include "chess/board/core/chessboard.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "chess/board/core/board_masks.h"
#include "chess/board/core/makemove_rules.h"
#include "chess/search/threads/thread_info.h"

namespace {

// The promotion type of a pawn move onto the last rank. A move without a type (a move text
// read without a promotion letter) promotes to a queen: otherwise the pawn would be left on
// the last rank, a position no rebuild accepts. The type is written into the move itself, so
// the child's last move and the caller's move both name the promotion that was made: the
// later tests of the line read a promotion from the last move's type, and a caller that keeps
// the move it made (the zugzwang positions of the heuristics dialog are keyed by it) must find
// it equal to the generators' queen promotion, which always carries its type.
inline unsigned char PromotionTypeOf(TMove& move)
{
    unsigned char type = move.promotion & PT_MASK;
    if (type != PT_QUEEN && type != PT_ROOK && type != PT_BISHOP && type != PT_KNIGHT) {
        type = PT_QUEEN;
        move.promotion = (unsigned char)((move.promotion & ~PT_MASK) | PT_QUEEN);
    }
    return type;
}

// Whether the castling king's rook has kept its right: the parent's corner holds what the
// root's corner holds, the corner is not in the moved-pieces record, and no move of the line
// up to the parent ended there.
//
// A node with no parent is a move made on a record of its own (a board given a move from
// outside a search), the first node of its line: there is no parent to ask, and a null link
// cannot be read. The node answers for it: the rook is moved only after this test, so its
// corner still holds what its origin's held, and like a parent that has no parent of its own
// it has no earlier move of the line that could have ended on the corner.
inline bool CornerKeepsRight(const TChessboard& child, unsigned char corner)
{
    const TChessboard* parent = child.m_pParent ? child.m_pParent : &child;
    return parent->HasKeptCastlingRight(corner);
}

inline TThreadInfo* ThreadInfoOf(TChessboard& b)
{
    return b.m_pStack ? &b.m_pStack->m_threadInfo : nullptr;
}

// The squares on a line through each square or a knight's jump from it: the squares from which
// a piece can check a king standing there.
struct TCheckReach {
    uint64_t squares[64];
};

constexpr TCheckReach MakeCheckReach()
{
    TCheckReach t{};
    for (int k = 0; k < 64; ++k) t.squares[k] = kLinesThrough.lines[k] | kKnightJumps.squares[k];
    return t;
}

constexpr TCheckReach kCheckReach = MakeCheckReach();

// Clears the per-ply counter of the node's new ply.
inline void ResetPlyCounter(TChessboard& b)
{
    TThreadInfo* info = ThreadInfoOf(b);
    if (info && b.m_nPliesLeft < TChessboard::TChessboardStack::SLOTS)
        info->m_arRepetitionDepth[b.m_nPliesLeft] = 0;
}

// Black's moves clear the per-ply counter in the search, outside it and while a stored variant
// is shown: the variant's black moves are made as moves outside the search are, less the tests
// after a material change. White's moves of a shown variant leave the counter alone.
template <unsigned char Mode, bool GlobalRegister, bool LookOnly>
constexpr bool kBlackResetsPlyCounter = !GlobalRegister && !LookOnly && Mode <= 2;

// Whether the white figures fit the figure list again: at most one queen and two each of
// rooks, bishops and knights, two bishops only on squares of different colours.
bool WhiteFiguresFitList(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    if (c[TChessboard::PC_WQ] > 1 || c[TChessboard::PC_WR] > 2 || c[TChessboard::PC_WB] > 2 ||
        c[TChessboard::PC_WN] > 2)
        return false;
    if (c[TChessboard::PC_WB] < 2) return true;
    int colours = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == WB) colours |= 1 << SquareColor(sq);
    return colours == 3;
}

// Whether White has a queen, rook or bishop: the three counts are read in one load of the
// first eight count bytes, which hold the queens', rooks' and bishops' counts of both colours.
inline bool HasWhiteLinePiece(const TChessboard& b)
{
    static_assert(TChessboard::PC_WQ == 0 && TChessboard::PC_WR == 2 && TChessboard::PC_WB == 4 &&
                  sizeof b.m_arPieceCount >= 8 && std::endian::native == std::endian::little);
    uint64_t counts;
    std::memcpy(&counts, b.m_arPieceCount, sizeof counts);
    return (counts & 0xFF00FF00FFull) != 0;
}

// Whether the black piece that left `from`, a square on a line through the black king on
// `king`, opened that line to a white queen, rook or bishop of its kind (the move made on the
// board): the first piece from the king along the ray through `from` is read from the
// occupancy mask, and the line is open when that piece stands beyond `from`. White's queens
// and pieces of the line's kind gate the test as in IsBlackSelfUncover, whose answer this is.
// Black's move maker asks this in place of IsBlackSelfUncover because it runs for every black
// move of the search: the occupancy of the whole board costs four sixteen-byte compares and
// the first piece on the ray one bit scan, fewer instructions than the self-uncover test's
// square-by-square walk from the king through `from` (measured over the benchmark problems).
inline bool OpensLineOntoBlackKing(const TChessboard& b, int king, int from)
{
    const bool straight = (kLinesThrough.straight[king] >> from) & 1;
    const unsigned char* c = b.m_arPieceCount;
    if (c[TChessboard::PC_WQ] + c[straight ? TChessboard::PC_WR : TChessboard::PC_WB] == 0)
        return false;
    const int ray = kRayOfStep[LineStep(king, from) + 9];
    const int first = FirstOnRay(SquaresWithAnyBit(b.m_arBoard, 0xFF), king, ray);
    if (first < 0 || !((kRays.ray[from][ray] >> first) & 1)) return false;
    // A white piece that moves along the line: a queen carries both kinds' bits.
    const unsigned char kind = WHITE | (straight ? PT_ROOK : PT_BISHOP);
    return (b.m_arBoard[first] & kind) == kind;
}

}  // namespace

template <unsigned char Mode, bool GlobalRegister, bool LookOnly>
bool TChessboard::MakeWhiteMove(TMove& move)
{
    using Rules = TWhiteMoveRules<Mode, GlobalRegister, LookOnly>;
    // One-colour restrictions.
    if (!Rules::BeforeMove(*this, move)) return false;

    // Classify the move; byte 3 becomes the en-passant flag.
    const int from = move.from, to = move.to;
    const unsigned char moved = m_arBoard[from];
    const unsigned char type = moved & PT_MASK;
    unsigned char captured = m_arBoard[to];
    const bool enPassant = type == PT_PAWN && (from & 7) != (to & 7) && captured == 0;
    move.ranking = enPassant ? 1 : 0;

    // Place the piece.
    const bool promotion = type == PT_PAWN && to >= 56;
    if (promotion) {
        const unsigned char promoted = PromotionTypeOf(move);
        m_arBoard[to] = promoted | WHITE;
        UpdateWhiteFiguresOnPromotion(move);
        Rules::OnPromotion(*this, promoted);
    } else {
        m_arBoard[to] = moved;
    }
    m_arBoard[from] = 0;

    // By the moved piece: castling rook, figure list, and the legality test.
    if (type == PT_KING) {
        // Castling: the king leaves the e-file by exactly two files.
        if ((from & 7) == 4 && std::abs((to & 7) - 4) == 2) {
            const unsigned char corner = to > from ? 7 : 0;
            if (!CornerKeepsRight(*this, corner)) return false;
            const unsigned char rookTo = to > from ? 5 : 3;
            m_arBoard[corner] = 0;
            m_arBoard[rookTo] = WR;
            unsigned char* slots = m_arWhiteFigureSquares + WFS_ROOK;
            slots[slots[0] == corner ? 0 : 1] = rookTo;
        }
        if (!Rules::OnKingMove(*this, move)) return false;
        if (IsSquareAttackedByBlack<true>((char)(to & 7), (char)(to >> 3))) return false;
        m_posWhiteKing = TPos::FromSquare((unsigned char)to);
    } else {
        int vacated = -1;  // the pawn taken en passant
        if (type == PT_PAWN) {
            if (enPassant) {
                vacated = to - 8;
                m_arBoard[vacated] = 0;
                captured = BP;
            }
        } else if (moved == WQ) {
            m_arWhiteFigureSquares[WFS_QUEEN] = (unsigned char)to;
        } else {
            const int slot = type == PT_ROOK     ? WFS_ROOK
                             : type == PT_BISHOP ? WFS_BISHOP
                                                 : WFS_KNIGHT;
            unsigned char* slots = m_arWhiteFigureSquares + slot;
            slots[slots[0] == from ? 0 : 1] = (unsigned char)to;
        }
        if (m_chWhiteKingChecker != NO_SQUARE) {
            if (IsSquareAttackedByBlack<true>(m_posWhiteKing.x, m_posWhiteKing.y)) return false;
        } else {
            if (vacated >= 0 && IsWhiteSelfUncover((char)(vacated & 7), (char)(vacated >> 3)))
                return false;
            if (IsWhiteSelfUncover((char)(from & 7), (char)(from >> 3))) return false;
        }
    }

    // A capture: Black's count and the capture record of the line.
    if (captured) {
        const int index = TChessboard::PieceCountIndex(captured);
        if (index >= 0) --m_arPieceCount[index];
        const int counter = (m_byFlags >> 4) & 3;
        if (counter < 3) {
            if (TThreadInfo* info = ThreadInfoOf(*this)) {
                info->m_arCapturedByWhite[counter] = captured;
                info->m_arCaptureSquaresByWhite[counter] = (unsigned char)(enPassant ? to - 8 : to);
            }
            m_byFlags = (unsigned char)(m_byFlags + 0x10);
        }
        if (!Rules::OnCapture(*this, move, captured)) return false;
    }

    // Store the move and compute the black king's check state.
    m_lastMove = move;
    if (m_nPliesLeft > 0) {
        DoesThisWhiteMoveCheck();
        --m_nPliesLeft;
    } else {
        m_nPliesLeft = 65535;
    }

    // Search rules after a capture, for every move, after a promotion.
    if (captured && !Rules::AfterCaptureStored(*this, move, captured)) return false;
    Rules::AfterMoveStored(*this, move);
    if (promotion) Rules::AfterPromotionStored(*this, move);

    // The per-ply counter of the search and of moves made outside it.
    if constexpr (!GlobalRegister && !LookOnly && Mode <= 1) ResetPlyCounter(*this);

    // White's king cannot be in check after White's legal move.
    m_chWhiteKingChecker = NO_SQUARE;
    return true;
}

template <unsigned char Mode, bool GlobalRegister, bool LookOnly>
signed char TChessboard::MakeBlackMove(TMove& move, bool legal)
{
    using Rules = TBlackMoveRules<Mode, GlobalRegister, LookOnly>;
    const int from = move.from, to = move.to;

    // The null move: a pass that changes nothing else.
    if (from == to) {
        --m_nPliesLeft;
        if constexpr (kBlackResetsPlyCounter<Mode, GlobalRegister, LookOnly>)
            ResetPlyCounter(*this);
        m_lastMove = move;
        m_chWhiteKingChecker = NO_SQUARE;
        return 1;
    }

    // Classify the move; byte 3 becomes the en-passant flag.
    const unsigned char moved = m_arBoard[from];
    const unsigned char type = moved & PT_MASK;
    unsigned char captured = m_arBoard[to];
    bool enPassant = false;
    if (type == PT_PAWN) {
        if (!Rules::OnPawnMove(*this, move)) return 0;
        enPassant = (from & 7) != (to & 7) && captured == 0;
        if (enPassant) {
            m_arBoard[to + 8] = 0;
            captured = WP;
        }
    }
    move.ranking = enPassant ? 1 : 0;

    // Place the piece.
    const bool promotion = type == PT_PAWN && to < 8;
    if (promotion) {
        const unsigned char promoted = PromotionTypeOf(move);
        m_arBoard[to] = promoted | BLACK;
        // A pawn held by the no-advance mark promotes by a capture too, but the pawn count
        // never held it: lowering the count for it would take away another pawn's place.
        if (moved == BP) --m_arPieceCount[PC_BP];
        ++m_arPieceCount[TChessboard::PieceCountIndex(promoted | BLACK)];
        if (TThreadInfo* info = ThreadInfoOf(*this)) info->m_bLastResultOnLastSquare = 0;
        Rules::OnPromotion(*this, promoted);
    } else {
        m_arBoard[to] = moved;
    }
    m_arBoard[from] = 0;

    // Castling (the king leaves the e-file by two files or more) moves the rook as well.
    if (type == PT_KING && (from & 7) == 4 && std::abs((to & 7) - 4) >= 2) {
        const unsigned char corner = to > from ? 63 : 56;
        if (!CornerKeepsRight(*this, corner)) return 0;
        const unsigned char rookTo = to > from ? 61 : 59;
        m_arBoard[corner] = 0;
        m_arBoard[rookTo] = BR;
        if (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)  // the kept-blocked rook's entry follows it
            for (unsigned char& sq : m_arDLFUSquares)
                if (sq == corner) sq = rookTo;
    }

    // A capture: White's count, the capture record and the white figure list.
    if (captured) {
        const int index = TChessboard::PieceCountIndex(captured);
        if (index >= 0) --m_arPieceCount[index];
        const int counter = (m_byFlags >> 2) & 3;
        if (counter < 3) {
            if (TThreadInfo* info = ThreadInfoOf(*this)) {
                info->m_arCapturedByBlack[counter] = captured;
                info->m_arCaptureSquaresByBlack[counter] = (unsigned char)(enPassant ? to + 8 : to);
            }
            m_byFlags = (unsigned char)(m_byFlags + 0x04);
        }
        const unsigned char capturedType = captured & PT_MASK;
        if (capturedType == PT_ROOK || capturedType == PT_BISHOP || capturedType == PT_KNIGHT) {
            if (m_bWhiteFigureSquaresValid) {
                // The first slot of the kind takes the second one's square.
                if (m_arPieceCount[index]) {
                    const int slot = capturedType == PT_ROOK     ? WFS_ROOK
                                     : capturedType == PT_BISHOP ? WFS_BISHOP
                                                                 : WFS_KNIGHT;
                    if (m_arWhiteFigureSquares[slot] == to)
                        m_arWhiteFigureSquares[slot] = m_arWhiteFigureSquares[slot + 1];
                }
            }
        }
        if ((capturedType & (PT_BISHOP | PT_ROOK | PT_KNIGHT)) && !m_bWhiteFigureSquaresValid &&
            WhiteFiguresFitList(*this))
            InitStandard();
        Rules::OnCapture(*this, move, captured);
    }

    // The legality test, unless the caller vouches for the move.
    signed char result = 1;
    if (type == PT_KING) {
        m_posBlackKing = TPos::FromSquare((unsigned char)to);
        if (!legal && IsSquareAttackedByWhite<true>((char)(to & 7), (char)(to >> 3))) return 0;
        // A sure defence (-1) is kept and the move made to the end: the best-defence search
        // keeps searching such a reply at its root and logs it from the child, so the child
        // must be the whole node (last move, check states, plies, per-ply counter), not one
        // left half made here.
        result = Rules::OnKingMove(*this, move);
        if (result == 0) return 0;
    } else if (!legal) {
        if (m_chBlackKingChecker != NO_SQUARE) {
            if (IsSquareAttackedByWhite<true>(m_posBlackKing.x, m_posBlackKing.y)) return 0;
        } else if (HasWhiteLinePiece(*this)) {
            if (enPassant && IsBlackSelfUncover((char)(to & 7), (char)((to + 8) >> 3))) return 0;
            // Only a square on a line through the king can open a line onto it.
            const int king = BlackKingSquare();
            if (((kLinesThrough.lines[king] >> from) & 1) && OpensLineOntoBlackKing(*this, king, from))
                return 0;
        }
    }

    // Store the move and compute the white king's check state. A move that neither ends on
    // a line or a knight's jump from the white king nor leaves a line through it, and is no
    // castling and no en-passant capture, gives no check: the full test is skipped for it.
    m_lastMove = move;
    const unsigned char whiteKing = WhiteKingSquare();
    if ((kCheckReach.squares[whiteKing] >> to & 1) ||
        (kLinesThrough.lines[whiteKing] >> from & 1) || enPassant ||
        (type == PT_KING && std::abs((to & 7) - (from & 7)) >= 2))
        DoesThisBlackMoveCheck();
    else
        m_chWhiteKingChecker = NO_SQUARE;
    --m_nPliesLeft;

    // Search rules once the move is stored.
    Rules::AfterMoveStored(*this, move);

    // Black's king cannot be in check after Black's legal move.
    m_chBlackKingChecker = NO_SQUARE;

    // Search rules on the position reached. A sure defence found here still gets the per-ply
    // counter below: the child is searched on at the best-defence root like any other.
    const signed char after = Rules::AfterCheckState(*this, move, captured);
    if (after < 0) result = after;

    // The per-ply counter.
    if constexpr (kBlackResetsPlyCounter<Mode, GlobalRegister, LookOnly>) ResetPlyCounter(*this);
    return result;
}

template bool TChessboard::MakeWhiteMove<0, false, false>(TMove&);
template bool TChessboard::MakeWhiteMove<1, false, false>(TMove&);
template bool TChessboard::MakeWhiteMove<2, false, false>(TMove&);
template bool TChessboard::MakeWhiteMove<0, false, true>(TMove&);
template bool TChessboard::MakeWhiteMove<1, false, true>(TMove&);
template bool TChessboard::MakeWhiteMove<0, true, false>(TMove&);
template signed char TChessboard::MakeBlackMove<0, false, false>(TMove&, bool);
template signed char TChessboard::MakeBlackMove<1, false, false>(TMove&, bool);
template signed char TChessboard::MakeBlackMove<2, false, false>(TMove&, bool);
template signed char TChessboard::MakeBlackMove<0, true, true>(TMove&, bool);
