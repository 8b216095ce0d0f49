#include "chess/search/white_ordering/sort_indications.h"

#include <cctype>
#include <utility>

#include "chess/board/core/chessboard.h"
#include "chess/board/notation/letters.h"
#include "chess/util/ui_texts.h"

namespace {

std::string InvalidText()
{
    return g_lCurrentLanguage == 0 ? "Niepoprawny opis SortIndication"
                                   : "Invalid description of SortIndication";
}

[[noreturn]] void ThrowInvalid(const char* text)
{
    throw InvalidText() + ": " + text;
}

bool IsLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A square of two characters, numbered file + 8 x rank in 8 bits. A to square whose number
// lies beyond the board (e9, e0, i9) is returned as it is: the reader refuses it with the short
// message only once the promotion letter and the end of the text have been read. Any other file
// outside a-h or rank outside 1-8 is refused with the text at once: as a to square it would read
// as another square (i1 would be a2), and so would a from square, or as no condition at all (h0
// is 255). A from square beyond the board (e9-e4) is refused as well, though it would match no
// move: the written text carries no from square above h8, so the indication saved in the
// problem file would read back as "e4", which indicates every move to e4 where the text typed
// indicated none.
unsigned char ReadSquare(const char* p, const char* text, bool toSquare = false)
{
    const char file = static_cast<char>(std::tolower(static_cast<unsigned char>(p[0])));
    const unsigned char square = static_cast<unsigned char>((file - 'a') + 8 * (p[1] - '1'));
    if (toSquare && square >= 64) return square;
    if (file < 'a' || file > 'h' || p[1] < '1' || p[1] > '8') ThrowInvalid(text);
    return square;
}

// The letter the reader takes back as the piece type, for the moving piece and the promotion
// alike: FigureLetter gives the pawn a blank, which would end the text early, so its is "p".
char IndicationLetter(unsigned char type)
{
    return type == PT_PAWN ? 'p' : FigureLetter(type);
}

// The move number before the dot: leading blanks and a sign, then decimal digits (none give 0),
// whatever follows ignored; a number beyond 16 bits is refused before it can overflow.
int16_t ReadMoveNumber(const std::string& digits, const char* text)
{
    size_t i = digits.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    const bool negative = digits[i] == '-';
    if (digits[i] == '-' || digits[i] == '+') ++i;
    int32_t value = 0;
    for (; i < digits.size() && IsDigit(digits[i]); ++i) {
        value = value * 10 + (digits[i] - '0');
        if (value > 32768 || (!negative && value > 32767)) ThrowInvalid(text);
    }
    return static_cast<int16_t>(negative ? -value : value);
}

void WriteSquare(std::string& out, unsigned char square)
{
    out += static_cast<char>('a' + (square & 7));
    out += static_cast<char>('1' + (square >> 3));
}

std::string Trim(const std::string& text)
{
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
}

unsigned char CountLetters(const std::string& text)
{
    unsigned count = 0;
    for (char c : text) count += IsLetter(c) ? 1 : 0;
    return static_cast<unsigned char>(count > 255 ? 255 : count);
}

unsigned char CheckLevel(const TChessboard& child)
{
    const unsigned char checker = child.m_chBlackKingChecker;
    return checker == NO_SQUARE ? 0 : checker == 64 ? 2 : 1;
}

bool SameMove(const TMove& a, const TMove& b)
{
    return a.from == b.from && a.to == b.to && a.PromotionType() == b.PromotionType();
}

// Whether the plies played before `node` (whose last move is the newest) begin with the
// variant's first `plies` moves.
bool LineFollowsVariant(const TChessboard* node, const TVariant& variant, int plies)
{
    if (plies > (int)variant.m_vecMoves.size()) return false;
    for (int i = plies - 1; i >= 0; --i) {
        if (!node || !node->m_pParent) return false;
        if (!SameMove(node->m_lastMove, variant.m_vecMoves[i])) return false;
        node = node->m_pParent;
    }
    return true;
}

// A FEN board pattern against a position: digits cover squares that are empty or hold a
// black pawn, letters the piece of the letter table.
bool PatternMatches(const std::string& pattern, const TChessboard& node)
{
    size_t i = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int file = 0;
        while (file < 8) {
            if (i >= pattern.size()) return false;
            const char c = pattern[i++];
            if (IsDigit(c)) {
                for (int k = 0; k < c - '0'; ++k, ++file) {
                    if (file > 7) return false;
                    const unsigned char piece = node.m_arBoard[rank * 8 + file];
                    if (piece != 0 && piece != BP) return false;
                }
            } else {
                if (node.m_arBoard[rank * 8 + file] != g_arLetterToPiece[(unsigned char)c])
                    return false;
                ++file;
            }
        }
        ++i;  // the rank separator
    }
    return true;
}

// Hands `visit(s, key)` the indications a white move numbered n is read against: first those
// of its own number, then those for every move (number 0; a move numbered 0 reads them once).
// The first visit that answers true ends the reading, and the answer is true.
template <class TVisit>
bool AnyIndicationOf(const std::map<int16_t, std::vector<TSortIndication>>& groups, int16_t n,
                     TVisit&& visit)
{
    for (int pass = 0; pass < 2; ++pass) {
        const int16_t key = pass == 0 ? n : 0;
        if (pass == 1 && n == 0) break;
        const auto group = groups.find(key);
        if (group == groups.end()) continue;
        for (const TSortIndication& s : group->second)
            if (visit(s, key)) return true;
    }
    return false;
}

}  // namespace

int16_t WhiteMoveNumber(const TChessboard& node)
{
    return static_cast<int16_t>((node.m_nTaskPlies - node.m_nPliesLeft) / 2 + 1);
}

void TSortIndication::FromString(const char* text)
{
    // An empty text; blanks at both ends.
    if (*text == 0) throw InvalidText();
    std::string rest = Trim(text);

    // Check marks, the safe mark and the negation.
    m_cCheck = 0;
    if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "++") == 0) {
        m_cCheck = 2;
        rest.resize(rest.size() - 2);
    } else if (!rest.empty() && rest.back() == '+') {
        m_cCheck = 1;
        rest.pop_back();
    }
    m_bSafe = !rest.empty() && rest.back() == '*';
    if (m_bSafe) rest.pop_back();
    size_t pos = 0;
    m_bNot = !rest.empty() && rest[0] == '~';
    if (m_bNot) pos = 1;

    // The move number before the first dot.
    m_shMoveNumber = 0;
    const size_t dot = rest.find('.', pos);
    if (dot != std::string::npos) {
        m_shMoveNumber = ReadMoveNumber(rest.substr(pos, dot - pos), text);
        pos = dot + 1;
    }
    while (pos < rest.size() && rest[pos] == ' ') ++pos;

    // A piece letter is a letter not followed by a digit.
    m_cPiece = 0;
    if (pos < rest.size() && IsLetter(rest[pos]) &&
        (pos + 1 >= rest.size() || !IsDigit(rest[pos + 1]))) {
        m_cPiece = static_cast<unsigned char>(WHITE | FromFigureLetter(rest[pos]));
        ++pos;
    }

    // Castling.
    m_cPromotion = 0;
    if (pos < rest.size() && rest[pos] == '0') {
        const std::string castling = rest.substr(pos);
        if (castling != "0-0" && castling != "0-0-0") ThrowInvalid(text);
        m_cFrom = 4;
        m_cTo = castling.size() == 3 ? 6 : 2;
        m_cCapture = 0;
        return;
    }

    // The from square, when a separator follows somewhere, and the separator.
    m_cFrom = 255;
    if (rest.size() - pos >= 2 && IsLetter(rest[pos]) &&
        rest.find_first_of(":>-", pos) != std::string::npos) {
        m_cFrom = ReadSquare(rest.c_str() + pos, text);
        pos += 2;
    }
    m_cCapture = -1;
    if (pos < rest.size()) {
        if (rest[pos] == '-') {
            ++pos;
        } else if (rest[pos] == '>') {
            m_cCapture = 0;
            ++pos;
        } else if (rest[pos] == ':') {
            m_cCapture = 1;
            ++pos;
        }
    }

    // The to square and a promotion letter.
    if (rest.size() - pos < 2 || !IsLetter(rest[pos])) ThrowInvalid(text);
    m_cTo = ReadSquare(rest.c_str() + pos, text, true);
    pos += 2;
    if (pos < rest.size() && IsLetter(rest[pos])) m_cPromotion = FromFigureLetter(rest[pos++]);

    // Nothing may follow.
    if (pos < rest.size())
        throw std::string("Move description too long (note that moves should be separated with a "
                          "comma or semicolon)");
    if (m_cTo >= 64) throw InvalidText();
}

std::string TSortIndication::ToString() const
{
    std::string out;
    if (m_bNot) out += '~';
    if (m_shMoveNumber != 0) out += std::to_string(m_shMoveNumber) + '.';
    if (m_cPiece != 0) out += IndicationLetter(m_cPiece & PT_MASK);
    if (m_cFrom < 64) WriteSquare(out, m_cFrom);
    if (m_cCapture == 1)
        out += ':';
    else if (m_cCapture == 0)
        out += '>';
    else if (m_cFrom < 64)
        out += '-';
    WriteSquare(out, m_cTo);
    if (m_cPromotion != 0) out += IndicationLetter(m_cPromotion);
    if (m_bSafe) out += '*';
    if (m_cCheck >= 1) out += '+';
    if (m_cCheck >= 2) out += '+';
    return out;
}

bool operator!=(const TSortIndication& a, const TSortIndication& b)
{
    return a.m_cPiece != b.m_cPiece || a.m_cFrom != b.m_cFrom || a.m_cTo != b.m_cTo ||
           a.m_cCapture != b.m_cCapture || a.m_cCheck != b.m_cCheck ||
           a.m_cPromotion != b.m_cPromotion || a.m_shMoveNumber != b.m_shMoveNumber ||
           a.m_bNot != b.m_bNot || a.m_bSafe != b.m_bSafe ||
           a.m_bCheckPreviousMoves != b.m_bCheckPreviousMoves ||
           a.m_strPosition != b.m_strPosition || a.m_pVariant != b.m_pVariant;
}

bool operator!=(const TSortIndications& a, const TSortIndications& b)
{
    if (a.m_mapIndications.size() != b.m_mapIndications.size()) return true;
    for (auto ia = a.m_mapIndications.begin(), ib = b.m_mapIndications.begin();
         ia != a.m_mapIndications.end(); ++ia, ++ib) {
        if (ia->second.size() != ib->second.size()) return true;
        for (size_t i = 0; i < ia->second.size(); ++i)
            if (ia->second[i] != ib->second[i]) return true;
    }
    return false;
}

TSortIndications& TSortIndications::operator=(const TSortIndications& other)
{
    if (this == &other) return *this;
    m_mapIndications = other.m_mapIndications;
    m_setVariants = other.m_setVariants;
    m_bHasUnnumbered = other.m_bHasUnnumbered;
    m_cMaxPositionPieces = other.m_cMaxPositionPieces;
    Rebind(m_setVariants);
    return *this;
}

// Points every variant-made indication at the copy of its variant in `variants` (variants are
// ordered by name, so the copy is found by the name of the one pointed at now).
void TSortIndications::Rebind(const std::set<TVariant>& variants)
{
    for (auto& group : m_mapIndications)
        for (TSortIndication& indication : group.second)
            if (indication.m_pVariant) {
                const auto it = variants.find(*indication.m_pVariant);
                indication.m_pVariant = it == variants.end() ? nullptr : &*it;
            }
}

void TSortIndications::clear()
{
    m_mapIndications.clear();
    m_setVariants.clear();
    m_bHasUnnumbered = false;
    m_cMaxPositionPieces = 0;
}

void TSortIndications::Add(const TSortIndication& indication)
{
    m_mapIndications[indication.m_shMoveNumber].push_back(indication);
    if (indication.m_shMoveNumber == 0) m_bHasUnnumbered = true;
    const unsigned char letters = CountLetters(indication.m_strPosition);
    if (letters > m_cMaxPositionPieces) m_cMaxPositionPieces = letters;
}

void TSortIndications::AddFromVariant(const TVariant& variant)
{
    // A variant of a name stored already is represented by the stored copy.
    const TVariant* stored = &*m_setVariants.insert(variant).first;
    TVariant numbered(variant);
    numbered.AddMoveNumbers();
    if (numbered.m_vecMoves.empty()) return;
    // White's moves from the last one back to the first, each with the number its text carries.
    for (size_t i = (numbered.m_vecMoves.size() - 1) & ~size_t{1};; i -= 2) {
        TSortIndication indication;
        indication.m_bCheckPreviousMoves = false;
        indication.FromString(numbered.m_vecMoves[i].m_strDescription.c_str());
        indication.m_pVariant = stored;
        Add(indication);
        if (i == 0) break;
    }
}

void TSortIndications::FromString(const std::string& text)
{
    TSortIndications kept(*this);
    clear();
    try {
        const std::string trimmed = Trim(text);
        if (trimmed.empty()) return;
        const char separator = trimmed.find(',') != std::string::npos ? ',' : ';';
        size_t begin = 0;
        for (;;) {
            const size_t end = trimmed.find(separator, begin);
            TSortIndication indication;
            indication.FromString(Trim(trimmed.substr(begin, end - begin)).c_str());
            Add(indication);
            if (end == std::string::npos) break;
            begin = end + 1;
        }
    } catch (...) {
        *this = kept;
        throw;
    }
}

std::string TSortIndications::ToString() const
{
    std::string out;
    for (const auto& group : m_mapIndications)
        for (const TSortIndication& indication : group.second) {
            if (!out.empty()) out += "; ";
            out += indication.ToString();
        }
    return out;
}

void TSortIndications::MakeMirror()
{
    std::set<TVariant> mirrored;
    for (TVariant variant : m_setVariants) {
        variant.MakeMirror();
        mirrored.insert(std::move(variant));
    }
    for (auto& group : m_mapIndications)
        for (TSortIndication& indication : group.second) {
            if (indication.m_cFrom != 255) indication.m_cFrom ^= 7;
            indication.m_cTo ^= 7;
        }
    // Mirroring keeps the names, so each indication finds its variant's mirrored copy; moving
    // the set keeps the addresses of its elements.
    Rebind(mirrored);
    m_setVariants = std::move(mirrored);
}

template <bool givenFacts>
signed char TSortIndications::Match(int16_t n, const TMove& move, unsigned char piece,
                                    unsigned char capture, unsigned char check,
                                    const TChessboard* child) const
{
    const TChessboard* parent = child ? child->m_pParent : nullptr;
    if constexpr (!givenFacts) {
        piece = parent->m_arBoard[move.from];
        capture = parent->m_arBoard[move.to] != 0 ||
                  (piece == WP && (move.from & 7) != (move.to & 7));
        check = CheckLevel(*child);
    }
    signed char answer = 0;
    AnyIndicationOf(m_mapIndications, n, [&](const TSortIndication& s, int16_t key) {
        if (s.m_cTo != move.to) return false;
        if (s.m_cFrom != 255 && s.m_cFrom != move.from) return false;
        if (s.m_cCapture != -1 && s.m_cCapture != (capture ? 1 : 0)) return false;
        if (s.m_cPiece != 0 && s.m_cPiece != piece) return false;
        if (check < s.m_cCheck) return false;
        if (s.m_cPromotion != 0 && s.m_cPromotion != move.PromotionType()) return false;
        if (s.m_bCheckPreviousMoves && child && !AllPreviousMovesMatch(key, child)) return false;
        if (s.m_pVariant && s.m_shMoveNumber >= 2 &&
            !LineFollowsVariant(parent, *s.m_pVariant, 2 * s.m_shMoveNumber - 2))
            return false;
        if (!s.m_strPosition.empty() && parent && !PatternMatches(s.m_strPosition, *parent))
            return false;
        if (s.m_bSafe && child &&
            child->CouldBlackCapture<false, 0, false>((char)(move.to & 7), (char)(move.to >> 3)))
            return false;
        if (s.m_bNot) answer = -1;
        else if (s.m_strPosition.empty()) answer = 1;
        else answer = static_cast<signed char>(CountLetters(s.m_strPosition));
        return true;
    });
    return answer;
}

signed char TSortIndications::IsIndicated(int16_t n, const TMove& move,
                                          const TChessboard* child) const
{
    return Match<false>(n, move, 0, 0, 0, child);
}

signed char TSortIndications::IsIndicated(int16_t n, const TMove& move, unsigned char piece,
                                          unsigned char capture, unsigned char check,
                                          const TChessboard* child) const
{
    return Match<true>(n, move, piece, capture, check, child);
}

bool TSortIndications::AllPreviousMovesMatch(int16_t n, const TChessboard* child) const
{
    if (empty()) return true;
    auto it = m_mapIndications.lower_bound(n);
    while (it != m_mapIndications.begin()) {
        --it;
        const int16_t k = it->first;
        if (k <= 0) break;
        for (int i = 0; i < 2 * (n - k); ++i) {
            if (!child) return false;
            child = child->m_pParent;
        }
        if (!child || !child->m_pParent) return false;
        if (IsIndicated(k, child->m_lastMove, child) == 0) return false;
        n = k;
    }
    return true;
}

TMove TSortIndications::GetIndicated(const TChessboard* node) const
{
    const int16_t n = WhiteMoveNumber(*node);
    TMove indicated{0, 0, 0, 0};
    AnyIndicationOf(m_mapIndications, n, [&](const TSortIndication& s, int16_t) {
        if (node->m_pParent) {
            if (!s.m_pVariant) return false;
            if (s.m_shMoveNumber > 1 &&
                !LineFollowsVariant(node, *s.m_pVariant, 2 * s.m_shMoveNumber - 2))
                return false;
        }
        indicated = TMove{s.m_cFrom, s.m_cTo, s.m_cPromotion, 0};
        return true;
    });
    return indicated;
}
