// Move texts that need no reading of a position: the long form with its reader and writer,
// the short (algebraic) form of a node's last move with its disambiguation, debug dumps, the
// square reader, the line of play for the clipboard and en-passant captures for tablebase
// results.
#include "chess/board/core/chessboard.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <type_traits>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/notation/letters.h"
#include "chess/board/notation/move_clipboard.h"
#include "chess/util/string_utils.h"

void (*g_pfnCopyMoveLineToClipboard)(const TChessboard& node) = nullptr;

namespace {

// Squares run from 0 to 63 rank by rank, the file in the low three bits: 12 gives 12 & 7 = 4, 'e',
// and 12 >> 3 = 1, '2', so e2.
inline char FileLetter(int sq)
{
    return (char)('a' + (sq & 7));
}
inline char RankDigit(int sq)
{
    return (char)('1' + (sq >> 3));
}

// Writes the text to buf, or to standard output when buf is null.
void Emit(char* buf, const std::string& text)
{
    // The caller's buffer must have room for the whole text and its final zero, since no size is
    // passed in.
    if (buf)
        std::memcpy(buf, text.c_str(), text.size() + 1);
    else
        std::fputs(text.c_str(), stdout);
}

// The board, when given, must be the position before the move, as the piece is looked up on the
// from-square. Without one the text is just the squares, with no piece letter, capture mark or
// castling.
std::string DumpText(const TMove& move, const unsigned char* board)
{
    std::string text;
    char separator = '-';
    if (board) {
        const unsigned char piece = board[move.from];
        const int fileChange = (move.to & 7) - (move.from & 7);
        if ((piece == WK || piece == BK) && (fileChange >= 2 || fileChange <= -2))
            return move.to < move.from ? "0-0-0" : "0-0";
        const bool pawn = (piece & PT_MASK) == PT_PAWN;
        if (!pawn) text += FigureLetter(piece & PT_MASK);
        // A pawn that changes file captures even when its target is empty (en passant).
        if (board[move.to] || (pawn && fileChange != 0)) separator = ':';
    }
    text += FileLetter(move.from);
    text += RankDigit(move.from);
    text += separator;
    text += FileLetter(move.to);
    text += RankDigit(move.to);
    if (move.PromotionType()) text += FigureLetter(move.PromotionType());
    return text;
}

}  // namespace

// Bad lengths and squares throw ChessException, but an unknown final letter throws the std::string
// of FromFigureLetter, so callers have to expect both.
void TMove::FromString(const char* text, bool white)
{
    if (!text || !*text) throw ChessException("Empty string");
    std::string s = Trim(text);
    ranking = 0;
    promotion = 0;
    if (s == "0-0-0" || s == "0-0") {
        from = white ? 4 : 60;
        // Five characters mean the long side: White goes from 4 to 2, or from 4 to 6 for "0-0".
        to = (unsigned char)(from + (s.size() == 5 ? -2 : 2));
        return;
    }
    // A final letter is the promotion piece and is removed before the length check: "e7-e8Q"
    // leaves the five characters "e7-e8".
    if (!s.empty() && std::isalpha((unsigned char)s.back())) {
        promotion = FromFigureLetter(s.back());
        s.pop_back();
    }
    if (s.size() != 5 && s.size() != 6) throw ChessException("Improper string length");
    // With six characters the first is a piece letter, which is skipped unchecked; comparing it
    // with the board is up to the caller. The separator is not looked at either.
    const char* p = s.c_str() + (s.size() == 6 ? 1 : 0);
    auto square = [](char file, char rank) {
        const int f = std::toupper((unsigned char)file) - 'A', r = rank - '1';
        if (!OnBoard(f, r))
            throw ChessException("Improper full description of move");
        return (unsigned char)(r * 8 + f);
    };
    from = square(p[0], p[1]);
    to = square(p[3], p[4]);
}

// The longest text is six characters, such as "Ng1-f3" or "e7-e8Q", so a buffer of eight holds it
// with the zero. Equal squares give "-", and squares above 63 an empty text.
char* TMove::GetMoveDescription(char* buf, unsigned char piece, bool capture) const
{
    std::string text;
    const unsigned char type = piece & PT_MASK;
    const int fileChange = (to & 7) - (from & 7);
    if (from == to) {
        text = "-";
    } else if (from <= 63 && to <= 63) {
        text = {FileLetter(from), RankDigit(from), capture ? ':' : '-', FileLetter(to),
                RankDigit(to)};
        if (PromotionType())
            text += FigureLetter(PromotionType());
        else if (type == PT_KING && (fileChange >= 2 || fileChange <= -2))
            text = (to & 7) == 6 ? "0-0" : "0-0-0";
        else if (type != PT_PAWN)
            text.insert(text.begin(), FigureLetter(type));
    }
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return buf;
}

void TMove::Dump(char* buf, const unsigned char* board) const
{
    Emit(buf, DumpText(*this, board));
}

template <class TMoveT>
TMoves<TMoveT>::TMoves(const std::string& text, char separator)
{
    std::vector<std::string> items;
    splitString(text, items, separator);
    for (const std::string& item : items) {
        const std::string trimmed = Trim(item);
        if (trimmed.empty()) continue;
        TMoveT move;
        // Items are read for White, so "0-0" becomes 4 to 6. Blank items were skipped above, which
        // allows a trailing separator; a malformed one throws out of the constructor.
        move.FromString(trimmed.c_str(), true);
        push_back(move);
    }
}

// The template's body is in this source file, so other sources can link only to the instantiations
// listed here; another move type needs its own line.
template TMoves<TMove>::TMoves(const std::string&, char);

template <class TMoveT>
void TMoves<TMoveT>::Dump(char* buf, bool newLines, const unsigned char* board) const
{
    std::string text = newLines ? "\n" : "";
    for (std::size_t i = 0; i < m_vMoves.size(); ++i) {
        // Each move is described against the same board, which suits alternatives in one position
        // rather than successive moves.
        text += std::to_string(i + 1) + ". " + DumpText(m_vMoves[i], board);
        if (newLines) text += "\n";
    }
    Emit(buf, text);
}

template void TMoves<TMove>::Dump(char*, bool, const unsigned char*) const;

TMoveWithDescription TChessboard::GetMoveWithDescription() const
{
    const TMove& move = m_lastMove;
    unsigned char piece = m_arBoard[move.to];
    bool capture = false;
    if (m_pParent) {
        // Taken from the parent so that a promoting piece is still a pawn. A node without a parent
        // falls back on the piece now on the target and reports no capture.
        piece = m_pParent->m_arBoard[move.from];
        const bool occupied = m_pParent->m_arBoard[move.to] != 0;
        capture = (occupied && move.from != move.to) ||
                  (!occupied && (m_arBoard[move.to] & PT_MASK) == PT_PAWN &&
                   (move.from & 7) != (move.to & 7));
    }
    char text[8];
    move.GetMoveDescription(text, piece, capture);
    return TMoveWithDescription(move, text);
}

// Collects the other pieces of the same kind and colour that could have made the last move, judged
// in the parent position.
unsigned char TChessboard::GetSamePiecesAbleToMoveAtSameSquare(TCustomSetOfSquares<23>& set) const
{
    if (!m_pParent) return 0;
    const TChessboard& parent = *m_pParent;
    const int to = m_lastMove.to, tf = to & 7, tr = to >> 3;
    const unsigned char code = parent.m_arBoard[m_lastMove.from];
    const unsigned char type = code & PT_MASK;
    if (type == PT_KING) return 0;
    for (int sq = 0; sq < 64; ++sq) {
        // This looks at the board after the move, where the moved piece has left its from-square,
        // so it does not count itself; its new square is skipped.
        if (sq == to || m_arBoard[sq] != code) continue;
        const int f = sq & 7, r = sq >> 3;
        bool reaches = false;
        if (type == PT_PAWN) {
            // Pawns count only for captures on an occupied square: for a white capture on d5 the
            // candidates stand on c4 and e4.
            const int behind = (code & WHITE) ? tr - 1 : tr + 1;
            reaches = r == behind && (f == tf - 1 || f == tf + 1) && parent.m_arBoard[to] != 0;
        } else if (type == PT_KNIGHT) {
            // A product of 2 arises only from one step by two, which is exactly a knight's jump.
            reaches = std::abs((f - tf) * (r - tr)) == 2;
        } else {
            const bool diagonal = (type & PT_BISHOP) && IsDiagonal(f, r, tf, tr);
            const bool line = (type & PT_ROOK) && (f == tf || r == tr);
            // The path is tested on the parent's board, where the moved piece still blocks: with
            // rooks on a1 and b1, b1 to d1 does not count the rook on a1.
            reaches = (diagonal || line) && IsPathClear(parent.m_arBoard, f, r, tf, tr);
        }
        if (!reaches) continue;
        const bool pinned = (code & WHITE)
                                ? parent.IsPinned((char)f, (char)r, (char)tf, (char)tr)
                                : parent.IsBlackPinned((char)f, (char)r, (char)tf, (char)tr);
        // A piece that is pinned against this move could not have played it, so it causes no
        // ambiguity.
        if (!pinned) set.Insert((unsigned char)sq);
    }
    return set.m_nCount;
}

// Writes an empty string for a node without a parent. The longest result is six characters, such
// as "Qa1:b2", plus the zero.
char* TChessboard::GetMoveShortDesc(char* buf) const
{
    buf[0] = 0;
    if (!m_pParent) return buf;
    const TMove& move = m_lastMove;
    TCustomSetOfSquares<23> set;
    set.m_nCount = 0;
    const unsigned char n = GetSamePiecesAbleToMoveAtSameSquare(set);
    // Disambiguation: the file, the rank when the other piece shares the file, or both.
    std::string disambiguation;
    // With rooks on a1 and f1, a move from a1 to d1 gives "Rad1"; with rooks on a1 and a5, a1 to
    // a3 gives "R1a3".
    if (n == 1)
        disambiguation = (set[0] & 7) == (move.from & 7) ? std::string(1, RankDigit(move.from))
                                                         : std::string(1, FileLetter(move.from));
    else if (n >= 2)
        disambiguation = {FileLetter(move.from), RankDigit(move.from)};

    unsigned char piece = m_arBoard[move.to];
    // The board already holds the promoted piece, so it is turned back into a pawn; otherwise the
    // text would start with the new piece's letter.
    if (move.PromotionType()) piece = (piece & WHITE) ? WP : BP;
    const unsigned char type = piece & PT_MASK;
    if (type == PT_KING && move.to - move.from == 2) return std::strcpy(buf, "0-0");
    if (type == PT_KING && move.from - move.to == 2) return std::strcpy(buf, "0-0-0");

    std::string text;
    if (type != PT_PAWN) text += FigureLetter(type);
    text += disambiguation;
    const bool capture = m_pParent->m_arBoard[move.to] != 0 && move.from != move.to;
    const bool pawnChangedFile = type == PT_PAWN && (move.from & 7) != (move.to & 7);
    if (capture || pawnChangedFile) {
        // A pawn capture is written "ed5", or "e:d5" when a second pawn could take there too, as
        // the file letter is then already in the disambiguation.
        if (type == PT_PAWN && disambiguation.empty())
            text += FileLetter(move.from);
        else
            text += ':';
    } else if (disambiguation.size() == 2) {
        text += '-';
    }
    text += FileLetter(move.to);
    text += RankDigit(move.to);
    if (move.PromotionType()) text += FigureLetter(move.PromotionType());
    return std::strcpy(buf, text.c_str());
}

void TChessboard::CopyMovesToClipboard(unsigned short plies) const
{
    try {
        const TChessboard* node = this;
        // Climbs until the parent has at least the given plies left, or is the root. With plies 6
        // and counts rising by one per parent, a start at 2 ends at the node with 5.
        if (node->m_nPliesLeft < plies)
            while (node->m_pParent && node->m_pParent->m_nPliesLeft < plies &&
                   node->m_pParent->m_pParent)
                node = node->m_pParent;
        if (!node->m_pParent || !g_pfnCopyMoveLineToClipboard) return;
        g_pfnCopyMoveLineToClipboard(*node);
    } catch (...) {
        // A failed copy is not worth stopping a search for.
    }
}

// Adds the en-passant replies to a double pawn step that was this node's last move. After e7-e5
// (52 to 36) the target is 44, e6, and the capturing pawns are looked for on 35 and 37, d5 and f5.
template <class TMap>
void TChessboard::TryAddEnPassantToMapPosDetails(TMap& details) const
{
    using TInner = typename TMap::mapped_type;
    using TKey = typename TInner::key_type;
    const int from = m_lastMove.from, to = m_lastMove.to;
    if (!m_pParent || std::abs(to - from) != 16 || (m_arBoard[to] & PT_MASK) != PT_PAWN) return;
    const bool white = IsWhiteToMove();
    const unsigned char pawn = white ? WP : BP;
    const int target = white ? to + 8 : to - 8;
    for (int side : {-1, 1}) {
        // On the a- and h-files the neighbouring index would wrap round to another rank.
        if ((side < 0 && (to & 7) == 0) || (side > 0 && (to & 7) == 7)) continue;
        // Bit 0x20 is ignored, so a pawn code that carries it still matches.
        if ((m_arBoard[to + side] & 0xDF) != pawn) continue;
        const TMove capture{(unsigned char)(to + side), (unsigned char)target, 0, 0};
        if (white ? IsWhiteEnPassantSelfDiscover<true>(capture)
                  : IsBlackEnPassantSelfDiscover<true>(capture))
            continue;
        // The entry is created only once a capture has passed the checks, so no empty inner map is
        // left behind.
        TInner& inner = details[0x8000];
        if constexpr (std::is_same_v<TKey, TMoveWithDescription>) {
            char text[8];
            capture.GetMoveDescription(text, pawn, true);
            inner.emplace(TMoveWithDescription(capture, text), (unsigned char)255);
        } else {
            inner.emplace(capture, (unsigned char)255);
        }
    }
}

template void TChessboard::TryAddEnPassantToMapPosDetails(std::map<uint16_t, std::map<TMove, unsigned char>>&) const;
template void TChessboard::TryAddEnPassantToMapPosDetails(
    std::map<uint16_t, std::map<TMoveWithDescription, unsigned char>>&) const;

// Only the first two characters count, the file in either case: "e4" gives 3 * 8 + 4 = 28. Null
// and short texts become -1 and fail the same board test as bad squares; the failure is a
// std::string, not a ChessException.
template <bool Reserved1, bool Reserved2>
char TChessboard::String2Square(const char* text)
{
    static_assert(Reserved1 && Reserved2);
    const std::string s = text ? text : "";
    const int file = s.size() >= 2 ? std::tolower((unsigned char)s[0]) - 'a' : -1;
    const int rank = s.size() >= 2 ? s[1] - '1' : -1;
    if (!OnBoard(file, rank))
        throw std::string("Error in String2Square() ") + s;
    return (char)(rank * 8 + file);
}

template char TChessboard::String2Square<true, true>(const char*);
