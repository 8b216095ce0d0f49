// Position types with blocked pieces: their codes, names and the two square sets they rest on.
#include "chess/registers/global/position_type.h"

#include <vector>

#include "chess/board/core/chessboard.h"

namespace {

// Whether the square holds the piece; a black pawn matches with or without its no-advance bit.
bool Holds(const TChessboard& board, int sq, unsigned char piece)
{
    const unsigned char code = board.m_arBoard[sq];
    return piece == BP ? (code & 0xDF) == BP : code == piece;
}

// The squares of the piece: black pawns file by file from the eighth rank down, other pieces
// in ascending square order.
std::vector<int> SquaresOf(const TChessboard& board, unsigned char piece)
{
    std::vector<int> out;
    if (piece == BP) {
        for (int file = 0; file < 8; ++file)
            for (int rank = 7; rank >= 0; --rank)
                if (Holds(board, rank * 8 + file, piece)) out.push_back(rank * 8 + file);
    } else {
        for (int sq = 0; sq < 64; ++sq)
            if (Holds(board, sq, piece)) out.push_back(sq);
    }
    return out;
}

void AppendSquare(std::string& text, int sq)
{
    text += (char)('a' + (sq & 7));
    text += (char)('1' + (sq >> 3));
}

// Whether a black queen, rook, bishop or knight attacks the square.
bool AttackedByBlackFigure(const TChessboard& board, int sq)
{
    const int file = sq & 7, rank = sq >> 3;
    static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& j : kJumps) {
        const int f = file + j[0], r = rank + j[1];
        if (OnBoard(f, r) && board.m_arBoard[r * 8 + f] == BN) return true;
    }
    static constexpr int kLines[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& d : kLines) {
        const bool straight = d[0] == 0 || d[1] == 0;
        for (int f = file + d[0], r = rank + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
            const unsigned char code = board.m_arBoard[r * 8 + f];
            if (!code) continue;
            if (code == BQ || code == (straight ? BR : BB)) return true;
            break;
        }
    }
    return false;
}

}  // namespace

unsigned char GetGlobalRegisterPieceCode(unsigned char pieceType)
{
    switch (pieceType) {
        case PT_KING: return 1;
        case PT_QUEEN: return 2;
        case PT_ROOK: return 3;
        case PT_BISHOP: return 4;
        case PT_KNIGHT: return 5;
        case PT_PAWN: return 6;
        default: return 0;
    }
}

unsigned char TryMoveBackUnblockedBlackPawnInSQM(unsigned char square, const TChessboard& board,
                                                 const TCustomSetOfSquares<64>& blocked,
                                                 TCustomSetOfSquares<64>& taken)
{
    const int file = square & 7;
    int sq = square, rank = square >> 3;
    auto stops = [&](int at) {
        if (blocked.Contains((unsigned char)(at + 8))) return true;
        if (file > 0 && blocked.Contains((unsigned char)(at - 1)) && !(board.m_arBoard[at - 1] & BLACK)) return true;
        if (file < 7 && blocked.Contains((unsigned char)(at + 1)) && !(board.m_arBoard[at + 1] & BLACK)) return true;
        return taken.Contains((unsigned char)(at + 8));
    };
    if (rank < 6) {
        while (!stops(sq)) {
            sq += 8;
            if (++rank == 6) break;
        }
    }
    taken.Insert((unsigned char)(rank * 8 + file));
    return (unsigned char)rank;
}

template <bool bReserved1>
void UpdatePositionTypeForSQM(const TChessboard& board, unsigned char piece, uint64_t& code,
                              const TCustomSetOfSquares<64>& blocked,
                              const TCustomSetOfSquares<64>& capturable)
{
    const std::vector<int> squares = SquaresOf(board, piece);
    if (squares.empty()) return;
    if (piece == WK) {
        const unsigned char sq = (unsigned char)squares.front();
        code = blocked.Contains(sq) ? 64 * code + sq : 16 * code + 2;
        return;
    }
    const unsigned c = GetGlobalRegisterPieceCode(piece & PT_MASK);
    const bool white = (piece & WHITE) != 0;
    TCustomSetOfSquares<64> taken;
    taken.Clear();
    for (const int s : squares) {
        const unsigned char sq = (unsigned char)s;
        if (!blocked.Contains(sq)) {
            const unsigned r = piece == BP ? TryMoveBackUnblockedBlackPawnInSQM(sq, board, blocked, taken) : 0;
            code = 16 * code + (white ? 1 : 7) + c;
            if (piece == BP) code = 9 * (8 * code + (s & 7)) + r;
        } else if (capturable.Contains(sq)) {
            code = 9 * (8 * (8 * code + 1 + c) + (s & 7)) + (s >> 3);
        }
    }
}

template void UpdatePositionTypeForSQM<true>(const TChessboard&, unsigned char, uint64_t&,
                                             const TCustomSetOfSquares<64>&, const TCustomSetOfSquares<64>&);

uint64_t Chessboard2PositionType_SQM(const TChessboard& board, const TCustomSetOfSquares<64>& blocked,
                                     const TCustomSetOfSquares<64>& capturable)
{
    using B = TChessboard;
    const unsigned char* c = board.m_arPieceCount;
    // The counts leave out a black pawn held by the no-advance mark, which the blocked set and
    // the square scans below take for a black pawn. It is added to the men, or a blocked held
    // pawn would count against the free men and let a board with too many of them through;
    // and the black pawns are encoded whenever any stands on the board, or a held pawn would
    // drop out of the code while the type's name lists it.
    const unsigned char held = board.HeldBlackPawnCount();
    int men = 2 + held;
    for (int i = 0; i < 10; ++i) men += c[i];
    if (men - blocked.Size() > 7) return 0;
    uint64_t code = (uint64_t)blocked.Size();
    UpdatePositionTypeForSQM<true>(board, WK, code, blocked, capturable);
    code = 2 * code + (c[B::PC_WQ] ? 1 : 0);
    static constexpr struct { int index; unsigned char piece; } kOrder[9] = {
        {B::PC_WR, WR}, {B::PC_WB, WB}, {B::PC_WN, WN}, {B::PC_WP, WP}, {B::PC_BQ, BQ},
        {B::PC_BR, BR}, {B::PC_BB, BB}, {B::PC_BN, BN}, {B::PC_BP, BP}};
    for (const auto& item : kOrder)
        if (c[item.index] || (item.piece == BP && held))
            UpdatePositionTypeForSQM<true>(board, item.piece, code, blocked, capturable);
    return code | (1ull << 63);
}

void AppendPieces(std::string& text, const TChessboard& board, unsigned char piece, char letter,
                  const TCustomSetOfSquares<64>& set)
{
    bool first = true;
    for (int sq = 0; sq < 64; ++sq) {
        if (!Holds(board, sq, piece) || !set.Contains((unsigned char)sq)) continue;
        if (first) {
            text += '+';
            text += letter;
            first = false;
        }
        AppendSquare(text, sq);
    }
}

void AppendUnblockedPieces(std::string& text, const TChessboard& board, unsigned char piece, char letter,
                           const TCustomSetOfSquares<64>& set)
{
    for (int sq = 0; sq < 64; ++sq)
        if (Holds(board, sq, piece) && !set.Contains((unsigned char)sq)) text += letter;
}

std::string PositionTypeToString(const TChessboard& board, const TCustomSetOfSquares<64>& blocked,
                                 bool bWithoutPawnTargets)
{
    static constexpr struct { unsigned char piece; char letter; } kWhite[6] = {
        {WK, 'K'}, {WQ, 'Q'}, {WR, 'R'}, {WB, 'B'}, {WN, 'N'}, {WP, 'P'}};
    static constexpr struct { unsigned char piece; char letter; } kBlack[6] = {
        {BK, 'k'}, {BQ, 'q'}, {BR, 'r'}, {BB, 'b'}, {BN, 'n'}, {BP, 'p'}};
    std::string text;
    // Every kind is looked for on the board, with no gate on its count: the counts leave out a
    // black pawn held by the no-advance mark, and a gate would drop such a pawn from the name
    // while it stands on the board (for the other kinds a count of 0 finds no square anyway).
    // The free pieces but the black pawns.
    for (const auto& k : kWhite) AppendUnblockedPieces(text, board, k.piece, k.letter, blocked);
    for (int i = 0; i < 5; ++i) AppendUnblockedPieces(text, board, kBlack[i].piece, kBlack[i].letter, blocked);
    // The free black pawns with the squares they can be taken back to.
    TCustomSetOfSquares<64> taken;
    taken.Clear();
    for (const int sq : SquaresOf(board, BP)) {
        if (blocked.Contains((unsigned char)sq)) continue;
        const unsigned char rank = TryMoveBackUnblockedBlackPawnInSQM((unsigned char)sq, board, blocked, taken);
        text += 'p';
        if (bWithoutPawnTargets) continue;
        text += '(';
        AppendSquare(text, rank * 8 + (sq & 7));
        text += ')';
    }
    // The blocked pieces with their squares.
    for (const auto& k : kWhite) AppendPieces(text, board, k.piece, k.letter, blocked);
    for (const auto& k : kBlack) AppendPieces(text, board, k.piece, k.letter, blocked);
    return text;
}

void TChessboard::GetSQMSetBlockedPieces(TCustomSetOfSquares<64>& blocked, TCustomSetOfSquares<64>& capturable) const
{
    blocked.Clear();
    capturable.Clear();
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char code = m_arBoard[sq];
        if (!code || code == WQ || code == BK) continue;
        if ((code & 0xDF) == BP) {
            bool below = true;
            for (int r = 1; r < (sq >> 3) && below; ++r) below = blocked.Contains((unsigned char)(r * 8 + (sq & 7)));
            if (!below) continue;
        }
        blocked.Insert((unsigned char)sq);
    }
    for (int i = 0; i < blocked.Size(); ++i) {
        const int sq = blocked[i];
        // A pawn that a black piece other than the king defends (a pawn only when it is
        // defended itself) cannot be taken without loss.
        if ((m_arBoard[sq] & 0xDF) != BP || IsSquareDefendedByBlackFigure<true>((char)(sq & 7), (char)(sq >> 3)))
            continue;
        if (sq + 8 < 64 && (m_arBoard[sq + 8] & 0xDF) == BP && AttackedByBlackFigure(*this, sq + 8)) continue;
        capturable.Insert((unsigned char)sq);
    }
}
