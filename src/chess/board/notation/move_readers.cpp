// Moves typed by a user or pasted from elsewhere, read against a node and made in its child
// slot. Such moves go through the move makers used for moves from outside the search
// (mode 1), never the search's own: the search refuses moves that are pointless for a mate
// search (a capture leaving king and knight against king, for one) but legal in a game.
#include "chess/board/notation/move_readers.h"

#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/notation/letters.h"
#include "chess/problems/problem.h"
#include "chess/util/string_utils.h"

std::string g_sMakeMovesLastErrMsg;

bool OpponentPawnJustDoubleStepped(const TChessboard& b, int square)
{
    return b.IsWhiteToMove() ? b.HasBlackPawnJustDoubleStepped((unsigned char)square)
                             : b.HasWhitePawnJustDoubleStepped((unsigned char)square);
}

namespace {

const char* const kIllegalMove = "Illegal move";
const char* const kImproperMove = "Improper move description";

// A token of a line of moves this long is no move.
constexpr size_t kMaxMoveTokenLength = 15;

// Copies the node into its child record (the stack slot, or `local` without a stack) and
// makes the move there as a move from outside the search; the child, or null when the move
// maker refuses the move.
TChessboard* MakeInChildSlot(const TChessboard& node, TMove move, TChessboard& local)
{
    TChessboard* child = node.MakeChildCopy(local);
    const bool made = node.IsWhiteToMove()
                          ? child->MakeWhiteMove<1, false, false>(move)
                          : child->MakeBlackMove<1, false, false>(move, false) != 0;
    return made ? child : nullptr;
}

bool IsLastRank(int square, bool white)
{
    return (square >> 3) == (white ? 7 : 0);
}

// Reads "e2-e4", "Ng1-f3", "Nd4:e6", "e7-e8Q" for the side to move, checking what can be
// seen from the squares alone: the piece's kind and colour, the target, a free path for line
// moves and the promotion letter. False for anything else.
bool ReadLongForm(const TChessboard& b, const char* p, TMove& move)
{
    const size_t length = std::char_traits<char>::length(p);
    if (length < 5) return false;
    unsigned char type = PT_PAWN;
    if (std::isalpha((unsigned char)p[1])) {
        type = FromFigureLetterExt(p[0]);
        ++p;
        if (length < 6) return false;
    }
    if (p[0] < 'a' || p[0] > 'h' || p[1] < '1' || p[1] > '8' || p[3] < 'a' || p[3] > 'h' ||
        p[4] < '1' || p[4] > '8')
        return false;
    const int ff = p[0] - 'a', fr = p[1] - '1', tf = p[3] - 'a', tr = p[4] - '1';
    const bool white = b.IsWhiteToMove();
    const unsigned char own = white ? WHITE : BLACK;
    const unsigned char piece = b.m_arBoard[Sq(ff, fr)], captured = b.m_arBoard[Sq(tf, tr)];
    if ((piece & PT_MASK) != type || !(piece & own) || (captured & own)) return false;
    if (AreAligned(ff, fr, tf, tr) && !IsPathClear(b.m_arBoard, ff, fr, tf, tr)) return false;
    unsigned char promotion = 0;
    if (std::isalpha((unsigned char)p[5]) && p[5] != 'x') promotion = FromFigureLetter(p[5]);
    const bool promotes = type == PT_PAWN && IsLastRank(Sq(tf, tr), white);
    if (promotes != (promotion != 0)) return false;
    move = TMove{(unsigned char)Sq(ff, fr), (unsigned char)Sq(tf, tr), promotion, 0};
    return true;
}

// Reads "0-0", "O-O", "0-0-0", "O-O-O" (the whole text) for the side to move.
bool ReadCastling(const TChessboard& b, std::string_view text, TMove& move)
{
    const unsigned char king = b.IsWhiteToMove() ? 4 : 60;
    if (text == "0-0" || text == "O-O")
        move = TMove{king, (unsigned char)(king + 2), 0, 0};
    else if (text == "0-0-0" || text == "O-O-O")
        move = TMove{king, (unsigned char)(king - 2), 0, 0};
    else
        return false;
    return true;
}

// Whether the piece on `from` can go to `to` as far as the typed-move reader tells: it stands
// as a plain entry (neither pinned nor behind another attacker) in the list of own pieces
// attacking `to`, or it is a pawn stepping forward onto an empty square.
bool IsReachable(const TChessboard& b, int from, int to)
{
    const bool white = b.IsWhiteToMove();
    unsigned char attackers[64];
    const char file = (char)(to & 7), rank = (char)(to >> 3);
    using TB = TChessboard;
    const unsigned char n =
        white ? b.IsSquareAttackedByWhite3<TB::INCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS,
                                           TB::INCL_BATTERIES>(file, rank, attackers)
              : b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS,
                                           TB::INCL_BATTERIES>(file, rank, attackers);
    for (int i = 0; i < n; ++i)
        if (attackers[i] == from) return true;
    if ((b.m_arBoard[from] & PT_MASK) != PT_PAWN || b.m_arBoard[to]) return false;
    const int dir = white ? 8 : -8;
    if (to == from + dir) return true;
    const bool onStartRank = (from >> 3) == (white ? 1 : 6);
    return onStartRank && to == from + 2 * dir && b.m_arBoard[from + dir] == 0;
}

}  // namespace

TMove TChessboard::GetMoveFromString(char* text, bool makeIt) const
{
    // The trimmed text; one of blanks only is too short for a long form.
    if (!text || !*text) throw ChessException("Empty string");
    const std::string s = Trim(text);

    // Short forms are not read here.
    size_t mark = s.find(':');
    if (mark == std::string::npos) mark = s.find('x');
    if (mark == 0) throw ChessException(kImproperMove);
    if (s[0] != '0') {
        const bool shortForm = mark == std::string::npos
                                   ? s.size() <= 4
                                   : s.size() < 5 || std::isalpha((unsigned char)s[mark - 1]);
        if (shortForm) throw ChessException("Short notation not supported.");
    }

    // The squares.
    const bool white = IsWhiteToMove();
    const unsigned char own = white ? WHITE : BLACK;
    TMove move;
    move.FromString(s.c_str(), white);
    const int from = move.from, to = move.to;
    const unsigned char piece = m_arBoard[from];
    const bool pawn = (piece & PT_MASK) == PT_PAWN;

    if (s[0] == '0') {
        // Castling: the king must stand on its square; the rest is the legality check below.
        if (piece != (own | PT_KING)) throw ChessException(kImproperMove);
    } else {
        // The piece named (or a pawn) stands on the from-square.
        unsigned char expected = own | PT_PAWN;
        if (s.size() >= 4 && std::isalpha((unsigned char)s[0]) &&
            std::isalpha((unsigned char)s[1])) {
            try {
                expected = own | FromFigureLetter(s[0]);
            } catch (const std::string&) {
                throw ChessException(kImproperMove);
            }
        }
        const bool pieceMatches = expected == (own | PT_PAWN)
                                      ? (piece & (WHITE | BLACK | PT_MASK)) == expected
                                      : piece == expected;
        if (!pieceMatches) throw ChessException(kImproperMove);
        // Not onto an own piece.
        if (m_arBoard[to] & own) throw ChessException(kImproperMove);
        // The piece can get there.
        if (!IsReachable(*this, from, to)) throw ChessException(kIllegalMove);
        // A pawn changing file onto an empty square takes en passant.
        if (pawn && (from & 7) != (to & 7) && !m_arBoard[to] && !OpponentPawnJustDoubleStepped(*this, white ? to - 8 : to + 8))
            throw ChessException(kIllegalMove);
        // A promotion letter belongs to a pawn reaching the last rank only.
        if (move.PromotionType() && !(pawn && IsLastRank(to, white)))
            throw ChessException(kIllegalMove);
    }

    // The move must not leave the own king in check (nor break a castling rule): it is
    // checked as every move from outside the search is, a missing promotion taken as a queen.
    TMove checked = move;
    if (pawn && IsLastRank(to, white) && !checked.PromotionType()) checked.promotion = PT_QUEEN;
    if (!IsMoveValid(checked)) throw ChessException(kIllegalMove);

    // Made in the child slot.
    if (makeIt && m_nPliesLeft > 0) {
        TChessboard local;
        if (!MakeInChildSlot(*this, move, local)) throw ChessException(kIllegalMove);
    }
    return move;
}

TChessboard* TChessboard::MakeMove(const char* text, void (*onMove)(TMove, int))
{
    try {
        // Short forms become long forms.
        const std::optional<std::string> extended = ExtendMove(text);
        const char* p = extended ? extended->c_str() : text;
        // The child lives in the stack slot, so a node without one makes no move.
        if (!p || m_nPliesLeft == 0 || !m_pStack) return nullptr;
        // Castling or the long form.
        while (*p == ' ') ++p;
        TMove move{0, 0, 0, 0};
        const bool castling = *p == '0' || (p[0] == 'O' && p[1] == '-');
        if (!(castling ? ReadCastling(*this, p, move) : ReadLongForm(*this, p, move)))
            return nullptr;
        // A legal move, made in the child slot.
        if (!IsMoveValid(move)) return nullptr;
        TChessboard local;
        TChessboard* child = MakeInChildSlot(*this, move, local);
        if (!child) return nullptr;
        if (onMove) onMove(move, -1);
        return child;
    } catch (...) {
        return nullptr;
    }
}

template <bool Reserved>
TChessboard* TChessboard::MakeMoves(const char* text, void (*onMove)(TMove, int), void (*onStart)(),
                                    void (*onFail)())
{
    static_assert(Reserved);
    // Move numbers, checks, annotations and capture marks go.
    g_sMakeMovesLastErrMsg.clear();
    std::string line = text ? text : "";
    std::string stripped = SkipMoveNumbers<false, true, false, false>(line);
    if (stripped.size() < line.size()) line = std::move(stripped);
    if (onStart) onStart();
    if (line.empty()) return nullptr;

    // The child slots overwritten, with what they held, to be put back after a failure.
    std::vector<std::pair<TChessboard*, TChessboard>> saved;
    auto fail = [&]() -> TChessboard* {
        if (onFail) onFail();
        for (const auto& [slot, copy] : saved) *slot = copy;
        return nullptr;
    };

    // Move by move.
    int expected = 1;
    TChessboard* node = this;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    for (;;) {
        skipBlanks();
        if (i == line.size()) return node;
        const std::string number = std::to_string(expected) + ".";
        if (line.compare(i, number.size(), number) == 0) {
            i += number.size();
            skipBlanks();
        }
        // The token runs up to the next blank: tabs are skipped before a token or a move
        // number, but do not end a token.
        size_t end = line.find(' ', i);
        if (end == std::string::npos) end = line.size();
        const std::string token = line.substr(i, end - i);
        i = end;
        if (token.size() >= kMaxMoveTokenLength) return fail();
        if (onMove && node->m_pStack) {
            TChessboard local;
            TChessboard* slot = node->MakeChildCopy(local);
            saved.emplace_back(slot, *slot);
        }
        TChessboard* child = node->MakeMove(token.c_str(), onMove);
        if (!child) {
            if (node->m_nPliesLeft == 0)
                g_sMakeMovesLastErrMsg = "Stipulation too low to make all the moves";
            return fail();
        }
        node = child;
        if (node->IsWhiteToMove()) ++expected;
    }
}

template TChessboard* TChessboard::MakeMoves<true>(const char*, void (*)(TMove, int), void (*)(),
                                                   void (*)());
