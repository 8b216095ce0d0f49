// The list of black figures that must stay blocked: entries added during the search, the
// maintainability probes that try a heuristics setting for a few moves, and the additional
// tokens of predefined settings for known compositions.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chess/problems/predefined_settings.h"
#include "chess/problems/problem.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/ui_texts.h"

namespace {

// Follows the square back towards the root: each move that ended on it moves it to the
// move's from-square. The root square of the piece standing on square in node.
unsigned char TraceToRoot(const TChessboard& node, unsigned char square)
{
    for (const TChessboard* n = &node; n->m_pParent; n = n->m_pParent)
        if (!n->m_lastMove.IsNull() && n->m_lastMove.to == square) square = n->m_lastMove.from;
    return square;
}

// Whether the piece on square was a black pawn on the line: checking the node's own move and
// every second move above it (Black's moves), it stood as a black pawn on the from-square.
bool FigureWasPawn(const TChessboard& node, unsigned char square)
{
    const TChessboard* n = &node;
    while (n && n->m_pParent) {
        const TMove& m = n->m_lastMove;
        if (!m.IsNull() && m.to == square) {
            const unsigned char before = n->m_pParent->m_arBoard[m.from];
            if ((before & BLACK) && (before & PT_MASK) == PT_PAWN) return true;
            square = m.from;
        }
        n = n->m_pParent->m_pParent;
    }
    return false;
}

// The search behind the probes: whether Black can reach, within `depth` plies, a line in
// which the heuristics are broken (the doubtful search, a mate in one answering at once).
bool RunMaintainabilitySearch(TChessboard& node, unsigned char depth)
{
    return node.m_pStack && node.LookForQuickerMateDoubtful(2, depth, true) != 0;
}

int CountWhiteFigures(const unsigned char* c)
{
    return c[TChessboard::PC_WQ] + c[TChessboard::PC_WR] + c[TChessboard::PC_WB] +
           c[TChessboard::PC_WN];
}
int CountBlackFigures(const unsigned char* c)
{
    return c[TChessboard::PC_BQ] + c[TChessboard::PC_BR] + c[TChessboard::PC_BB] +
           c[TChessboard::PC_BN];
}

// Reads a decimal integer as the tokens do: leading blanks and a sign, digits up to the first
// other character, no digits 0.
long ReadDecimal(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

// A decimal argument within [lo, hi]; false for one outside it (strtol saturates, so a number
// of any length is judged before any arithmetic on it).
bool ReadDecimalWithin(const std::string& text, long lo, long hi, long& value)
{
    value = ReadDecimal(text);
    return value >= lo && value <= hi;
}

// The text between the token's opening "name(" and its first ")"; false without a ")".
bool Argument(const std::string& token, size_t prefix, std::string& out)
{
    const size_t close = token.find(')', prefix);
    if (close == std::string::npos) return false;
    out = token.substr(prefix, close - prefix);
    return true;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return i == a.size() && !b[i];
}

// Shows the text in an information box; a window system that cannot show it loses the text.
void TellUser(const std::string& text)
{
    try {
        MessageBoxWxW(0, std::wstring(text.begin(), text.end()).c_str(), LangInformationCaption(),
                      MB_ICONINFORMATION);
    } catch (...) {
    }
}

}  // namespace

void ListBlockedBlackFigures(TChessboard& b, TChessboard::TThreadInfo& info)
{
    info.m_nDLFUCount = b.FindBlockedBlackFigures(info.m_arDLFUSquares, false);
    const int used = std::min<int>(info.m_nDLFUCount, 8);
    std::fill(info.m_arDLFUSquares + used, info.m_arDLFUSquares + 8, (unsigned char)255);
    std::fill(info.m_arDLFUOrigSquares + used, info.m_arDLFUOrigSquares + 8, (unsigned char)255);
}

template <bool Reserved, bool recompute>
signed char TChessboard::TryAddToDLFU(char squareArg)
{
    const unsigned char s = (unsigned char)squareArg;
    TThreadInfo& info = GetThreadInfo();
    const bool atRoot = m_nPliesLeft == m_nTaskPlies;
    const bool auxParent = m_pProblem && m_pProblem->m_bAuxMate && m_pParent;
    const bool wasOn = (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0;

    // Already listed (one of the node's eight squares), or switch the rule on.
    if (wasOn) {
        for (const unsigned char listed : m_arDLFUSquares)
            if (listed == s) return -1;
    } else {
        m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        if (!atRoot) {
            info.m_shDLFUDynamicStartPlies = m_nPliesLeft;
            info.m_bDLFUFromRoot = 0;
            if (IsBlackPawnCode(m_arBoard[s]) || FigureWasPawn(*this, s)) info.m_bDLFUInclPawns = 1;
        }
    }
    // At the root the pawn flag follows the piece itself.
    if (atRoot && (IsBlackPawnCode(m_arBoard[s]) || (auxParent && FigureWasPawn(*this, s))))
        info.m_bDLFUInclPawns = 1;

    // The word may have changed: the parameters word follows it whatever happens next.
    auto finish = [&](signed char result) {
        if (recompute) m_nHeuristicsParams = CalcHeuristicsParams<false>();
        return result;
    };
    // Refused pawns and a full list.
    const bool pawnLike = IsBlackPawnCode(m_arBoard[s]) ||
                          ((!atRoot || auxParent) && FigureWasPawn(*this, s));
    if (pawnLike && !info.m_bDLFUInclPawns) return finish(-1);
    if (info.m_nDLFUCount >= 8) return finish(-1);

    // Append.
    const unsigned char i = info.m_nDLFUCount++;
    info.m_arDLFUSquares[i] = s;
    info.m_arDLFUOrigSquares[i] = TraceToRoot(*this, s);
    m_arDLFUSquares[i] = s;
    return finish((signed char)i);
}

bool TChessboard::DoesHeuristicsLookMaintainable(uint32_t word, TMaintainabilityCache* cache,
                                                 unsigned char depth)
{
    TThreadInfo& info = GetThreadInfo();
    TProblem* problem = m_pProblem;
    // Everything the trial changes comes back on every way out, a throw included.
    struct TRestore {
        TChessboard& node;
        TThreadInfo& info;
        TProblem* problem;
        uint32_t word, params;
        unsigned char flags;
        unsigned char safeMode;
        bool allowExc;
        uint8_t dontLetKingMove, allowExcFlag;
        uint16_t deferLimit;
        uint8_t almostStrictSquare;
        uint16_t almostStrictPly;
        ~TRestore()
        {
            if (allowExc) {
                --info.m_nAllowExcTestNesting;
                info.m_bKeepKingOnEdgeStrict = dontLetKingMove;
                info.m_bKeepKingOnEdgeAlmostStrict = allowExcFlag;
                // The probe's search may mark a deferred edge check of its own lines.
                info.m_shEdgeM = deferLimit;
                info.m_cAlmostStrictSquare = almostStrictSquare;
                info.m_shAlmostStrictPly = almostStrictPly;
            }
            if (problem) problem->m_bSafeMode = safeMode;
            node.m_nSpecialHeuristics = word;
            node.m_byFlags = flags;
            node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
            (void)params;
        }
    } restore{*this, info, problem, m_nSpecialHeuristics, m_nHeuristicsParams, m_byFlags,
              problem ? problem->m_bSafeMode.load() : (unsigned char)0, false,
              info.m_bKeepKingOnEdgeStrict, info.m_bKeepKingOnEdgeAlmostStrict, info.m_shEdgeM,
              info.m_cAlmostStrictSquare, info.m_shAlmostStrictPly};

    // The trial word; the key white figure stays with the edge heuristic, at the root only
    // when the position is no sweeping-rook zugzwang (whose rook is no key figure to keep).
    uint32_t trial = word;
    if ((word & SH_KEEPKINGONTHEEDGE) && (restore.word & SH_KEYWHITEFIGURE) &&
        (m_nPliesLeft != m_nTaskPlies || !ShouldUseSweepingWhiteRook()))
        trial |= SH_KEYWHITEFIGURE;
    m_nSpecialHeuristics = trial;
    // No one-colour play, safe mode.
    m_byFlags = (unsigned char)(m_byFlags & ~3u);
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    if (problem) problem->m_bSafeMode = 1;
    // The allow-exception form of the strict edge.
    if ((trial & SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict && info.m_bKeepKingOnEdgeAlmostStrict) {
        ++info.m_nAllowExcTestNesting;
        restore.allowExc = true;
    }
    return DoesHeuristicsLookMaintainable(cache, depth);
}

bool TChessboard::DoesHeuristicsLookMaintainable(TMaintainabilityCache* cache, unsigned char depth)
{
    TThreadInfo& info = GetThreadInfo();
    const unsigned char* c = m_arPieceCount;
    // The pieces the board holds, a pawn held by the no-advance mark among them: it has no
    // piece count, but it is one of the men that make the position larger than a race.
    int pieces = 2 + HeldBlackPawnCount();
    for (int i = 0; i < 10; ++i) pieces += c[i];

    // A miniature pawn race.
    bool race = false;
    if (pieces <= 7) {
        int n = 0;
        for (int sq = 0; sq < 64; ++sq)
            n += (m_arBoard[sq] == WP && RankOf(sq) == 6) || (IsBlackPawnCode(m_arBoard[sq]) && sq < 16);
        race = n > 1;
    }
    info.m_bMaintainableAtLongerDepth = 0;
    unsigned char longer = 4;
    unsigned char d = depth;

    // The depth the probe chooses.
    if (d == 0) {
        const int n = m_nPliesLeft;
        const int w = CountWhiteFigures(c), b = CountBlackFigures(c);
        const bool whiteMajor = c[PC_WQ] || c[PC_WR];
        bool dlfuRule = true;
        auto edgeRule = [&] {
            d = 4;
            if ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict &&
                !info.m_bKeepKingOnEdgeAlmostStrict &&
                AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y) &&
                w <= 2 && c[PC_BQ]) {
                const int kd = KingDistance(m_posBlackKing, m_posWhiteKing);
                if (kd >= 3) d = 6;
            }
        };
        auto lateRules = [&] {
            if (n < 19) d = 4;
            else edgeRule();
        };
        auto queenRule = [&] {
            if (!c[PC_WQ]) {
                // Black's figures only (not the king), each move allowing no mate in one.
                if (b == 0 || HowManyBlackFiguresCanMove<false, 1, 1, false, 0, false, false, 0>() <= 0) d = 6;
                else lateRules();
            } else {
                edgeRule();
            }
        };
        if (race) {
            d = n > 24 ? 6 : 4;
            dlfuRule = false;
        } else if (n < 25) {
            if (n < 23) lateRules();
            else queenRule();
        } else {
            const int movable = HowManyBlackFiguresCanMove<false, 127, 1, false, 0, false, false, 0>();
            if (w <= 2 && movable <= (whiteMajor ? 0 : 1)) {
                d = 10;
                dlfuRule = false;
            } else {
                if (n >= 29) {
                    int whitePieces = CountWhiteFigures(c) + c[PC_WP];
                    if (whitePieces <= 2 && !c[PC_BQ] && !c[PC_BR]) {
                        longer = 10;
                    } else if (!whiteMajor && (m_nSpecialHeuristics & SH_DONTLETPROMOTEDQUEENMOVE)) {
                        // A promoted queen the rule will hold soon, while Black's rooks and
                        // queens stand still: the short probe cannot see that far.
                        bool heavyMoves = false;
                        for (int sq = 0; sq < 64 && !heavyMoves; ++sq)
                            if (m_arBoard[sq] == BR || m_arBoard[sq] == BQ)
                                heavyMoves = CanBlackFigureMove<true, false, false>((char)(sq & 7), (char)(sq >> 3));
                        if (!heavyMoves && IsDontLetPromotedQueenMoveProbableToTrigger()) longer = 10;
                    }
                }
                int heuristics = __builtin_popcount(m_nSpecialHeuristics);
                if (!c[PC_WQ] && !c[PC_BQ] && heuristics >= 2 &&
                    AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y))
                    d = 10;
                else if (w <= 1 && b == 0)
                    d = 8;
                else
                    queenRule();
            }
        }
        if (dlfuRule && n >= 27 && (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) &&
            info.m_nDLFUCount > 1)
            d = std::max<unsigned char>(d, 8);
    }

    // A stored answer that settles the question.
    const std::pair<uint32_t, uint32_t> key{m_nSpecialHeuristics, m_nHeuristicsParams};
    if (cache) {
        auto it = cache->m_map.find(key);
        if (it != cache->m_map.end() && it->second.second >= d &&
            (it->second.second >= longer || it->second.first))
            return !it->second.first;
    }
    // Probe, and keep the deepest answer.
    const bool doubtful = RunMaintainabilitySearch(*this, d);
    info.m_chMaintainTestMode = d;
    if (cache) {
        auto& entry = cache->m_map.try_emplace(key, std::make_pair(false, (unsigned char)0)).first->second;
        if (d > entry.second) entry = {doubtful, d};
    }
    // A short probe that found nothing is tried once more at the longer depth.
    if (longer <= d || doubtful) return !doubtful;
    if (DoesHeuristicsLookMaintainable(cache, longer)) {
        info.m_bMaintainableAtLongerDepth = 1;
        return true;
    }
    return false;
}

bool TChessboard::DoDLFUsLookMaintainable(unsigned char mask, uint32_t word,
                                          TMaintainabilityCache* cache)
{
    TThreadInfo& info = GetThreadInfo();
    const int k = __builtin_popcount(mask);
    const int n = info.m_nDLFUCount;
    if (n < k) return false;
    word |= SH_DONTLETFIGUREUNBLOCK;
    if (n == 1) return DoesHeuristicsLookMaintainable(word, cache, 0);

    struct TRestore {
        TChessboard& node;
        TThreadInfo& info;
        int count;
        unsigned char nodeSquares[8], listed[8];
        ~TRestore()
        {
            std::memcpy(node.m_arDLFUSquares, nodeSquares, 8);
            std::memcpy(info.m_arDLFUSquares, listed, 8);
            info.m_nDLFUCount = (uint8_t)count;
            info.m_nDroppedDLFUMajors = 0;
            node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
        }
    } restore{*this, info, n, {}, {}};
    std::memcpy(restore.nodeSquares, m_arDLFUSquares, 8);
    std::memcpy(restore.listed, info.m_arDLFUSquares, 8);

    info.m_nDLFUCount = (uint8_t)k;
    uint8_t dropped = 0;
    int next = 0;
    for (int i = 0; i < n && i < 8; ++i) {
        if (mask & (1u << i)) {
            m_arDLFUSquares[next] = restore.nodeSquares[i];
            info.m_arDLFUSquares[next] = restore.listed[i];
            ++next;
        } else {
            const unsigned char sq = restore.nodeSquares[i];
            const unsigned char t = sq < 64 ? (m_arBoard[sq] & PT_MASK) : 0;
            if (t == PT_ROOK || t == PT_QUEEN) ++dropped;
        }
    }
    for (int i = next; i < n && i < 8; ++i) m_arDLFUSquares[i] = info.m_arDLFUSquares[i] = 255;
    info.m_nDroppedDLFUMajors = dropped;
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
    return DoesHeuristicsLookMaintainable(word, cache, 0);
}

void TChessboard::ApplyPredefinedAdditionalHeuristics()
{
    const auto entry = g_mapPredefinedAdditionalHeuristics.find(GetFENCode(true));
    if (entry == g_mapPredefinedAdditionalHeuristics.end()) return;
    TThreadInfo& info = GetThreadInfo();
    const uint32_t edgeBits = SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE |
                              SH_KEEPKINGONTHEEDGE;
    try {
        for (const std::string& token : entry->second) {
            std::string arg;
            if (StartsWith(token, "DLFU(")) {
                if (!Argument(token, 5, arg)) continue;
                TCustomSetOfSquares<64> squares;
                squares.ParseSetOfSquares(arg.c_str());
                for (int pass = 0; pass < 2; ++pass)
                    for (unsigned i = 0; i < squares.m_nCount; ++i) {
                        const unsigned char sq = squares[i];
                        if (IsBlackPawnCode(m_arBoard[sq]) == (pass == 0))
                            TryAddToDLFU<true, false>((char)sq);
                    }
            } else if (token == "!DLFU") {
                m_nSpecialHeuristics &= ~(uint32_t)SH_DONTLETFIGUREUNBLOCK;
            } else if (EqualsIgnoringCase(token, "SafeMode")) {
                if (m_pProblem) m_pProblem->m_bSafeMode = 1;
            } else if (StartsWith(token, "AssertBKS")) {
                m_nSpecialHeuristics = (m_nSpecialHeuristics & ~edgeBits) | SH_ASSERTBLACKKINGSURROUNDED;
                info.m_bAssertSurroundedParam = EqualsIgnoringCase(token, "AssertBKS(strict)") ? 1 : 0;
            } else if (StartsWith(token, "ExtEdge")) {
                m_nSpecialHeuristics = (m_nSpecialHeuristics & ~edgeBits) | SH_KEEPKINGWITHINEXTEDGE;
            } else if (StartsWith(token, "DontLetKingMove")) {
                m_nSpecialHeuristics = (m_nSpecialHeuristics & ~edgeBits) | SH_KEEPKINGONTHEEDGE;
                info.m_bKeepKingOnEdgeStrict = 1;
            } else if (StartsWith(token, "DontLetPromotedQueenMove")) {
                if (token.find(" NO") != std::string::npos)
                    m_nSpecialHeuristics &= ~(uint32_t)SH_DONTLETPROMOTEDQUEENMOVE;
                else
                    m_nSpecialHeuristics |= SH_DONTLETPROMOTEDQUEENMOVE;
            } else if (StartsWith(token, "LFQMDepth(")) {
                // "#n" gives 2n - 1 plies. A depth the 16-bit field cannot hold leaves the token
                // out rather than wrapping: its remainder would be another depth than the one
                // written (70000 plies would become 4464), a setting no token means. The number
                // is bounded before it is doubled, so no arithmetic overflows either.
                if (!Argument(token, 10, arg)) continue;
                const bool moves = arg.starts_with("#");
                long value = 0;
                if (!ReadDecimalWithin(moves ? arg.substr(1) : arg, LONG_MIN, moves ? 16384 : 32767, value))
                    continue;
                if (moves) value = value <= 0 ? 0 : 2 * value - 1;
                const int16_t depth = value <= 0 ? (int16_t)-1 : (int16_t)value;
                if (m_pProblem) m_pProblem->m_shLookForQuickerMateDepth = depth;
            } else if (StartsWith(token, "SyzygyLevels(")) {
                if (!Argument(token, 13, arg)) continue;
                // A count beyond 16 bits is left out as the depth above is: wrapped, 65541 would
                // read as 5 levels.
                long levels = 0;
                if (ReadDecimalWithin(arg, 1, 32767, levels) && m_pProblem)
                    m_pProblem->m_shSyzygyLevels = (int16_t)levels;
            } else if (StartsWith(token, "FFM(")) {
                if (!Argument(token, 4, arg)) continue;
                if (arg.starts_with("#")) arg.erase(0, 1);
                const long n = ReadDecimal(arg);
                m_nSpecialHeuristics |= SH_FINDFORCEDMATE;
                info.m_cFFMOtherHeuristics = -1;
                info.m_bFFMWithOtherHeuristics = 0;
                info.m_nFFMExtraLevels = 0;
                static const uint8_t levels[8] = {6, 4, 2, 3, 5, 7, 8, 9};  // n = -2 .. 5
                if (n >= -2 && n <= 5) info.m_nFFMLevel = levels[n + 2];
                info.m_nFFMBaseLevel = info.m_nFFMLevel;
            }
        }
    } catch (const std::string& text) {
        TellUser("Error occurred in ApplyPredefinedAdditionalHeuristics() : " + text);
    } catch (...) {
        TellUser("Error occurred in ApplyPredefinedAdditionalHeuristics()");
    }
}

template signed char TChessboard::TryAddToDLFU<true, true>(char);
template signed char TChessboard::TryAddToDLFU<true, false>(char);
