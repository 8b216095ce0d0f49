// Data files of the global registers: names, the order in which the forms are tried, and the
// loaders. Every file is outside input: sizes are checked against the type's entry count
// before anything is allocated or believed, and a file that does not fit is refused.
#include "chess/registers/global/global_register.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "chess/registers/global/global_registers.h"
#include "chess/registers/codecs/lz4_codec.h"
#include "chess/registers/codecs/random_access_lzw.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

using RandomAccessLZWBuffer::CRandomAccessLZWBuffer;
using RandomAccessLZWBuffer::CRandomAccessPackedBufferBase;

namespace {

const wchar_t* const kExtensions[4] = {L"", L".lz4", L".packed.lzw", L".packed.lz4"};

bool Exists(const std::wstring& name) { return !name.empty() && FileExists(name); }

bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The loader threads of asynchronous loads, joined by later loads and at the latest when the
// registry or, at exit, the map goes: a std::thread destroyed while joinable ends the process.
struct TLoaderThread {
    std::unique_ptr<std::thread> m_thread;
    bool m_bRunning = false;
};
std::atomic<unsigned char> g_bLockMapThreadRegisterLoadAsync{0};
struct TLoaderThreads {
    std::map<TGlobalRegister*, TLoaderThread> m_map;
    ~TLoaderThreads() { TGlobalRegister::JoinLoaderThreads(); }
};
TLoaderThreads g_loaderThreads;
std::map<TGlobalRegister*, TLoaderThread>& g_mapThreadRegisterLoadAsync = g_loaderThreads.m_map;

void LockLoaderMap()
{
    while (g_bLockMapThreadRegisterLoadAsync.exchange(1, std::memory_order_acquire)) std::this_thread::yield();
}
void UnlockLoaderMap() { g_bLockMapThreadRegisterLoadAsync.store(0, std::memory_order_release); }

// Joins the threads; returns how many there were.
std::size_t JoinAll(std::vector<std::unique_ptr<std::thread>>& threads)
{
    std::size_t joined = 0;
    for (auto& thread : threads)
        if (thread && thread->joinable()) {
            thread->join();
            ++joined;
        }
    return joined;
}

bool IsMemAvailable(uint64_t size, uint64_t code, bool evict)
{
    if (!g_globalRegisters) return size < g_nMaxMemForPrecalculatedData;
    return evict ? g_globalRegisters->IsMemForGlobalRegisterAvailable<true>(size, code)
                 : g_globalRegisters->IsMemForGlobalRegisterAvailable<false>(size, code);
}


// The refusal of a file whose size does not fit the type.
void ReportImproperSize(const std::wstring& name, uint64_t size, uint64_t expected)
{
    GlobalRegisterMessage(L"Data file size and/or its header seems improper:\n\n" + name +
                              L"\n\nFile size=" + std::to_wstring(size) +
                              L"\nExpected file size=" + std::to_wstring(expected),
                          LangWarningCaption(), MB_ICONEXCLAMATION);
}

bool Polish() { return g_lCurrentLanguage == 0; }

}  // namespace

uint64_t GetMaxDataSizeToLoadToMem() { return g_memoryStatus.m_ullTotalPhys / 2; }

std::string TGlobalRegister::CorrectForBlackPieces(const std::string& text)
{
    std::string out;
    int depth = 0;
    bool plus = false;
    char previous = 0;
    for (char c : text) {
        out += c;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == '+') plus = true;
        if (c >= 'a' && c <= 'z' && ((!plus && depth == 0) || (plus && previous == '+'))) out += '_';
        previous = c;
    }
    return out;
}

std::wstring TGlobalRegister::GetFileName(int kind, bool details, bool fromPrecalcPath) const
{
    const std::wstring extension = kExtensions[kind & 3];
    // The names start from the program's current directory, so that the messages that show
    // them give the whole path; before that directory is known they are relative to the
    // working directory, which is the same one.
    const std::wstring current = RegisterFilesDirectory();
    if (!m_sFileName.empty()) {
        std::wstring name = current.empty() ? m_sFileName : current + L"/" + m_sFileName;
        if (kind != 0 && !EndsWith(name, extension)) name += L"_SKIPTHIS";
        return name;
    }
    std::wstring path = current + L"Precalc/";
    if (!m_setBlockedSquares.empty()) {
        // Types with blocked pieces have their own directory of custom data.
        path = current + L"CustomPrecalc/";
    } else {
        if (fromPrecalcPath) {
            if (g_sPrecalcPath.empty()) return L"";
            path = g_sPrecalcPath + L"/";
        }
        const std::wstring sub = std::to_wstring(m_sPosType.size() + 2) + L"pieces" +
                                 (m_bPawns ? L"+pawns" : L"-pawns");
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path + sub, error);
        if (!error && dirExistsCached(absolute.wstring())) path += sub + L"/";
    }
    path += string2wstring(CorrectForBlackPieces(m_sPosType)) + L".precalc";
    if (details) path += L".details";
    path += extension;
    // Doubled slashes (a data path given with a slash at its end) become one: of each pair
    // met from the left the first goes, so that three in a row become two.
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i - 1] == L'/' && path[i] == L'/') path.erase(i - 1, 1);
    return path;
}

std::wstring RegisterFilesDirectory()
{
    const wchar_t* current = g_wszCurrentDir.load();
    return current ? current : L"";
}

bool TGlobalRegister::GetFileNamePackedFromLZ4(const std::wstring& name, std::wstring& out, bool lzw)
{
    const std::wstring extension = lzw ? L".packed.lzw" : L".packed.lz4";
    std::wstring upper = name;
    for (wchar_t& c : upper) c = (wchar_t)std::towupper(c);
    if (upper.find(L".LZ4") != std::wstring::npos) {
        const size_t dot = name.rfind(L'.');
        if (dot == std::wstring::npos) return false;
        out = name.substr(0, dot) + extension;
        return true;
    }
    out = name + extension;
    return true;
}

int TGlobalRegister::Load(bool bMemoryWanted, bool bAllowAsync)
{
    if (m_sPosType.empty()) return 0;
    const uint64_t n = GetDataSize();
    const bool memory = (!g_bGlobalRegisterForceDiskAccess || bMemoryWanted) &&
                        IsMemAvailable(n, m_nPosType, false);
    bool retry = !memory;
    const std::wstring L = GetFileName(1, false, false), L2 = GetFileName(1, false, true);
    const std::wstring R = GetFileName(0, false, false), R2 = GetFileName(0, false, true);
    const std::wstring W = GetFileName(2, false, false), W2 = GetFileName(2, false, true);
    const std::wstring Z = GetFileName(3, false, false), Z2 = GetFileName(3, false, true);
    // A pass over the ".lz4" files: one larger than 1 MiB is decoded on a loader thread when the
    // caller allows it (2), a smaller one here (1); 0 when none exists or decodes. Both passes
    // below run it, so that a lookup that may load in the background never decodes a large
    // file on its own thread, also when disk access is forced and only the second pass runs.
    // A file that failed to decode in the first pass is not read again in the second: nothing
    // has changed for it in between, and the user would be told twice of the same file.
    bool failed[2] = {false, false};
    auto lz4Pass = [&]() -> int {
        const std::wstring* names[2] = {&L, &L2};
        for (int i = 0; i < 2; ++i) {
            const std::wstring& name = *names[i];
            // A register with a name of its own, or a type with blocked pieces, has no second
            // location: both names are one file, read once.
            if (failed[i] || (i == 1 && L2 == L) || !Exists(name)) continue;
            if (bAllowAsync && FileSize(name) > 1048576) {
                DecodeFromAsync(name);
                return 2;
            }
            if (DecodeFrom(name)) return 1;
            failed[i] = true;
        }
        return 0;
    };
    // The ".lz4" form first, then the raw file in memory.
    if (memory) {
        if (const int result = lz4Pass()) return result;
        retry = failed[0] || failed[1];
        if (Exists(R2)) return LoadRaw(R2, retry);
        if (Exists(R)) return LoadRaw(R, retry);
    }
    // Random-access packed forms.
    if (g_bOptionUseDataPackedForRandomAccess >= 2) {
        if (Exists(W2)) return DecodeFromPackedLZW(W2, retry, false) ? 1 : 0;
        if (Exists(W)) return DecodeFromPackedLZW(W, retry, false) ? 1 : 0;
        // A ".packed.lz4" ends the load only when no second pass follows: in disk mode the
        // program's own conversions write that file beside the raw data, and ending there
        // would leave the type without data for good although its ".lz4" or raw file is intact.
        if (g_bOptionUseDataPackedForRandomAccess >= 3 && (Exists(Z2) || Exists(Z)) && !retry) return 0;
    }
    // Second pass over ".lz4", then the raw file.
    if (retry) {
        if (const int result = lz4Pass()) return result;
        if (Exists(R2)) return LoadRaw(R2, true);
        if (Exists(R)) return LoadRaw(R, true);
        return 0;
    }
    // The LZW form unpacked whole.
    if (g_bOptionUseDataPackedForRandomAccess > 1) return 0;
    // One file when both locations name it (a type with blocked pieces): read once.
    if ((W2 == W || !(Exists(W2) && DecodeFromPackedLZW(W2, false, false))) &&
        (!Exists(W) || !DecodeFromPackedLZW(W, false, false)))
        return 0;
    auto [array, count] = m_pPackedBuffer->DecompressAllToMem();
    if (!array) {
        FreeData();
        return 0;
    }
    // The array's count needs no test: installing the file held its header's count against
    // the layout that header gives (combination indexing shrinks it).
    delete m_pPackedBuffer;
    m_pPackedBuffer = nullptr;
    m_pData = static_cast<unsigned char*>(array);
    m_nDataBytes = count * m_nEntryWidth;
    m_nStorageForm = SF_PLAIN;
    if (g_bAskIfSaveAfterDecompressAllToMem &&
        GlobalRegisterMessage(L"Save full decompressed data file " + R + L"?", LangQuestionCaption(),
                              MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (SaveFile(R.c_str(), m_pData, m_nDataBytes))
            GlobalRegisterMessage(L"File saved.", L"Info", 0);
        else
            GlobalRegisterMessage(L"Error saving file " + R, LangInformationCaption(), 0);
    }
    return 1;
}

bool TGlobalRegister::IsSizeOfSomeLayout(uint64_t s) const
{
    if (!m_setBlockedSquares.empty()) return false;  // one layout: one-byte entries
    const size_t letters = m_sPosType.size();
    for (const bool pawnsOn48 : {false, true}) {
        if (!m_bPawns && pawnsOn48) continue;
        for (const bool combinations : {false, true}) {
            if (combinations && letters < 4) continue;
            const uint64_t n = GetDataSizeOfLayout(pawnsOn48, combinations);
            if (s == n || s == n / 4 || (letters > 3 && s == 2 * n)) return true;
        }
    }
    return false;
}

// The raw file: a plain value array of width x entries, or a two-bit array of entries / 4
// bytes with its ".details" companion. A plain array of another size is taken as it is only
// when no layout has that size.
int TGlobalRegister::LoadRaw(const std::wstring& name, bool retry)
{
    // A register whose own file name ends in ".lz4" takes that one file as its raw data too,
    // and reaches it here only after it failed to decode: read as a plain array, the
    // container's bytes would be taken for mate values.
    if (name == GetFileName(1, false, false)) return 0;
    const size_t letters = m_sPosType.size();
    // The header byte.
    int header = -1;
    if (FILE* file = _wfopen(name.c_str(), L"rb")) {
        const int c = std::fgetc(file);
        if (c != EOF) header = c;
        std::fclose(file);
    }
    // Combination indexing, and two-byte entries, only for types without blocked squares: the
    // text of a blocked type also names its blocked pieces, and its entries are single bytes.
    const bool blocked = !m_setBlockedSquares.empty();
    if (letters >= 4 && !blocked) {
        m_bCombinations = header >= 0 && (header & HB_COMBINATIONS);
        if (m_bCombinations && !InitializeCombinations()) {
            m_bCombinations = false;
            return 0;
        }
        FillMultipliers(m_arMultipliers);
    }
    m_nEntryWidth = !blocked && letters > 3 && (header < 0 || (header & HB_TWO_BYTES)) ? 2 : 1;
    const uint64_t s = FileSize(name);
    // Two-bit data is generated on 48 pawn squares; its first byte holds codes, no header.
    m_bPawnsOn48 = true;
    const uint64_t twoBitBytes = GetDataSize() / 4;
    // A two-bit file and its companion.
    if (s == twoBitBytes) {
        if (m_pDetailsFile) std::fclose(m_pDetailsFile);
        m_pDetailsFile = _wfopen(GetFileName(0, true, false).c_str(), L"r+b");
        m_nDetailsBytesRead = 0;
        m_bTwoBitData = true;
        const int detailsHeader = m_pDetailsFile && ReserveGenerationBuffers() ? std::fgetc(m_pDetailsFile) : EOF;
        if (detailsHeader == EOF) {
            if (m_pDetailsFile) std::fclose(m_pDetailsFile);
            m_pDetailsFile = nullptr;
            return 0;
        }
        m_nDetailsBytesRead = 1;
        m_nEntryWidth = !blocked && (detailsHeader & HB_TWO_BYTES) && letters > 3 ? 2 : 1;
    } else {
        m_bTwoBitData = false;
        // The header's pawn bit sets the index layout, and with it the size the file must
        // have, whether the data goes to memory or stays on disk: a file on disk indexed on 48
        // pawn squares while its header says 64 would answer every look-up from the wrong entry.
        if (m_bPawns && header >= 0) m_bPawnsOn48 = (header & HB_PAWNS_ON_48) != 0;
        const uint64_t expected = m_nEntryWidth * GetDataSize();
        if (s != expected) {
            ReportImproperSize(name, s, expected);
            // A size that another header would give (another width, pawn layout or
            // combination indexing, or the two-bit form of one) says that the header does not
            // describe the data: every entry would be read at the wrong place, and the search
            // would believe it. Any other size is a file cut short or padded at its end: its
            // entries stand at their places, and look-ups past its end answer "not known", so
            // the file is used as it is.
            if (IsSizeOfSomeLayout(s)) return 0;
        }
    }
    const uint64_t quota = g_nMaxMemForPrecalculatedData;
    // Memory.
    if (s < quota / 4 || m_bTwoBitData) {
        FILE* file = _wfopen(name.c_str(), L"rb");
        if (!file) return 0;
        const int first = std::fgetc(file);
        if (first == EOF) {
            std::fclose(file);
            return 0;
        }
        FreeData();
        const bool disk = !m_bTwoBitData && (retry || s > GetMaxDataSizeToLoadToMem() ||
                                             !IsMemAvailable(s, m_nPosType, true));
        if (!disk) {
            auto* data = static_cast<unsigned char*>(std::malloc(s));
            if (data) {
                data[0] = (unsigned char)first;
                const size_t read = std::fread(data + 1, 1, s - 1, file);
                std::fclose(file);
                if (read != s - 1) {
                    std::free(data);
                    return 0;
                }
                // The width and the pawn layout are not read again from byte 0: of a plain
                // array that byte is the header they were taken from above, and of a two-bit
                // array it holds the codes of entries 0 to 3, whose bits would give a random
                // width and index layout (the two-bit header is the companion's first byte).
                // Nothing reads a two-bit register's width anyway: its look-ups, stores and
                // sizes take the two-bit codes before they look at it.
                m_pData = data;
                m_nDataBytes = s;
                m_nStorageForm = SF_PLAIN;
                if (!m_bTwoBitData && s > 1 && std::memchr(data + 1, 0xFF, s - 1))
                    GlobalRegisterMessage(L"Dane dla pozycji typu " + string2wstring(m_sPosType) +
                                              L" wyglądają na nie do końca wygenerowane.",
                                          LangWarningCaption(), MB_ICONINFORMATION);
                return 1;
            }
            if (m_bTwoBitData) {
                std::fclose(file);
                return 0;
            }
        }
        std::fclose(file);
    }
    // Disk: the file stays open and is read per lookup.
    FreeData();
    m_pDataFile = _wfopen(name.c_str(), L"rb");
    if (!m_pDataFile) return 0;
    m_nDataFileBytes = s;
    AskForReconversion(name, 3);
    return m_pDataFile ? 1 : 0;
}

bool TGlobalRegister::DecodeFrom(const std::wstring& name)
{
    const uint64_t n = GetDataSize();
    // A register that starts as two-bit decodes a two-bit array of n / 4 bytes: that is what
    // it holds and what the quota counts of it, so the limit and the quota are asked for that
    // many. Asking for n bytes would evict other registers for memory never used, and would
    // refuse a type whose n is over the limit while its data fits.
    const uint64_t expected = m_bTwoBitData ? n / 4 : n;
    if (expected > GetMaxDataSizeToLoadToMem() || !IsMemAvailable(expected, m_nPosType, true)) return false;
    FreeData();
    char* file = nullptr;
    uint64_t size = 0;
    if (!ReadFile(name.c_str(), file, size, 16)) {
        std::free(file);
        return false;
    }
    // A file that does not decode to the type's data is refused, and the user is told which
    // file it is: otherwise the data would be missing without a word, and the searches would
    // go on slower, without it, with nothing to say that the file needs to be replaced. A
    // plain container names its uncompressed size: a wrong one is refused before anything is
    // unpacked.
    const auto* bytes = reinterpret_cast<const unsigned char*>(file);
    if (size >= CLZ4Codec::HEADER_SIZE && bytes[0] == 'L' && bytes[1] == 'Z' && bytes[2] == '4') {
        const unsigned char* at = bytes + (bytes[3] == '2' ? 12 : 4);
        const uint64_t declared = at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
        if (declared != expected) {
            std::free(file);
            ReportImproperSize(name, declared, expected);
            return false;
        }
    }
    unsigned char* decoded = nullptr;
    size_t decodedLength = 0;
    const bool ok = CLZ4Codec::LZ4Decompress<false>(file, size, decoded, decodedLength);
    std::free(file);
    if (!ok || decodedLength != expected) {
        std::free(decoded);
        if (ok)
            ReportImproperSize(name, decodedLength, expected);
        else
            GlobalRegisterMessage(L"Damaged data file:\n\n" + name, LangWarningCaption(), MB_ICONEXCLAMATION);
        return false;
    }
    m_pData = decoded;
    m_nDataBytes = decodedLength;
    m_nStorageForm = SF_PLAIN;
    m_nEntryWidth = 1;
    return true;
}

void TGlobalRegister::DecodeFromAsync(const std::wstring& name)
{
    // The entry is made, running, before its thread starts, and the thread is started under the
    // spin flag: a thread that ends at once finds its entry and marks it finished. The threads
    // taken out of the map are joined after the flag is let go, since a thread still running
    // takes the flag at its end.
    std::vector<std::unique_ptr<std::thread>> finished;
    LockLoaderMap();
    while (!g_mapThreadRegisterLoadAsync.empty() && !g_mapThreadRegisterLoadAsync.begin()->second.m_bRunning) {
        finished.push_back(std::move(g_mapThreadRegisterLoadAsync.begin()->second.m_thread));
        g_mapThreadRegisterLoadAsync.erase(g_mapThreadRegisterLoadAsync.begin());
    }
    // An entry of an earlier register at this address.
    TLoaderThread& entry = g_mapThreadRegisterLoadAsync[this];
    finished.push_back(std::move(entry.m_thread));
    entry.m_bRunning = true;
    try {
        entry.m_thread = std::make_unique<std::thread>([this, name] { DecodeFromThreadProc(name); });
    } catch (...) {
        g_mapThreadRegisterLoadAsync.erase(this);
        UnlockLoaderMap();
        JoinAll(finished);
        throw;
    }
    UnlockLoaderMap();
    JoinAll(finished);
}

void TGlobalRegister::DecodeFromThreadProc(const std::wstring& name)
{
    bool ok = false;
    try {
        ok = DecodeFrom(name);
    } catch (...) {
        ok = false;
    }
    if (g_globalRegisters) g_globalRegisters->MarkRegisterLoaded(this, ok);
    LockLoaderMap();
    // The entry is this thread's unless a later register at this address replaced it.
    const auto it = g_mapThreadRegisterLoadAsync.find(this);
    if (it != g_mapThreadRegisterLoadAsync.end() && it->second.m_thread &&
        it->second.m_thread->get_id() == std::this_thread::get_id())
        it->second.m_bRunning = false;
    UnlockLoaderMap();
}

std::size_t TGlobalRegister::JoinLoaderThreads()
{
    std::vector<std::unique_ptr<std::thread>> threads;
    LockLoaderMap();
    for (auto& [reg, entry] : g_mapThreadRegisterLoadAsync) threads.push_back(std::move(entry.m_thread));
    g_mapThreadRegisterLoadAsync.clear();
    UnlockLoaderMap();
    return JoinAll(threads);
}

bool TGlobalRegister::DecodeFromPackedLZW(const std::wstring& name, bool bDiskAccess, bool bNoQuotaCheck)
{
    // The header.
    unsigned char header[32];
    FILE* file = _wfopen(name.c_str(), L"rb");
    if (!file) return false;
    const size_t got = std::fread(header, 1, 32, file);
    std::fclose(file);
    if (got < 32) return false;
    auto u64 = [&header](int at) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | header[at + i];
        return v;
    };
    const uint64_t size = u64(0) & ~(1ull << 63);
    const bool dictionary = (u64(0) >> 63) != 0;
    const uint64_t elements = u64(8);
    const uint32_t bucket = header[16] | (uint32_t)header[17] << 8 | (uint32_t)header[18] << 16 |
                            (uint32_t)header[19] << 24;
    const uint16_t flags = (uint16_t)(header[24] | header[25] << 8);
    // Combination indexing.
    m_bCombinations = (flags & HB_COMBINATIONS) != 0;
    if (m_bCombinations && !InitializeCombinations()) {
        m_bCombinations = false;
        return false;
    }
    FillMultipliers(m_arMultipliers);
    // Element width and the buffer.
    const bool wide = (flags & HB_TWO_BYTES) && m_sPosType.size() >= 4;
    m_nEntryWidth = wide ? 2 : 1;
    // The buffer must hold one element per entry of the layout its header sets: a count of
    // another layout would answer look-ups from the wrong elements, and the load that unpacks
    // the file whole takes its element array as the register's entries without counting them.
    if (elements != GetDataSize()) {
        ReportImproperSize(name, elements * m_nEntryWidth, GetDataSize() * m_nEntryWidth);
        return false;
    }
    CRandomAccessPackedBufferBase* buffer;
    if (wide)
        buffer = bucket == 8192 ? static_cast<CRandomAccessPackedBufferBase*>(
                                      new CRandomAccessLZWBuffer<uint16_t, 8192, 0, 8, true, 0>(dictionary))
                                : new CRandomAccessLZWBuffer<uint16_t, 16384, 0, 8, true, 0>(dictionary);
    else
        buffer = bucket == 8192 ? static_cast<CRandomAccessPackedBufferBase*>(
                                      new CRandomAccessLZWBuffer<uint8_t, 8192, 0, 8, true, 0>(dictionary))
                                : new CRandomAccessLZWBuffer<uint8_t, 16384, 0, 8, true, 0>(dictionary);
    if (!buffer->Load(name, bDiskAccess || size > g_nMaxMemForPrecalculatedData / 4) ||
        (!bNoQuotaCheck && !IsMemAvailable(buffer->GetDataSizeInMem(), m_nPosType, true))) {
        delete buffer;
        return false;
    }
    FreeData();
    m_pPackedBuffer = buffer;
    m_bTwoBitData = false;
    m_nStorageForm = SF_PACKED;
    return true;
}

bool TGlobalRegister::DecodeFromPackedLZ4(const std::wstring&, bool)
{
    return false;
}

// The option AskForGlobalRegisterRecompression gives how many of the three conversions are
// offered: 1 the run-length buckets, 2 also the LZW form, 3 also the bucketed LZ4 form.
void TGlobalRegister::AskForReconversion(const std::wstring& name, int level)
{
    if (g_bAskForGlobalRegisterRecompression == 0) return;
    const size_t letters = m_sPosType.size();
    auto ask = [](const std::wstring& text) {
        return GlobalRegisterMessage(text, LangQuestionCaption(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    // The run-length buckets.
    if (level >= 1 && letters == 3 &&
        ask(Polish() ? L"Czy przygotować spakowaną wersję (simple for random access) danych pliku " + name
                     : L"Should prepare a compressed version (simple for random access) of file " + name) &&
        ConvertDataToBuckets(name))
        GlobalRegisterMessage(Polish() ? L"Gotowe" : L"Done", LangInformationCaption(), MB_ICONINFORMATION);
    if (m_nStorageForm != SF_PLAIN) return;
    const uint64_t n = GetDataSize();
    const uint16_t flags = (uint16_t)(2 * m_bCombinations + 4 * (m_nEntryWidth > 1));
    // The LZW form.
    if (level >= 2 && g_bAskForGlobalRegisterRecompression >= 2 && letters > 2 &&
        ask(Polish() ? L"Czy przygotować spakowaną wersję (LZW for random access) danych pliku " + name
                     : L"Should prepare a compressed version (LZW for random access) of file" + name)) {
        std::unique_ptr<CRandomAccessPackedBufferBase> buffer;
        if (m_nEntryWidth > 1)
            buffer = std::make_unique<CRandomAccessLZWBuffer<uint16_t, 16384, 0, 1, false, 0>>(true);
        else
            buffer = std::make_unique<CRandomAccessLZWBuffer<uint8_t, 16384, 0, 1, false, 0>>(true);
        std::wstring target;
        bool ok = GetFileNamePackedFromLZ4(name, target, true);
        if (ok && m_pDataFile) {
            std::rewind(m_pDataFile);
            ok = buffer->LZWCompressAndSaveFromFile(target, m_pDataFile, n, flags);
        } else if (ok && m_pData) {
            ok = buffer->LZWCompress(n, m_pData, false, 0, 0, 1) && buffer->Save(target, true, flags);
        }
        if (!ok) GlobalRegisterMessage(L"An error occurred.", LangInformationCaption(), MB_ICONINFORMATION);
    }
    // The bucketed LZ4 form.
    if (level >= 3 && g_bAskForGlobalRegisterRecompression >= 3 && letters > 2 &&
        ask(L"Czy przygotować spakowaną wersję (LZ4e for random access) danych pliku " + name) && m_pDataFile) {
        std::wstring target;
        std::rewind(m_pDataFile);
        if (!GetFileNamePackedFromLZ4(name, target, false) ||
            !CLZ4Codec::LZ4CompressAndSaveFromFile<false>(target, m_pDataFile, n, flags))
            GlobalRegisterMessage(Polish() ? L"Wystąpił błąd." : L"An error occurred.", LangInformationCaption(),
                                  MB_ICONINFORMATION);
    }
}

// Writes the run-length bucket image of one-byte data as a ".packed.lz4" file.
bool TGlobalRegister::ConvertDataToBuckets(const std::wstring& name)
{
    const uint64_t n = GetDataSize();
    auto fail = [](const std::wstring& text, const std::wstring& caption) {
        GlobalRegisterMessage(text, caption, MB_ICONINFORMATION);
        return false;
    };
    // The data into memory.
    if (m_pDataFile && !m_pData) {
        std::rewind(m_pDataFile);
        auto* data = static_cast<unsigned char*>(std::malloc(n));
        if (!data) return fail(L"Not enough memory", LangErrorCaption());
        if (std::fread(data, 1, n, m_pDataFile) != n) {
            std::free(data);
            return fail(Polish() ? L"Błąd odczytu danych" : L"Error reading data from disk", LangErrorCaption());
        }
        std::fclose(m_pDataFile);
        m_pDataFile = nullptr;
        m_pData = data;
        m_nDataBytes = n;
    }
    if (!m_pData || m_nDataBytes < n) return false;
    // The payload and the image are as large as the data: memory that runs out on the way
    // ends the conversion as any other failure to write the file does.
    auto failed = [&fail] {
        return fail(Polish() ? L"Wystąpił błąd" : L"An error occurred", LangInformationCaption());
    };
    try {
        // The payload and the bucket offsets.
        const uint64_t buckets = (n - 1) / BUCKET_ENTRIES + 1;
        std::vector<uint32_t> offsets(buckets, 0);
        std::vector<unsigned char> payload;
        for (uint64_t i = 0; i < n;) {
            const unsigned char value = m_pData[i];
            if (value >= 0x80 && value != 0xFF) return false;
            payload.push_back(value);
            const uint64_t bucketEnd = (i / BUCKET_ENTRIES) * BUCKET_ENTRIES + BUCKET_ENTRIES - 1;
            uint64_t j = 1;
            while (j < 128 && i + j < n && i + j <= bucketEnd && m_pData[i + j] == value) ++j;
            if (j >= 2) payload.push_back((unsigned char)(j + 126));
            i += j;
            if (i - 1 == bucketEnd && i < n) offsets[i / BUCKET_ENTRIES] = (uint32_t)payload.size();
        }
        const uint64_t size = 4 * buckets + payload.size() + 8;
        wchar_t question[96];
        std::swprintf(question, 96, L"Possible mem.save ratio = %0.2f%%. Continue?", size * 100.0 / (double)n);
        if (GlobalRegisterMessage(question, LangQuestionCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
        // The image.
        std::vector<unsigned char> image;
        image.reserve(size);
        auto put32 = [&image](uint32_t v) {
            for (int k = 0; k < 4; ++k) image.push_back((unsigned char)(v >> (8 * k)));
        };
        put32((uint32_t)size);
        put32((uint32_t)buckets);
        for (uint32_t offset : offsets) put32(offset);
        image.insert(image.end(), payload.begin(), payload.end());
        std::wstring target;
        if (!GetFileNamePackedFromLZ4(name, target, false) ||
            !CLZ4Codec::LZ4CompressAndSave<false>(image.data(), image.size(), target))
            return failed();
    } catch (const std::bad_alloc&) {
        return failed();
    }
    return true;
}
