// FEN codes: the text form of a position, read and written, and placement comparisons.
#include "chess/board/notation/fen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chess/board/core/chessboard_id.h"
#include "chess/board/notation/letters.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

constexpr unsigned char SQ_A1 = 0, SQ_E1 = 4, SQ_H1 = 7, SQ_A8 = 56, SQ_E8 = 60, SQ_H8 = 63;

// The board the node's search started from; the node itself when it has no stack. A problem's
// own board is its own start: its record names it again once a run is over, and while the
// problem is being solved the record names the run's root, which the job's threads write as
// the window reads the own board's code.
const TChessboard& RootOf(const TChessboard& node)
{
    if (node.m_pProblem && node.m_pProblem->m_pChessboard == &node) return node;
    if (node.m_pStack && node.m_pStack->m_threadInfo.m_pSearchRootBoard)
        return *node.m_pStack->m_threadInfo.m_pSearchRootBoard;
    return node;
}

// Whether a piece left the square before the problem's position or along the line of play.
bool HasMoved(const TChessboard& node, unsigned char sq)
{
    if (node.m_pProblem && node.m_pProblem->IsMovedPiece(sq)) return true;
    for (const TChessboard* n = &node; n && n->m_pParent; n = n->m_pParent)
        if (n->m_lastMove.to == sq) return true;
    return false;
}

// A castling right: king and rook on their start squares in the node and in the root board,
// and neither of them moved.
bool HoldsCastlingRight(const TChessboard& node, unsigned char kingSq, unsigned char rookSq,
                        unsigned char colour)
{
    const TChessboard& root = RootOf(node);
    const unsigned char king = colour | PT_KING, rook = colour | PT_ROOK;
    return node.m_arBoard[kingSq] == king && root.m_arBoard[kingSq] == king &&
           node.m_arBoard[rookSq] == rook && root.m_arBoard[rookSq] == rook &&
           !HasMoved(node, kingSq) && !HasMoved(node, rookSq);
}

struct TCastling {
    char letter;
    unsigned char kingSq, rookSq, colour;
};
constexpr TCastling kCastlings[4] = {{'K', SQ_E1, SQ_H1, WHITE},
                                     {'Q', SQ_E1, SQ_A1, WHITE},
                                     {'k', SQ_E8, SQ_H8, BLACK},
                                     {'q', SQ_E8, SQ_A8, BLACK}};

// Reads a placement of eight ranks into 64 codes; false for anything malformed.
bool ParsePlacement(const std::string& placement, unsigned char* squares)
{
    int rank = 7, file = 0;
    for (char c : placement) {
        if (c == '/') {
            if (file != 8 || --rank < 0) return false;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return false;
        } else {
            unsigned char type;
            try {
                type = FromFigureLetter(c);
            } catch (const std::string&) {
                return false;
            }
            if (file >= 8) return false;
            squares[rank * 8 + file++] = type | ((c >= 'A' && c <= 'Z') ? WHITE : BLACK);
        }
    }
    return rank == 0 && file == 8;
}

// Piece code of an English FEN letter, 0 for any other character (the letters X and x of
// position-type texts are no FEN letters).
unsigned char CodeOfEnglishLetter(char c)
{
    return (c == 'X' || c == 'x') ? 0 : __LetterToPiece(c);
}

// Decodes a whole placement into 64 codes (rank 8 first in the text).
void DecodePlacement(const char* text, unsigned char* squares)
{
    size_t pos = 0;
    for (int rank = 7; rank >= 0; --rank)
        pos = TChessboard::DecodeFENLine(text, pos, squares + rank * 8);
}

// Squares that differ between two placements, a piece standing on another square counted once.
int CountDifferences(const char* a, const char* b)
{
    unsigned char sa[64], sb[64];
    DecodePlacement(a, sa);
    DecodePlacement(b, sb);
    int count = 0;
    for (int sq = 0; sq < 64; ++sq) count += sa[sq] != sb[sq];
    for (unsigned char code : {WK, WP, WB, WR, WQ, WN, BK, BP, BB, BR, BQ, BN}) {
        int onlyA = 0, onlyB = 0;
        for (int sq = 0; sq < 64; ++sq) {
            onlyA += sa[sq] == code && sb[sq] == 0;
            onlyB += sb[sq] == code && sa[sq] == 0;
        }
        count -= std::min(onlyA, onlyB);
    }
    return count;
}

std::vector<std::string> SplitRanks(const std::string& placement)
{
    std::vector<std::string> ranks(1);
    for (char c : placement) {
        if (c == '/')
            ranks.emplace_back();
        else
            ranks.back() += c;
    }
    return ranks;
}

std::string JoinRanks(const std::vector<std::string>& ranks)
{
    std::string out;
    for (size_t i = 0; i < ranks.size(); ++i) out += (i ? "/" : "") + ranks[i];
    return out;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A rank with its first element losing a square and its last gaining one (or the reverse).
std::string ShiftRank(const std::string& rank, bool left, unsigned char& lost)
{
    if (rank.size() == 1 && IsDigit(rank[0])) return rank;
    const char losing = left ? rank.front() : rank.back();
    const char gaining = left ? rank.back() : rank.front();
    std::string lose, gain;
    if (IsDigit(losing)) {
        if (losing != '1') lose = std::string(1, (char)(losing - 1));
    } else {
        ++lost;
    }
    if (IsDigit(gaining))
        gain = std::string(1, gaining == '8' ? '8' : (char)(gaining + 1));
    else
        gain = left ? std::string(1, gaining) + "1" : "1" + std::string(1, gaining);
    const std::string middle = rank.substr(1, rank.size() - 2);
    return left ? lose + middle + gain : gain + middle + lose;
}

std::string ShiftFiles(const char* placement, bool left, unsigned char& lost)
{
    lost = 0;
    std::vector<std::string> ranks = SplitRanks(placement);
    for (std::string& rank : ranks)
        if (!rank.empty()) rank = ShiftRank(rank, left, lost);
    return JoinRanks(ranks);
}

unsigned char CountPieces(const std::string& text)
{
    unsigned char n = 0;
    for (char c : text) n += !IsDigit(c) && c != '/';
    return n;
}

}  // namespace

int TChessboard::GetFENCodeFromBoard(char* buf, const unsigned char* board)
{
    int n = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const unsigned char code = board[rank * 8 + file];
            if (!code) {
                ++empty;
                continue;
            }
            if (empty) buf[n++] = (char)('0' + empty);
            empty = 0;
            // Every pawn code, the black pawn that may not advance included, is written 'p'. The
            // letter of the held pawn's type would be the blank that move texts give pawns, and a
            // placement with a blank in it can no longer be read back.
            char letter = (code & PT_MASK) == PT_PAWN ? 'P' : FigureLetter(code & PT_MASK);
            if (code & BLACK) letter = (char)(letter - 'A' + 'a');
            buf[n++] = letter;
        }
        if (empty) buf[n++] = (char)('0' + empty);
        if (rank) buf[n++] = '/';
    }
    return n;
}

char* TChessboard::GetFENCode(char* buf, bool placementOnly, unsigned short moveNumber) const
{
    int n = GetFENCodeFromBoard(buf, m_arBoard);
    if (!placementOnly) {
        buf[n++] = ' ';
        buf[n++] = IsWhiteToMove() ? 'w' : 'b';
        buf[n++] = ' ';
        const int start = n;
        for (const TCastling& c : kCastlings)
            if (HoldsCastlingRight(*this, c.kingSq, c.rookSq, c.colour)) buf[n++] = c.letter;
        if (n == start) buf[n++] = '-';
        const int number =
            moveNumber ? moveNumber : ((int)m_nTaskPlies - (int)m_nPliesLeft) / 2 + 1;
        n += std::snprintf(buf + n, 100 - n, " - 0 %d", number);
    }
    buf[n] = 0;
    return buf;
}

std::string TChessboard::GetFENCode(bool placementOnly) const
{
    char buf[100];
    return GetFENCode(buf, placementOnly, 0);
}

char* __GetFENCode(unsigned char* board, char* buf)
{
    buf[TChessboard::GetFENCodeFromBoard(buf, board)] = 0;
    return buf;
}

bool TChessboard::FromFEN(const char* fen, bool* castlingMismatch, bool* enPassantGiven,
                          bool resultIfInvalidPosition, std::string* refusal)
{
    if (castlingMismatch) *castlingMismatch = false;
    if (refusal) refusal->clear();
    // The fields are located after the blanks at the end are cut off: such a blank starts no
    // field. Located in the text as given, a placement followed by a blank would count as a
    // code whose castling field names no right, and every right of its position would be
    // reported as one the code denies, while the same placement without the blank names them
    // all. A blank at the start still leaves the placement empty.
    std::string text(fen);
    text.erase(text.find_last_not_of(' ') + 1);

    // Locate the fields: the placement, the castling letters and the en-passant field.
    std::string placement = text;
    bool lettersPresent[4] = {true, true, true, true};
    bool enPassantPresent = false;
    if (const size_t blank = text.find(' '); blank != std::string::npos) {
        placement = text.substr(0, blank);
        const std::string rest = text.substr(blank + 1);
        for (int i = 0; i < 4; ++i)
            lettersPresent[i] = rest.find(kCastlings[i].letter) != std::string::npos;
        std::vector<std::string> fields;
        for (size_t pos = 0; pos < rest.size();) {
            const size_t end = std::min(rest.find(' ', pos), rest.size());
            if (end > pos) fields.push_back(rest.substr(pos, end - pos));
            pos = end + 1;
        }
        enPassantPresent = fields.size() >= 3 && fields[2][0] != '-';
    }

    // The placement; a problem text (it starts with '{') is no FEN code.
    if (placement.find('/') == std::string::npos || placement.find('{') != std::string::npos)
        return false;
    unsigned char squares[64] = {};
    if (!ParsePlacement(placement, squares)) return false;

    // Store the squares and rebuild; a refused position leaves the node as it was unless
    // the caller accepts invalid positions. The callers that refuse them read into the
    // problem's own board (a paste, a problem description taken over) and go on with it after
    // the refusal: left with the refused squares (two kings of a side, a pawn on the last
    // rank) beside king squares, counts and check state that the failed rebuild left half
    // made, that board would be shown, played on and solved as a position it is not. The two
    // readers that accept them deal with the node themselves: the board-text reader puts the
    // whole node back when it fails, and the problem-file reader rebuilds the node once more
    // after the problem's body is read.
    const TChessboard saved = *this;
    std::memcpy(m_arBoard, squares, sizeof(m_arBoard));
    try {
        FillKingInfo<true, true>(true);
    } catch (const ChessException& e) {
        if (refusal) *refusal = e.m_sMessage;
        if (!resultIfInvalidPosition) *this = saved;
        return resultIfInvalidPosition;
    }

    // Castling rights of the position that the code does not name.
    if (castlingMismatch)
        for (int i = 0; i < 4; ++i)
            if (!lettersPresent[i] &&
                HoldsCastlingRight(*this, kCastlings[i].kingSq, kCastlings[i].rookSq,
                                   kCastlings[i].colour))
                *castlingMismatch = true;
    if (enPassantGiven && enPassantPresent) *enPassantGiven = true;
    return true;
}

size_t TChessboard::IsValidFENPosOnly(const std::string& text)
{
    int rank = 1, file = 0, whiteKings = 0, blackKings = 0;
    auto complete = [&] { return rank == 8 && file == 8 && whiteKings == 1 && blackKings == 1; };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/') {
            if (file != 8 || ++rank > 8) return 0;
            file = 0;
            continue;
        }
        if (std::strchr("BNPQRbnpqr", c) && c) {
            ++file;
        } else if (c == 'K' || c == 'k') {
            if (++(c == 'K' ? whiteKings : blackKings) > 1) return 0;
            ++file;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const bool blank = c == ' ' || c == '\t' || c == '\n' || (unsigned char)c == 0xA0;
            return complete() && blank ? i : 0;
        }
        if (file > 8) return 0;
    }
    return complete() ? text.size() : 0;
}

bool TChessboard::IsValidYACPDBCode(const std::string& text)
{
    TChessboard node;
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.Init();
    auto stack = MakeChessboardStack(&node);
    node.m_pStack = stack.get();
    return node.FromFEN(text.c_str(), nullptr, nullptr, false);
}

bool TChessboard::FromChessboardId(const char* id)
{
    TChessboardId chessboardId;
    if (!chessboardId.FromString6(id)) return false;
    try {
        const auto board = chessboardId.GetBoard();
        std::memcpy(m_arBoard, board.data(), sizeof(m_arBoard));
    } catch (const std::string&) {
        return false;
    }
    return true;
}

bool TChessboard::FillAndCompareFENCode(char* buf, const char* placement) const
{
    buf[GetFENCodeFromBoard(buf, m_arBoard)] = 0;
    return std::strcmp(buf, placement) == 0;
}

bool TChessboard::IsFENCode(const char* p1) const
{
    char buf[100];
    return FillAndCompareFENCode(buf, p1);
}

bool TChessboard::IsFENCode(const char* p1, const char* p2) const
{
    char buf[100];
    return FillAndCompareFENCode(buf, p1) || std::strcmp(buf, p2) == 0;
}

bool TChessboard::IsFENCode(const char* p1, const char* p2, const char* p3) const
{
    char buf[100];
    return FillAndCompareFENCode(buf, p1) || std::strcmp(buf, p2) == 0 || std::strcmp(buf, p3) == 0;
}

bool TChessboard::IsFENCode_WhiteKingAnywhere(const char* placement)
{
    const unsigned char home = m_posWhiteKing.ToSquare();
    m_arBoard[home] = 0;
    bool found = false;
    for (int sq = 0; sq < 64 && !found; ++sq) {
        if (m_arBoard[sq]) continue;
        m_arBoard[sq] = WK;
        found = IsFENCode(placement);
        m_arBoard[sq] = 0;
    }
    m_arBoard[home] = WK;
    return found;
}

unsigned char TChessboard::GetNumOfDifferencesVsFENCode(const char* placement,
                                                        bool tryTransformed) const
{
    char own[100];
    own[GetFENCodeFromBoard(own, m_arBoard)] = 0;
    int best = CountDifferences(own, placement);
    if (!tryTransformed) return (unsigned char)best;

    std::vector<std::string> ranks = SplitRanks(placement);
    for (std::string& rank : ranks) std::reverse(rank.begin(), rank.end());
    best = std::min(best, CountDifferences(own, JoinRanks(ranks).c_str()) + 1);

    unsigned char lost1 = 0, lost2 = 0;
    for (auto shift : {&GetMovedLeftFEN, &GetMovedRightFEN}) {
        const std::string once = shift(placement, lost1);
        best = std::min(best, CountDifferences(own, once.c_str()) + lost1);
        const std::string twice = shift(once.c_str(), lost2);
        best = std::min(best, CountDifferences(own, twice.c_str()) + lost1 + lost2);
    }
    for (auto shift : {&GetMovedUpFEN, &GetMovedDownFEN}) {
        const std::string moved = shift(placement, lost1);
        best = std::min(best, CountDifferences(own, moved.c_str()) + lost1);
    }
    return (unsigned char)best;
}

size_t TChessboard::DecodeFENLine(const char* text, size_t pos, unsigned char* squares)
{
    // Characters other than the twelve letters and the digits 1-8 are skipped; a run of empty
    // squares that would overfill the rank is cut at the eighth square.
    int file = 0;
    std::memset(squares, 0, 8);
    while (file < 8 && text[pos]) {
        const char c = text[pos++];
        if (c >= '1' && c <= '8')
            file = std::min(8, file + (c - '0'));
        else if (const unsigned char code = CodeOfEnglishLetter(c))
            squares[file++] = code;
    }
    if (text[pos] == '/') ++pos;
    return pos;
}

std::string TChessboard::GetMovedLeftFEN(const char* placement, unsigned char& lost)
{
    return ShiftFiles(placement, true, lost);
}

std::string TChessboard::GetMovedRightFEN(const char* placement, unsigned char& lost)
{
    return ShiftFiles(placement, false, lost);
}

std::string TChessboard::GetMovedUpFEN(const char* placement, unsigned char& lost)
{
    lost = 0;
    const std::string text(placement);
    const size_t slash = text.find('/');
    if (slash == std::string::npos) return "";
    lost = CountPieces(text.substr(0, slash));
    return text.substr(slash + 1) + "/8";
}

std::string TChessboard::GetMovedDownFEN(const char* placement, unsigned char& lost)
{
    lost = 0;
    const std::string text(placement);
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) return "";
    lost = CountPieces(text.substr(slash + 1));
    return "8/" + text.substr(0, slash);
}
