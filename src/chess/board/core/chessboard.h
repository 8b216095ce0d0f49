#pragma once
// TChessboard: the 144-byte board node every search thread copies and changes.
//
// The class body holds only the data layout. Each subsystem declares its member
// functions in a fragment included below (chessboard_<subsystem>.inc), kept beside the
// files that define them, so that the node's layout stays in one place and a change to
// one subsystem's members does not touch the others.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "chess/board/core/chess_exception.h"
#include "chess/board/core/chess_types.h"
#include "chess/board/core/move.h"
#include "chess/board/core/square_geometry.h"
#include "chess/board/core/square_set.h"

class TProblem;
template <bool bOrdered>
struct TChessboardRegisterItem__;
class TGlobalRegister;
// Results of the maintainability probes of heuristics settings, kept for one set-up run.
struct TMaintainabilityCache;
// Where the white king may stand in a sea-snake configuration (search/sea_snake/sea_snake_squares.h).
class TMapForcedDirections;
// What Black's reply ordering hands its criteria (search/black_ordering/black_criteria.h).
struct TBlackCriteriaCall;
struct TBlackAnswerTerms;
struct TSeaSnakeAvailableSquares;

class TChessboard {
public:
    struct TChessboardStack;  // per-thread node stack followed by the thread's TThreadInfo

    unsigned char m_arBoard[64];        // piece code per square
    TProblem* m_pProblem;               // the problem the search belongs to
    unsigned char m_arDLFUSquares[8];   // black figures kept blocked; 255 = free slot
    TChessboard* m_pParent;             // node this one was copied from, or null
    TChessboardStack* m_pStack;         // the thread's node stack
    TMove m_lastMove;                   // the move that led to this node
    uint16_t m_nPliesLeft;              // plies remaining; odd = White to move
    uint16_t m_nTaskPlies;              // plies of the whole task
    uint32_t m_nSpecialHeuristics;      // SH_* heuristics word
    uint32_t m_nHeuristicsParams;       // folded heuristic parameters
    uint16_t m_wState;                  // state flags of the line of play
    uint16_t m_wState2;                 // second state word
    unsigned char m_byFlags;            // one-colour mode (bits 0-1), capture counters (2-3, 4-5)
    unsigned char m_byMode;             // search mode 0, 1 or 2
    TPos m_posWhiteKing;
    TPos m_posBlackKing;
    unsigned char m_chWhiteKingChecker; // 255 none, 0..63 single checker, 64 double check
    unsigned char m_chBlackKingChecker;
    unsigned char m_arPieceCount[10];   // 2 * kind + colour; kinds Q, R, B, N, P
    unsigned char m_arWhiteFigureSquares[7];  // R R B B N N Q
    unsigned char m_bWhiteFigureSquaresValid;

    // The single-reply mark of m_wState2. The doubtful search sets it on a black node left
    // with one answer; the children inherit it, and a White move clears it unless the ordering
    // marked the move as leaving Black at most one answer.
    static constexpr uint16_t SINGLE_REPLY_MARK = 0x0004;

    // Indexes into m_arPieceCount.
    enum EPieceCountIndex : unsigned char {
        PC_WQ = 0, PC_BQ, PC_WR, PC_BR, PC_WB, PC_BB, PC_WN, PC_BN, PC_WP, PC_BP
    };
    // Slots of m_arWhiteFigureSquares.
    enum EWhiteFigureSlot : unsigned char {
        WFS_ROOK = 0, WFS_BISHOP = 2, WFS_KNIGHT = 4, WFS_QUEEN = 6
    };

    // Index into m_arPieceCount of a piece code, or -1 for a king, a black pawn that may not
    // advance (it is not counted) or an unknown code.
    static constexpr int PieceCountIndex(unsigned char code)
    {
        const int colour = (code & BLACK) ? 1 : 0;
        switch (code & PT_MASK) {
            case PT_QUEEN: return PC_WQ + colour;
            case PT_ROOK: return PC_WR + colour;
            case PT_BISHOP: return PC_WB + colour;
            case PT_KNIGHT: return PC_WN + colour;
            case PT_PAWN: return code == WP || code == BP ? PC_WP + colour : -1;
            default: return -1;
        }
    }

    bool IsWhiteToMove() const { return (m_nPliesLeft & 1) != 0; }
    bool IsRoot() const { return m_nPliesLeft == m_nTaskPlies; }
    unsigned char WhiteKingSquare() const { return m_posWhiteKing.ToSquare(); }
    unsigned char BlackKingSquare() const { return m_posBlackKing.ToSquare(); }

#include "chess/board/core/chessboard_bookkeeping.inc"
#include "chess/board/notation/chessboard_notation.inc"
#include "chess/board/core/chessboard_kinginfo.inc"
#include "chess/board/attacks/chessboard_attacks.inc"
#include "chess/board/attacks/chessboard_attacklists.inc"
#include "chess/board/core/chessboard_moves.inc"
#include "chess/board/movegen/chessboard_movegen.inc"
#include "chess/board/attacks/chessboard_approach.inc"
#include "chess/search/threads/chessboard_threadinfo.inc"
#include "chess/registers/temporary/chessboard_registers.inc"
#include "chess/problems/chessboard_problems.inc"
#include "chess/search/mate_search/chessboard_search.inc"
#include "chess/search/mate_search/chessboard_bestdefence.inc"
#include "chess/search/short_mates/chessboard_shortmates.inc"
#include "chess/search/white_ordering/chessboard_ordering.inc"
#include "chess/search/black_ordering/chessboard_blackordering.inc"
#include "chess/search/heuristics/chessboard_heuristics.inc"
#include "chess/forcedmate/chessboard_forcedmate.inc"
#include "chess/registers/global/chessboard_globalregisters.inc"
#include "chess/board/notation/chessboard_boardtext.inc"
#include "chess/board/tactics/chessboard_tactics.inc"
#include "chess/board/mobility/chessboard_pawnmobility.inc"
#include "chess/board/notation/chessboard_movereaders.inc"
#include "chess/board/movegen/chessboard_squaremoves.inc"
#include "chess/board/movegen/chessboard_checkmoves.inc"
#include "chess/board/tactics/chessboard_checktactics.inc"
#include "chess/board/core/chessboard_transforms.inc"
#include "chess/board/king/chessboard_flightsquares.inc"
#include "chess/board/captures/chessboard_captures.inc"
#include "chess/board/mobility/chessboard_blocked.inc"
#include "chess/board/mobility/chessboard_mobility.inc"
#include "chess/board/king/chessboard_kingroom.inc"
#include "chess/board/pawns/chessboard_promotions.inc"
#include "chess/board/pawns/chessboard_pawnraces.inc"
#include "chess/board/pawns/chessboard_pawns.inc"
#include "chess/search/doubtful/chessboard_doubtful.inc"
#include "chess/search/sea_snake/chessboard_seasnake.inc"
};

static_assert(sizeof(TChessboard) == 144, "the board node is copied as one 144-byte block");
static_assert(std::is_trivially_copyable_v<TChessboard>);
static_assert(offsetof(TChessboard, m_pProblem) == 64);
static_assert(offsetof(TChessboard, m_lastMove) == 96);
static_assert(offsetof(TChessboard, m_chWhiteKingChecker) == 122);
static_assert(offsetof(TChessboard, m_bWhiteFigureSquaresValid) == 141);
