// Whether the sea-snake manoeuvre applies: the cheap filters (plies, material, king room,
// pawns, Black's mobility), the judgement of a position on the blocked-piece analysis and the
// white pieces that only block, and the searches over White's first and second moves that
// collect the moves after which the manoeuvre works.

#include <cstring>

#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

namespace {

using TTurnBackMaps = std::map<char, std::map<char, TCustomSetOfSquares<23>>>;
using TKingPath = std::vector<std::pair<unsigned char, TCustomSetOfSquares<23>>>;

// A brute-force pass runs: the pass itself, or the brute-force stage of a hybrid solve.
bool BruteForcePassUnderWay(const TChessboard& node)
{
    return node.m_pProblem && (node.m_pProblem->m_bBruteForcePass || node.m_pProblem->m_nHybridBruteForce == 2);
}

bool StopForAllThreads(const TChessboard& node)
{
    return node.m_pProblem && node.m_pProblem->m_nStopLevel.load(std::memory_order_relaxed) >= 3 &&
           node.m_pProblem->m_shStopThread.load(std::memory_order_relaxed) == TProblem::ALL_THREADS;
}

template <int FromCapacity, int ToCapacity>
void CopySet(const TCustomSetOfSquares<FromCapacity>& from, TCustomSetOfSquares<ToCapacity>& to)
{
    to.Clear();
    for (int i = 0; i < from.m_nCount; ++i) to.Insert(from[i]);
}

template <int Capacity>
bool SameSquares(const TCustomSetOfSquares<Capacity>& a, const TCustomSetOfSquares<Capacity>& b)
{
    if (a.m_nCount != b.m_nCount) return false;
    for (int i = 0; i < a.m_nCount; ++i)
        if (!b.Contains(a[i])) return false;
    return true;
}

// The problem's controlling white pieces replaced by those the white-piece test found.
void StoreControls(TTurnBackMaps& controls,
                   const std::map<unsigned char, std::map<unsigned char, TCustomSetOfSquares<23>>>& maps)
{
    controls.clear();
    for (const auto& [white, inner] : maps)
        for (const auto& [black, squares] : inner) controls[static_cast<char>(white)][static_cast<char>(black)] = squares;
}

// White's moves: the answers to a check, else every white piece's moves, the pieces taken file
// by file from a1 (a1, a2, ..., a8, b1, ...). The searches over White's first and second moves
// take the first move that works, so the order is part of their answer.
unsigned char GenerateWhiteMovesByFile(const TChessboard& node, TMove* moves)
{
    if (node.m_chWhiteKingChecker != NO_SQUARE) return node.FindMoves4WhiteWhenChecked(moves);
    unsigned char n = 0;
    for (int i = 0; i < 64; ++i) {
        const int s = FileMajorSquare(i);
        if (node.m_arBoard[s] & WHITE) n += node.FindMoves4WhiteByIndex<false, false>(static_cast<unsigned char>(s), moves + n);
    }
    return n;
}

// White's move on a child and Black's single defence (level 1) on a grandchild; null when the
// move is illegal or Black has no single defence.
TChessboard* AfterMoveAndSingleDefence(const TChessboard& node, TMove move, TChessboard& childLocal,
                                       TChessboard& afterLocal)
{
    TChessboard* child = node.MakeChildCopy(childLocal);
    move.promotion &= 0x1F;
    if (!child->MakeWhiteMove<0, false, false>(move)) return nullptr;
    TMove defence{};
    if (child->IsSingleDefence<1, 1, false>(defence, -1) != 1) return nullptr;
    TChessboard* after = child->MakeChildCopy(afterLocal);
    // A defence that reaches a position White cannot win holds, so the move is no candidate.
    return after->MakeBlackMove<0, false, false>(defence, false) > 0 ? after : nullptr;
}

// The thread's black pawns that help wall in a black bishop, found afresh, file by file from a1.
void FillSeaSnakeBishopBlockingPawns(const TChessboard& node)
{
    TCustomSetOfSquares<23>& pawns = node.GetThreadInfo().m_seaSnakeBishopBlockingPawns;
    pawns.Clear();
    for (int i = 0; i < 64; ++i) {
        const int s = FileMajorSquare(i);
        if (IsBlackPawnCode(node.m_arBoard[s]) && node.IsThereBlackBishopBlockedByInSeaSnake(static_cast<signed char>(s)))
            pawns.Insert(static_cast<unsigned char>(s));
    }
}

}  // namespace

template <bool Flag>
bool TChessboard::AreTherePrerequisitesForSeaSnake() const
{
    if (m_nPliesLeft < 15) return false;
    // Some bishop, knight or pawn on the board besides the queens and rooks; a pawn held by the
    // no-advance mark, which the piece counts leave out, is such a pawn.
    int all = HeldBlackPawnCount();
    for (unsigned char count : m_arPieceCount) all += count;
    const int heavy = m_arPieceCount[PC_WQ] + m_arPieceCount[PC_BQ] + m_arPieceCount[PC_WR] + m_arPieceCount[PC_BR];
    if (heavy == all) return false;
    if constexpr (!Flag)
        if (HowManyFreeAroundWhiteKing<false, true>() == 0) return false;
    // Every flight square of the black king is a dead end.
    if (!IsWhiteToMove() && m_pStack) {
        TChessboard lifted = *this;
        lifted.m_arBoard[BlackKingSquare()] = 0;
        const int flights = lifted.HowManyFreeAroundBlackKing_Ineff_Fill();
        const unsigned char* squares = GetThreadInfo().m_arFreeAroundBlackKing;
        const int k = m_chBlackKingChecker == NO_SQUARE ? 1 : 0;
        for (int i = 0; i < flights && i < 8; ++i) {
            const int s = squares[i];
            TChessboard probe = *this;
            if (probe.m_arBoard[s] & WHITE) probe.TakePieceOff(static_cast<char>(s), probe.m_arBoard[s]);
            if (probe.HowManyFreeAround<false>(static_cast<unsigned char>(s & 7), static_cast<unsigned char>(s >> 3)) > k)
                return false;
        }
    }
    for (int s = 0; s < 64; ++s)
        if (IsBlackPawnCode(m_arBoard[s]) && IsBlackPawnClearlyNotLocatedProperlyForSeaSnake(static_cast<signed char>(s)))
            return false;
    if constexpr (Flag) {
        if (HowManyBlackFiguresCanMove<false, 1, 0, true, 0, false, false, 0>() == 0) return false;
        return !CanBlackSafelyCheckAfterAnyMoveByWhiteKing<true, true>();
    } else {
        const signed char movable = HowManyBlackFiguresCanMove<false, 2, 0, true, 0, false, false, 0>();
        if (movable == 0) return false;
        if (movable == 1 && (!IsWhiteToMove() || m_chWhiteKingChecker == NO_SQUARE) && m_pStack) {
            const char square = static_cast<char>(GetThreadInfo().m_cLastMovableBlackFigure);
            // With White to move the count is taken after White's pass.
            const unsigned char moves = CanBlackPieceMoveWithoutImmediateMate<false, true, 1, true, 0>(square, false);
            if (moves > 2) return false;
        }
        if (CanBlackSafelyCheckAfterAnyMoveByWhiteKing<true, true>()) return false;
        // Fewer than four black figures with a move that allows no mate in one, no safe white
        //    promotion and does not leave the figure hanging; the first figure that can only
        //    hang is not counted.
        return HowManyBlackFiguresCanMove<false, 127, 1, false, 1, true, false, 0>() < 4;
    }
}
template bool TChessboard::AreTherePrerequisitesForSeaSnake<false>() const;
template bool TChessboard::AreTherePrerequisitesForSeaSnake<true>() const;

bool TChessboard::IsBlackPawnClearlyNotLocatedProperlyForSeaSnake(signed char square) const
{
    // A pawn held by the no-advance mark never pushes, so it never promotes: neither beside
    // another pawn one step from promotion nor on a free file does it run. A held pawn that
    // only stands beside the pawn judged still counts, since it guards that pawn's promotion
    // square by capture.
    if (IsHeldBlackPawnCode(m_arBoard[(unsigned char)square])) return false;
    const int f = square & 7, r = square >> 3;
    // Two black pawns one step from promotion that White cannot both take.
    if (r == 1 && m_arBoard[f] == 0) {
        for (int nf : {f - 1, f + 1}) {
            if (!OnBoard(nf, 1) || !IsBlackPawnCode(m_arBoard[8 + nf])) continue;
            // Any safe capture stops such a pawn, one that checks or not, and only the answer
            // is wanted, not the takers: the plain question, as the forced-return test asks it.
            if (!CanWhiteCaptureSafely<false>(static_cast<char>(f), 1) && !CanWhiteCaptureSafely<false>(static_cast<char>(nf), 1))
                return true;
            break;
        }
    }
    // The way to promotion.
    for (int rr = r - 1; rr >= 0; --rr) {
        const int sq = rr * 8 + f;
        if (m_arBoard[sq] != 0 && m_arBoard[sq] != WK) return false;
        for (int nf : {f - 1, f + 1})
            if (OnBoard(nf, rr) && m_arBoard[rr * 8 + nf] == WP) return false;
        if (CouldWhiteCapture(static_cast<char>(f), static_cast<char>(rr))) return false;
    }
    return true;
}

bool TChessboard::IsThereBlackBishopBlockedByInSeaSnake(signed char square) const
{
    const int f = square & 7, r = square >> 3;
    for (const auto& [df, dr] : {std::pair{-1, -1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{1, 1}}) {
        const int bf = f + df, br = r + dr;
        if (!OnBoard(bf, br) || m_arBoard[br * 8 + bf] != BB) continue;
        bool walled = true;
        for (int ef : {-1, 1})
            for (int er : {-1, 1})
                if (OnBoard(bf + ef, br + er) && !(m_arBoard[(br + er) * 8 + bf + ef] & BLACK)) walled = false;
        if (walled) return true;
    }
    return false;
}

bool TChessboard::AreMapsEqual(const TTurnBackMaps& a, const TTurnBackMaps& b)
{
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.size() != j->second.size()) return false;
        for (auto x = i->second.begin(), y = j->second.begin(); x != i->second.end(); ++x, ++y)
            if (x->first != y->first || !SameSquares(x->second, y->second)) return false;
    }
    return true;
}

TChessboard::TSeaSnakeInfo TChessboard::ShouldUseSeaSnake(TSeaSnakeInfoEx& ex, TKingPath& path) const
{
    const TSeaSnakeInfo none = TSeaSnakeInfo::None();
    if (!m_pStack || !m_pProblem || BruteForcePassUnderWay(*this)) return none;
    if (!AreTherePrerequisitesForSeaSnake<false>()) return none;
    if (m_chWhiteKingChecker != NO_SQUARE) return none;
    // Black's mobility.
    if (!AreThereUnblockedBlackPawns() && HowManyBlackFiguresCanMove<false, 2, 0, false, 0, false, false, 0>() <= 1) {
        unsigned char grid[64];
        bool pinnedRook = false;
        if (GetFreeAroundBlackKing(grid) == 0)
            for (int s = 0; s < 64 && !pinnedRook; ++s)
                pinnedRook = m_arBoard[s] == BR &&
                             IsBlackFigureAbsolutelyPinned(static_cast<char>(s & 7), static_cast<char>(s >> 3));
        if (!pinnedRook && !IsBlackKingVsTwoWhitePawnsPosType()) return none;
    }
    // The blocked black pieces.
    TCustomSetOfSquares<23> mating{}, doomed{}, protecting{}, captureMates{}, freeBlack{}, recordedPawns{},
        pawnMates{}, blockingPawns{};
    signed char turnBackMode = 0;
    TSeaSnakeInfo record = __AreBlackPiecesBlockedForSeaSnake(9, mating, doomed, protecting, captureMates, freeBlack,
                                                              recordedPawns, pawnMates, turnBackMode);
    if (!record.IsSeaSnake()) return record;
    // The white pieces.
    std::map<unsigned char, std::map<unsigned char, TCustomSetOfSquares<23>>> maps;
    if (!AllWhitePiecesButKingSeemToBeBlocking(record, mating, protecting, blockingPawns, freeBlack, maps, path)) {
        record.m_cPendulumSquare2 = -1;
        return record;
    }
    // The squares: the completion, or in the pinned-rook kind the approach square from the
    // king's path (none when the path is too short to name one; no square is ever read at -1).
    TMapForcedDirections directions;
    if (record.m_cPinnedBlackRook < 0) {
        ex = FillCompleteSeaSnakeInfo<2>(record, mating, doomed, blockingPawns, captureMates, directions);
    } else {
        record.m_cApproachSquare = path.size() >= 2 ? static_cast<signed char>(path[path.size() - 2].first) : -1;
        if (record.m_cApproachSquare < 0) record.m_cPendulumSquare2 = -1;
    }
    if (!record.IsSeaSnake()) {
        GetThreadInfo().m_bSeaSnakeCompletionFailed = true;
        return record;
    }
    // What the search keeps of the analysis.
    TThreadInfo& info = GetThreadInfo();
    CopySet(doomed, info.m_seaSnakeDoomedFigures);
    CopySet(mating, info.m_seaSnakeMatingPieces);
    CopySet(recordedPawns, info.m_seaSnakeRecordedWhitePawns);
    CopySet(pawnMates, info.m_seaSnakePawnMateSquares);
    info.m_cSeaSnakeTurnBackMode = turnBackMode;
    StoreControls(m_pProblem->m_seaSnakeTurnBackMaps, maps);
    m_pProblem->m_seaSnakeAvailableSquares.Insert<false>(this, ex.m_availability, record.m_cPendulumSquare2,
                                                         record.m_cPendulumSquare1, record.m_cApproachSquare,
                                                         directions);
    FillSeaSnakeBishopBlockingPawns(*this);
    const signed char pendulum = SeaSnakePendulumSquare(record);
    if (pendulum >= 0) record.m_bMateInTwoWithoutPendulum = FindMoveThatMatesInTwoMoves_IfTakeOff<0, 0, 0>(pendulum) > 0;
    record.m_bBlackKingVsTwoWhitePawns = IsBlackKingVsTwoWhitePawnsPosType();
    record.m_bSnakeLikePendulum = IsSnakeLikePendulum(record);
    return record;
}

bool TChessboard::ShouldUseSeaSnakeAfterFirstMove(unsigned char count, TMove* moves)
{
    if (!m_pStack || !m_pProblem || BruteForcePassUnderWay(*this) || !AreTherePrerequisitesForSeaSnake<true>())
        return false;
    THeuristicsWordScope restore(*this);
    restore.Set(m_nSpecialHeuristics & ~static_cast<uint32_t>(SH_DONTLETFIGUREUNBLOCK));
    TProblem& problem = *m_pProblem;
    TThreadInfo& info = GetThreadInfo();
    // What the last accepted move left.
    bool accepted = false;
    std::size_t keptIndex = 0;
    TCustomSetOfSquares<64> keptDoomed{};
    TCustomSetOfSquares<23> keptMating{}, keptRecorded{}, keptPawnMates{};
    TTurnBackMaps keptMaps;
    // The index of the first step of the king's path that the followed white piece does not
    // keep open; the path's size when it keeps every step open.
    const auto pathIndex = [&](const TSeaSnakeInfo& answer, const TChessboard& node, const TKingPath& path) -> long {
        int followed = answer.m_cFreeWhitePiece;
        std::vector<TMove> line;
        for (const TChessboard* n = &node; n && n->m_nPliesLeft < n->m_nTaskPlies; n = n->m_pParent)
            line.insert(line.begin(), n->m_lastMove);
        if (line.size() >= 2)
            for (const TMove& m : line) {
                if (m.from == followed) followed = m.to;
                else if (m.to == followed) followed = -1;
                if (followed < 0) break;
            }
        if (followed < 0 || path.empty()) return -1;
        std::size_t j = 0;
        while (j < path.size() &&
               (path[j].second.m_nCount == 0 || path[j].second.Contains(static_cast<unsigned char>(followed))))
            ++j;
        return static_cast<long>(j);
    };
    for (int i = 0; i < count; ++i) {
        if (StopForAllThreads(*this)) break;
        const TMove candidate = moves[i];
        // A move taking back White's previous move.
        if (m_pParent && m_pParent->m_pParent) {
            const TMove black = m_lastMove, white = m_pParent->m_lastMove;
            const bool blackQuiet = black.from == black.to || m_pParent->m_arBoard[black.to] == 0;
            const bool whiteQuiet = white.from == white.to || m_pParent->m_pParent->m_arBoard[white.to] == 0;
            if (blackQuiet && candidate.from == white.to && candidate.to == white.from && (white.promotion & 0x1F) == 0 &&
                whiteQuiet)
                continue;
        }
        // The move on a copy; a move after which Black could mate is passed over.
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = candidate;
        move.promotion &= 0x1F;
        if (!child->MakeWhiteMove<0, false, false>(move) || child->CanBlackMate()) continue;
        TKingPath path;
        TSeaSnakeInfo answer = TSeaSnakeInfo::None();
        const TChessboard* judged = child;
        bool forcing = child->m_chBlackKingChecker != NO_SQUARE;
        if (!forcing) {
            // A quiet move: the position itself, else a pass of Black's that loses at once
            // makes the move a forcing one.
            answer = child->ShouldUseSeaSnake(info.m_seaSnakeInfoEx, path);
            if (!answer.IsSeaSnake()) {
                TChessboard passLocal;
                TChessboard* pass = child->MakeChildCopy(passLocal);
                PassTurn(*pass);
                if (!pass->FindMoveThatMates<0, 0, true>()) continue;
                forcing = true;
            }
        }
        TChessboard defenceLocal;
        if (forcing) {
            // Black's single defence.
            TMove defence{};
            const unsigned char single = child->m_nPliesLeft < 16 ? child->IsSingleDefence<0, 1, true>(defence, -1)
                                                                   : child->IsSingleDefence<0, 3, true>(defence, -1);
            if (single != 1) continue;
            TChessboard* after = child->MakeChildCopy(defenceLocal);
            // A defence that reaches a position White cannot win (a negative answer) holds:
            // White's move leads nowhere, so it is passed over like an illegal one.
            if (after->MakeBlackMove<0, false, false>(defence, false) <= 0) continue;
            path.clear();
            answer = after->ShouldUseSeaSnake(info.m_seaSnakeInfoEx, path);
            if (!answer.IsSeaSnake()) continue;
            judged = after;
        }
        // Against the moves accepted before.
        long index = 0;
        if (accepted) {
            if (answer.m_cPinnedBlackRook >= 0) {
                index = pathIndex(answer, *judged, path);
                if (index < 0 || static_cast<std::size_t>(index) <= keptIndex) continue;
                problem.m_seaSnakeOnlyAfter.clear();
            } else if (SameSquares(info.m_seaSnakeDoomedFigures, keptDoomed) &&
                       SameSquares(info.m_seaSnakeMatingPieces, keptMating) &&
                       AreMapsEqual(keptMaps, problem.m_seaSnakeTurnBackMaps)) {
            } else {
                const TMove& first = *problem.m_seaSnakeOnlyAfter.begin();
                if (KingDistance(WhiteKingSquare(), first.to) > KingDistance(WhiteKingSquare(), candidate.to)) continue;
                problem.m_seaSnakeOnlyAfter.clear();
            }
        } else if (answer.m_cPinnedBlackRook >= 0) {
            index = pathIndex(answer, *judged, path);
        }
        // Accepted. Only a move of the pinned-rook kind sets the path index that later moves of
        // that kind must beat; a move of the other kind has no path to measure and leaves the
        // index of the last pinned-rook move in force.
        accepted = true;
        if (answer.m_cPinnedBlackRook >= 0) keptIndex = index < 0 ? 0 : static_cast<std::size_t>(index);
        problem.m_seaSnakeOnlyAfter.insert(TMove{candidate.from, candidate.to, static_cast<unsigned char>(candidate.promotion & 0x1F), 0});
        info.m_seaSnakeInfo = answer;
        info.m_seaSnakeKingPath = path;
        keptDoomed = info.m_seaSnakeDoomedFigures;
        keptMating = info.m_seaSnakeMatingPieces;
        keptRecorded = info.m_seaSnakeRecordedWhitePawns;
        keptPawnMates = info.m_seaSnakePawnMateSquares;
        keptMaps = problem.m_seaSnakeTurnBackMaps;
    }
    if (!accepted) return false;
    info.m_seaSnakeDoomedFigures = keptDoomed;
    info.m_seaSnakeMatingPieces = keptMating;
    info.m_seaSnakeRecordedWhitePawns = keptRecorded;
    info.m_seaSnakePawnMateSquares = keptPawnMates;
    problem.m_seaSnakeTurnBackMaps = keptMaps;
    FillSeaSnakeBishopBlockingPawns(*this);
    return true;
}

unsigned char TChessboard::FindMovesWithSingleDefenceThatLeadsToSeaSnakeLikePos(TMove* out)
{
    TMove moves[kSideMoves];
    const int count = GenerateWhiteMovesByFile(*this, moves);
    unsigned char found = 0;
    for (int i = 0; i < count; ++i) {
        if (StopForAllThreads(*this)) break;
        TChessboard local, afterLocal;
        const TChessboard* after = AfterMoveAndSingleDefence(*this, moves[i], local, afterLocal);
        if (after && after->HowManyBlackFiguresCanMove<true, 2, 1, false, 0, false, false, 0>() == 1) {
            out[found] = moves[i];
            out[found++].promotion &= 0x1F;
        }
    }
    return found;
}

bool TChessboard::ShouldUseSeaSnakeAfterSecondMove()
{
    if (!m_pStack || !m_pProblem || BruteForcePassUnderWay(*this)) return false;
    TMove firsts[kSideMoves];
    const int count = FindMovesWithSingleDefenceThatLeadsToSeaSnakeLikePos(firsts);
    TProblem& problem = *m_pProblem;
    for (int i = 0; i < count; ++i) {
        if (StopForAllThreads(*this)) return false;
        TChessboard local, afterLocal;
        TChessboard* after = AfterMoveAndSingleDefence(*this, firsts[i], local, afterLocal);
        if (!after) continue;
        TMove seconds[kSideMoves];
        const int n = GenerateWhiteMovesByFile(*after, seconds);
        if (!after->ShouldUseSeaSnakeAfterFirstMove(static_cast<unsigned char>(n), seconds)) continue;
        problem.m_seaSnakeSecondMoves = problem.m_seaSnakeOnlyAfter;
        problem.m_seaSnakeOnlyAfter.clear();
        problem.m_seaSnakeOnlyAfter.insert(TMove{firsts[i].from, firsts[i].to, static_cast<unsigned char>(firsts[i].promotion & 0x1F), 0});
        return true;
    }
    return false;
}

template <char Mode>
void TChessboard::FillInSeaSnakeInfoIfMissing()
{
    if (!m_pStack || !m_pProblem) return;
    TThreadInfo& info = GetThreadInfo();
    TSeaSnakeInfo& given = info.m_seaSnakeInfo;
    if (given.m_cPendulumSquare2 == -1 || given.m_cPendulumSquare1 == -1) return;
    TMapOfSeaSnakeAvailableSquares& cache = m_pProblem->m_seaSnakeAvailableSquares;
    if (cache.Find(this, given.m_cPendulumSquare2, given.m_cPendulumSquare1)) return;
    std::map<unsigned char, std::map<unsigned char, TCustomSetOfSquares<23>>> maps;
    if (info.m_bSeaSnakeInfoGiven) {
        TCustomSetOfSquares<23> mating{}, doomed{}, protecting{}, captureMates{}, freeBlack{}, recordedPawns{},
            pawnMates{}, blockingPawns{};
        signed char turnBackMode = 0;
        TSeaSnakeInfo record = __AreBlackPiecesBlockedForSeaSnake(9, mating, doomed, protecting, captureMates,
                                                                  freeBlack, recordedPawns, pawnMates, turnBackMode);
        TKingPath path;
        AllWhitePiecesButKingSeemToBeBlocking(record, mating, protecting, blockingPawns, freeBlack, maps, path);
        auto& pawns = info.m_seaSnakeInfoEx.m_blockingWhitePawns;
        pawns.m_nCount = 0;
        for (int i = 0; i < blockingPawns.m_nCount && pawns.m_nCount < 8; ++i)
            pawns.m_arSquares[pawns.m_nCount++] = blockingPawns[i];
    }
    signed char map[64];
    FillSquaresNotAttackedByBlack<Mode>(map, &given);
    cache.Insert<false>(this, map, given.m_cPendulumSquare2, given.m_cPendulumSquare1, given.m_cApproachSquare,
                        TMapForcedDirections());
    StoreControls(m_pProblem->m_seaSnakeTurnBackMaps, maps);
}

template void TChessboard::FillInSeaSnakeInfoIfMissing<2>();

