// Sort indications made from stored variants: the move numbers of White's moves, the
// indication of a variant's last move, and the indication list of a line played on a board.
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/problems/variant.h"
#include "chess/search/white_ordering/sort_indications.h"

void TVariant::AddMoveNumbers()
{
    int counter = 1;
    for (size_t i = 0; i < m_vecMoves.size(); i += 2) {
        std::string& text = m_vecMoves[i].m_strDescription;
        // A description that already carries its number (it begins with 1 to 9) keeps it.
        if (!text.empty() && text[0] >= '1' && text[0] <= '9') continue;
        text = std::to_string(counter++) + ". " + text;
    }
}

std::string TVariant::ToSortIndications(const TChessboard& board) const
{
    std::string text;
    const TChessboard* node = &board;
    TChessboard local[2];
    // The moves are made as moves outside the search: the search's own refusals (bishops or
    // knights only, the single-queen mate's king rule, Black's sure defences) would cut a
    // legal line short.
    for (size_t i = 0; i < m_vecMoves.size() && node->m_nPliesLeft != 0; ++i) {
        TChessboard* child = node->MakeChildCopy(local[i & 1]);
        TMove move = m_vecMoves[i];
        if ((i & 1) != 0) {
            if (child->MakeBlackMove<1, false, false>(move, false) <= 0) break;
        } else {
            const unsigned char piece = node->m_arBoard[move.from];
            const bool capture = node->m_arBoard[move.to] != 0 ||
                                 (piece == WP && (move.from & 7) != (move.to & 7));
            if (!child->MakeWhiteMove<1, false, false>(move)) break;
            char description[16];
            move.GetMoveDescription(description, piece, capture);
            if (!text.empty()) text += "; ";
            text += std::to_string(i / 2 + 1) + "." + description;
            if (child->m_chBlackKingChecker != NO_SQUARE) text += "+";
        }
        node = child;
    }
    return text;
}

void TSortIndication::FromVariant(const TVariant& variant)
{
    // Bound to the variant itself, not to its position nor to White's earlier indications.
    m_pVariant = &variant;
    m_bCheckPreviousMoves = false;
    m_strPosition.clear();
    FromString(variant.m_vecMoves.back().m_strDescription.c_str());
}
