// Direct threats: the mates White threatens when Black passes, shown after a key move in the
// result line and after a move made on the board.
#include <algorithm>

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

using namespace mate_search;

namespace {

// The deepest threat any caller asks for, in plies.
constexpr uint16_t MAX_THREAT_PLIES = 9;

// The temporary register's tables are sized for the problem before the short-mate finders,
// which fill it, run.
void SizeTemporaryRegister(const TChessboard& node)
{
    TProblem* problem = node.m_pProblem;
    if (!problem) return;
    const uint32_t buckets = TProblem::TempRegisterBucketCount(problem->GetChessboard()->m_nTaskPlies);
    problem->m_tempRegister.SetBucketCount(buckets);
}

// Black to move after White's move, with `plies` the length of the threat being tried: whether
// White mates after every legal answer of Black within the plies left for it. Black having no
// legal answer, or an answer that reaches a sure defence, makes it false.
bool MatesAfterEveryAnswer(const TChessboard& node, uint16_t plies)
{
    TMove replies[MOVE_LIST_CAPACITY + 2];
    unsigned char n = short_mates::GenerateReplies(node, replies);
    n = node.FilterOutIllegalBlackMoves<false>(replies, n);
    if (n == 0) return false;
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* next = node.MakeChildCopy(local);
        TMove reply = replies[i];
        const signed char made = next->MakeBlackMove<0, false, false>(reply, true);
        if (made < 0) return false;
        if (made == 0) continue;
        bool mated;
        switch (plies) {
        case 3: mated = next->FindMoveThatMates<0, 0, true>() != 0; break;
        case 5: mated = short_mates::MateInTwoWithinThreePlies(*next); break;
        case 7: mated = next->FindMoveThatMatesInThreeMoves<false>(); break;
        default: mated = next->FindMoveThatMatesInFourMoves<false, false>(); break;
        }
        if (!mated) return false;
    }
    return true;
}

}  // namespace

unsigned char TChessboard::__FindDirectThreat(uint16_t limit,
                                              std::map<int16_t, std::vector<TMoveWithDescription>>& threats)
{
    const uint16_t last = std::min<uint16_t>({m_nPliesLeft, limit, MAX_THREAT_PLIES});
    SizeTemporaryRegister(*this);
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char count = GenerateWhiteMoves(*this, moves);
    for (uint16_t plies = 1; plies <= last; plies += 2) {
        unsigned char found = 0;
        for (unsigned char i = 0; i < count; ++i) {
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove move = moves[i];
            const bool legal = plies == 1 && m_nPliesLeft == 1 ? child->MakeWhiteMove<1, false, true>(move)
                                                               : child->MakeWhiteMove<1, false, false>(move);
            if (!legal) continue;
            const bool qualifies =
                plies == 1 ? child->m_chBlackKingChecker != NO_SQUARE && !child->FindOneValidMove4BlackWhenChecked()
                           : MatesAfterEveryAnswer(*child, plies);
            if (!qualifies) continue;
            threats[(int16_t)plies].push_back(child->GetMoveWithDescription());
            ++found;
        }
        if (found) return found;
    }
    return 0;
}

unsigned char TChessboard::FindDirectThreatAfter(TMove move, uint16_t plies,
                                                 std::map<int16_t, std::vector<TMoveWithDescription>>& threats)
{
    if (m_nPliesLeft <= 1) return 0;
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    if (!child->MakeWhiteMove<1, false, false>(move)) return 0;
    return child->FindDirectThreatAfterPass(plies, threats);
}

unsigned char TChessboard::FindDirectThreatAfterPass(uint16_t plies,
                                                     std::map<int16_t, std::vector<TMoveWithDescription>>& threats)
{
    // A checking move threatens nothing: Black must answer the check.
    if (m_nPliesLeft == 0 || m_chBlackKingChecker != NO_SQUARE) return 0;
    while (plies > m_nPliesLeft && plies >= 2) plies = (uint16_t)(plies - 2);
    if (plies > m_nPliesLeft) return 0;
    // Black passes on the next node; the threats are White's mates from there.
    TChessboard passLocal;
    TChessboard* pass = MakeChildCopy(passLocal);
    PassTurn(*pass);
    pass->__FindDirectThreat(plies, threats);
    return 0;
}
