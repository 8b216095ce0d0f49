// Forcing lines after a single surviving answer: the boards White can force next, and whether
// White, having freed a blocked black pawn, must move back.
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/registers/temporary/register_keys.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/white_ordering/reply_counting_impl.h"

using mate_search::MOVE_LIST_CAPACITY;

void TChessboard::GetChessboardsAfterForcingMoves(std::vector<TChessboardRegisterItem__<true>>& boards,
                                                  bool bQuick) const
{
    if (m_nPliesLeft == 1) return;
    TMove whiteMoves[MOVE_LIST_CAPACITY + 1];
    const int n = mate_search::GenerateWhiteMoves(*this, whiteMoves);
    VisitWhiteMoves(*this, whiteMoves, n, [&](TChessboard& after, int) {
        TMove answers[MOVE_LIST_CAPACITY + 2];
        int count = mate_search::GenerateBlackMoves(after, answers);
        if (after.m_chBlackKingChecker == NO_SQUARE && (after.m_byFlags & 3)) {
            const unsigned char king = after.BlackKingSquare();
            answers[count++] = TMove{king, king, 0, 0};
        }
        // The answers that escape a quick mate; the last normally made one is kept.
        int escapes = 0;
        bool lastMadeEscapes = false;
        TMove escaping{};
        for (int j = 0; j < count; ++j) {
            TChessboard local;
            TChessboard* node = after.MakeChildCopy(local);
            TMove b = answers[j];
            const signed char made = node->MakeBlackMove<0, false, false>(b, false);
            if (made == 0) continue;
            if (made < 0) {
                ++escapes;
                lastMadeEscapes = false;
                continue;
            }
            const bool mated = bQuick ? node->FindMoveThatMates<0, 0, true>() != 0
                                      : reply_counting::WhiteMatesInTwo(*node);
            if (mated) continue;
            ++escapes;
            lastMadeEscapes = true;
            escaping = answers[j];
        }
        if (escapes != 1 || !lastMadeEscapes) return;
        TChessboard local;
        TChessboard* node = after.MakeChildCopy(local);
        if (node->MakeBlackMove<0, false, false>(escaping, false) <= 0 || !node->IsComparable())
            return;
        TChessboardRegisterItem__<true> board;
        std::memcpy(board.m_arBoard, node->m_arBoard, sizeof board.m_arBoard);
        boards.push_back(board);
    });
}

bool TChessboard::IsWhiteForcedToMoveBack() const
{
    // Only with pieces held by the blocked-figure rule, after a quiet white move whose
    // piece Black did not take.
    if (!(m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)) return false;
    const TChessboard* p = m_pParent;
    const TChessboard* q = p ? p->m_pParent : nullptr;
    if (!q) return false;
    const TMove white = p->m_lastMove;
    if (!white.IsNull() && q->m_arBoard[white.to]) return false;
    if (m_lastMove.to == white.to) return false;
    // Nothing better: no safe check, no safe mate threat.
    if (CanWhiteSafelyCheck<false, true, false, 1, false, true, false>(255, nullptr)) return false;
    if (CanWhiteSafelyThreatMate<0, false, true, 0, 0>(nullptr)) return false;
    // No safe capture that was not there before White's move (the key figure's square is
    // left out).
    const unsigned char keyFigure =
        m_nSpecialHeuristics & SH_KEYWHITEFIGURE ? (unsigned char)__GetKeyWhiteFigure() : 255;
    for (unsigned char s = 0; s < 64; ++s) {
        const unsigned char piece = m_arBoard[s];
        if (!(piece & BLACK) || piece == BK || s == keyFigure) continue;
        const char f = (char)(s & 7), r = (char)(s >> 3);
        if (!CanWhiteCaptureSafely<false>(f, r)) continue;
        if (q->m_arBoard[s] != piece || !q->CanWhiteCaptureSafely<false>(f, r)) return false;
    }
    // White's piece had blocked a black pawn.
    const unsigned char from = white.from;
    if ((from >> 3) >= 6 || !IsBlackPawnCode(m_arBoard[from + 8])) return false;
    // With Black's last mover lifted, Black cannot take on the square left.
    {
        TTakenOffWithChecks mover(*this, m_lastMove.to);
        if (CouldBlackCapture<false, 0, false>((char)(from & 7), (char)(from >> 3))) return false;
    }
    // The pawn's advance would free a figure the rule holds.
    return CanUnblockFigure<false>((char)(from + 8), (char)from) != 0;
}
