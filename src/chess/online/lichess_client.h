#pragma once
// The tablebase client: TChessboard::s_liChess, one connection for the whole run.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/online/http_connect.h"

class CLiChessHTTP : public HTTPConnect {
public:
    using HTTPConnect::HTTPConnect;
};

class TChessboard::CLiChess : public CLiChessHTTP {
public:
    using CLiChessHTTP::CLiChessHTTP;

    // Reads the problem's cached tablebase answers into memory (verified); false when nothing
    // was read. Until the tablebase client exists there is no cache, and nothing is read.
    bool ReadLichessCache(unsigned long window, const TChessboard* board, bool verify);

    // One move of a tablebase answer: the verdict for the side to move after the move.
    struct TLiChessMove {
        unsigned char from;
        unsigned char to;
        unsigned char promotion;  // piece type: 0 none, 4 bishop, 8 rook, 12 queen, 16 knight
        unsigned char reserved;
        signed char result;       // 1 win, 0 draw, -1 loss, -2 unknown
        int16_t dtm;              // plies to mate, -32768 unknown
        unsigned char dtz;        // 255 unknown
    };
    // The tablebase's answer for one position, for the side to move; moveCount -1 means no
    // usable answer (a placeholder while a lookup runs, or after a failed one).
    struct CLiChessPosDetails {
        signed char result = -2;
        int16_t dtm = -32768;
        unsigned char dtz = 255;
        int16_t moveCount = -1;
        std::vector<TLiChessMove> moves;
    };

    // The cached answer of the node's position (the full-move number ignored), or null. The
    // caller shares the answer, so it stays valid while the cache is emptied or refilled.
    static std::shared_ptr<const CLiChessPosDetails> TryGetLichessPosDetails(const TChessboard* board);
    // Turns an answer into White's view (TChessboard::TLiChessMoveMap), en-passant captures
    // added; false for no answer or a placeholder.
    static bool TranslateLiChessPosDetails(const CLiChessPosDetails* details,
                                           TChessboard::TLiChessMoveMap& verdicts,
                                           const TChessboard* board);
    // Stores an answer under the node's position, replacing an older one.
    static void StoreLichessPosDetails(const TChessboard* board, const CLiChessPosDetails& details);
    static void ClearLichessCache();
};

// The answers known in this run, by the FEN text of their position (blanks written as '_');
// guarded by g_csMapLiChessPosDetails.
extern std::map<std::string, std::shared_ptr<const TChessboard::CLiChess::CLiChessPosDetails>>
    g_mapLiChessPosDetails;
extern std::mutex g_csMapLiChessPosDetails;
