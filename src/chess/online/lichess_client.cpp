#include "chess/online/lichess_client.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "chess/board/core/chessboard_id.h"
#include "chess/online/online_settings.h"
#include "chess/problems/problem.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"

// Constructed during start-up with the tablebase host; it makes no request until asked.
TChessboard::CLiChess TChessboard::s_liChess(TABLEBASE_HOST);

TLiChessPosDetailsMap g_mapLiChessPosDetails;
// The map's guard, a recursive mutex, so that a holder may take it again; held only for a
// look-up, an insertion or a clearing, never across a request or a message box.
std::recursive_mutex g_csMapLiChessPosDetails;
std::atomic<int32_t> g_bLiChessCallPending{0};
std::atomic<bool> TChessboard::CLiChess::s_mtxLichessCacheFile{false};

namespace {

// The look-up threads, each joined once it has finished: those that ended when the next one
// starts, the rest at the process's end.
std::mutex s_csLookupThreads;
std::vector<std::thread> s_vecLookupThreads;
std::atomic<int> s_nLookupThreadsRunning{0};

// Run at the process's end: the requests in flight are aborted and every look-up thread is
// joined, so that none still runs (or still holds the network library's per-thread state) when
// the library cleans up or the answers' map is destroyed.
void EndLookupsAtExit()
{
    TChessboard::CLiChess::AbortRequests();
    std::lock_guard<std::mutex> lock(s_csLookupThreads);
    for (std::thread& thread : s_vecLookupThreads) thread.join();
    s_vecLookupThreads.clear();
}

// Before the first look-up thread starts: the network library is initialised first, so that
// EndLookupsAtExit, registered after it (and after the map's construction), runs before the
// library's clean-up and the map's destruction. Under the look-up threads' lock.
void RegisterEndOfLookupsOnce()
{
    static bool s_bRegistered = false;
    if (s_bRegistered) return;
    TChessboard::CLiChess::InitLibrary();
    if (std::atexit(EndLookupsAtExit) != 0) throw std::runtime_error("atexit");
    s_bRegistered = true;
}

}  // namespace

namespace {

using TDetails = TChessboard::CLiChess::CLiChessPosDetails;
using TRecord = TChessboard::CLiChess::TLiChessMove;

constexpr int16_t DTM_UNKNOWN = -32768;

// The cache file spin flag for the length of a scope.
struct TCacheFileLock {
    TCacheFileLock()
    {
        while (TChessboard::CLiChess::s_mtxLichessCacheFile.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~TCacheFileLock() { TChessboard::CLiChess::s_mtxLichessCacheFile.store(false, std::memory_order_release); }
    TCacheFileLock(const TCacheFileLock&) = delete;
    TCacheFileLock& operator=(const TCacheFileLock&) = delete;
};

std::string Underscored(std::string fen)
{
    for (char& c : fen)
        if (c == ' ') c = '_';
    return fen;
}

// The key of a node's position with its own move number.
std::string FENKey(const TChessboard* board)
{
    return Underscored(board->GetFENCode(false));
}

// The text before the full-move number, the last '_' included.
std::string WithoutMoveNumber(const std::string& key)
{
    const size_t last = key.rfind('_');
    return last == std::string::npos ? key : key.substr(0, last + 1);
}

// The key in White's view of a move's verdict (dtm and result after the move, for the side
// then to move).
unsigned short WhiteViewKey(bool whiteToMove, signed char result, int16_t dtm)
{
    const signed char win = whiteToMove ? -1 : 1;  // the result after the move that means White wins
    if (dtm == DTM_UNKNOWN || dtm == 0) {
        if (result == win) return 0x7FFF;
        if (result == -win) return 0x8001;
        return dtm == DTM_UNKNOWN && result == -2 ? 0x8000 : 0;
    }
    if (!whiteToMove) return (unsigned short)dtm;
    unsigned short key = (unsigned short)(-dtm);
    if (key >= 1 && key <= 0x7FFE && !(key & 1)) ++key;
    return key;
}

bool KnownCode(signed char result)
{
    return result >= -2 && result <= 1;
}

bool SoundRecord(const TRecord& m)
{
    return KnownCode(m.result) && m.from != m.to && m.from < 64 && m.to < 64;
}

// --- Reading the service's answer: plain substring searches, no JSON parser. ---

// How a value after a key reads.
enum class EValue { Missing, NothingAfter, Empty, Number };

// The position just after `"name":` at or after `from`, or npos.
size_t FindKey(const std::string& text, const char* name, size_t from)
{
    const std::string pattern = std::string("\"") + name + "\":";
    const size_t at = text.find(pattern, from);
    return at == std::string::npos ? at : at + pattern.size();
}

size_t SkipBlanks(const std::string& text, size_t pos)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    return pos;
}

// The number after a key at `pos` (just after its colon); values beyond 32 bits saturate.
EValue ReadNumber(const std::string& text, size_t pos, long long& value)
{
    if (pos == std::string::npos) return EValue::Missing;
    pos = SkipBlanks(text, pos);
    if (pos >= text.size()) return EValue::NothingAfter;
    if (text.compare(pos, 4, "null") == 0 || text[pos] == ',') return EValue::Empty;
    bool negative = false;
    if (text[pos] == '-' || text[pos] == '+') negative = text[pos++] == '-';
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return EValue::Empty;
    long long v = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        if (v < 0x7FFFFFFF) v = v * 10 + (text[pos] - '0');
    value = negative ? -v : v;
    return EValue::Number;
}

// The result code of a "wdl" value; Missing or NothingAfter when the key gives none.
EValue ReadWdl(const std::string& text, size_t from, signed char& result)
{
    long long v = 0;
    const EValue e = ReadNumber(text, FindKey(text, "wdl", from), v);
    if (e == EValue::Empty) result = -2;
    else if (e == EValue::Number) result = v > 0 ? 1 : v == 0 ? 0 : -1;
    return e;
}

// The result code of a "category" value (compared with its quotation marks, blanks not
// skipped); false when the key is missing.
bool ReadCategory(const std::string& text, size_t from, signed char& result)
{
    const size_t pos = FindKey(text, "category", from);
    if (pos == std::string::npos) return false;
    const auto is = [&](const char* word) { return text.compare(pos, std::strlen(word), word) == 0; };
    if (is("\"win\"") || is("\"cursed-win\"")) result = 1;
    else if (is("\"loss\"") || is("\"blessed-loss\"")) result = -1;
    else if (is("\"draw\"")) result = 0;
    else result = -2;
    return true;
}

// A depth that does not fit in 16 bits is kept at the nearest value that does: cut to 16 bits
// it could change sign (a mate for the other side) or become -32768, the mark of no depth known.
int16_t Dtm(long long v)
{
    return (int16_t)std::max(-32767LL, std::min(32767LL, v));
}

unsigned char Dtz(EValue e, long long v)
{
    if (e != EValue::Number) return 255;
    if (v >= 0) return (unsigned char)std::min(v, 254LL);
    return v >= -255 ? (unsigned char)-v : 255;
}

// The square the text starts with (a file letter of either case and a rank digit); -1 when it
// names none, for which the board's reader throws.
int ReadSquare(const char* text)
{
    try {
        return TChessboard::String2Square<true, true>(text);
    } catch (const std::string&) {
        return -1;
    }
}

TDetails Unusable()
{
    TDetails d;
    d.result = -2;
    d.dtm = DTM_UNKNOWN;
    d.moveCount = -1;
    return d;
}

// The entry a lookup stores under its key before it asks the service: no usable answer, dtz 0.
// It stays when the service gives none, so that the position is not asked again.
TDetails Placeholder()
{
    TDetails d = Unusable();
    d.dtz = 0;
    return d;
}

// Reads one move whose "uci" value starts at `pos`; false makes the whole answer unusable.
bool ReadMove(const std::string& text, size_t pos, TRecord& move)
{
    pos = SkipBlanks(text, pos);
    if (pos < text.size() && text[pos] == '"') ++pos;
    if (text.size() - std::min(pos, text.size()) < 5) return false;
    const int from = ReadSquare(text.substr(pos, 2).c_str()), to = ReadSquare(text.substr(pos + 2, 2).c_str());
    if (from < 0 || to < 0) return false;
    unsigned char promotion;
    switch (text[pos + 4]) {
        case 'q': promotion = 12; break;
        case 'r': promotion = 8; break;
        case 'b': promotion = 4; break;
        case 'n': promotion = 16; break;
        case '"': promotion = 0; break;
        default: return false;
    }
    move = TRecord{(unsigned char)from, (unsigned char)to, promotion, 0, -2, DTM_UNKNOWN, 255};
    const EValue wdl = ReadWdl(text, pos, move.result);
    if (wdl == EValue::NothingAfter) return false;
    if (wdl == EValue::Missing && !ReadCategory(text, pos, move.result)) return false;
    long long v = 0;
    const EValue dtm = ReadNumber(text, FindKey(text, "dtm", pos), v);
    if (dtm == EValue::Missing || dtm == EValue::NothingAfter) return false;
    move.dtm = dtm == EValue::Number ? Dtm(v) : DTM_UNKNOWN;
    const EValue dtz = ReadNumber(text, FindKey(text, "dtz", pos), v);
    move.dtz = Dtz(dtz, v);
    return true;
}

// --- Cache file records ---

void PutRecord(std::string& out, const TRecord& m)
{
    out += (char)m.from;
    out += (char)m.to;
    out += (char)m.promotion;
    out += (char)m.reserved;
    out += (char)m.result;
    out += (char)(m.dtm & 0xFF);
    out += (char)((uint16_t)m.dtm >> 8);
    out += (char)m.dtz;
}

// The last cache file that could not be written (its failure is reported once).
std::string s_sLastUnwritableCacheFile;

void ReportDamagedFile(unsigned long window, const std::string& file)
{
    const std::string text = "Error reading file " + file +
                             "\n\nSelect Yes to delete the file, select No to rename it (with extention "
                             ".corrupted) - both prevent displaying this message box again.";
    int answer = IDCANCEL;
    try {
        answer = MessageBoxWxW(window, text.c_str(), "Error", MB_YESNOCANCEL | MB_ICONINFORMATION);
    } catch (const std::exception&) {
        // No window to ask: the file stays as it is.
    }
    if (answer == IDYES) DeleteCorruptedFile(file, false);
    else if (answer == IDNO) DeleteCorruptedFile(file, true);
}

bool SameDetails(const TDetails& a, const TDetails& b)
{
    if (a.result != b.result || a.dtm != b.dtm || a.dtz != b.dtz || a.moveCount != b.moveCount ||
        a.moves.size() != b.moves.size())
        return false;
    for (size_t i = 0; i < a.moves.size(); ++i) {
        const TRecord &x = a.moves[i], &y = b.moves[i];
        if (x.from != y.from || x.to != y.to || (x.promotion & 0x1F) != (y.promotion & 0x1F) ||
            x.result != y.result || x.dtm != y.dtm || x.dtz != y.dtz)
            return false;
    }
    return true;
}

// The problem's own tablebase-levels value (0 when the node has no problem).
int OwnLevels(const TChessboard& board)
{
    if (!board.m_pProblem) return 0;
    return std::max<int>(board.m_pProblem->m_nOptLichessLevels, board.m_pProblem->m_shSyzygyLevels);
}

int Men(const TChessboard& board)
{
    int men = 2;
    for (unsigned char c : board.m_arPieceCount) men += c;
    return men;
}

}  // namespace

bool TChessboard::IncLichessCallPending() const
{
    for (;;) {
        int yields = 0;
        while (g_bLiChessCallPending.load() != 0 && yields++ < 4097) std::this_thread::yield();
        // The 94th sleep (1,504 ms in all) ends the wait without another look.
        for (int sleeps = 0; g_bLiChessCallPending.load() != 0;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            if (++sleeps >= 94) return false;
        }
        if (g_bLiChessCallPending.fetch_add(1) + 1 < 2) return true;
        // Another thread was quicker.
        g_bLiChessCallPending.fetch_sub(1);
    }
}

TLiChessPosDetailsMap::iterator FindFENInMap(const std::string& key, TLiChessPosDetailsMap& map,
                                             bool ignoreMoveNumber)
{
    if (!ignoreMoveNumber) return map.find(key);
    const std::string prefix = WithoutMoveNumber(key);
    const auto it = map.lower_bound(prefix);
    if (it == map.end() || it->first.compare(0, prefix.size(), prefix) != 0) return map.end();
    return it;
}

bool DeleteCorruptedFile(const std::string& file, bool rename)
{
    namespace fs = std::filesystem;
    // A failure is tried again, but not for ever: a file the process may not remove or rename
    // (no permission, a directory of that name) would otherwise hold the reader, the window's
    // thread among them, in this loop for good. A file gone meanwhile needs nothing more.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::error_code ec;
        if (!rename) {
            fs::remove(file, ec);
            if (!ec) return true;
        } else {
            const std::string corrupted = file + ".corrupted";
            fs::remove(corrupted, ec);
            ec.clear();
            fs::rename(file, corrupted, ec);
            if (!ec) return true;
        }
        if (!fs::exists(file, ec)) return false;
        std::this_thread::yield();
    }
    return false;
}

template <bool bAsync>
signed char TChessboard::CheckPositionInLichessDatabase(void (*callback)(const char*, char)) const
{
    // Eligibility: the service in use and 3 to 7 men, counted on the board and in the key.
    const int16_t levels = LichessLevelsInUse(m_pProblem);
    if (levels < 0 && OwnLevels(*this) <= 0) return 0;
    const int men = Men(*this);
    if (men < 3 || men > 7) return 0;
    // A black pawn held by the no-advance mark is no pawn the tablebase knows: it answers for a
    // pawn that may push, and its winning moves would drop moves that win against the held one.
    // The board's id has no code for such a pawn either, so the cache file could not be named.
    const TChessboard* problemBoard = m_pProblem ? m_pProblem->GetChessboard() : nullptr;
    if (HeldBlackPawnCount() || (problemBoard && problemBoard->HeldBlackPawnCount())) return 0;
    char fen[100];
    GetFENCode(fen, false, 64);
    int letters = 0;
    for (const char* c = fen; *c && *c != ' '; ++c) letters += (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
    if (letters < 3 || letters > 7) return 0;
    // The key and the cache file's name are made before the slot is taken: a failure to make
    // them (memory) then leaves no slot taken. The name is taken now, so that the lookup never
    // reads the problem after its caller has returned.
    std::string key = Underscored(fen);
    const std::string cacheFile =
        problemBoard ? TChessboardId(problemBoard->m_arBoard).GetLichessCacheFileName() : std::string();

    // The one-lookup slot, from here on the lookup worker's to give back.
    if (!IncLichessCallPending()) return -1;

    // The lookup, here or on a detached thread.
    if constexpr (!bAsync) {
        s_liChess.TryGetEvaluationAndFill(std::move(key), cacheFile, callback, levels);
        return 0;
    } else {
        for (;;) {
            try {
                std::lock_guard<std::mutex> lock(s_csLookupThreads);
                RegisterEndOfLookupsOnce();
                // Threads that have ended are joined here, so the list stays short.
                if (s_nLookupThreadsRunning.load() == 0) {
                    for (std::thread& done : s_vecLookupThreads) done.join();
                    s_vecLookupThreads.clear();
                }
                s_nLookupThreadsRunning.fetch_add(1);
                try {
                    s_vecLookupThreads.emplace_back([key, cacheFile, callback, levels] {
                        // The worker gives the slot back on every way out. What still leaves
                        // it (the callback's own failure) has no caller here to go to: the
                        // lookup ends with it, where an escaping exception would end the
                        // program.
                        try {
                            s_liChess.TryGetEvaluationAndFill(key, cacheFile, callback, levels);
                        } catch (...) {
                        }
                        s_nLookupThreadsRunning.fetch_sub(1);
                    });
                } catch (...) {
                    s_nLookupThreadsRunning.fetch_sub(1);
                    throw;
                }
                return 1;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
}

template signed char TChessboard::CheckPositionInLichessDatabase<true>(void (*)(const char*, char)) const;
template signed char TChessboard::CheckPositionInLichessDatabase<false>(void (*)(const char*, char)) const;

char TChessboard::CLiChess::TryGetEvaluationAndFill(std::string key, const std::string& cacheFile,
                                                    TCallback callback, int16_t levels)
{
    // The slot this lookup holds is given back on every way out, a failure's too: one left
    // taken would make every later lookup of the run wait 1.5 s for it and give up.
    struct TSlot {
        bool m_bHeld = true;
        void Release()
        {
            if (!m_bHeld) return;
            m_bHeld = false;
            g_bLiChessCallPending.fetch_sub(1);
        }
        ~TSlot() { Release(); }
    } slot;
    bool reported = false;
    const auto finish = [&](char result) {
        reported = true;
        if (callback) callback(key.c_str(), result);
        slot.Release();
        return result;
    };
    try {
        // No lookups at all.
        if (levels < 0) return finish(0);

        // Known already, or a placeholder while the query runs.
        key = Underscored(std::move(key));
        {
            std::lock_guard<std::recursive_mutex> lock(g_csMapLiChessPosDetails);
            if (FindFENInMap(key, g_mapLiChessPosDetails, true) != g_mapLiChessPosDetails.end()) return finish(2);
            g_mapLiChessPosDetails[key] = std::make_shared<const TDetails>(Placeholder());
        }

        // The query; an answer that is not usable leaves the placeholder.
        TDetails details;
        try {
            details = TryGetEvaluation(key);
        } catch (const std::exception&) {
            return finish(0);
        }
        if (!IsUsableAnswer(details)) {
            std::this_thread::yield();
            return finish(0);
        }

        // Stored, then appended to the problem's cache file.
        {
            std::lock_guard<std::recursive_mutex> lock(g_csMapLiChessPosDetails);
            g_mapLiChessPosDetails[key] = std::make_shared<const TDetails>(details);
        }
        if (!cacheFile.empty()) WriteToLichessCache(key, details, cacheFile);
        return finish(1);
    } catch (...) {
        // Memory for the map's entry or the cache record, or a query that failed in a way of
        // its own: no usable answer, and the placeholder, when stored, stays. The callback's
        // own failure goes on to the caller, the slot given back all the same.
        if (reported) throw;
        return finish(0);
    }
}

TChessboard::CLiChess::CLiChessPosDetails TChessboard::CLiChess::TryGetEvaluation(const std::string& key)
{
    const std::string text =
        IsConnected() ? GetHTMLPage(("standard?fen=" + key).c_str()) : std::string("No internet connection");
    return ParseLiChessAnswer(text);
}

TChessboard::CLiChess::CLiChessPosDetails TChessboard::CLiChess::ParseLiChessAnswer(const std::string& text)
{
    TDetails d;
    d.moveCount = 0;
    // The position's result: "wdl", else "category"; without either no usable answer.
    const EValue wdl = ReadWdl(text, 0, d.result);
    if ((wdl == EValue::Missing || wdl == EValue::NothingAfter) && !ReadCategory(text, 0, d.result))
        return Unusable();
    long long v = 0;
    const EValue dtm = ReadNumber(text, FindKey(text, "dtm", 0), v);
    d.dtm = dtm == EValue::Number ? Dtm(v) : DTM_UNKNOWN;
    const EValue dtz = ReadNumber(text, FindKey(text, "dtz", 0), v);
    d.dtz = Dtz(dtz, v);

    size_t pos = FindKey(text, "moves", 0);
    if (pos == std::string::npos) {
        d.moveCount = -1;
        return d;
    }
    while ((pos = FindKey(text, "uci", pos)) != std::string::npos) {
        if ((int)d.moves.size() >= MAX_ANSWER_MOVES) return Unusable();
        TRecord move{};
        if (!ReadMove(text, pos, move)) {
            d.moves.clear();
            d.moveCount = -1;
            return d;
        }
        d.moves.push_back(move);
    }
    d.moveCount = (int16_t)d.moves.size();
    return d;
}

bool TChessboard::CLiChess::IsUsableAnswer(const CLiChessPosDetails& d)
{
    if (!KnownCode(d.result) || (d.result == -2 && d.dtm == DTM_UNKNOWN)) return false;
    if (d.moveCount < 0 || d.moveCount > MAX_ANSWER_MOVES || (size_t)d.moveCount != d.moves.size()) return false;
    if (d.moveCount == 0) return true;
    if (d.result == -2) return false;
    for (const TRecord& m : d.moves)
        if (!SoundRecord(m)) return false;
    return true;
}

std::shared_ptr<const TChessboard::CLiChess::CLiChessPosDetails>
TChessboard::CLiChess::TryGetLichessPosDetails(const TChessboard* board)
{
    // A board with a black pawn held by the no-advance mark has no answer: its FEN writes the
    // held pawn as a plain one, so its key is that of the same position with a pawn that may
    // push, and an answer stored under that key (a look-up of that position, in this problem
    // or another one of the run) is the tablebase's for the pawn that may push. Its winning
    // moves and mate lengths are wrong against the held pawn; the look-up itself refuses such a
    // board for the same reason.
    if (board->HeldBlackPawnCount()) return nullptr;
    const std::string key = FENKey(board);
    std::lock_guard<std::recursive_mutex> lock(g_csMapLiChessPosDetails);
    const auto it = FindFENInMap(key, g_mapLiChessPosDetails, true);
    return it == g_mapLiChessPosDetails.end() ? nullptr : it->second;
}

void TChessboard::CLiChess::ClearLichessCache()
{
    std::lock_guard<std::recursive_mutex> lock(g_csMapLiChessPosDetails);
    g_mapLiChessPosDetails.clear();
}

bool TChessboard::CLiChess::WriteToLichessCache(const std::string& key, const CLiChessPosDetails& details,
                                                const std::string& cacheFile)
{
    if (details.moveCount < 0 || details.moveCount > 255 || key.size() > 255 ||
        details.moves.size() != (size_t)details.moveCount)
        return false;
    std::string record;
    record += (char)key.size();
    record += (char)details.moveCount;
    record += key;
    record += (char)details.result;
    record += (char)(details.dtm & 0xFF);
    record += (char)((uint16_t)details.dtm >> 8);
    record += (char)details.dtz;
    record += (char)(details.moveCount & 0xFF);
    record += (char)((uint16_t)details.moveCount >> 8);
    for (const TRecord& m : details.moves) PutRecord(record, m);

    TCacheFileLock lock;
    FILE* file = std::fopen(cacheFile.c_str(), "ab");
    if (!file) {
        if (s_sLastUnwritableCacheFile != cacheFile) {
            s_sLastUnwritableCacheFile = cacheFile;
            std::printf("Błąd zapisu do pliku %s", cacheFile.c_str());
            std::fflush(stdout);
        }
        return false;
    }
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    return std::fclose(file) == 0 && written;
}

bool TChessboard::CLiChess::ReadLichessCache(unsigned long window, const TChessboard* problemBoard, bool verify)
{
    // A problem holding a black pawn under the no-advance mark is never looked up, and its id
    // has no code for that pawn: there is no cache file to read.
    if (!problemBoard || problemBoard->HeldBlackPawnCount()) return false;
    const std::string name = TChessboardId(problemBoard->m_arBoard).GetLichessCacheFileName();
    // The file is read whole under the file flag and its records are taken from memory: a
    // record however long is never read past the data held, and the flag is not held across
    // the warnings and the damaged-file question, which wait for the user while look-ups
    // would wait to append their answers.
    std::string data;
    {
        TCacheFileLock lock;
        std::ifstream in(name, std::ios::binary);
        if (!in) return false;
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto byte = [&](size_t at) { return (unsigned char)data[at]; };
    const auto word = [&](size_t at) { return (int16_t)(byte(at) | (byte(at + 1) << 8)); };

    size_t pos = 0;
    bool damaged = false;
    while (pos < data.size()) {
        // A record: L, n, key, result, dtm, dtz, count, n move records; never read past the data.
        if (data.size() - pos < 2) { damaged = true; break; }
        const size_t keyLength = byte(pos), n = byte(pos + 1);
        const size_t size = 8 + keyLength + 8 * n;
        if (data.size() - pos < size) { damaged = true; break; }
        std::string key = data.substr(pos + 2, keyLength);
        const size_t at = pos + 2 + keyLength;
        TDetails d;
        d.result = (signed char)byte(at);
        d.dtm = word(at + 1);
        d.dtz = byte(at + 3);
        d.moveCount = word(at + 4);
        for (size_t i = 0; i < n; ++i) {
            const size_t m = at + 6 + 8 * i;
            d.moves.push_back(TRecord{byte(m), byte(m + 1), byte(m + 2), byte(m + 3), (signed char)byte(m + 4),
                                      word(m + 5), byte(m + 7)});
        }
        if (verify) {
            std::string fen = key;
            for (char& c : fen)
                if (c == '_') c = ' ';
            bool ok = !key.empty() && TChessboard::IsValidYACPDBCode(fen);
            ok = ok && d.moveCount >= 0 && d.moveCount <= 255 && (size_t)d.moveCount == n && KnownCode(d.result);
            for (const TRecord& m : d.moves) ok = ok && SoundRecord(m);
            if (!ok) { damaged = true; break; }
        }
        d.moveCount = (int16_t)n;
        {
            std::unique_lock<std::recursive_mutex> lock(g_csMapLiChessPosDetails);
            const auto old = g_mapLiChessPosDetails.find(key);
            if (g_bOptionWarningOnLichessDataRepetition && old != g_mapLiChessPosDetails.end()) {
                const bool same = SameDetails(*old->second, d);
                lock.unlock();
                const std::string text = "Duplicate entry " + key + "\nwhile reading file " + name +
                                         (same ? "\n\nBoth entries are the same" : "\n\nEntries differ");
                try {
                    MessageBoxWxW(window, text.c_str(), "Warning", MB_ICONINFORMATION);
                } catch (const std::exception&) {
                }
                lock.lock();
            }
            g_mapLiChessPosDetails[key] = std::make_shared<const TDetails>(std::move(d));
        }
        pos += size;
    }
    if (damaged) {
        ReportDamagedFile(window, name);
        return false;
    }
    return true;
}

template <class TMoveT>
bool TChessboard::CLiChess::TranslateLiChessPosDetails(const CLiChessPosDetails* details,
                                                       std::map<uint16_t, std::map<TMoveT, unsigned char>>& verdicts,
                                                       const TChessboard* board)
{
    if (!details || details->moveCount < 0) return false;
    const bool whiteToMove = board->m_nPliesLeft & 1;
    for (const TLiChessMove& m : details->moves) {
        const unsigned short key = WhiteViewKey(whiteToMove, m.result, m.dtm);
        const TMove move{m.from, m.to, m.promotion, 0};
        if constexpr (std::is_same_v<TMoveT, TMoveWithDescription>) {
            // A pawn captures when it changes its file (en passant onto an empty square too).
            const unsigned char piece = board->m_arBoard[m.from];
            const bool capture = (piece & PT_MASK) == PT_PAWN ? (m.from & 7) != (m.to & 7) : board->m_arBoard[m.to] != 0;
            char text[16];
            verdicts[key].emplace(TMoveWithDescription(move, move.GetMoveDescription(text, piece, capture)), m.dtz);
        } else {
            verdicts[key].emplace(move, m.dtz);
        }
    }
    if (board->m_pParent) board->TryAddEnPassantToMapPosDetails(verdicts);
    return true;
}

template bool TChessboard::CLiChess::TranslateLiChessPosDetails(const CLiChessPosDetails*,
                                                                std::map<uint16_t, std::map<TMove, unsigned char>>&,
                                                                const TChessboard*);
template bool TChessboard::CLiChess::TranslateLiChessPosDetails(
    const CLiChessPosDetails*, std::map<uint16_t, std::map<TMoveWithDescription, unsigned char>>&, const TChessboard*);
