/*
 * Turns the pieces beside the kings into a numeric key and a text of letters, and letters back
 * into piece codes. Ordinary and promotion codes are both built by CodeOfCounts from ten counts,
 * so the same set of pieces gives the same key wherever it stands. Chessboard2PositionType sorts
 * boards by their counts first: larger ones go to the blocked-piece code or get 0, and the rest
 * are checked for a pawn on its promotion square, which leads to the recounting variant. The other
 * promotion variant reaches the same kind of key from a board on which the pawn has already been
 * replaced.
 */
#include "chess/registers/global/position_type.h"

#include <stdexcept>

#include "chess/board/core/chessboard.h"
#include "chess/board/notation/letters.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

// Twelve letters and the terminating zero. The order must match the nibble values below, because
// decoding takes letter number nibble - 1.
const char g_arGlobalRegisterPiecesChars[13] = "QRBNPqrbnpXx";

namespace {

// Nibble values of the letters.
enum : unsigned { V_WQ = 1, V_WR, V_WB, V_WN, V_WP, V_BQ, V_BR, V_BB, V_BN, V_BP, V_X, V_x };

// Builds the code of ten counts (TChessboard's count order); xSide 0 puts X after the white
// pawns, 1 puts x last, -1 neither.
uint64_t CodeOfCounts(const unsigned char* c, int xSide)
{
    using B = TChessboard;
    // This order fixes the digits of the key, so a change gives the same pieces another code. A
    // white queen and a black pawn give 1, then 16 * 1 + 10 = 26, and the code 52.
    static constexpr struct { int index; unsigned value; } kOrder[10] = {
        {B::PC_WQ, V_WQ}, {B::PC_WR, V_WR}, {B::PC_WB, V_WB}, {B::PC_WN, V_WN}, {B::PC_WP, V_WP},
        {B::PC_BQ, V_BQ}, {B::PC_BR, V_BR}, {B::PC_BB, V_BB}, {B::PC_BN, V_BN}, {B::PC_BP, V_BP}};
    uint64_t v = 0;
    for (const auto& item : kOrder) {
        for (int i = 0; i < c[item.index]; ++i) v = 16 * v + item.value;
        // X comes after the white pawns and before the black pieces: a white promotion pawn with a
        // black rook gives 11, then 16 * 11 + 7 = 183, and the code 366.
        if (item.index == B::PC_WP && xSide == 0) v = 16 * v + V_X;
    }
    if (xSide == 1) v = 16 * v + V_x;
    // The doubling leaves the lowest bit 0, which decoding shifts out again. Without any counted
    // piece or X the result is 0, the same as for a board without a type.
    return 2 * v;
}

}  // namespace

unsigned char PieceOfTypeLetter(char letter)
{
    // Both cases give the same global value, so the result depends on the figure set at the time
    // of the call and carries no colour from the letter.
    if (letter == 'X' || letter == 'x') return g_nCurrentXFigure;
    switch (letter) {
        case 'Q': return WQ;
        case 'R': return WR;
        case 'B': return WB;
        case 'N': return WN;
        case 'P': return WP;
        case 'K': return WK;
        case 'q': return BQ;
        case 'r': return BR;
        case 'b': return BB;
        case 'n': return BN;
        case 'p': return BP;
        case 'k': return BK;
        default: return 0;
    }
}

namespace {

// Whether a board with more than five pieces is looked up by its blocked structure: in a
// search from a reached position under the single-queen-mate heuristic, when the thread's
// analysis found the structure, or when the board has it (at the root only, unless AnyNode).
template <bool bAnyNode>
bool UsesSingleQueenMateCode(const TChessboard& board)
{
    if (board.m_pProblem && board.m_pProblem->m_bSearchFromReachedPosition &&
        (board.m_nSpecialHeuristics & TChessboard::SH_SINGLEQUEENMATE))
        return true;
    // The stack is tested first, so thread information is asked for only on a board that has one.
    if (board.m_pStack && board.GetThreadInfo().m_cSingleQueenMateState >= 0) return true;
    if (!bAnyNode && board.m_nPliesLeft != board.m_nTaskPlies) return false;
    // Either argument value is enough to accept the structure.
    return board.ShouldUseSingleQueenMate<false, bAnyNode>(false) ||
           board.ShouldUseSingleQueenMate<false, bAnyNode>(true);
}

}  // namespace

template <bool bAllowSQM, bool bAnyNode>
uint64_t Chessboard2PositionType(const TChessboard& board, TCustomSetOfSquares<64>& blocked,
                                 TCustomSetOfSquares<64>& capturable)
{
    // Cleared before any return, so both sets are empty for ordinary, promotion and refused
    // boards.
    blocked.Clear();
    capturable.Clear();
    // More than five pieces besides the kings have no ordinary type; a single-queen-mate
    // structure gets the code of its blocked pieces where that is allowed.
    unsigned char sum = 0;
    for (unsigned char c : board.m_arPieceCount) sum = (unsigned char)(sum + c);
    if (sum > 5) {
        if constexpr (!bAllowSQM) {
            return 0;
        } else {
            if (!UsesSingleQueenMateCode<bAnyNode>(board)) return 0;
            board.GetSQMSetBlockedPieces(blocked, capturable);
            return Chessboard2PositionType_SQM(board, blocked, capturable);
        }
    }
    // A pawn on its promotion square: the promotion type, computed on a copy. The lookups
    // pass boards of the search they must not change, and the recount would replace the
    // board's piece counts, which the search keeps up move by move, by counts without the
    // promotion pawn.
    for (int f = 0; f < 8; ++f) {
        // Index f runs along the first rank and 56 + f along the eighth. The called variant throws
        // for a second such pawn or a wrong number of kings, and that exception passes through to
        // the caller.
        if (board.m_arBoard[f] == BP || board.m_arBoard[56 + f] == WP) {
            TChessboard copy = board;
            return Chessboard2_X_PositionType<true>(copy);
        }
    }
    // The ordinary code of the counts.
    return CodeOfCounts(board.m_arPieceCount, -1);
}

template <>
uint64_t Chessboard2_X_PositionType<true>(TChessboard& board)
{
    // Points into the board itself, so the recount replaces its counts, and an exception in the
    // loop leaves them partly rebuilt.
    unsigned char* c = board.m_arPieceCount;
    for (int i = 0; i < 10; ++i) c[i] = 0;
    int whitePromotion = 0, blackPromotion = 0, whiteKings = 0, blackKings = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char code = board.m_arBoard[sq];
        if (code == WK) ++whiteKings;
        else if (code == BK) ++blackKings;
        else if (code == WP && sq < 8) throw ChessException("White pawn cannot be located on first line");
        else if (code == BP && sq >= 56) throw ChessException("Black pawn cannot be located on 8th line");
        else if (code == WP && sq >= 56) ++whitePromotion;
        else if (code == BP && sq < 8) ++blackPromotion;
        else if (code != 0) {
            // A code without a count gives a negative index and is left out of the type.
            const int index = TChessboard::PieceCountIndex(code);
            if (index >= 0) ++c[index];
        }
    }
    if (whitePromotion + blackPromotion != 1)
        throw ChessException("Improper number of pawns on promotion square");
    if (whiteKings != 1 || blackKings != 1) throw ChessException("Improper number of kings");
    return CodeOfCounts(c, whitePromotion ? 0 : 1);
}

template <>
uint64_t Chessboard2_X_PositionType<false>(TChessboard& board)
{
    unsigned char c[10];
    for (int i = 0; i < 10; ++i) c[i] = board.m_arPieceCount[i];
    // The promotion has been played and the turn has passed, so the side not to move is the one
    // that promoted.
    const bool whitePromoted = !board.IsWhiteToMove();
    int index = -1;
    switch (board.m_lastMove.promotion & PT_MASK) {
        case PT_QUEEN: index = TChessboard::PC_WQ; break;
        case PT_ROOK: index = TChessboard::PC_WR; break;
        case PT_BISHOP: index = TChessboard::PC_WB; break;
        case PT_KNIGHT: index = TChessboard::PC_WN; break;
        default: break;
    }
    if (index >= 0) {
        // Each black count directly follows the white count of the same kind, so adding 1 switches
        // colour.
        index += whitePromoted ? 0 : 1;
        if (c[index] > 0) --c[index];
    }
    // With a newly promoted white queen as the only piece, the queen count drops from 1 to 0 and X
    // alone remains: 11, doubled to 22.
    return CodeOfCounts(c, whitePromoted ? 0 : 1);
}

// The template body is visible only in this source file, so callers elsewhere can link just the
// four combinations instantiated here.
template uint64_t Chessboard2PositionType<false, false>(const TChessboard&, TCustomSetOfSquares<64>&,
                                                         TCustomSetOfSquares<64>&);
template uint64_t Chessboard2PositionType<false, true>(const TChessboard&, TCustomSetOfSquares<64>&,
                                                       TCustomSetOfSquares<64>&);
template uint64_t Chessboard2PositionType<true, false>(const TChessboard&, TCustomSetOfSquares<64>&,
                                                        TCustomSetOfSquares<64>&);
template uint64_t Chessboard2PositionType<true, true>(const TChessboard&, TCustomSetOfSquares<64>&,
                                                       TCustomSetOfSquares<64>&);

std::string PositionTypeToString(uint64_t code, bool bCustomNotice)
{
    // Five letters and an X fill 24 bits, 25 after doubling, and stay below this limit, while
    // codes with blocked pieces have bit 63 set and exceed it.
    if (code > 0x10000000 && bCustomNotice) return "CustomRegister (details not available)";
    std::string text;
    // The lowest nibble holds the last letter, so each one is put in front: 366 becomes 183, which
    // gives r and then X, read as Xr.
    for (uint64_t v = code >> 1; v != 0; v >>= 4) {
        const unsigned nibble = (unsigned)(v & 15);
        if (nibble >= 1 && nibble <= 12) text.insert(text.begin(), g_arGlobalRegisterPiecesChars[nibble - 1]);
    }
    return text;
}

std::string PositionTypeToString(const TChessboard& board)
{
    int whitePawns = 0, blackPawns = 0;
    bool whitePromotion = false, blackPromotion = false;
    for (int sq = 0; sq < 64; ++sq) {
        if (board.m_arBoard[sq] == WP) {
            if (sq >= 56)
                whitePromotion = true;
            else
                ++whitePawns;
        } else if (IsBlackPawnCode(board.m_arBoard[sq])) {  // a pawn held by the no-advance mark is one
            if (sq < 8)
                blackPromotion = true;
            else
                ++blackPawns;
        }
    }
    // Figures come from the kept counts, but pawns from the squares, since the counts do not tell
    // a promotion pawn apart.
    const unsigned char* c = board.m_arPieceCount;
    std::string text;
    auto add = [&text](char letter, int count) { text.append((size_t)(count > 0 ? count : 0), letter); };
    add('Q', c[TChessboard::PC_WQ]);
    add('R', c[TChessboard::PC_WR]);
    add('B', c[TChessboard::PC_WB]);
    add('N', c[TChessboard::PC_WN]);
    if (whitePromotion) text += 'X';
    add('P', whitePawns);
    add('q', c[TChessboard::PC_BQ]);
    add('r', c[TChessboard::PC_BR]);
    add('b', c[TChessboard::PC_BB]);
    add('n', c[TChessboard::PC_BN]);
    if (blackPromotion) text += 'x';
    add('p', blackPawns);
    return text;
}

std::string RemoveFromPosType(const std::string& type, char letter)
{
    const size_t pos = type.find(letter);
    if (pos == std::string::npos)
        throw std::runtime_error("Error in RemoveFromPosType: pos.type " + type + " does not contain " +
                                 std::string(1, letter));
    return type.substr(0, pos) + type.substr(pos + 1);
}

uint64_t GetIndexToRemoveToObtainOtherPosType(const std::string& a, const std::string& b)
{
    if (a.size() != b.size() + 1)
        throw std::runtime_error("Error in GetIndexToRemoveToObtainOtherPosType: " + a + " and " + b +
                                 " passed to function");
    // Among equal neighbouring letters the first index wins: for QRR and QR, index 0 leaves RR and
    // index 1 leaves QR, so 1 is returned.
    for (size_t i = 0; i < a.size(); ++i)
        if (a.substr(0, i) + a.substr(i + 1) == b) return i;
    return ~0ull;
}
