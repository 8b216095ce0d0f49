// Short algebraic notation read against a position: the moving piece is found on the board
// and the move is rewritten in the long form that the move maker reads ("Nbd7" -> "Nb8-d7",
// "exd" -> "e4-d5", "e8=Q" -> "e7-e8Q").
#include "chess/board/core/chessboard.h"

#include <cctype>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/notation/letters.h"
#include "chess/board/notation/move_readers.h"

namespace {

const char* const kFindPosFromError = "Error in FindPosFrom()";

bool IsFileLetter(char c)
{
    return c >= 'a' && c <= 'h';
}

bool IsRankDigit(char c)
{
    return c >= '1' && c <= '8';
}

// An upper-case letter of a bishop, rook, queen or knight in any accepted language.
bool IsUpperFigureLetter(char c)
{
    if (!std::isupper((unsigned char)c)) return false;
    const char canonical = ConvertToCanonicalFigureLetter(c, false);
    return canonical == 'B' || canonical == 'N' || canonical == 'Q' || canonical == 'R';
}

bool IsCaptureMark(char c)
{
    return c == ':' || c == 'x';
}

// A pawn of the colour (White or Black bit), the black pawn that may only capture included.
bool IsPawnOf(unsigned char code, unsigned char colour)
{
    return (code & (WHITE | BLACK | PT_MASK)) == (colour | PT_PAWN);
}

// The target square of a pawn capture written by files only ("exd", "ed"): the lowest rank at
// which a pawn of the side to move on the source file can take an opponent pawn (or take en
// passant) on the target file; failing that, any opponent piece. -1 when there is none.
int FindFilesOnlyCaptureTarget(const TChessboard& b, int sourceFile, int targetFile)
{
    const bool white = b.IsWhiteToMove();
    const unsigned char own = white ? WHITE : BLACK, opponent = white ? BLACK : WHITE;
    const int dir = white ? 1 : -1;
    const int enPassantRank = white ? 4 : 3;  // the capturing pawn's rank
    for (int pass = 0; pass < 2; ++pass)
        for (int rank = 1; rank <= 6; ++rank) {
            if (!IsPawnOf(b.m_arBoard[Sq(sourceFile, rank)], own)) continue;
            const int target = Sq(targetFile, rank + dir);
            const unsigned char victim = b.m_arBoard[target];
            if (pass == 1 ? (victim & opponent) != 0 : IsPawnOf(victim, opponent)) return target;
            if (pass == 0 && rank == enPassantRank && victim == 0 &&
                OpponentPawnJustDoubleStepped(b, Sq(targetFile, rank)))
                return target;
        }
    return -1;
}

}  // namespace

char TChessboard::FindPosFrom(unsigned char piece, char target, char hint) const
{
    if (piece < WHITE) piece |= IsWhiteToMove() ? WHITE : BLACK;
    const int t = (unsigned char)target;
    if (t > 63) throw std::string(kFindPosFromError);
    const bool white = (piece & WHITE) != 0;
    const unsigned char own = white ? WHITE : BLACK;
    const int tf = t & 7, tr = t >> 3;
    int candidates[16];
    int n = 0;
    auto add = [&](int file, int rank, bool pawn) {
        if (!OnBoard(file, rank) || n == 16) return;
        const unsigned char code = m_arBoard[Sq(file, rank)];
        if (pawn ? IsPawnOf(code, own) : code == piece) candidates[n++] = Sq(file, rank);
    };

    switch (piece & PT_MASK) {
        case PT_KING:
            return (char)(white ? WhiteKingSquare() : BlackKingSquare());
        case PT_PAWN: {
            const int dir = white ? 1 : -1;
            if (tr == (white ? 0 : 7)) throw std::string(kFindPosFromError);
            if (m_arBoard[t]) {
                // A capture: the pawns diagonally behind the target.
                add(tf - 1, tr - dir, true);
                add(tf + 1, tr - dir, true);
            } else if (IsPawnOf(m_arBoard[t - 8 * dir], own)) {
                add(tf, tr - dir, true);
            } else if (tr == (white ? 3 : 4) && m_arBoard[t - 8 * dir] == 0) {
                add(tf, tr - 2 * dir, true);  // the double step from the start rank
            } else if (tr == (white ? 5 : 2) && OpponentPawnJustDoubleStepped(*this, t - 8 * dir)) {
                add(tf - 1, tr - dir, true);  // en passant
                add(tf + 1, tr - dir, true);
            }
            break;
        }
        case PT_KNIGHT: {
            static const int jumps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                            {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
            for (const auto& j : jumps) add(tf + j[0], tr + j[1], false);
            break;
        }
        case PT_BISHOP:
        case PT_ROOK:
        case PT_QUEEN: {
            // The first piece met from the target along each of the piece's lines.
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const bool diagonal = df != 0 && dr != 0;
                    if ((df == 0 && dr == 0) || !(piece & (diagonal ? PT_BISHOP : PT_ROOK)))
                        continue;
                    const int s = FirstOccupied(m_arBoard, tf, tr, df, dr);
                    if (s >= 0) add(s & 7, s >> 3, false);
                }
            break;
        }
        default:
            break;
    }

    if (n == 1) return (char)candidates[0];
    // The hint keeps the candidates on its file or rank.
    auto keep = [&](auto&& pred) {
        int kept = 0;
        for (int i = 0; i < n; ++i)
            if (pred(candidates[i])) candidates[kept++] = candidates[i];
        n = kept;
    };
    if (IsFileLetter(hint))
        keep([&](int sq) { return (sq & 7) == hint - 'a'; });
    else if (IsRankDigit(hint))
        keep([&](int sq) { return (sq >> 3) == hint - '1'; });
    if (n == 1) return (char)candidates[0];
    // Short notation names no piece that is pinned off the line of its move (the writer leaves
    // such pieces out of its disambiguation too), so among several candidates those drop out.
    if (n > 1 && white == IsWhiteToMove())
        keep([&](int sq) {
            const char f = (char)(sq & 7), r = (char)(sq >> 3);
            return !(white ? IsPinned(f, r, (char)tf, (char)tr)
                           : IsBlackPinned(f, r, (char)tf, (char)tr));
        });
    if (n == 1) return (char)candidates[0];
    throw std::string(kFindPosFromError);
}

std::optional<std::string> TChessboard::ExtendMove(const char* text) const
{
    if (!text) return std::nullopt;
    // Leading blanks and tabs go before the tests that read positions in the text (the pawn's
    // file letter first, the capture mark second or third): the move reader skips them anyway,
    // and tested with them " Nf3" would be read while " e4", " exd5" and " Nxf3" were refused.
    while (*text == ' ' || *text == '\t') ++text;
    const std::string s = text;
    // Long forms and castling pass through unchanged.
    if (s.empty() || s.find('-') != std::string::npos) return std::nullopt;

    // The capture mark: the first ':', else the first 'x' followed by a letter or digit.
    size_t mark = s.find(':');
    if (mark == std::string::npos)
        for (size_t i = 0; i + 1 < s.size() && mark == std::string::npos; ++i)
            if (s[i] == 'x' && std::isalnum((unsigned char)s[i + 1])) mark = i;
    if (mark != std::string::npos) {
        if (mark != 1 && mark != 2) return std::nullopt;
        if (mark == 2) {
            // "Nbxd7", "R1:e2": a file letter, or a rank digit after a figure letter.
            if (s.size() < 4) return std::nullopt;
            if (!IsFileLetter(s[1]) && !IsRankDigit(s[1])) return std::nullopt;
            if (IsRankDigit(s[1]) && !IsUpperFigureLetter(s[0])) return std::nullopt;
        }
        if (mark + 1 >= s.size() || !IsFileLetter(s[mark + 1])) return std::nullopt;
    }

    // The piece: a pawn when the text starts with a file letter.
    const bool pawn = s.size() == 2 || IsFileLetter(s[0]);
    const unsigned char piece = pawn ? (unsigned char)PT_PAWN : FromFigureLetterExt(s[0]);

    // Trailing blanks, then check and mate marks (and a dangling capture mark).
    size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    while (end > 0 && (s[end - 1] == '#' || s[end - 1] == '+' || s[end - 1] == 'x')) --end;

    // The promotion suffix, with or without '=' ("e8=Q", "e8Q").
    char promotion = 0;
    while (end > 0 && IsUpperFigureLetter(s[end - 1])) {
        promotion = ConvertToCanonicalFigureLetter(s[end - 1], false);
        --end;
        if (end > 0 && s[end - 1] == '=') --end;
    }
    const std::string body = s.substr(0, end);
    if (body.size() < 2) return std::nullopt;

    // The target square and the hint that tells candidates apart.
    int target;
    char hint = ' ';
    int from = -1;
    const bool markedFiles = body.size() >= 3 && IsCaptureMark(body[body.size() - 2]);
    const bool bareFiles =
        pawn && body.size() == 2 && IsFileLetter(body[0]) && IsFileLetter(body[1]);
    if (markedFiles || bareFiles) {
        // A pawn capture by files only ("exd", "e:d", "ed"): the rank is looked up.
        const char source = body[body.size() - (markedFiles ? 3 : 2)];
        const char targetFile = body.back();
        if (!IsFileLetter(source) || !IsFileLetter(targetFile)) return std::nullopt;
        target = FindFilesOnlyCaptureTarget(*this, source - 'a', targetFile - 'a');
        if (target < 0) return std::nullopt;
        hint = source;
    } else {
        const char file = body[body.size() - 2], rank = body.back();
        if (!IsFileLetter(file) || !IsRankDigit(rank)) return std::nullopt;
        target = Sq(file - 'a', rank - '1');
        long pos = (long)body.size() - 3;
        if (pos >= 0 && IsCaptureMark(body[pos])) --pos;
        if (pos >= (pawn ? 0 : 1) && (IsFileLetter(body[pos]) || IsRankDigit(body[pos])))
            hint = body[pos];
        // The whole from-square before the target is a long form without its separator
        // ("Nb1d2", "e4d5": a pasted "Nb1xd2" loses its 'x' to the line reader). One hint
        // character would not tell two pieces on that rank apart; the square does, and the
        // long-form reader checks the piece that stands there.
        const long first = pawn ? 0 : 1;
        if (pos == first + 1 && IsFileLetter(body[first]) && IsRankDigit(body[pos]))
            from = Sq(body[first] - 'a', body[pos] - '1');
    }

    // The moving piece.
    if (from < 0) from = (unsigned char)FindPosFrom(piece, (char)target, hint);

    // The long form.
    std::string result;
    if (!pawn) result += ConvertToCanonicalFigureLetter(s[0], true);
    result += {(char)('a' + (from & 7)), (char)('1' + (from >> 3)), '-', (char)('a' + (target & 7)),
               (char)('1' + (target >> 3))};
    if (promotion) result += promotion;
    return result;
}
