#pragma once
// The tablebase client: TChessboard::s_liChess, one connection for the whole run.
//
// Answers of the online endgame tablebase are kept for the whole run in g_mapLiChessPosDetails,
// keyed by the position's FEN text (full-move number 64, blanks written as '_'), and every new
// answer is appended to the cache file of the problem being worked on, which is read back when
// the problem is opened or solved. One lookup runs in the whole process at a time.

#include <atomic>
#include <cstdint>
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

    // One move of a tablebase answer: the verdict for the side to move after the move. Packed
    // to the 8 bytes of its cache-file record (dtm at offset 5).
    struct __attribute__((packed)) TLiChessMove {
        unsigned char from;       // 0..63, a1 = 0, h1 = 7, a8 = 56
        unsigned char to;
        unsigned char promotion;  // piece type: 0 none, 4 bishop, 8 rook, 12 queen, 16 knight
        unsigned char reserved;
        signed char result;       // 1 win, 0 draw, -1 loss, -2 unknown
        int16_t dtm;              // plies to mate, -32768 unknown
        unsigned char dtz;        // 255 unknown
    };
    static_assert(sizeof(TLiChessMove) == 8);
    // The tablebase's answer for one position, for the side to move; moveCount -1 means no
    // usable answer (a placeholder while a lookup runs, or after a failed one).
    struct CLiChessPosDetails {
        signed char result = -2;
        int16_t dtm = -32768;
        unsigned char dtz = 255;
        int16_t moveCount = -1;
        std::vector<TLiChessMove> moves;
    };
    using TCallback = void (*)(const char* key, char result);

    // The most moves an answer may list: no chess position has more legal moves.
    static constexpr int MAX_ANSWER_MOVES = 218;

    // The lookup of one position (the key as CheckPositionInLichessDatabase writes it), with the
    // tablebase levels in force for its problem (negative: no query): 2 when the key was
    // already in the map, 1 when a usable answer was stored (and appended to the cache file), 0
    // otherwise. Releases the lookup slot and tells the callback (may be null) the same code.
    char TryGetEvaluationAndFill(std::string key, const std::string& cacheFile, TCallback callback,
                                 int16_t levels);
    // One query of the service and its parsing.
    CLiChessPosDetails TryGetEvaluation(const std::string& key);
    // Reads an answer text of the service; moveCount -1 when it holds no usable answer.
    static CLiChessPosDetails ParseLiChessAnswer(const std::string& text);
    // Whether an answer may be stored: known codes, not wholly unknown, at most
    // MAX_ANSWER_MOVES moves whose squares lie on the board and differ.
    static bool IsUsableAnswer(const CLiChessPosDetails& details);

    // The cached answer of the node's position (the full-move number ignored), or null; null
    // too for a board holding a black pawn under the no-advance mark. The caller shares the
    // answer, so it stays valid while the cache is emptied or refilled.
    static std::shared_ptr<const CLiChessPosDetails> TryGetLichessPosDetails(const TChessboard* board);
    // Turns an answer into White's view (TChessboard::TLiChessMoveMap for TMove), en-passant
    // captures added; with TMoveWithDescription each move carries its long-notation text.
    // False for no answer or a placeholder.
    template <class TMoveT>
    static bool TranslateLiChessPosDetails(const CLiChessPosDetails* details,
                                           std::map<uint16_t, std::map<TMoveT, unsigned char>>& verdicts,
                                           const TChessboard* board);
    static void ClearLichessCache();

    // Appends an answer to a cache file; false when the file cannot be written or the answer
    // cannot be stored in a record (more than 255 moves, a key over 255 characters).
    static bool WriteToLichessCache(const std::string& key, const CLiChessPosDetails& details,
                                    const std::string& cacheFile);
    // Reads the cache file of the problem whose own board is given into the map. A damaged
    // file is closed and the user asked (over `window`) whether to delete it or set it aside
    // under the ".corrupted" name; the records read before the damage stay. False when there
    // is no file or it is damaged.
    bool ReadLichessCache(unsigned long window, const TChessboard* problemBoard, bool verify);

    // Serialises every read and write of cache files.
    static std::atomic<bool> s_mtxLichessCacheFile;
};

// The map position of the key, or end; with ignoreMoveNumber the full-move number (after the
// last '_') is left out and the first key that begins with the rest is found. The caller holds
// g_csMapLiChessPosDetails.
using TLiChessPosDetailsMap =
    std::map<std::string, std::shared_ptr<const TChessboard::CLiChess::CLiChessPosDetails>>;
TLiChessPosDetailsMap::iterator FindFENInMap(const std::string& key, TLiChessPosDetailsMap& map,
                                             bool ignoreMoveNumber);
// Deletes a file, or with rename sets it aside as file + ".corrupted" (an older file of that
// name is deleted first).
bool DeleteCorruptedFile(const std::string& file, bool rename);

// The answers known in this run, by the FEN text of their position (blanks written as '_');
// guarded by g_csMapLiChessPosDetails.
extern TLiChessPosDetailsMap g_mapLiChessPosDetails;
extern std::recursive_mutex g_csMapLiChessPosDetails;
// The one-lookup slot: 1 while a lookup runs.
extern std::atomic<int32_t> g_bLiChessCallPending;
