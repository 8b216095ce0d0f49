// The heuristic groups of the doubtful-mate verification: one group per special heuristic
// that assumes something about Black's play, run in a fixed order, each only when its bit is
// set in the node's heuristics word. A group answers 1 (the reply breaks the assumption and no
// short mate disposes of it), -2 (a short mate refutes the reply here), ends the check with
// "not doubtful", or passes on. A -2 rests only on mates the exact short-mate finders prove,
// so a group can never make the search trust a line it has not proved.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/static_tables.h"
#include "chess/problems/problem.h"
#include "chess/search/doubtful/doubtful_groups_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

namespace doubtful {

bool IsFigure(unsigned char p)
{
    const unsigned char t = p & PT_MASK;
    return t == PT_QUEEN || t == PT_ROOK || t == PT_BISHOP || t == PT_KNIGHT;
}

unsigned char TakenByWhite(const TGroupContext& x)
{
    if (!x.parent || !x.parent->m_pParent) return 0;
    return CapturedPiece(*x.parent->m_pParent, x.parent->m_lastMove);
}

const TChessboard* RootOf(const TGroupContext& x)
{
    if (x.info && x.info->m_pSearchRootBoard) return x.info->m_pSearchRootBoard;
    const TChessboard* n = &x.node;
    while (n->m_pParent) n = n->m_pParent;
    return n;
}

TStartCounts StartCounts(const TGroupContext& x)
{
    TStartCounts start;
    const TProblem* problem = x.node.m_pProblem;
    // The problem's counts hold the kings among the pieces other than pawns: a white count of
    // 0 means they were never taken.
    if (problem && problem->m_arHeuristicBytes[2]) {
        const unsigned char* counts = problem->m_arHeuristicBytes;
        start.whiteFigures = counts[2] - 1;
        start.whitePawns = counts[3];
        start.blackFigures = counts[4] - 1;
        start.blackPawns = counts[5];
        start.blackQueens = counts[9];
        return start;
    }
    const TChessboard& root = *RootOf(x);
    start.whiteFigures = WhiteFigureCount(root);
    start.blackFigures = BlackFigureCount(root);
    start.whitePawns = root.m_arPieceCount[TChessboard::PC_WP];
    // Held pawns too, as the problem's counts hold them: they stand on the board as pawns.
    start.blackPawns = root.m_arPieceCount[TChessboard::PC_BP] + root.HeldBlackPawnCount();
    start.blackQueens = root.m_arPieceCount[TChessboard::PC_BQ];
    return start;
}

bool OnDiagonalThrough(int a, int q)
{
    return std::abs((a & 7) - (q & 7)) == std::abs((a >> 3) - (q >> 3));
}

signed char MateInOneOr(const TGroupContext& x, signed char otherwise)
{
    return MateInOne(x.node) ? -2 : otherwise;
}

signed char Cap3Or(const TGroupContext& x, signed char otherwise)
{
    return CappedTwoMoveProbe<0, 0, 0>(x.node, 3) ? -2 : otherwise;
}

namespace {

// --- Key lines, the main diagonal and the pattern heuristics ------------------------------------

signed char KeyLine(TGroupContext& x)
{
    const int file = x.node.m_pProblem ? x.node.m_pProblem->m_nKeyLine : 255;
    if (file > 7 || (x.from & 7) != file || (x.to & 7) != file) return PASS_ON;
    const unsigned char p = x.node.m_arBoard[x.to];
    if ((p & PT_ROOK) == PT_ROOK && (p & PT_MASK) != PT_KNIGHT) return 1;
    return PASS_ON;
}

signed char KeyDiagonal(TGroupContext& x)
{
    if (!x.node.m_pProblem) return PASS_ON;
    const uint16_t squares = x.node.m_pProblem->m_nKeyDiagonal;
    const int s1 = squares & 0xFF, s2 = squares >> 8;
    if (s1 == 255 || s2 == 255) return PASS_ON;
    const auto on = [&](int q) {
        return ((q - s1) % 9 == 0 && (q - s2) % 9 == 0) || ((q - s1) % 7 == 0 && (q - s2) % 7 == 0);
    };
    const unsigned char p = x.node.m_arBoard[x.to];
    if (on(x.from) && on(x.to) && (p & PT_BISHOP) == PT_BISHOP && (p & PT_MASK) != PT_KNIGHT) return 1;
    return PASS_ON;
}

// The position reduced by the black pawns that cannot matter is no mate in time in a global
// register; the node is put back whatever the answer.
signed char Reduction(TGroupContext& x)
{
    TChessboard& b = x.node;
    const unsigned char* c = b.m_arPieceCount;
    const int figures = WhiteFigureCount(b) + BlackFigureCount(b);
    // A pawn held by the no-advance mark is one of Black's pawns, for the count (which the
    // piece count alone would hide) as near the king, where it stands and guards as any pawn.
    if (b.m_nPliesLeft < 18 || c[TChessboard::PC_BP] + b.HeldBlackPawnCount() > 3 ||
        c[TChessboard::PC_WN] > 1 || figures > 4)
        return PASS_ON;
    const int bk = b.BlackKingSquare();
    for (int s = 0; s < 64; ++s)
        if (IsBlackPawnCode(b.m_arBoard[s]) && KingDistance(s, bk) <= 1) return PASS_ON;
    const TChessboard saved = b;
    const bool reduced = b.TryReduceToGlobalRegisterPos();
    b = saved;
    return reduced ? 1 : PASS_ON;
}

signed char MainDiagonal(TGroupContext& x)
{
    const TChessboard& b = x.node;
    if (!x.info || !(b.m_nSpecialHeuristics & TChessboard::SH_KEEPKINGONTHEEDGE) ||
        !x.info->m_bKeepKingOnEdgeStrict || x.info->m_cMainDiagonalSquare >= 64)
        return PASS_ON;
    // The figure followed from its root square down the line.
    const TChessboard* line[600];
    int n = 0;
    for (const TChessboard* p = &b; p->m_pParent && n < 600; p = p->m_pParent) line[n++] = p;
    int tracked = x.info->m_cMainDiagonalSquare;
    for (int i = n - 1; i >= 0 && tracked >= 0; --i) {
        const TMove& m = line[i]->m_lastMove;
        if (m.from == m.to) continue;
        if (m.from == tracked) tracked = m.to;
        else if (m.to == tracked) tracked = -1;
    }
    const int bk = b.BlackKingSquare();
    const char tf = (char)(x.to & 7), tr = (char)(x.to >> 3);
    if (tracked >= 0 && !OnDiagonalThrough(tracked, bk)) {
        if (!b.WhitePawnAttacks(tf, tr) &&
            (!b.IsSquareAttackedByWhite<true>(tf, tr) || b.IsSquareAttackedByBlack<true>(tf, tr)))
            return b.FindMoveThatMates<0, 1, true>() ? -2 : 1;
    }
    if (x.captured == WB && (x.to == bk || OnDiagonalThrough(x.to, bk))) {
        if (!b.IsSquareAttackedByWhite<true>(tf, tr)) return 1;
        if (x.to == tracked) return PASS_ON;
        return Cap3Or(x, 1);
    }
    return PASS_ON;
}

signed char SeaSnake(TGroupContext& x)
{
    // Inside a quicker-mate or doubtful search the check ends here.
    if (x.info && (x.info->m_nQuickerMateNesting || x.info->m_nQuickerMateDoubtfulNesting))
        return END_NOT_DOUBTFUL;
    // A black queen out of White's reach.
    const TChessboard& b = x.node;
    if (b.m_arBoard[x.to] == BQ && !b.IsSquareAttackedByWhite<true>((char)(x.to & 7), (char)(x.to >> 3))) {
        if (MateInOne(b)) return -2;
        if (x.info && x.info->m_cSeaSnakeTurnBackMode != 0) return Cap3Or(x, 1);
        return 1;
    }
    return PASS_ON;
}

signed char SweepingRook(TGroupContext& x)
{
    const TChessboard& b = x.node;
    const int bk = b.BlackKingSquare();
    if (x.moving != BB || SquareColor(x.to) == SquareColor(bk)) return PASS_ON;
    // The bishop traced back to the root.
    const TChessboard* root = RootOf(x);
    int r = x.from;
    for (const TChessboard* n = x.parent; n && n != root && n->m_pParent; n = n->m_pParent)
        if (n->m_lastMove.to == r && n->m_lastMove.from != n->m_lastMove.to) r = n->m_lastMove.from;
    // A promoted bishop.
    if (IsBlackPawnCode(root->m_arBoard[r])) return Cap3Or(x, 1);
    int alt = -1;
    const int rk = root->BlackKingSquare();
    if (std::abs((r & 7) - (rk & 7)) + std::abs((r >> 3) - (rk >> 3)) == 1)
        alt = root->GetAlternativePosForBishopNearBlackKing((signed char)r);
    if (x.to == r || OnDiagonalThrough(x.to, r)) return PASS_ON;
    if (alt >= 0 && (x.to == alt || OnDiagonalThrough(x.to, alt))) return PASS_ON;
    unsigned char takers[32];
    if (b.CanWhiteCaptureSafely<false>((char)(x.to & 7), (char)(x.to >> 3), takers)) return PASS_ON;
    return Cap3Or(x, 1);
}

signed char OneColourPlay(TGroupContext& x)
{
    const TChessboard& b = x.node;
    if (!(b.m_byFlags & 3) || x.from >= 8 || !x.parent) return PASS_ON;
    // The move that brought the piece onto its square.
    for (const TChessboard* n = x.parent->m_pParent; n; n = n->m_pParent ? n->m_pParent->m_pParent : nullptr) {
        if (!n->m_pParent) return PASS_ON;
        if (n->m_lastMove.to != x.from || n->m_lastMove.from == n->m_lastMove.to) continue;
        // A promoted figure leaving its square for the first time.
        if (IsBlackPawnCode(n->m_pParent->m_arBoard[n->m_lastMove.from])) return MateInOne(b) ? PASS_ON : 1;
        return PASS_ON;
    }
    return PASS_ON;
}

// --- The groups in their order -------------------------------------------------------------------

struct TGroup {
    uint32_t bits;
    uint32_t reason;  // 0: the group's own bit
    signed char (*run)(TGroupContext&);
};

}  // namespace

signed char RunHeuristicGroups(TChessboard& node, TCheck& check)
{
    using B = TChessboard;
    static constexpr TGroup groups[] = {
        {B::SH_SAVEQUEENROOK, 0, &SaveQueenRook},
        {B::SH_DONTLETFIGUREUNBLOCK, 0, &KeptBlockedFigures},
        {B::SH_DONTLETPROMOTEDQUEENMOVE, 0, &PromotedQueen},
        {B::SH_DONTLETPROMOTEDFIGUREMOVE, 0, &PromotedFigure},
        {B::SH_KEYLINE, 0, &KeyLine},
        {B::SH_KEYDIAGONAL, 0, &KeyDiagonal},
        {B::SH_DONTLETBLACKQUEENCHECKTWICE, 0, &QueenChecksTwice},
        {B::SH_DONTLOSEANYFIGURES, 0, &DontLoseFigures},
        {B::SH_AREKINGSNEAR, 0, &KingsNear},
        {B::SH_KEEPKINGNEARCORNER, 0, &NearCorner},
        {B::SH_KEEPKINGONTHEEDGE, 0, &OnTheEdge},
        {B::SH_KEEPKINGWITHINEXTEDGE, 0, &WithinExtendedEdge},
        {B::SH_ASSERTBLACKKINGSURROUNDED, 0, &KingSurrounded},
        {B::SH_CAPTUREKNIGHT, 0, &CaptureKnight},
        {B::SH_KEYWHITEFIGURE, 0, &KeyWhiteFigure},
        {B::SH_REDUCTIONTOGLOBREGPOS | B::SH_ZUGZWANGTRIANGLES, B::SH_REDUCTIONTOGLOBREGPOS, &Reduction},
        {B::SH_DONTLEAVEMAINDIAGONAL, 0, &MainDiagonal},
        {B::SH_SEASNAKE, 0, &SeaSnake},
        {B::SH_SWEEPINGWHITEROOK, 0, &SweepingRook},
        {B::SH_ONECOLORPLAYPOSSIBLE, 0, &OneColourPlay},
    };
    constexpr int kGroups = (int)(sizeof groups / sizeof groups[0]);
    static_assert(kGroups <= 32, "one bit per group");
    // The group of each bit of the heuristics word (-1 none).
    struct TBitGroups {
        signed char of[32];
    };
    static constexpr TBitGroups kGroupOf = [] {
        TBitGroups t{};
        for (signed char& g : t.of) g = -1;
        for (int i = 0; i < kGroups; ++i)
            for (int bit = 0; bit < 32; ++bit)
                if (groups[i].bits & (1u << bit)) t.of[bit] = (signed char)i;
        return t;
    }();
    constexpr uint32_t kAnyGroup = [] {
        uint32_t bits = 0;
        for (const TGroup& g : groups) bits |= g.bits;
        return bits;
    }();
    // The groups of each value of each byte of the heuristics word, one bit per group in table
    // order, so that a word's groups take four look-ups whatever the number of its bits.
    struct TByteGroups {
        uint32_t of[4][256];
    };
    static constexpr TByteGroups kByteGroups = [] {
        TByteGroups t{};
        for (int byte = 0; byte < 4; ++byte)
            for (int value = 0; value < 256; ++value)
                for (int bit = 0; bit < 8; ++bit) {
                    const signed char g = kGroupOf.of[8 * byte + bit];
                    if ((value & (1 << bit)) && g >= 0) t.of[byte][value] |= 1u << g;
                }
        return t;
    }();
    // The groups whose bits a word has, one bit per group in table order. The word seldom
    // changes from one call to the next, so each thread keeps the last word's groups.
    struct TWordGroups {
        uint32_t word;
        uint32_t groups;
    };
    static thread_local TWordGroups last{0, 0};
    const auto groupsOf = [](uint32_t word) {
        if (word != last.word) {
            last.word = word;
            last.groups = kByteGroups.of[0][word & 0xFF] | kByteGroups.of[1][(word >> 8) & 0xFF] |
                          kByteGroups.of[2][(word >> 16) & 0xFF] | kByteGroups.of[3][word >> 24];
        }
        return last.groups;
    };
    // The reason code of each group's verdict.
    struct TReasons {
        uint32_t of[kGroups];
    };
    static constexpr TReasons kReasons = [] {
        TReasons t{};
        for (int i = 0; i < kGroups; ++i) t.of[i] = groups[i].reason ? groups[i].reason : groups[i].bits;
        return t;
    }();
    // The table places of the groups whose first test the dispatch asks itself.
    constexpr auto placeOf = [](signed char (*run)(TGroupContext&)) {
        for (int i = 0; i < kGroups; ++i)
            if (groups[i].run == run) return i;
        return -1;
    };
    constexpr int kPromotedQueen = placeOf(&PromotedQueen);
    constexpr int kQueenChecksTwice = placeOf(&QueenChecksTwice);
    constexpr int kOnTheEdge = placeOf(&OnTheEdge);
    static_assert(kPromotedQueen >= 0 && kQueenChecksTwice >= 0 && kOnTheEdge >= 0);
    uint32_t word = node.m_nSpecialHeuristics;
    // The groups judge the reply that led to the node. Most read the piece it moved and what
    // it took in the parent; a few look only at what it left (the black king's square, White's
    // lack of figures), the same for every reply. A node without a parent is the search's
    // start: no reply of the line led to it, and its last move is no black defence that the
    // heuristics pruned, so there is no reply to judge.
    if (!node.m_pParent || !(word & kAnyGroup)) return PASS_ON;
    TGroupContext x(node, check);
    uint32_t mask = groupsOf(word);
    // The groups whose first test fails on the node as it comes are dropped before the loop:
    // until a group has run the node is as it came, and where none is left no group is run.
    uint32_t closed = 0;
    if ((mask & (1u << kPromotedQueen)) && !PromotedQueenMayAct(x)) closed |= 1u << kPromotedQueen;
    if ((mask & (1u << kQueenChecksTwice)) && !QueenChecksTwiceMayAct(x)) closed |= 1u << kQueenChecksTwice;
    if ((mask & (1u << kOnTheEdge)) && !OnTheEdgeMayAct(x)) closed |= 1u << kOnTheEdge;
    mask &= ~closed;
    bool ran = false;  // whether a group has run (and may have changed the node)
    while (mask) {
        const int i = __builtin_ctz(mask);
        // Once a group has run, the first tests are asked again at their groups' turn.
        const bool skip = ran && ((i == kPromotedQueen && !PromotedQueenMayAct(x)) ||
                                  (i == kQueenChecksTwice && !QueenChecksTwiceMayAct(x)) ||
                                  (i == kOnTheEdge && !OnTheEdgeMayAct(x)));
        signed char v = PASS_ON;
        if (!skip) {
            x.reason = kReasons.of[i];
            v = groups[i].run(x);
        }
        if (v == PASS_ON) {
            mask &= mask - 1;
            // The dropped groups after the first group that has run come back.
            if (!skip && !ran) {
                ran = true;
                mask |= closed & ~((2u << i) - 1);
            }
            // The next group by the word as it is now (a group may have changed it).
            if (node.m_nSpecialHeuristics != word) {
                word = node.m_nSpecialHeuristics;
                mask = groupsOf(word) & ~((2u << i) - 1);
            }
            continue;
        }
        if (v == 1) check.code = (int32_t)x.reason;
        return v;
    }
    return PASS_ON;
}

}  // namespace doubtful
