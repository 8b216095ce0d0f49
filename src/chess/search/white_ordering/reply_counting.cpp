// Reply counting: a white move judged by the answers it leaves Black. Each answer is made on
// the next slot of the thread's node stack and refuted, or not, by a quick depth-limited mate
// search; the answers that survive are counted and described in the caller's record.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/problems/problem.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/white_ordering/reply_counting_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace mate_search;
using reply_counting::LimitedCopy;

namespace {

int WhiteFigures(const TChessboard& node)
{
    return node.m_arPieceCount[TChessboard::PC_WQ] + node.m_arPieceCount[TChessboard::PC_WR] +
           node.m_arPieceCount[TChessboard::PC_WB] + node.m_arPieceCount[TChessboard::PC_WN];
}

bool IsFigure(unsigned char piece)
{
    const unsigned char type = piece & PT_MASK;
    return type == PT_BISHOP || type == PT_ROOK || type == PT_QUEEN || type == PT_KNIGHT;
}


// Whether the sweeping rook's recorded move from its first rank upwards can still be made
// after a black answer: the rook still stands there, the target is empty, and the black king
// stands neither on the first rank nor on the rook's file.
bool SweepStaysOpen(const TChessboard& node, const TMove& sweep)
{
    if (sweep.from >= 8 || sweep.to < 8 || sweep.to >= 64) return false;
    if (node.m_arBoard[sweep.from] != WR || node.m_arBoard[sweep.to]) return false;
    const unsigned char king = node.BlackKingSquare();
    return king >= 8 && (king & 7) != (sweep.from & 7);
}

// Whether the black pawn's answer opens its square to a figure the blocked-figure rule holds:
// a black figure on one of the node's held squares that attacks the square and may go there.
// A black pawn kept on the list, or a white piece that took a held figure, is no held figure.
bool OpensSquareToHeldFigure(const TChessboard& node, const TThreadInfo& thread, const TMove& answer)
{
    if (!(node.m_nSpecialHeuristics & TChessboard::SH_DONTLETFIGUREUNBLOCK) || !thread.m_nDLFUCount)
        return false;
    for (int k = 0; k < thread.m_nDLFUCount && k < 8; ++k) {
        const unsigned char sq = node.m_arDLFUSquares[k];
        if (sq >= 64 || sq == answer.from || !(node.m_arBoard[sq] & BLACK) ||
            !IsFigure(node.m_arBoard[sq]))
            continue;
        if (!node.IsSquareAttackedBy<TChessboard::EInclPinned(1), false, TChessboard::EInclKing(1),
                                     TChessboard::EInclPinned(0), TChessboard::EInclBatteries(0)>(answer.from, sq))
            continue;
        if (!node.IsPinned((char)(sq & 7), (char)(sq >> 3), (char)(answer.from & 7), (char)(answer.from >> 3)))
            return true;
    }
    return false;
}

// Whether a black figure that came to White's first rank can be won there by the first-rank
// rook: the rook's way to it is open, no black piece but the king covers it, and the black
// king is not next to it or another white piece covers it too.
bool IsFirstRankIntrusion(const TChessboard& node, unsigned char to)
{
    int rook = -1;
    for (int sq = 0; sq < 64 && rook < 0; ++sq)
        if (node.m_arBoard[sq] == WR) rook = sq;
    if (rook < 0 || rook >= 8) return false;
    for (int f = std::min<int>(rook, to) + 1; f < std::max<int>(rook, to); ++f)
        if (node.m_arBoard[f]) return false;
    TLiftedByte lifted(node, rook);
    unsigned char scratch[32];
    if (node.IsSquareAttackedByBlack3<TChessboard::EInclKing(0), TChessboard::EInclPinned(0),
                                      TChessboard::EOneIsEnough(1), TChessboard::EInclBatteries(0)>(
            (char)to, 0, scratch))
        return false;
    return KingDistance(to, node.BlackKingSquare()) > 1 ||
           node.IsSquareAttackedByWhite_DontUsePositions<true>((char)to, 0);
}

// The verdict of the global register that covers the node after a black answer: its mate
// length in plies, 0 no mate, -1 none known. The register is released before the answer is
// used, also when the lookup throws.
int16_t GlobalRegisterMate(const TChessboard& node)
{
    TGlobalRegisters* registry = g_globalRegisters;
    if (!registry) return -1;
    TGlobalRegister* reg = registry->GetRegister<0, true, true, false>(node);
    const TChessboard::TGlobalRegisterPtr<false, true, true> pinned(reg);
    if (!reg || reg == GR_REGISTER_BEING_LOADED) return -1;
    return reg->IsMate(node);
}

// Whether two surviving answers are looked at again: in a crowded position (twelve men or
// more, two black pieces beside the black king after the move) of the kind the root analysis
// marks, and not after a capture that thinned the material out.
bool TwoSurvivorsMayReduce(const TChessboard& node, const TChessboard& after)
{
    if (!(node.m_wState2 & 0x4) || (node.m_wState & 0x2)) return false;
    // The men the node holds, a pawn held by the no-advance mark among them though it has no
    // piece count.
    int men = 2 + node.HeldBlackPawnCount();
    for (unsigned char n : node.m_arPieceCount) men += n;
    if (men < 12) return false;
    const int kf = after.m_posBlackKing.x, kr = after.m_posBlackKing.y;
    int guards = 0;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            if (OnBoard(f, r) && (f != kf || r != kr) &&
                (after.m_arBoard[r * 8 + f] & BLACK))
                ++guards;
    return guards >= 2;
}

// Whether the black answer takes a white bishop, rook, queen or knight.
bool CapturesWhiteFigure(const TChessboard& after, const TMove& answer)
{
    const unsigned char taken = after.m_arBoard[answer.to];
    return !answer.IsNull() && (taken & WHITE) && IsFigure(taken);
}

}  // namespace

namespace reply_counting {

// White has few free figures: fewer than three, or three of which one is blocked or one holds
// a black pawn back from promoting.
bool FewFreeWhiteFigures(const TChessboard& node)
{
    const int figures = WhiteFigures(node);
    if (figures != 3) return figures < 3;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char piece = node.m_arBoard[sq];
        const unsigned char type = piece & PT_MASK;
        if ((piece & WHITE) && type != PT_KING && type != PT_PAWN && node.IsWhiteFigureBlocked((char)sq))
            return true;
    }
    return node.AnyWhiteFiguresBlockingPromotionOfBlackPawns<true>();
}

int WhiteFiguresInPlay(const TChessboard& node)
{
    int figures = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char piece = node.m_arBoard[sq];
        if (!(piece & WHITE) || !IsFigure(piece)) continue;
        ++figures;
        // A queen always counts; a rook, bishop or knight shut in by its own stuck pawns not.
        switch (piece) {
            case WR: figures -= node.IsWhiteRookBlocked<false>((char)sq); break;
            case WB: figures -= node.IsWhiteBishopBlocked<false>((char)sq); break;
            case WN: figures -= node.IsWhiteKnightBlocked<false>((char)sq); break;
            default: break;
        }
    }
    // A figure that holds a defended black pawn back from promoting is tied to that square.
    if (node.AnyWhiteFiguresBlockingPromotionOfBlackPawns<true>()) --figures;
    return figures;
}

short DropCapturesThatStillLose(TChessboard& node, TChessboard::THowManyAnswersInfo& info,
                                TChessboard* after, const TMove* pair)
{
    short r = 2;
    if (WhiteFiguresInPlay(node) > 2) return r;
    // At the root a proven capture is kept as solved, so later searches find it in the register.
    const bool atRoot = node.m_pProblem && node.m_nPliesLeft == node.m_nTaskPlies;
    const uint16_t plies = node.m_nPliesLeft > 29 ? 15 : 11;
    // The counters are undone as the count made them: by the piece that stands on the answer's
    // square afterwards, so a pawn that takes and promotes was counted as its new piece and
    // takes nothing off the pawn answers (which may hold the other survivor's pawn move).
    const auto pawnAnswer = [after](const TMove& answer) {
        return !answer.PromotionType() && (after->m_arBoard[answer.from] & PT_MASK) == PT_PAWN;
    };
    // The count notes one pawn answer at most that unblocks a held figure; it stays while the
    // other survivor, still counted, is such an answer too. The held figures are read from the
    // thread's list, which the searches since the count may have extended, so the count is
    // also kept from going below 0.
    const auto unblocking = [&](const TMove& answer) {
        return pawnAnswer(answer) && OpensSquareToHeldFigure(node, node.GetThreadInfo(), answer);
    };
    bool dropped[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        const TMove answer = pair[k];
        if (!CapturesWhiteFigure(*after, answer)) continue;
        TChessboard local;
        TChessboard* answered = after->MakeChildCopy(local);
        TMove made = answer;
        if (answered->MakeBlackMove<0, false, false>(made, false) <= 0) continue;
        if (!answered->FindForcedMate<false, false, 7, -1, 2, 1, false, false>(
                (unsigned short)(plies / 2 + 1)))
            continue;
        if (atRoot) node.m_pProblem->AddToSolvedPositions(answered, plies);
        dropped[k] = true;
        r = k == 0 ? 1 : (short)(r - 1);
        const TMove other = pair[1 - k];
        if (info.m_lastAnswer == answer && (k == 0 || r == 1)) info.m_lastAnswer = other;
        --info.m_cFigureCaptureAnswers;
        if (after->m_arBoard[answer.from] == BK) {
            --info.m_cKingAnswers;
            if (OnEdge(answer.to) && !InCorner(answer.from)) --info.m_cKingToEdgeAnswers;
        } else if (pawnAnswer(answer)) {
            --info.m_cPawnAnswers;
            if (info.m_cUnblockingPawnAnswers && unblocking(answer) && (dropped[1 - k] || !unblocking(other)))
                --info.m_cUnblockingPawnAnswers;
        }
    }
    return r;
}

}  // namespace reply_counting

namespace {

// Two king answers: when one leaves more black figures blocked, whether White can drive the
// king from the other answer's square onto that one's. The blocked-figure analysis may extend
// the thread's lists of held figures; they are put back after each look.
void NoteForceableKingAnswer(TChessboard::THowManyAnswersInfo& info, const TChessboard& after,
                             const TMove* pair)
{
    TThreadInfo& thread = after.GetThreadInfo();
    const auto makeAnswer = [&after](TChessboard& local, const TMove& answer) -> TChessboard* {
        TChessboard* answered = after.MakeChildCopy(local);
        TMove move = answer;
        return answered->MakeBlackMove<0, false, false>(move, false) > 0 ? answered : nullptr;
    };
    int blocked[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        TChessboard local;
        TChessboard* answered = makeAnswer(local, pair[k]);
        if (!answered) continue;
        const uint8_t count = thread.m_nDLFUCount;
        unsigned char listed[8], origins[8];
        std::memcpy(listed, thread.m_arDLFUSquares, sizeof listed);
        std::memcpy(origins, thread.m_arDLFUOrigSquares, sizeof origins);
        const TCustomSetOfSquares<23> adjacent = thread.m_setBlockedFiguresA;
        unsigned char list[8];
        blocked[k] = answered->FindBlockedBlackFigures(list, false);
        thread.m_nDLFUCount = count;
        std::memcpy(thread.m_arDLFUSquares, listed, sizeof listed);
        std::memcpy(thread.m_arDLFUOrigSquares, origins, sizeof origins);
        thread.m_setBlockedFiguresA = adjacent;
    }
    if (!blocked[0] && !blocked[1]) return;
    const int from = blocked[0] > blocked[1] ? 1 : 0;
    TChessboard local;
    const TChessboard* start = makeAnswer(local, pair[from]);
    if (start && start->CanBlackKingBeForcedToGoTo<false>((char)pair[1 - from].to))
        info.m_bKingAnswerForceable = true;
}

// The closing of a reply count once every answer was tried: a second look at small counts
// (a capture by the only survivor, forcing lines, a forced retreat, the full-depth recount of
// two survivors) and the zugzwang of the deep count.
template <bool bTopLevel, bool bSweepingRook>
short CloseReplyCount(TChessboard& node, TChessboard::THowManyAnswersInfo& info,
                      TChessboard* after, TMove* answers, int count,
                      const unsigned char* survivors, int c, unsigned short d, bool captureFlag,
                      TCustomSetOfSquares<23>& zugzwangPawns, bool bQuick, bool bCountPinned,
                      bool bCollectForcingBoards, bool bNoteSafeCheckingAnswers)
{
    const TMove move = info.m_move;
    const TProblem& problem = *node.m_pProblem;
    short r = (short)c;
    if (c == 0) {
        // Mate or stalemate, or every answer refuted.
        if (info.m_cLegalAnswers == 0 && after->m_chBlackKingChecker != NO_SQUARE) info.m_bMate = true;
    } else if (c == 1) {
        const TMove a = answers[survivors[0]];
        // The only survivor takes a white figure: material lost, unless a pawn just
        // promoted covers the square or the king's capture on the edge leaves Black's pieces
        // hanging.
        const unsigned char taken = after->m_arBoard[a.to];
        if (!a.IsNull() && (taken & WHITE) && (taken & PT_MASK) != PT_PAWN) {
            captureFlag = true;
            const char f = (char)(a.to & 7), rk = (char)(a.to >> 3);
            const bool promotionCovers = move.PromotionType() && after->WhitePawnAttacks(f, rk);
            const bool kingOverreaches = OnEdge(a.to) && after->m_arBoard[a.from] == BK &&
                                         after->DoesBlackCaptureLeaveUndefended(f, rk);
            if (!promotionCovers && !kingOverreaches) info.m_bLosesMaterial = true;
        }
        // The boards White can force next.
        if (bCollectForcingBoards) {
            TChessboard local;
            TChessboard* answered = after->MakeChildCopy(local);
            TMove made = a;
            if (answered->MakeBlackMove<0, false, false>(made, false) == 1) {
                if (!info.m_pForcingBoards)
                    info.m_pForcingBoards = new std::vector<TChessboardRegisterItem__<true>>;
                answered->GetChessboardsAfterForcingMoves(*info.m_pForcingBoards, bQuick);
            }
        }
        // At White's second move a survivor leading into a forcing line of the root.
        if (node.m_nPliesLeft + 2 == node.m_nTaskPlies && !problem.m_setForcingBoards.empty()) {
            TChessboard local;
            TChessboard* answered = after->MakeChildCopy(local);
            TMove made = a;
            if (answered->MakeBlackMove<0, false, false>(made, false) != 0) {
                TChessboardRegisterItem__<true> board;
                std::memcpy(board.m_arBoard, answered->m_arBoard, sizeof board.m_arBoard);
                if (problem.m_setForcingBoards.count(board)) r = 32;
            }
        }
        // White forced to move back after the survivor.
        if (!move.IsNull() && node.m_arBoard[move.to]) {
            info.m_bForcedMoveBack = false;
        } else {
            TChessboard local;
            TChessboard* answered = after->MakeChildCopy(local);
            TMove made = a;
            const signed char result = answered->MakeBlackMove<0, false, false>(made, false);
            info.m_bForcedMoveBack = result < 0 || (result > 0 && answered->IsWhiteForcedToMoveBack());
        }
    } else if (c == 2 && bQuick) {
        // Two survivors of the quick count: the full-depth count decides.
        TChessboard::THowManyAnswersInfo fresh(move);
        fresh.m_bSafeCheckBefore = info.m_bSafeCheckBefore;
        fresh.m_cPromotingPawnSquare = info.m_cPromotingPawnSquare;
        fresh.m_shKingAreaBefore = info.m_shKingAreaBefore;
        fresh.m_pStrongThreatBefore = info.m_pStrongThreatBefore;
        info = fresh;
        return node.HowManyAnswers<false, bTopLevel, bSweepingRook>(
            info, false, bCountPinned, bCollectForcingBoards, bNoteSafeCheckingAnswers);
    } else if (c == 2 && TwoSurvivorsMayReduce(node, *after)) {
        const TMove pair[2] = {answers[survivors[0]], answers[survivors[1]]};
        if (CapturesWhiteFigure(*after, pair[0]) || CapturesWhiteFigure(*after, pair[1]))
            r = reply_counting::DropCapturesThatStillLose(node, info, after, pair);
        else if (after->m_arBoard[pair[0].from] == BK && after->m_arBoard[pair[1].from] == BK &&
                 !(node.m_nSpecialHeuristics & TChessboard::SH_DONTLETFIGUREUNBLOCK))
            NoteForceableKingAnswer(info, *after, pair);
    }

    // A loss without a capture by the only survivor stands for a lone queen or rook left
    // hanging.
    if (!captureFlag && info.m_bLosesMaterial)
        info.m_bLosesMaterial = after->DoesWhiteMoveLeaveUndefended() > 1;
    if (c == 0) return 0;

    // Zugzwang of the deep count: a safe quiet move, no threat, and every black pawn move
    // next to the king allows a mate in one while Black still has a free piece to move.
    if (d != 255 || move.IsNull() || info.m_bLosesMaterial ||
        after->m_chBlackKingChecker != NO_SQUARE ||
        after->CanBlackCaptureWithoutImmediateMate<true>((char)(move.to & 7), (char)(move.to >> 3)))
        return r;
    {
        TChessboard local;
        TChessboard* pass = after->MakeChildCopy(local);
        const unsigned char king = after->BlackKingSquare();
        pass->m_lastMove = TMove{king, king, 0, 0};
        pass->m_nPliesLeft = (uint16_t)(after->m_nPliesLeft - 1);
        node.GetThreadInfo().m_arRepetitionDepth[pass->m_nPliesLeft] = 0;
        pass->m_chWhiteKingChecker = after->m_chWhiteKingChecker;
        if (pass->FindMoveThatMates<0, 0, true>()) return r;
    }
    TMove legal[MOVE_LIST_CAPACITY + 1];
    std::copy(answers, answers + count, legal);
    const int n = after->FilterOutIllegalBlackMoves<false>(legal, (unsigned char)count);
    if (n == 0) return r;
    const unsigned char king = after->BlackKingSquare();
    bool freePiece = false;
    for (int i = 0; i < n; ++i) {
        const TMove b = legal[i];
        const unsigned char piece = after->m_arBoard[b.from];
        if ((piece & PT_MASK) == PT_PAWN) {
            if (KingDistance(b.from, king) != 1 && KingDistance(b.to, king) != 1) continue;
            TChessboard local;
            TChessboard* answered = after->MakeChildCopy(local);
            TMove made = b;
            const signed char result = answered->MakeBlackMove<0, false, false>(made, false);
            if (result < 0 || (result > 0 && !answered->FindMoveThatMates<0, 0, true>())) return r;
        } else if (piece == BK || !after->IsBlackFigureBlocked((char)b.from, true, true)) {
            freePiece = true;
        }
    }
    if (!freePiece) return r;
    info.m_bZugzwang = true;
    for (unsigned char k = 0; k < zugzwangPawns.m_nCount && zugzwangPawns.m_nCount < 23; ++k) {
        const int above = zugzwangPawns.m_arSquares[k] + 8;
        if (above < 64 && IsBlackPawnCode(after->m_arBoard[above]) &&
            !zugzwangPawns.Contains((unsigned char)above))
            zugzwangPawns.m_arSquares[zugzwangPawns.m_nCount++] = (unsigned char)above;
    }
    info.m_zugzwangPawns = zugzwangPawns;
    return r;
}

}  // namespace

TChessboard::THowManyAnswersInfo::THowManyAnswersInfo(TMove move)
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    m_move = move;
    m_cPromotingPawnSquare = -1;
    m_shMinKingArea = 32767;
    m_shMinKingAreaAfterCapture = 32767;
}

template <bool bTopLevel>
unsigned short TChessboard::GetHowManyAnswersDepth(TChessboard* pAfterMove, bool& bQuick,
                                                   bool& bBlackJustCaptured,
                                                   unsigned char& nAnswers, char cBlackChecker,
                                                   bool& bPawnPromotes) const
{
    const unsigned char captured = pAfterMove->m_lastMove.IsNull()
                                       ? 0
                                       : m_arBoard[pAfterMove->m_lastMove.to];
    const uint16_t afterPlies = pAfterMove->m_nPliesLeft;
    const auto deep = [afterPlies]() -> unsigned short {
        const uint16_t r = (uint16_t)(afterPlies - 1);
        return r < 7 ? r : 7;
    };
    // A pawn that promotes next with check.
    if (pAfterMove->IsMoveByWhitePawnReadyToPromoteWithCheck()) return deep();
    // A heavy piece taken among many white queens.
    const unsigned char capturedType = captured & PT_MASK;
    if (pAfterMove->m_arPieceCount[PC_WQ] >= 4 &&
        (capturedType == PT_ROOK || capturedType == PT_QUEEN))
        return deep();
    // A figure taken on a square of the blocked-figure rule whose piece was added to it
    // during the search, when Black cannot take back.
    const TThreadInfo& info = GetThreadInfo();
    if (IsFigure(captured) && KingDistance(WhiteKingSquare(), BlackKingSquare()) == 2 &&
        WhiteFigures(*this) <= 2 && info.m_setAdditionalDLFU.m_nCount && info.m_nDLFUCount) {
        const unsigned char to = pAfterMove->m_lastMove.to;
        for (int k = 0; k < info.m_nDLFUCount && k < 8; ++k) {
            if (m_arDLFUSquares[k] != to) continue;
            if (info.m_setAdditionalDLFU.Contains(info.m_arDLFUOrigSquares[k]) &&
                !pAfterMove->CouldBlackCapture<false, 0, false>((char)(to & 7), (char)(to >> 3)))
                return 7;
            break;
        }
    }
    if (bQuick) return bPawnPromotes ? 3 : 1;
    if (pAfterMove->m_nSpecialHeuristics & SH_SWEEPINGWHITEROOK) return 3;
    if (m_nPliesLeft > 61) return bBlackJustCaptured ? 7 : 5;
    if constexpr (bTopLevel) {
        int figures = 0;
        for (int i = PC_WQ; i <= PC_BN; ++i) figures += m_arPieceCount[i];
        if (m_nPliesLeft >= 13 && figures > 10) return bBlackJustCaptured ? 7 : 5;
    }
    // The deep count at the root of a long task with few answers.
    if (nAnswers <= 10 && cBlackChecker == -1 && IsRoot() && m_nTaskPlies > 20) return 255;
    // Two white rooks near the kings without queens: deeper when they press the king's
    // field.
    if (IsRoot() && m_nTaskPlies >= 23 && KingDistance(WhiteKingSquare(), BlackKingSquare()) == 2 &&
        m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] >= 2 && !m_arPieceCount[PC_WQ] &&
        !m_arPieceCount[PC_BQ])
        return WhiteMajorFigureAttacksBlackKingsNeighborhood<true>() > 1 ? 7 : 3;
    return 3;
}

template unsigned short TChessboard::GetHowManyAnswersDepth<false>(TChessboard*, bool&, bool&,
                                                                   unsigned char&, char,
                                                                   bool&) const;
template unsigned short TChessboard::GetHowManyAnswersDepth<true>(TChessboard*, bool&, bool&,
                                                                  unsigned char&, char,
                                                                  bool&) const;

template <bool bCountActiveAnswers, bool bTopLevel, bool bSweepingRook>
short TChessboard::HowManyAnswers(THowManyAnswersInfo& info, bool bQuick, bool bCountPinned,
                                  bool bCollectForcingBoards, bool bNoteSafeCheckingAnswers)
{
    TThreadInfo& thread = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    constexpr signed char s = bSweepingRook ? 1 : 0;
    const TMove move = info.m_move;

    // Black's last capture.
    bool blackJustCaptured = m_pParent && !m_lastMove.IsNull() &&
                             m_pParent->m_arBoard[m_lastMove.to] != 0;

    // The node after the move.
    TChessboard afterLocal;
    TChessboard* after = MakeChildCopy(afterLocal);
    info.m_pAfterMove = after;
    if (move.IsNull()) {
        if (m_chWhiteKingChecker != NO_SQUARE) return -1;
        const unsigned char king = WhiteKingSquare();
        after->m_lastMove = TMove{king, king, 0, 0};
        after->m_nPliesLeft = (uint16_t)(m_nPliesLeft - 1);
        thread.m_arRepetitionDepth[after->m_nPliesLeft] = 0;
        after->m_chBlackKingChecker = m_chBlackKingChecker;
    } else {
        // The move is made as handed in, its marks included: a move marked as leaving Black
        // at most one answer keeps the line's single-reply mark in the after-node, so the
        // node the count judges is the node the search reaches with that move.
        TMove made = move;
        if (!after->MakeWhiteMove<0, false, false>(made)) return -1;
    }

    // Checks and pins.
    const unsigned char checker = after->m_chBlackKingChecker;
    info.m_bCheck = checker != NO_SQUARE;
    info.m_bDiscoveredCheck = checker == 64 || (info.m_bCheck && checker != move.to);
    if (bCountPinned) {
        TCustomSetOfSquares<23> pinned;
        pinned.m_nCount = 0;
        after->GetWhiteFiguresAbsolutelyPinned(pinned);
        info.m_cPinnedAfter = pinned.m_nCount;
    }

    // Repetition.
    const bool testRepetition =
        m_byMode >= 2 || problem.m_bSafeMode ||
        (m_nSpecialHeuristics & SH_FINDFORCEDMATE) ||
        ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) && thread.m_bKeepKingOnEdgeStrict &&
         thread.m_bKeepKingOnEdgeAlmostStrict && WhiteFigures(*this) < 2);
    if (testRepetition && after->CheckPositionRepetition()) {
        info.m_bRepetition = true;
        return 127;
    }

    // Material left en prise: a pawn move that leaves a piece hanging, else the sacrifice
    // test. White's null move is judged as the king's step onto its own square, the move the
    // after-node records: what it leaves hanging is lost all the same. The move as given would
    // do for no null move: any move from a square to itself is one, and the root hands it in
    // as a1-a1, so the test would weigh the distance of a1 from the black king and whatever
    // stands on a1, a square the null move never touched.
    bool pawnPromotes = false;
    if (!move.IsNull() && after->m_arBoard[move.to] == WP) {
        info.m_bLosesMaterial = after->DoesWhiteMoveLeaveUndefended() != 0;
        if (move.to >= 48)
            for (unsigned char sq = 48; sq < 56 && !pawnPromotes; ++sq)
                pawnPromotes = after->m_arBoard[sq] == WP &&
                               after->CanWhitePromoteImmediately<true, false, false>((char)sq);
    } else {
        TMove judged = move.IsNull() ? after->m_lastMove : move;
        DoesItLookLikeSacrifice(info, judged, after);
        after = info.m_pAfterMove;
    }

    // A tempo lost on the way here: by the move, else by the line before it.
    const bool tempoAfter = after->CheckPositionRepetitionTempoLoss() != 0;
    const bool tempoBefore =
        !tempoAfter && m_pParent && m_pParent->CheckPositionRepetitionTempoLoss() != 0;

    // Black's answers.
    TMove answers[MOVE_LIST_CAPACITY + 1];
    int count = GenerateBlackMoves(*after, answers);
    if (checker == NO_SQUARE && (after->m_byFlags & 3)) {
        const unsigned char king = after->BlackKingSquare();
        answers[count++] = TMove{king, king, 0, 0};
    }
    if (IsRoot()) count = after->FilterOutIllegalBlackMoves<false>(answers, (unsigned char)count);

    // The depth of the quick refutation.
    unsigned char generated = (unsigned char)count;
    unsigned short d = GetHowManyAnswersDepth<bTopLevel>(after, bQuick, blackJustCaptured,
                                                         generated, (char)(signed char)checker,
                                                         pawnPromotes);
    const bool moveCaptured = !move.IsNull() && m_arBoard[move.to] != 0;
    if (moveCaptured && d <= 4 &&
        !after->IsSquareAttackedByBlack<true>((char)(move.to & 7), (char)(move.to >> 3)) &&
        m_nPliesLeft >= 13)
        d = d > 2 ? d + 2 : (m_nPliesLeft == m_nTaskPlies - 2 ? d + 4 : d + 2);
    if (d >= 4 &&
        (((m_nSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) && (m_byFlags & 3)) || problem.m_bBruteForce))
        d = 3;
    thread.m_shHowManyAnswersDepth = d == 255 ? 9 : d;

    // The answers.
    info.m_bPromotionUnstoppable = true;
    const uint16_t played = (uint16_t)(m_nTaskPlies - m_nPliesLeft);
    const bool pawnDoubleStep =
        !move.IsNull() && move.to - move.from == 16 && after->m_arBoard[move.to] == WP;
    const bool wideMateInOne =
        played < 3 || (m_nPliesLeft >= 23 && (played < 5 || ((m_nSpecialHeuristics & SH_FINDFORCEDMATE) &&
                                                              thread.m_nFFMLevel > 3)));
    int blackFiguresFree = -1;  // counted once, when a tempo loss calls for it
    bool unblockingCounted = false;
    unsigned char scratch[32];
    // A single check by a queen (the moved one or one the move uncovered) against few white
    // figures: the answers that chase it.
    const unsigned char checkingQueen = after->m_chBlackKingChecker;
    const bool queenCheck = checkingQueen < 64 && after->m_arBoard[checkingQueen] == WQ &&
                            reply_counting::FewFreeWhiteFigures(*this);
    int c = 0;
    bool captureFlag = false;
    unsigned char survivors[2] = {0, 0};
    TCustomSetOfSquares<23> zugzwangPawns;
    zugzwangPawns.m_nCount = 0;
    for (int i = 0; i < count; ++i) {
        TMove answer = answers[i];
        TChessboard local;
        TChessboard* node = after->MakeChildCopy(local);
        // Illegal answers, and answers after which no mate is possible.
        const signed char made = node->MakeBlackMove<0, false, false>(answer, false);
        if (made == 0) continue;
        if (made < 0) {
            info.m_bAnswerHolds = true;
            info.m_bPromotionUnstoppable = false;
            ++info.m_cLegalAnswers;
            return (short)(c + 96);
        }
        // White's promotion stays unstoppable only while no answer stops it. White's null move
        // names a square only by convention (the root's count passes a1-a1), so an answer
        // landing there takes nothing White moved: only a real move's square is asked.
        ++info.m_cLegalAnswers;
        if (info.m_bPromotionUnstoppable &&
            ((!move.IsNull() && answer.to == move.to) || node->CanWhitePromoteSafely<true>() == 0))
            info.m_bPromotionUnstoppable = false;

        // A global register's verdict.
        bool refuted = false;
        if ((node->m_wState & 0x800) && !problem.m_bBestDefenceFlag && node->CanUseGlobalRegister()) {
            const int16_t v = GlobalRegisterMate(*node);
            if (v == 0 || v > (int16_t)node->m_nPliesLeft) {
                info.m_bAnswerHolds = true;
                return (short)(c + 96);
            }
            refuted = v > 0;
        }

        // A repeated position, or one the doubtful-mate verification flags (in the first
        // two passes).
        if (!refuted && (node->CheckPositionRepetition() ||
                         (m_byMode <= 1 && node->IsMateDoubtful<false, false>(nullptr) > 0))) {
            info.m_bAnswerRepeatsOrDoubtful = true;
            info.m_bFigureCheckAnswer = info.m_bCheckAnswer = true;
            ++info.m_cActiveAnswers;
            ++info.m_shRepeatingAnswers;
            return (short)(c + 48);
        }

        // The temporary register of a search from a reached position.
        if (!refuted && problem.m_bAuxMate && node->m_nTaskPlies >= 10 &&
            QuickPassAsksRegister(*node, true) && TempRegChildAnswer(*node) == 1) {
            info.m_bMateInTempReg = true;
            refuted = true;
        }

        // Depth for this answer: a piece simply given away after a lost tempo is
        // searched deeper when Black has hardly any other figure to move.
        unsigned short da = d;
        if (!refuted && m_nPliesLeft >= 17 && (tempoAfter || tempoBefore) && thread.m_nQuickerMateNesting == 0 &&
            d <= 6 && (after->m_arBoard[answer.from] & PT_MASK) != PT_PAWN && node->IsPureEnPrise()) {
            if (blackFiguresFree < 0) {
                blackFiguresFree =
                    after->HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise<true, 2, false, false>();
                node = after->MakeChildCopy(local);
                TMove again = answers[i];
                node->MakeBlackMove<0, false, false>(again, false);
            }
            if (blackFiguresFree < 2) da = (unsigned short)(7 + 2 * tempoBefore);
        }

        // The quick refutation: a mate in one, then the deeper test.
        if (!refuted && node->m_nPliesLeft >= 1) {
            if (da == 1 && wideMateInOne)
                refuted = node->FindMoveThatMates<s, 1, true>() != 0;
            else if (pawnDoubleStep)
                refuted = node->FindMoveThatMates<s, 1, true>() != 0;
            else
                refuted = node->FindMoveThatMates<s, 0, true>() != 0;
        }
        if (!refuted && da > 1) {
            const uint16_t p = node->m_nPliesLeft;
            TChessboard limitedLocal;
            if (p < 4 || (da == 3 && p < 15)) {
                if (p == 1)
                    refuted = node->FindMoveThatMates<0, 0, true>() != 0;
                else if (p == 3)
                    refuted = node->__FindMoveThatMatesInTwoMoves<s, 0, 0, false>() != 0;
                else if (p > 3)
                    refuted = LimitedCopy(*node, limitedLocal, 3)
                                  ->__FindMoveThatMatesInTwoMoves<s, 0, 0, false>() != 0;
            } else if (da == 3) {
                if (after->m_arPieceCount[PC_WQ] + after->m_arPieceCount[PC_WR] < 3)
                    refuted = LimitedCopy(*node, limitedLocal, 3)
                                  ->__FindMoveThatMatesInTwoMoves<s, 0, 0, false>() != 0;
                else
                    refuted = LimitedCopy(*node, limitedLocal, 5)
                                  ->__FindMoveThatMatesInTwoMoves<s, 0, 1, false>() != 0;
            } else {
                const uint16_t depth = da == 255 ? 9 : da;
                TChessboard* probe = p == depth ? node : LimitedCopy(*node, limitedLocal, depth);
                if (da == 255 && GetFreeAroundBlackKing(nullptr) <= 1 && WhiteFigures(*after) >= 2) {
                    probe->m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
                    probe->m_nHeuristicsParams = probe->CalcHeuristicsParams<false>();
                }
                refuted = probe->FindMate_WhiteMoves<false, 0, bSweepingRook>(true) == 1;
            }
        }
        // The piece now on the answer's square (a promoted piece for a promotion), and the piece
        // that answered (the pawn for a promotion). After White's null move no answer takes the
        // moved piece: the null move's square (a1 in the root's count) holds nothing it moved.
        const unsigned char piece = node->m_arBoard[answer.to];
        const unsigned char mover = after->m_arBoard[answer.from];
        const bool onMovedPiece = !move.IsNull() && answer.to == move.to;
        const bool distant = onMovedPiece && KingDistance(answer.to, BlackKingSquare()) >= 2;
        if (refuted) {
            // A refuted answer after which the sweeping rook's recorded way off its first
            // rank is still open.
            if (distant) ++info.m_cDistantCapturesOfMovedPiece;
            if ((m_nSpecialHeuristics & SH_SWEEPINGWHITEROOK) && SweepStaysOpen(*node, thread.m_sweepingRookMove))
                ++info.m_cSweepStillOpen;
            continue;
        }
        // A surviving answer.
        if (onMovedPiece) {
            ++info.m_cCapturesOfMovedPiece;
            if (distant) ++info.m_cDistantCapturesOfMovedPiece;
            captureFlag = true;
        }
        if (answer.PromotionType()) {
            ++info.m_cPromotionAnswers;
            const int f = answer.to & 7, r = answer.to >> 3;
            if (!node->IsSquareAttackedByWhite<true>((char)f, (char)r) ||
                node->IsSquareAttackedByBlack<true>((char)f, (char)r))
                ++info.m_cSafePromotionAnswers;
        }
        if (c < 2) survivors[c] = (unsigned char)i;
        info.m_lastAnswer = answer;
        const short area = node->GetIndicatorOfBlackKingNeighborhood();
        if (area < info.m_shMinKingArea) info.m_shMinKingArea = area;
        if (onMovedPiece && area < info.m_shMinKingAreaAfterCapture)
            info.m_shMinKingAreaAfterCapture = area;
        if (d == 255) {
            // The deep count goes on while every survivor is a pawn that can never reach the
            // first rank.
            if (node->IsItBlackPawnBlockedForZugzwang((signed char)answer.to, true)) {
                if (!zugzwangPawns.Contains(answer.from))
                    zugzwangPawns.m_arSquares[zugzwangPawns.m_nCount++] = answer.from;
            } else {
                d = 3;
                thread.m_shHowManyAnswersDepth = 3;
            }
        }
        const unsigned char captured = after->m_arBoard[answer.to];
        if (piece == BK) {
            ++info.m_cKingAnswers;
            if (OnEdge(answer.to) && !InCorner(answer.from)) ++info.m_cKingToEdgeAnswers;
        } else if ((piece & PT_MASK) == PT_PAWN) {
            ++info.m_cPawnAnswers;
            if (!unblockingCounted && OpensSquareToHeldFigure(*this, thread, answer)) {
                ++info.m_cUnblockingPawnAnswers;
                unblockingCounted = true;
            }
        } else if (answer.to < 8 && !answer.PromotionType() &&
                   (m_nSpecialHeuristics & SH_SWEEPINGWHITEROOK) &&
                   IsFirstRankIntrusion(*node, answer.to)) {
            ++info.m_cFirstRankIntrusions;
        }
        if (bCountActiveAnswers || info.m_cActiveAnswers == 0) {
            const int f = answer.to & 7, r = answer.to >> 3;
            if ((captured && s_arFigureValues[captured & PT_MASK] > 1) ||
                (!node->WhitePawnAttacks((char)f, (char)r) &&
                 (!node->IsSquareAttackedByWhite<true>((char)f, (char)r) ||
                  node->IsSquareAttackedByBlack<true>((char)f, (char)r))))
                ++info.m_cActiveAnswers;
        }
        // A figure held by the blocked-figure rule that leaves its square unpunished.
        if ((m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) &&
            !node->CanWhiteCaptureSafely<false>((char)(answer.to & 7), (char)(answer.to >> 3))) {
            for (int k = 0; k < 8; ++k)
                if (after->m_arDLFUSquares[k] == answer.from) {
                    // Back to its square at the start of the search is no escape, nor, once
                    // the rule lets a figure step within its square's neighbourhood, a step
                    // that stays next to that square.
                    const unsigned char origin = thread.m_arDLFUOrigSquares[k];
                    const bool tolerated = thread.m_bDLFURelaxed && origin < 64 &&
                                           KingDistance(answer.to, origin) <= 1;
                    if (answer.to != origin && !tolerated) ++info.m_cEscapingBlockedFigures;
                    break;
                }
        }
        // Against a queen's check, a figure that chases the queen from a better square.
        if (!info.m_bQueenChaserImproved && queenCheck && answer.to != checkingQueen && mover != BQ &&
            node->IsSquareAttackedBy<EInclPinned(1), false, EInclKing(1), EInclPinned(0), EInclBatteries(0)>(
                checkingQueen, answer.to) &&
            !after->CouldBlackCapture<false, 0, false>((char)(checkingQueen & 7), (char)(checkingQueen >> 3)) &&
            (node->IsSquareAttackedByBlack3<EInclKing(0), EInclPinned(0), EOneIsEnough(1), EInclBatteries(0)>(
                 (char)(answer.to & 7), (char)(answer.to >> 3), scratch) > 0 ||
             (KingDistance(answer.to, node->BlackKingSquare()) == 1 &&
              after->IsSquareAttackedByWhite3<EInclKing(1), EInclPinned(1), EOneIsEnough(0), EInclBatteries(1)>(
                  (char)(answer.to & 7), (char)(answer.to >> 3), scratch) <= 1)) &&
            !node->CanWhiteSafelyCheck<false, false, false, 1, false, true, false>(checkingQueen, nullptr) &&
            !node->CanWhitePieceCaptureAdvantageously<false>((char)checkingQueen) &&
            node->HasBlackFigureImprovedItsPosition())
            info.m_bQueenChaserImproved = true;
        if (node->m_chWhiteKingChecker != NO_SQUARE) {
            info.m_bCheckAnswer = true;
            if ((mover & PT_MASK) != PT_PAWN) {
                info.m_bFigureCheckAnswer = true;
                if (bNoteSafeCheckingAnswers && !info.m_bSafeCheckingAnswer)
                    info.m_bSafeCheckingAnswer = !node->IsPureEnPrise();
            }
        }
        if (captured && IsFigure(captured)) ++info.m_cFigureCaptureAnswers;
        ++c;
        // White's pawn about to promote: taken, or its promotion square guarded.
        const signed char q = info.m_cPromotingPawnSquare;
        if (q >= 0 && move.from != (unsigned char)q) {
            if (answer.to == (unsigned char)q && after->m_lastMove.from != (unsigned char)q) {
                info.m_bPromotingPawnCaptured = true;
            } else if (!info.m_bPromotionSquareGuarded && piece == BK) {
                const int promo = q + 8;
                if (KingDistance(answer.to, (unsigned char)promo) <= 1 &&
                    !node->IsSquareAttackedByWhite<true>((char)(promo & 7), (char)(promo >> 3)) &&
                    (q < 48 || !node->CanWhitePromoteImmediately<true, true, false>(q)))
                    info.m_bPromotionSquareGuarded = true;
            }
        }
        // A mate the temporary register knows after the answer.
        if (!IsRoot() && !problem.m_bAuxMate) {
            const short m = node->GetMateMovesByTempReg<0>();
            if (m >= 4 && m <= (short)m_nPliesLeft) info.m_bMateInTempReg = true;
        }
    }

    return CloseReplyCount<bTopLevel, bSweepingRook>(*this, info, after, answers, count, survivors,
                                                     c, d, captureFlag, zugzwangPawns, bQuick,
                                                     bCountPinned, bCollectForcingBoards,
                                                     bNoteSafeCheckingAnswers);
}

template short TChessboard::HowManyAnswers<false, false, false>(THowManyAnswersInfo&, bool, bool, bool, bool);
template short TChessboard::HowManyAnswers<false, false, true>(THowManyAnswersInfo&, bool, bool, bool, bool);
template short TChessboard::HowManyAnswers<true, false, false>(THowManyAnswersInfo&, bool, bool, bool, bool);
template short TChessboard::HowManyAnswers<true, false, true>(THowManyAnswersInfo&, bool, bool, bool, bool);
template short TChessboard::HowManyAnswers<false, true, false>(THowManyAnswersInfo&, bool, bool, bool, bool);
