// Registers of single-queen-mate types: most pieces stand blocked on given squares and are not
// part of the index. The free pieces (the letters before the first plus sign of the name) take
// the squares that are left; an unblocked black pawn takes only the squares from its
// moved-back square down its file to the first blocked square.
#include "chess/registers/global/global_register.h"

#include "chess/board/core/chessboard.h"
#include "chess/registers/global/position_type.h"

#include <set>
#include <string>

namespace {

bool IsPawnLetter(char c) { return c == 'P' || c == 'p'; }

// The letters of a name with blocked pieces before its first plus sign, each with the
// moved-back square of an unblocked black pawn ("p(e7)"), or -1.
struct TFreeLetter {
    char letter;
    int movedBack;
};

// At most seven free men and the black king are coded; the room keeps a longer name from
// overrunning it (the letters beyond are not read).
struct TFreeLetters {
    TFreeLetter letter[16];
    size_t count = 0;
    size_t size() const { return count; }
    const TFreeLetter& operator[](size_t i) const { return letter[i]; }
};

TFreeLetters FreeLetters(const std::string& text)
{
    TFreeLetters letters;
    for (size_t i = 0; i < text.size() && text[i] != '+' && letters.count < 16;) {
        if (i + 4 < text.size() && text[i + 1] == '(') {
            letters.letter[letters.count++] = {text[i], 8 * (text[i + 3] - '1') + (text[i + 2] - 'a')};
            i += 5;
        } else {
            letters.letter[letters.count++] = {text[i], -1};
            ++i;
        }
    }
    return letters;
}

// The places of an unblocked black pawn whose moved-back square is s: s and the squares below
// it on its file, down to the first blocked one; never more than the file has below s (one
// fewer on the a-file).
uint64_t PawnPlaces(int s, const std::set<unsigned char>& blocked)
{
    if (s - 8 <= 0) return 1;
    const uint64_t limit = (uint64_t)((unsigned char)(s - 9) / 8) + 2;
    uint64_t places = 1;
    for (int below = s - 8; below >= 0 && places < limit && !blocked.count((unsigned char)below); below -= 8)
        ++places;
    return places;
}

// The places of free letter i: its walk for an unblocked black pawn, else the free squares.
uint64_t PlacesOf(const TFreeLetters& letters, size_t i, const std::set<unsigned char>& blocked)
{
    return letters[i].movedBack >= 0 ? PawnPlaces(letters[i].movedBack, blocked) : 64 - blocked.size();
}

// The next square in single-queen-mate order after `from` (files a to h, each from the
// seventh rank down to the second); -1 after the last. -1 as `from` gives the first.
int NextSqmSquare(int from)
{
    if (from < 0) return 48;
    const int file = from & 7, rank = from >> 3;
    if (rank > 1) return from - 8;
    return file < 7 ? 48 + file + 1 : -1;
}

// The square of the free piece that letter i stands for, 255 when missing.
unsigned char FreePiecePos(const TFreeLetters& letters, const TChessboard& board, size_t i,
                           const std::set<unsigned char>& blocked)
{
    if (i >= letters.size()) return NO_SQUARE;
    const char letter = letters[i].letter;
    if (letter == 'K') return board.WhiteKingSquare();
    if (letter == 'k') return board.BlackKingSquare();
    size_t skip = 0;
    for (size_t j = i; j > 0 && letters[j - 1].letter == letter; --j) ++skip;
    const unsigned char piece = PieceOfTypeLetter(letter);
    // Every letter stands for a free piece: blocked squares are passed over. Black pawns are
    // taken in single-queen-mate order, other pieces from a1 upwards; a black pawn that may not
    // advance is a black pawn of the type.
    if (piece == BP) {
        for (int sq = NextSqmSquare(-1); sq >= 0; sq = NextSqmSquare(sq))
            if (IsBlackPawnCode(board.m_arBoard[sq]) && !blocked.count((unsigned char)sq) &&
                skip-- == 0)
                return (unsigned char)sq;
        return NO_SQUARE;
    }
    for (int sq = 0; sq < 64; ++sq)
        if (board.m_arBoard[sq] == piece && !blocked.count((unsigned char)sq) && skip-- == 0)
            return (unsigned char)sq;
    return NO_SQUARE;
}

}  // namespace

TGlobalRegister::TGlobalRegister(uint64_t nPosType, const TChessboard& board, const TCustomSetOfSquares<64>& blocked,
                                 bool bWithoutPawnTargets)
    : m_sPosType(PositionTypeToString(board, blocked, bWithoutPawnTargets)), m_nPosType(nPosType),
      m_bWithoutPawnTargets(bWithoutPawnTargets)
{
    blocked.FillStdSet(m_setBlockedSquares);
    unsigned char free = 0;
    for (int sq = 0; sq < 64; ++sq) m_arFreeSquareIndex[sq] = m_setBlockedSquares.count((unsigned char)sq) ? 255 : free++;
    for (int sq = 0; sq < 64; ++sq)
        if (m_setBlockedSquares.count((unsigned char)sq)) m_arBlockedPiece[sq] = board.m_arBoard[sq] & 0xDF;
    const TFreeLetters letters = FreeLetters(m_sPosType);
    for (size_t i = 0; i < letters.size(); ++i) {
        if (i < 8) m_arIsPawn[i] = IsPawnLetter(letters[i].letter);
        if (IsPawnLetter(letters[i].letter)) m_bPawns = true;
    }
    // Registers with blocked pieces hold one byte per entry in a plain array.
    m_vecMappings.assign(letters.size(), nullptr);
    m_vecRunLengths.assign(letters.size(), 0);
    m_vecCombinationCounts.assign(letters.size(), 0);
    uint64_t n = 1;
    for (size_t i = 0; i < letters.size(); ++i) n *= PlacesOf(letters, i, m_setBlockedSquares);
    m_nDataSizeWithBlockedPieces = n;
}

double TGlobalRegister::GetPlacementProgress(uint64_t index) const
{
    const TFreeLetters letters = FreeLetters(m_sPosType);
    if (letters.size() == 0) return 0;
    // The index is a mixed-radix number, the first letter most significant: its digit is the
    // index over the product of the later ranges, the second letter's the next one down.
    const uint64_t first = PlacesOf(letters, 0, m_setBlockedSquares);
    uint64_t later = 1;
    for (size_t i = 1; i < letters.size(); ++i) later *= PlacesOf(letters, i, m_setBlockedSquares);
    double step = (double)(index / later);
    if (letters.size() > 1) {
        const uint64_t second = PlacesOf(letters, 1, m_setBlockedSquares);
        step += (double)(index / (later / second) % second) / (double)second;
    }
    return step * 100.0 / (double)first;
}

unsigned char TGlobalRegister::GetPiecePos(const TChessboard& board, size_t i) const
{
    return FreePiecePos(FreeLetters(m_sPosType), board, i, m_setBlockedSquares);
}

uint64_t TGlobalRegister::GetIndexToDataWithBlockedPieces(const TChessboard& board) const
{
    const TFreeLetters letters = FreeLetters(m_sPosType);
    // Only a board of this very structure has an entry here.
    size_t men = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char code = board.m_arBoard[sq];
        const unsigned char piece = (code & 0xDF) == BP ? (unsigned char)BP : code;
        if (m_setBlockedSquares.count((unsigned char)sq)) {
            if (piece != m_arBlockedPiece[sq]) return ~0ull;
        } else if (code) {
            ++men;
        }
    }
    if (men != letters.size()) return ~0ull;
    uint64_t index = 0;
    for (size_t i = 0; i < letters.size(); ++i) {
        const unsigned char square = GetPiecePos(board, i);
        if (square >= 64) return ~0ull;
        const uint64_t range = PlacesOf(letters, i, m_setBlockedSquares);
        uint64_t digit;
        if (letters[i].movedBack >= 0) {
            const int s = letters[i].movedBack;
            if (square > s || (s - square) % 8 != 0) return ~0ull;
            digit = (uint64_t)(s - square) / 8;
        } else {
            digit = m_arFreeSquareIndex[square];
        }
        if (digit >= range) return ~0ull;
        index = index * range + digit;
    }
    return index;
}

bool TGlobalRegister::GetPositionFromIndexWithBlockedPieces(uint64_t index, TChessboard& board) const
{
    const TFreeLetters letters = FreeLetters(m_sPosType);
    unsigned char free[64];
    int m = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (!m_setBlockedSquares.count((unsigned char)sq)) free[m++] = (unsigned char)sq;
    for (unsigned char& sq : board.m_arBoard) sq = 0;
    TCustomSetOfSquares<64> occupied;
    occupied.Clear();
    // The last letter is the least significant digit.
    for (size_t i = letters.size(); i-- > 0;) {
        unsigned char square;
        if (letters[i].movedBack >= 0) {
            const uint64_t n = PawnPlaces(letters[i].movedBack, m_setBlockedSquares);
            square = (unsigned char)(letters[i].movedBack - 8 * (int)(index % n));
            index /= n;
        } else {
            if (m == 0) return false;
            square = free[index % (uint64_t)m];
            index /= (uint64_t)m;
        }
        // Two letters on one square stand for no placement.
        if (occupied.Contains(square)) return false;
        occupied.Insert(square);
        board.m_arBoard[square] = PieceOfTypeLetter(letters[i].letter);
    }
    if (!PutBlockedPieces(board, occupied)) return false;
    // The king fields follow the placed kings, as in the decoding of the other types: the
    // index of these types reads the black king (its letter k) from the fields, so a board
    // left with the fields of its previous position would give another position's index,
    // and the window's next step through the indexes would start from there.
    for (unsigned char sq = 0; sq < 64; ++sq) {
        if (board.m_arBoard[sq] == WK) board.m_posWhiteKing = TPos::FromSquare(sq);
        if (board.m_arBoard[sq] == BK) board.m_posBlackKing = TPos::FromSquare(sq);
    }
    return true;
}

bool TGlobalRegister::PutBlockedPieces(TChessboard& board, TCustomSetOfSquares<64>& occupied) const
{
    const std::string& text = m_sPosType;
    size_t i = text.find('+');
    if (i == std::string::npos) return false;
    unsigned char piece = 0;
    while (i < text.size()) {
        if (text[i] == '+') {
            if (i + 1 >= text.size()) return false;
            piece = PieceOfTypeLetter(text[i + 1]);
            i += 2;
            continue;
        }
        if (i + 1 >= text.size() || text[i] < 'a' || text[i] > 'h' || text[i + 1] < '1' || text[i + 1] > '8')
            return false;
        const unsigned char square = (unsigned char)(8 * (text[i + 1] - '1') + (text[i] - 'a'));
        if (occupied.Contains(square)) return false;
        occupied.Insert(square);
        board.m_arBoard[square] = piece;
        i += 2;
    }
    return true;
}
