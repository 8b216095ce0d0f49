#pragma once
// The records of one sea-snake configuration. Black's only mobile piece, the pendulum (a
// bishop, rook or queen), can use exactly two squares; White's king walks towards the pendulum
// and loses a tempo on a turn-back square until Black must move the pendulum at the wrong
// moment. Squares are square bytes (rank * 8 + file, a1 = 0); -1 means no square.

#include <cstring>
#include <type_traits>

#include "chess/board/core/chessboard.h"

struct TChessboard::TSeaSnakeInfo {
    // The square the pendulum stands on (after the completion, the pendulum square away from the
    // approach square); -1: the record describes no sea snake.
    signed char m_cPendulumSquare2;
    // The other pendulum square (after the completion, the one next to the approach square).
    signed char m_cPendulumSquare1;
    signed char m_cApproachSquare;      // where the white king attacks pendulum square 1
    signed char m_cTurnBackSquare;      // where the white king's walk turns back
    signed char m_cPendulumPiece;       // 0x84 bishop, 0x88 rook, 0x8C queen
    bool m_bMateInTwoWithoutPendulum;  // White mates in two with the pendulum lifted
    bool m_bSnakeLikePendulum;         // a bishop zigzagging over more than three squares
    TCustomSetOfSquares<23> m_pendulumArea;    // the squares such a bishop can use
    // The pinned-black-rook kind: the rook pinned on the white king's path and the white figure
    // that shields that path; both -1 otherwise.
    signed char m_cPinnedBlackRook;
    signed char m_cFreeWhitePiece;
    bool m_bBlackKingVsTwoWhitePawns;
    bool m_bRunningBlackPawns;       // black pawns that run to a covered promotion square
    // The white rook covering such a pawn's promotion square that can come back with a move
    // forcing Black's move back, and the code that stood there when it was recorded.
    signed char m_cForcingReturnPiece;
    signed char m_cForcingReturnPieceCode;

    // The record of no sea snake, the value every producer starts from.
    static TSeaSnakeInfo None()
    {
        TSeaSnakeInfo info;
        std::memset(&info, 0, sizeof info);
        info.m_cPendulumSquare2 = info.m_cPendulumSquare1 = info.m_cApproachSquare = -1;
        info.m_cTurnBackSquare = info.m_cPendulumPiece = -1;
        info.m_cPinnedBlackRook = info.m_cFreeWhitePiece = info.m_cForcingReturnPiece = -1;
        return info;
    }
    bool IsSeaSnake() const { return m_cPendulumSquare2 != -1; }
};

struct TChessboard::TSeaSnakeInfoEx {
    static constexpr signed char NOT_COMPUTED = -2;
    static constexpr signed char NO_PATH = (signed char)255;

    // The white king's availability per square; NOT_COMPUTED until the turn-back search ran.
    signed char m_availability[64];
    // The white king's path from the turn-back square to the approach square (its first
    // m_cPathLength squares); length 0 before it is computed, NO_PATH when there is none.
    unsigned char m_pathMap[64];
    signed char m_cPathLength;
    // White pawns that do not matter for the blockade; the move generation always offers
    // their moves. White has at most eight pawns.
    struct {
        signed char m_nCount;
        unsigned char m_arSquares[8];
    } m_blockingWhitePawns;

    // A completion not computed yet.
    static TSeaSnakeInfoEx None()
    {
        TSeaSnakeInfoEx info;
        std::memset(&info, 0, sizeof info);
        std::memset(info.m_availability, NOT_COMPUTED, sizeof(info.m_availability));
        return info;
    }
};

static_assert(std::is_trivial_v<TChessboard::TSeaSnakeInfo>);
static_assert(std::is_trivial_v<TChessboard::TSeaSnakeInfoEx>);
