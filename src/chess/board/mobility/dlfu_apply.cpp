// Switching the blocked-figure rule on for a node: the thread's list mirrored into the node,
// the additional candidates added under their conditions, every entry traced to its square at
// the root. With it the search for further black figures that may be kept blocked, the
// pruning of knights from a list, and the test whether a square keeps a listed figure shut.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstring>

#include "chess/board/king/neighbours_impl.h"
#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Lies outside 0 to 63, so the tests against 64 below also screen out empty slots before the board
// is read.
constexpr unsigned char kNone = 255;

// Follows the square back to the root: each move of the line that ended on it moves it to
// that move's from-square.
unsigned char OriginOf(const TChessboard& node, unsigned char square)
{
    // The newest move has to be looked at first. For a knight that went b8-c6-d4, asking about d4
    // gives c6 from the last move and then b8 from the earlier one. Null moves are stepped over,
    // and a square no move ended on comes back unchanged.
    for (const TChessboard* n = &node; n->m_pParent; n = n->m_pParent)
        if (!n->m_lastMove.IsNull() && n->m_lastMove.to == square) square = n->m_lastMove.from;
    return square;
}

int BlackFigures(const unsigned char* c)
{
    return c[TB::PC_BQ] + c[TB::PC_BR] + c[TB::PC_BB] + c[TB::PC_BN];
}

}  // namespace

void TChessboard::ApplyDontLetFigureUnblock()
{
    TThreadInfo& info = GetThreadInfo();
    const unsigned char* c = m_arPieceCount;
    // The rule on, the list mirrored into the node.
    m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    // Filling all eight slots first leaves 255 in those above the count. The duplicate search
    // further down scans all eight and relies on this.
    std::memset(m_arDLFUSquares, kNone, 8);
    int count = std::min<int>(info.m_nDLFUCount, 8);
    std::memcpy(m_arDLFUSquares, info.m_arDLFUSquares, (size_t)count);
    // The minor figures and pawns among them.
    int minors = 0, pawns = 0;
    auto tally = [&](unsigned char sq) {
        if (sq >= 64) return;
        minors += m_arBoard[sq] == BB || m_arBoard[sq] == BN;
        pawns += m_arBoard[sq] == BP;
    };
    for (int i = 0; i < count; ++i) tally(m_arDLFUSquares[i]);
    info.m_nDLFUMinorFigures = (uint8_t)minors;

    // The additional candidates.
    const TCustomSetOfSquares<23>& candidates = info.m_setAdditionalDLFU;
    // Gate for a candidate that is the only one in the set. It passes at once if some black figure
    // would still be left off the list: with one entry and three figures, 2 < 3 admits it, while
    // with two figures the conditions below decide.
    auto admitSingle = [&]() {
        if (count + 1 < BlackFigures(c)) return true;
        bool promotes = false;
        // Square 48 is a7, so the scan starts on the rank from which a white pawn can promote.
        for (int s = 48; s < 64 && !promotes; ++s)
            promotes = m_arBoard[s] == WP && CanWhitePromoteImmediately<true, false, false>((char)s);
        if (!c[PC_WQ] && !promotes) return true;
        // A cornered king with no free square admits the candidate. Otherwise White's safe checks
        // are weighed: if there are none, or if even the tightest leaves a free square, it is
        // admitted. Checks leaving 2 and 1 squares give a least of 1 and pass; one leaving 0 sends
        // the decision on to the black pawns.
        if (InCorner(BlackKingSquare())) {
            if (!GetFreeAroundBlackKing(nullptr)) return true;
            TMove checks[80];
            const int n = FindMovesThatCheckSafely(checks);
            int least = 127;
            for (int i = 0; i < n; ++i) least = std::min<int>(least, HowManyFreeAroundBlackKingIfMove(checks[i]));
            if (n == 0 || least > 0) return true;
        }
        return HowManyBlackPawnsBeforePromotion<true, true, true>() != 0;
    };
    if (candidates.Size() && count < 8) {
        // Only a set of exactly one goes through the gate; two or more candidates are entered
        // without it.
        const bool single = candidates.Size() == 1;
        for (int k = 0; k < candidates.Size() && count < 8; ++k) {
            const unsigned char sq = candidates[k];
            if (std::find(m_arDLFUSquares, m_arDLFUSquares + 8, sq) != m_arDLFUSquares + 8) continue;
            if (single && !admitSingle()) continue;
            // Thread list and node list take the entry at the same index. Other tests compare the
            // two slot by slot to see whether a figure has left its listed square, so the indexes
            // must not drift apart.
            info.m_arDLFUSquares[count] = sq;
            info.m_arDLFUOrigSquares[count] = OriginOf(*this, sq);
            m_arDLFUSquares[count] = sq;
            ++count;
            tally(sq);
        }
        info.m_nDLFUCount = (uint8_t)count;
        info.m_nDLFUMinorFigures = (uint8_t)minors;
    }

    // Where the rule was switched on, and every entry's square at the root.
    const bool atRoot = m_nPliesLeft == m_nTaskPlies;
    info.m_bDLFUFromRoot = atRoot ? 1 : 0;
    info.m_shDLFUDynamicStartPlies = m_nPliesLeft;
    // At the root each square is its own origin. Deeper down, the moves of the line are traced
    // back, which also renews the origins of entries listed earlier; an empty slot there keeps the
    // origin it had.
    for (int i = 0; i < count; ++i) {
        const unsigned char sq = info.m_arDLFUSquares[i];
        if (atRoot) info.m_arDLFUOrigSquares[i] = sq;
        else if (sq < 64) info.m_arDLFUOrigSquares[i] = OriginOf(*this, sq);
    }
    if (atRoot) info.m_bDLFUInclPawns = pawns ? 1 : 0;

    // An empty list switches the rule off again.
    if (!count) m_nSpecialHeuristics &= ~(uint32_t)SH_DONTLETFIGUREUNBLOCK;
    // Runs last, once the rule's bit has settled; an empty list has just cleared it.
    m_nHeuristicsParams = CalcHeuristicsParams<false>();
}

// Fills the candidate set that ApplyDontLetFigureUnblock later draws from. The list and n name
// figures already kept blocked. A freeSquares of -1 is worked out here, and if either material
// value is -1 both are recomputed. Two special cases with a lone white queen come first, then a
// gate on White's material, then the general collection.
void TChessboard::DetectAdditionalBlackFiguresToBeTreatedAsDLFU(const unsigned char* list,
                                                                unsigned char n,
                                                                signed char freeSquares, int white,
                                                                int black)
{
    TThreadInfo& info = GetThreadInfo();
    TCustomSetOfSquares<23>& out = info.m_setAdditionalDLFU;
    // Emptied before any of the early returns, so that candidates from a previous call cannot
    // survive.
    out.Clear();
    info.m_bAdditionalDLFUActive = 0;
    const unsigned char* c = m_arPieceCount;
    const int free = freeSquares == -1 ? GetFreeAroundBlackKing(nullptr) : freeSquares;
    const int blockedQ = std::max<int>(0, info.m_arBlockedBlackFigures[0]),
              blockedR = std::max<int>(0, info.m_arBlockedBlackFigures[1]),
              blockedB = std::max<int>(0, info.m_arBlockedBlackFigures[2]),
              blockedN = std::max<int>(0, info.m_arBlockedBlackFigures[3]);
    int W = white, B = black;
    if (W == -1 || B == -1) {
        W = c[PC_WP] + 3 * (c[PC_WB] + c[PC_WN]) + 5 * c[PC_WR] + 9 * c[PC_WQ];
        // Blocked figures are deducted from Black's side only. A queen, a rook and two pawns make
        // 16, or 11 if the rook is blocked. Values passed in by the caller are used as they are.
        B = c[PC_BP] + 3 * (c[PC_BB] + c[PC_BN]) + 5 * c[PC_BR] + 9 * c[PC_BQ] -
            (9 * blockedQ + 5 * blockedR + 3 * blockedB + 3 * blockedN);
    }
    // With n at zero the list is not touched, so it need not point to anything then.
    auto known = [&](int sq) { return n > 0 && std::find(list, list + n, (unsigned char)sq) != list + n; };
    auto append = [&](int sq) {
        if (out.Size() < 23) out.Insert((unsigned char)sq);
    };
    const int king = BlackKingSquare();
    const bool loneQueen = c[PC_WQ] == 1 && c[PC_WR] + c[PC_WB] + c[PC_WN] == 0;
    const bool oneUnblocked = info.m_nRootUnblockedBlackFigures == 1;

    // A lone queen against rooks at the king.
    if (loneQueen && oneUnblocked && free < 2) {
        int queen = -1;
        for (int s = 0; s < 64 && queen < 0; ++s)
            if (m_arBoard[s] == WQ) queen = s;
        ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
            if (m_arBoard[Sq(x, y)] != BR || info.m_setBlockedSquares.Contains((unsigned char)Sq(x, y)))
                return false;
            if (queen >= 0 &&
                CanWhiteSafelyCheck<false, false, false, 1, false, false, false>((unsigned char)queen, nullptr))
                append(Sq(x, y));
            return false;
        });
    }
    // A lone queen against one minor piece and extra pawns.
    [&] {
        // The lambda is called on the spot so that its returns leave this case only, and the
        // material gate below still runs. Black needs at least two pawns more than White: 2
        // against 4 passes, 2 against 3 does not.
        if (!(loneQueen && BlackFigures(c) == 1 && c[PC_BB] + c[PC_BN] == 1 && oneUnblocked &&
              c[PC_WP] + 1 < c[PC_BP]))
            return;
        // A free white pawn close enough to promote rules the case out. With 6 plies left the
        // bound is 4 steps, so a pawn on the fourth rank stops it and one on the third, 5 steps
        // away, does not.
        for (int s = 0; s < 64; ++s)
            if (m_arBoard[s] == WP && IsWhitePawnFree((unsigned char)(s & 7), (unsigned char)(s >> 3)) &&
                7 - (s >> 3) <= m_nPliesLeft / 2 + 1)
                return;
        int pawnsNear = 0;
        for (int x = std::max(0, m_posBlackKing.x - 1); x <= std::min(7, m_posBlackKing.x + 1); ++x)
            for (int y = std::max(0, m_posBlackKing.y - 1); y <= std::min(7, m_posBlackKing.y + 1); ++y)
                pawnsNear += IsBlackPawnCode(m_arBoard[Sq(x, y)]);  // held ones stand there too
        if (pawnsNear < 2) return;
        int figure = -1;
        for (int s = 0; s < 64 && figure < 0; ++s)
            if (IsBlackFigureCode(m_arBoard[s]) && !out.Contains((unsigned char)s) && !known(s)) figure = s;
        if (figure < 0) return;
        // The figure is taken only if it stands at least three king steps from its king and no
        // black piece covers it.
        if (KingDistance(figure, king) >= 3 &&
            !IsSquareAttackedByBlack<true>((char)(figure & 7), (char)(figure >> 3)))
            append(figure);
    }();
    // Looks at the candidates of the two cases above only; figures appended further down do not
    // set the flag.
    if (out.Size() && AreThereUnblockedBlackPawns()) info.m_bAdditionalDLFUActive = 1;
    // The gate on White's material.
    const int T = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    // A single white figure must be the queen. Without pawns she passes; with exactly one pawn
    // Black needs much more material, 25 against a white 10, and must be able to capture both the
    // queen and the pawn.
    if (T == 1) {
        if (c[PC_WQ] != 1) return;
        if (c[PC_WP]) {
            if (c[PC_WP] != 1) return;
            if (B < 5 * W / 2) return;
            // Unlike B, this sum includes the blocked figures. The queen is White's only figure in
            // this branch, so the bound below comes to 30.
            const int whole = c[PC_BP] + 3 * (c[PC_BB] + c[PC_BN]) + 5 * c[PC_BR] + 9 * c[PC_BQ];
            if (whole < 3 * (3 * (c[PC_WB] + c[PC_WN]) + 5 * c[PC_WR]) + 30) return;
            int queen = -1, pawn = -1;
            for (int s = 0; s < 64; ++s) {
                if (m_arBoard[s] == WQ && queen < 0) queen = s;
                if (m_arBoard[s] == WP && pawn < 0) pawn = s;
            }
            if (queen < 0 || !CouldBlackCapture<false, 0, false>((char)(queen & 7), (char)(queen >> 3))) return;
            if (pawn < 0 || !CouldBlackCapture<false, 0, false>((char)(pawn & 7), (char)(pawn >> 3))) return;
        }
    } else if (T >= 2) {
        // Two white figures are allowed, or three when the count of black attackers around their
        // own king exceeds 4. The queen and at least one rook must be among them.
        TCustomSetOfSquares<23> defenders{};
        const int d = BlackFiguresAttackingBlackKingNeighbourhood<true>(defenders);
        if (T > (d > 4 ? 3 : 2)) return;
        if (c[PC_WQ] + c[PC_WR] < 2 || c[PC_WQ] != 1) return;
        if (KingDistance(king, WhiteKingSquare()) < 4) return;
        int pawnsNearFile = 0;
        for (int s = 0; s < 64; ++s)
            pawnsNearFile += m_arBoard[s] == WP && std::abs((s & 7) - m_posBlackKing.x) <= 3;
        if (pawnsNearFile > 1) return;
        // Integer division rounds the bound down: queen and rook alone make 14, 70 / 3 gives 23,
        // so Black needs 23 or more.
        if (B < 5 * W / 3) return;
    } else {
        if (c[PC_WP] != 1 || !IsWhitePromotionSure_Internal<false>()) return;
    }
    // Figures near their own advanced pawn.
    if (!IsBlackKingNearAdvancedBlackPawn() || !(2 * W < B || T >= 2)) return;
    TCustomSetOfSquares<23> flights{};
    GetFreeSquaresAround<true>((char)m_posBlackKing.x, (char)m_posBlackKing.y, flights);
    // Candidates and the thread's present entries are counted together, because the list they are
    // meant for has eight places.
    int total = out.Size() + info.m_nDLFUCount;
    // Queens are taken first and knights last, so the heavier figures get the places while any
    // remain.
    for (unsigned char kind : {BQ, BR, BB, BN})
        for (int s = 0; s < 64 && total < 8; ++s) {
            if (m_arBoard[s] != kind || out.Contains((unsigned char)s) || known(s)) continue;
            // A bishop that shares a diagonal with one of the king's free squares is passed over.
            if (kind == BB && SameDiagonalAsFreeSquareAroundBlackKing<true>((char)s, flights)) continue;
            append(s);
            ++total;
        }
}

// Takes out one knight per call, the one farthest from the black king, and lowers n by one.
// Without a knight in the list nothing changes.
template <bool FarthestKnight>
void TChessboard::RemoveKnightsFromDLFU(unsigned char* list, unsigned char& n)
{
    static_assert(FarthestKnight, "only the form that removes the farthest knight exists");
    int pick = -1, far = -1;
    for (int i = 0; i < n; ++i) {
        if (list[i] >= 64 || m_arBoard[list[i]] != BN) continue;
        const int d = KingDistance(list[i], BlackKingSquare());
        // The strict comparison keeps the first of equals: with knights at distances 2, 4 and 4,
        // the second entry goes.
        if (d > far) {
            far = d;
            pick = i;
        }
    }
    if (pick < 0) return;
    // When the caller passes the thread's own list, the origins and the node's copy run parallel
    // to it and have to shift with it. Any other list is closed up alone.
    const bool threadList = m_pStack && list == GetThreadInfo().m_arDLFUSquares;
    for (int i = pick; i + 1 < n; ++i) {
        list[i] = list[i + 1];
        if (threadList) {
            GetThreadInfo().m_arDLFUOrigSquares[i] = GetThreadInfo().m_arDLFUOrigSquares[i + 1];
            m_arDLFUSquares[i] = m_arDLFUSquares[i + 1];
        }
    }
    // Has to come before the clearing below, which uses the lowered n as the index of the vacated
    // slot.
    --n;
    if (threadList) {
        // The freed last place holds nothing: 255 in the node and in both thread lists, as the
        // list keeps every slot above its count (a 0 would name the square a1, and the old
        // last origin would stay behind as a second copy of the entry now before it).
        list[n] = kNone;
        GetThreadInfo().m_arDLFUOrigSquares[n] = kNone;
        m_arDLFUSquares[n] = kNone;
    }
}

// Asks whether the square is one a listed figure would move to first: a knight's jump away, or
// directly next to a line piece in a direction it moves. For a bishop listed on c8, d7 counts,
// while c7 and the more distant e6 do not.
bool TChessboard::DoesItBlockBlockedBlackFigure(char square) const
{
    if (!m_pStack) return false;
    const TThreadInfo& info = GetThreadInfo();
    const int x = (unsigned char)square;
    for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i) {
        const int c = info.m_arDLFUSquares[i];
        if (c == x || c >= 64) continue;
        // The piece is read from this node's board at the listed square, so the answer follows
        // what stands there now, even if the listed figure has moved on.
        const unsigned char p = m_arBoard[c];
        if ((p & PT_MASK) == PT_KNIGHT) {
            if (IsKnightJump(c, x)) return true;
            continue;
        }
        const int df = std::abs((c & 7) - (x & 7)), dr = std::abs((c >> 3) - (x >> 3));
        if (std::max(df, dr) != 1) continue;
        if ((df == 0 || dr == 0) ? (p & PT_ROOK) != 0 : (p & PT_BISHOP) != 0) return true;
    }
    return false;
}

bool TChessboard::AllWhitePiecesButKingSeemToBeBlockingIfTakeOffDLFU()
{
    THeuristicsWordScope restore(*this);
    // Both calls below have to see the word without the rule, so the scope object must live until
    // the function returns.
    restore.Set(m_nSpecialHeuristics & ~(uint32_t)SH_DONTLETFIGUREUNBLOCK);
    TCustomSetOfSquares<23> mating{}, doomed{}, protecting{}, captureMates{}, freeBlack{}, recordedPawns{},
        pawnMates{}, blockingPawns{};
    signed char turnBackMode = 0;
    // Must run first: it fills the mating, protecting and free-piece sets that the final test
    // reads. The remaining sets are needed only as its outputs and are dropped.
    TSeaSnakeInfo info = __AreBlackPiecesBlockedForSeaSnake(9, mating, doomed, protecting, captureMates,
                                                            freeBlack, recordedPawns, pawnMates, turnBackMode);
    std::map<unsigned char, std::map<unsigned char, TCustomSetOfSquares<23>>> maps;
    std::vector<std::pair<unsigned char, TCustomSetOfSquares<23>>> path;
    return AllWhitePiecesButKingSeemToBeBlocking(info, mating, protecting, blockingPawns, freeBlack, maps, path);
}

template void TChessboard::RemoveKnightsFromDLFU<true>(unsigned char*, unsigned char&);
