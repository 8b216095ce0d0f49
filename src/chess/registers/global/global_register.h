#pragma once
// TGlobalRegister: the precalculated mate data of one position type, one entry per position
// of the type, addressed by the data index of a board.
//
// Values: 0 White cannot mate, 255 (one-byte data) not determined, v White mates in v moves.
// Lookups answer half-moves: 0, 2v - 1, or -1 when not determined or when the index lies
// outside the data held. Entry 0 never describes a position; its byte is the header of the
// raw file: bit 0 pawns counted on 48 squares, bit 1 combination indexing, bit 2 two-byte
// entries.
//
// Index layout: one digit per letter of the type text in text order (a run of equal letters
// indexed by combinations is one digit), then the black king's square (64), then the white
// king: rank x 4 + file (32) with pawns or a promotion pawn, else its number in the triangle
// a1-d1-d4 (10). Mirror images are folded by mirroring the board so that the white king
// stands on files a to d (and, without pawns, in that triangle).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "chess/board/core/square_set.h"

class TChessboard;
class TProblem;
class CMappingCombinationIndexIntoSetBase;
namespace RandomAccessLZWBuffer {
class CRandomAccessPackedBufferBase;
}

// White king square -> digit without pawns (a1 0, b1 1, c1 2, d1 3, b2 4, c2 5, d2 6, c3 7,
// d3 8, d4 9), 255 elsewhere; and the inverse.
extern const unsigned char GR_whiteKingPosCoded[64];
extern const unsigned char GR_whiteKingsPos[10];
// The largest data a register holds in memory: half of the physical memory.
uint64_t GetMaxDataSizeToLoadToMem();
// The directory the data files' names start from: the program's current directory (ending in
// "/"), empty before it is known.
std::wstring RegisterFilesDirectory();
// The locks below are recursive, as every lock of the problem module's start-up state is, so
// that a thread that holds one may take it again.
// Serialises the seek-and-read lookups of every register that reads its file per lookup.
extern std::recursive_mutex g_csIsMateByIndex;
// Guards the placement cursor of InitPiecePositions and GetNextPiecePositions.
extern std::recursive_mutex g_csGetNextPiecePositions;
// Guards the messages of failed positions that the generators collect (s_vecGenerateMsgs).
extern std::recursive_mutex g_csGenerate_MainLoop_Msgs;
extern std::recursive_mutex g_csGenerate_MainLoop2_Msgs;
extern std::recursive_mutex g_csGenerationPending;
// Whether the longest-mate browser uses the cache files (no option key).
extern bool g_bUseMaxMateIndexesCache;

class TGlobalRegister {
public:
    // (level, percent done, flag, extra)
    using TProgressCallback = void (*)(short, double, bool, short);

    enum EStorageForm : uint8_t { SF_PLAIN = 0, SF_BUCKETS = 1, SF_PACKED = 2 };
    enum EHeaderBits : uint8_t { HB_PAWNS_ON_48 = 1, HB_COMBINATIONS = 2, HB_TWO_BYTES = 4 };
    // Entries per bucket of the run-length form.
    static constexpr uint32_t BUCKET_ENTRIES = 2048;

    explicit TGlobalRegister(uint64_t nPosType);
    // The register of a single-queen-mate type: the board's blocked squares and its name with
    // blocked pieces (global_register_blocked.cpp).
    TGlobalRegister(uint64_t nPosType, const TChessboard& board, const TCustomSetOfSquares<64>& blocked,
                    bool bWithoutPawnTargets);
    ~TGlobalRegister();
    TGlobalRegister(const TGlobalRegister&) = delete;
    TGlobalRegister& operator=(const TGlobalRegister&) = delete;

    // --- Size, indexing and values (global_register.cpp) ---

    // Number of entries of the data.
    uint64_t GetDataSize() const;
    // Number of entries of a type without blocked squares under the given pawn and
    // combination indexing, whatever the register's own flags say.
    uint64_t GetDataSizeOfLayout(bool bPawnsOn48, bool bCombinations) const;
    // Builds one combination mapper per run of two to five equal letters (types of at least
    // four letters); true when one was built. False also when building failed.
    bool InitializeCombinations();
    void FreeCombinations();
    // Data index of a board whose pieces match the type; all ones when a piece is missing.
    template <bool bBlocked, bool bPawns, bool bX>
    uint64_t GetIndexToData(const TChessboard& board) const;
    // Square of the piece letter i stands for, 255 when missing.
    unsigned char GetPiecePos_NoBlockedPieces(const TChessboard& board, size_t i) const;
    unsigned char GetWhiteKingPosCoded(unsigned char square) const;
    // Types with blocked pieces: one digit per free letter (the free squares for a piece, the
    // ranks below the moved-back square for an unblocked black pawn); all ones when a piece is
    // missing or stands outside its places, and when the board is not of this structure: its
    // blocked squares must hold the name's pieces and the other squares only the free ones
    // (types whose blocked pieces stand elsewhere can share a code).
    uint64_t GetIndexToDataWithBlockedPieces(const TChessboard& board) const;
    // The entries of a type with blocked pieces: counted once when the register is made (its
    // name and blocked squares do not change), since every lookup compares its index with it.
    uint64_t GetDataSizeWithBlockedPieces() const { return m_nDataSizeWithBlockedPieces; }
    // Square of the free piece letter i (before the plus sign) stands for, 255 when missing.
    unsigned char GetPiecePos(const TChessboard& board, size_t i) const;
    // Builds the position of an index into the board's squares and king fields (the figure
    // list too with nFigureList 1); false when the index stands for no placement.
    template <bool bBlocked, int nFigureList, bool bPawns>
    bool GetPositionFromIndex(uint64_t index, TChessboard& board) const;
    // Types with blocked pieces: the free pieces of an index on their squares and the blocked
    // ones on theirs (king fields set); false when two pieces would share a square.
    bool GetPositionFromIndexWithBlockedPieces(uint64_t index, TChessboard& board) const;
    // Types with blocked pieces: how far a walk over the placements in index order has come
    // at the index, in percent: the first free piece's place among its places, with the
    // second piece's place as a fraction of one step.
    double GetPlacementProgress(uint64_t index) const;
    // Puts the pieces of the name's plus groups on their squares, each square entered in
    // occupied; false without a plus sign or when a square is taken twice.
    bool PutBlockedPieces(TChessboard& board, TCustomSetOfSquares<64>& occupied) const;
    // Whether the node's white figure list is valid.
    static bool IsStandardChessboard(const TChessboard& node);
    // Half-move value of the board's position.
    short IsMate(const TChessboard& board) const;
    // Half-move value of an entry; -1 for an index outside the data held and for data that
    // fails to decode (never an exception).
    short IsMateByIndex(uint64_t index) const;
    // Stores a raw value into the memory forms (plain array or two-bit array); an index
    // outside the data is ignored.
    void SetMateByIndex(uint64_t index, short value);
    // Whether some letter occurs twice in the type text.
    bool AreThereDuplicatePieces() const;
    // The place value of each index digit: the letters in text order, then the black king, then
    // the white king (1); the index is the sum of digit x place value. Nothing for a type with
    // blocked pieces, whose digits have their own layout.
    void FillMultipliers(uint64_t* multipliers) const;
    // Whether some black pawn (one that may not advance included) stands outside the set.
    static bool AreThereUnblockedBlackPawns(const TChessboard& board, const TCustomSetOfSquares<64>& blocked);
    // Removes from the blocked set every square that has a capturable pawn below it on its file.
    static void CorrectBlockedPieces(TCustomSetOfSquares<64>& blocked, const TCustomSetOfSquares<64>& capturable);

    // --- Placing pieces and enumerating placements (global_register_positions.cpp) ---

    // Clears the 64 squares, puts the kings on their squares and the piece of letter i on
    // squares[i].
    void FillBoard(TChessboard& board, unsigned char whiteKing, unsigned char blackKing,
                   const unsigned char* squares) const;
    // Clears every square that is not blocked and puts the piece of letter i on squares[i] for
    // the first count letters (a pawn's moved-back square in parentheses is no letter).
    void FillBoard(TChessboard& board, const unsigned char* squares, size_t count) const;
    // Steps k ascending values in 0 .. n - 1 to the next combination in lexicographic order;
    // 1 while there is one, 0 after the last.
    static int GetNextCombination(int n, int k, int* values);
    // The shared cursor over every placement of the type (kings apart, pieces on squares of
    // their own) for the generating threads: InitPiecePositions starts it, GetNextPiecePositions
    // hands out the next placement (the white king's square and digit, the black king's
    // square, the first four piece squares, past the type's pieces their start squares) and 1,
    // or 0 after the last. Locked with more than one thread.
    void InitPiecePositions(bool bPawns, const bool* pawnFlags, uint64_t dataSize, uint64_t threads,
                            uint64_t bucketSize, uint64_t bucketCount) const;
    int GetNextPiecePositions(unsigned char& whiteKing, unsigned char& whiteKingCoded, unsigned char& blackKing,
                              unsigned char* pieces, uint64_t threads, const bool* pawnFlags) const;

    // --- Mate masks: the data seen as one bit per entry, buckets of 1024 entries ---

    // Set bits of the bucket.
    uint32_t GetMateCountInBucket(uint64_t bucket) const;
    // Set bits of the index's bucket before the index.
    uint32_t GetPosInBucket(uint64_t index) const;
    // The index of the set bit of rank pos (from 0) in the bucket; pos must be below the
    // bucket's count.
    uint64_t GetIndexByPosInBucket(uint64_t bucket, uint32_t pos) const;
    // The option UseDataPackedForRandomAccess.
    static uint8_t ShouldUseDataPackedForRandomAccess();

    // --- Files and loading (global_register_files.cpp) ---

    // Data file name: kind 0 raw, 1 ".lz4", 2 ".packed.lzw", 3 ".packed.lz4"; with details
    // the ".details" companion; fromPrecalcPath the PrecalcPath directory ("" when unset).
    std::wstring GetFileName(int kind, bool details, bool fromPrecalcPath) const;
    static bool GetFileNamePackedFromLZ4(const std::wstring& name, std::wstring& out, bool lzw);
    // The file-name form of a type text: an underscore after each black letter.
    static std::string CorrectForBlackPieces(const std::string& text);
    // 0 failed, 1 loaded, 2 decoding on a loader thread.
    int Load(bool bMemoryWanted, bool bAllowAsync);
    bool DecodeFrom(const std::wstring& name);
    void DecodeFromAsync(const std::wstring& name);
    void DecodeFromThreadProc(const std::wstring& name);
    // Joins every loader thread of asynchronous loads (waiting for those still decoding) and
    // forgets them; returns how many were joined. The registry calls it when it goes.
    static std::size_t JoinLoaderThreads();
    bool DecodeFromPackedLZW(const std::wstring& name, bool bDiskAccess, bool bNoQuotaCheck);
    bool DecodeFromPackedLZ4(const std::wstring& name, bool flag);
    void AskForReconversion(const std::wstring& name, int level);
    bool ConvertDataToBuckets(const std::wstring& name);
    // Memory held by the data (the quota's measure).
    uint64_t GetDataSizeInMem() const;
    // Frees every form of data held.
    void FreeData();

    // --- Generation (global_register_generation.cpp) ---

    // Opens the file for update, creating it filled with size zero bytes when missing, as the
    // register's details file (positioned at its start, nothing read yet); the generation work
    // buffers get room for 16384 entries each. Null on failure (a file that could not be
    // filled is deleted).
    FILE* CreateBitFile(const std::wstring& name, uint64_t size);
    // Writes the buffer in slices of at most 128 MiB; the bytes written.
    static uint64_t FWrite(const void* buffer, uint64_t length, FILE* file);
    // An odometer over count squares, the last fastest, each 0 to 63; false after the last.
    static bool NextIteration(unsigned char* squares, size_t count);
    // The same with per-piece ranges: a pawn over 8 to 55 (0 to 63 when pawns are not counted
    // on 48 squares), a pawn with a start square (255: none) down its file from there for its
    // number of squares; a figure ranges over 0 to 63, start square or not.
    bool NextIteration(unsigned char* squares, size_t count, const bool* isPawn, const unsigned char* start,
                       const unsigned char* squareCounts) const;

    // Runs over the indexes handed out by the shared cursor at one level; 1 when they are
    // exhausted, 0 after the stop flag or a recorded message, -1 when the problem is stopped.
    // While the problem is paused it hands hWindow to the pending-message service between its
    // sleeps. The trailing arguments are read by nothing: they belong to the drivers' form of
    // the call and may be left out.
    int Generate_MainLoop(TProblem& problem, TChessboard& node, TGlobalRegister& target, short level,
                          unsigned long hWindow, TProgressCallback callback, uint64_t& lastProgressMs,
                          bool& complete, uint64_t& decided, bool* stop, bool* pReserved = nullptr,
                          const std::wstring& sReserved1 = {}, const std::wstring& sReserved2 = {},
                          unsigned char nReserved1 = 0, unsigned char nReserved2 = 0, uint64_t nReserved3 = 0,
                          uint64_t nReserved4 = 0);
    // Generates the whole register of this type: levels 1, 2, ... until a level decides
    // nothing and exceeds the longest mate of the types one capture or promotion away, then
    // the closing level 255, then the raw file and its ".lz4" form. nThreads workers (at
    // least 1). Returns 1 on success, 0 on failure (the reason in s_vecGenerateMsgs), -1 when
    // stopped. With bResume the run continues a generation that was stopped: the levels
    // completed so far are kept in the raw file's name with ".partial" appended (written after
    // every level, removed once the data files are written) and the run goes on from the next
    // one; a stopped run gives the same data files as one that ran through.
    int GenerateLevels(TProblem& problem, uint64_t nThreads, TProgressCallback callback, bool bResume);
    // Two entry points that generate nothing and answer true; a register is generated by
    // GenerateLevels.
    bool Generate(TProblem& problem, uint64_t nThreads, TProgressCallback callback, uint64_t Reserved);
    bool Generate2(TProblem& problem, uint64_t nThreads, TProgressCallback callback, uint64_t Reserved);
    // The name of that record of completed levels.
    std::wstring GetPartialFileName() const;
    // Generates the custom data of this type with blocked pieces (the problem's board is a
    // position of the type) level by level into its raw file, continuing a file an earlier run
    // left unfinished, and writes the ".lz4" form once no position is left undecided. A black
    // pawn of the capturable set may be taken by the queen; the registers of the types without
    // it must exist. Its messages show over hWindow, which a pause also hands to the
    // pending-message service (a service that does nothing here). 1 complete, 0 failed (the
    // reason shown), -1 cancelled or stopped.
    int GenerateWithBlockedPieces(TProblem& problem, unsigned long hWindow, const TCustomSetOfSquares<64>& Reserved,
                                  const TCustomSetOfSquares<64>& capturable, TProgressCallback callback);
    // Writes the promotion file of a type with a pawn on its promotion square (the problem's
    // board holds a position of the type): each entry combined from the registers of the four
    // promotion choices, kept only where every choice gives the same value, else undetermined.
    // The questions about options that slow it down show over hWindow. 1 on success, 0 on
    // failure (with its message), -1 when an option question is answered No.
    int GenerateX(TProblem& problem, unsigned long hWindow, uint64_t code, const std::string& type,
                  TProgressCallback callback);

    // --- Longest mates (global_register_maxmate.cpp) ---

    // The largest stored value (moves; 0 when none), adding up to limit indexes holding it;
    // with useCache a readable cache file answers, else the full scan is cached for data read
    // from files.
    short GetMaxMateIndexes(std::set<uint64_t>& indexes, uint32_t limit, bool useCache) const;
    bool WriteMaxMateIndexesToCache(short value, const std::set<uint64_t>& indexes) const;
    // "MaxMateIndexesCache/<file-name form>.idx"
    std::string GetMaxMateIndexesCacheFileName() const;
    // The cached value, -1 when the file is missing or its head unreadable.
    short TryGetMaxMateIndexesFromCache(std::set<uint64_t>& indexes) const;
    // The browser's steps: the position of the next (previous) index into the board and its
    // mate in moves; 0 (forward) or -1 (backward) at the end. With pawns, indexes whose
    // position lacks a black pawn on one of those squares are skipped and counted.
    short GetNextMaxMatePosition(TChessboard& board, std::set<uint64_t>& indexes,
                                 std::set<uint64_t>::iterator& it, const TCustomSetOfSquares<23>* pawns,
                                 uint64_t& skipped) const;
    short GetPrevMaxMatePosition(TChessboard& board, std::set<uint64_t>& indexes,
                                 std::set<uint64_t>::iterator& it, const TCustomSetOfSquares<23>* pawns,
                                 uint64_t& skipped) const;
    // Longest mate of the register of a type text (0 when there is none).
    short GetMaxMateForPositionType(const std::string& text, const TChessboard& templateBoard) const;
    // Largest value over the types one letter fewer (and, for a pawn letter, the types with
    // the pawn promoted), among the registers that exist.
    short GetMaxMateForSubpositions(const TChessboard& templateBoard) const;
    // Types with blocked pieces: the largest longest mate over the types reached from the node
    // by taking off any non-empty subset of its free black pawns and capturable pawns, among
    // the registers that exist (0 when none). Throws a narrow string when a free black pawn of
    // the name has no moved-back square.
    short GetMaxMateForSubpositionsCustom(const TChessboard& node, const std::set<unsigned char>& capturable) const;

    static std::vector<std::wstring> s_vecGenerateMsgs;
    static uint64_t s_nLastIndex;
    static uint64_t s_nDataSize;
    // The placement cursor (InitPiecePositions).
    static unsigned char s_nLastWhiteKingPosCoded;
    static unsigned char s_whiteKingPosCount;
    static unsigned char s_nLastWhiteKingPos;
    static unsigned char s_nLastBlackKingPos;
    static unsigned char s_arLastPiecesPos[8];
    static uint64_t s_nThreads;
    static uint64_t s_nBucketSize;
    static uint64_t s_nBucketCount;
    static uint64_t s_nBucketToBeAllocatedNext;
    static std::vector<uint64_t> s_vecThreadBucket;
    static std::vector<uint64_t> s_vecThreadItemToBeAllocatedNext;
    // The type being generated, and whether some answer of its generation rested on a short
    // mate search or an undetermined value of a simpler type.
    static uint64_t s_nGeneratingPosType;
    static std::atomic<bool> s_bGenerationUncertain;

    std::wstring m_sFileName;  // explicit data file, relative to the current directory
    std::string m_sPosType;
    uint64_t m_nPosType;
    bool m_arIsPawn[8] = {};
    uint64_t m_arMultipliers[8] = {};
    bool m_bLoaded = false;
    bool m_bPawns = false;
    bool m_bPawnsOn48 = true;
    bool m_bXType = false;
    bool m_bCombinations = false;
    // Single-queen-mate types: the squares of the blocked pieces, and every square's number
    // among the squares that are not blocked (255 for a blocked one; the identity otherwise).
    std::set<unsigned char> m_setBlockedSquares;
    // The piece each blocked square holds in a position of the type (0 elsewhere).
    unsigned char m_arBlockedPiece[64] = {};
    unsigned char m_arFreeSquareIndex[64] = {};
    uint64_t m_nDataSizeWithBlockedPieces = 0;
    bool m_bWithoutPawnTargets = false;
    std::vector<CMappingCombinationIndexIntoSetBase*> m_vecMappings;
    std::vector<uint8_t> m_vecRunLengths;
    std::vector<uint64_t> m_vecCombinationCounts;
    FILE* m_pDataFile = nullptr;
    uint64_t m_nDataFileBytes = 0;  // size of the open data file
    bool m_bTwoBitData = false;
    FILE* m_pDetailsFile = nullptr;
    uint64_t m_nDetailsBytesRead = 0;
    // Work buffers of data generation.
    std::vector<uint64_t> m_vecGenWords1, m_vecGenWords2;
    std::vector<uint16_t> m_vecGenShorts1, m_vecGenShorts2;
    uint8_t m_nEntryWidth = 1;
    uint8_t m_nStorageForm = SF_PLAIN;
    uint32_t m_nBucketDataSize = 0;
    RandomAccessLZWBuffer::CRandomAccessPackedBufferBase* m_pPackedBuffer = nullptr;
    // Set when a look-up first found the packed data damaged (the fault is logged once).
    mutable std::atomic<bool> m_bDecodeFaultLogged{false};
    unsigned char* m_pData = nullptr;  // malloc'ed
    uint64_t m_nDataBytes = 0;         // bytes held at m_pData

private:
    // Recursive, as every lock of the problem module's start-up state is: a holder may take it
    // again.
    static std::recursive_mutex s_csBitDataAccess;
    // Room for 16384 entries in each generation work buffer; false when it cannot be had.
    bool ReserveGenerationBuffers();
    // The bucket form's answer, bounded by the image.
    short IsMateInBuckets(uint64_t index) const;
    // The answer "no data" (-1) for a look-up whose packed data failed to decode; the first
    // fault of the register goes to the log.
    short NoDataAfterDecodeFault(const char* fault) const;
    // Loads the raw file (Load's reading of the file itself).
    int LoadRaw(const std::wstring& name, bool retry);
    // Whether a raw file of s bytes has the size of some layout a header can give this type:
    // a plain array of one- or two-byte entries, or a two-bit array, under either pawn layout
    // and with or without combination indexing.
    bool IsSizeOfSomeLayout(uint64_t s) const;
};
