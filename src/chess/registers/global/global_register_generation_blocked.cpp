// Generation of the custom data of a type with blocked pieces: the free pieces (the queen, the
// black king, unblocked black pawns on their walks) are placed every way the index allows,
// the blocked pieces never move, and each level decides the positions White mates in that many
// moves with the queen. The raw file is written after every level, so an interrupted run can go
// on from the level it reached.
//
// What a stored value means: White mates in that many moves by moving the queen alone (her
// captures limited to the capturable pawns), against every legal black defence. A black move
// that leaves the structure (a blocked piece that can move after all, a capture of a blocked
// white piece or of the queen, a promotion) counts as a defence that holds, so every stored
// mate is a real one; 0 means the queen alone does not mate.
#include "chess/registers/global/global_register.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/registers/global/generation_target.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/codecs/lz4_codec.h"
#include "chess/registers/global/position_type.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

constexpr unsigned char UNDECIDED = 255;

// Lookups of the node's line take the codes of the types with blocked pieces while it lives.
struct TStructureCodes {
    TThreadInfo* info = nullptr;
    signed char saved = -1;
    explicit TStructureCodes(const TChessboard& node)
    {
        if (!node.m_pStack) return;
        info = &node.GetThreadInfo();
        saved = info->m_cSingleQueenMateState;
        info->m_cSingleQueenMateState = 0;
    }
    ~TStructureCodes()
    {
        if (info) info->m_cSingleQueenMateState = saved;
    }
    TStructureCodes(const TStructureCodes&) = delete;
    TStructureCodes& operator=(const TStructureCodes&) = delete;
};

// The free black pawns of a name (before its first plus sign), each as its moved-back square;
// a pawn written without one throws.
std::vector<int> FreeBlackPawns(const std::string& text)
{
    std::vector<int> out;
    for (size_t i = 0; i < text.size() && text[i] != '+'; ++i) {
        if (text[i] != 'p') continue;
        if (i + 4 >= text.size() || text[i + 1] != '(' || text[i + 4] != ')')
            throw std::string("Not implemented yet!!!");
        out.push_back(8 * (text[i + 3] - '1') + (text[i + 2] - 'a'));
        i += 4;
    }
    return out;
}

}  // namespace

short TGlobalRegister::GetMaxMateForSubpositionsCustom(const TChessboard& node,
                                                       const std::set<unsigned char>& capturable) const
{
    if (!g_globalRegisters) return 0;
    // The items that can leave the board: the free black pawns where they stand (the first
    // black pawn at or below the moved-back square on its file), then the capturable pawns.
    std::vector<int> items;
    for (const int movedBack : FreeBlackPawns(m_sPosType)) {
        int sq = movedBack;
        while (sq >= 8 && (node.m_arBoard[sq] & 0xDF) != BP) sq -= 8;
        if (sq >= 8) items.push_back(sq);
    }
    for (const unsigned char sq : capturable) items.push_back(sq);
    const size_t m = items.size();
    if (m == 0) return 0;
    TStructureCodes codes(node);
    short best = 0;
    // Every non-empty subset, the largest first, each size in lexicographic order.
    for (size_t n = m; n >= 1; --n) {
        std::vector<int> pick(n);
        for (size_t i = 0; i < n; ++i) pick[i] = (int)i;
        do {
            TChessboard copy = node;
            copy.m_pParent = nullptr;
            copy.FillKingInfo<false, true>(false);
            for (const int i : pick) copy.m_arBoard[items[i]] = 0;
            if (copy.FillKingInfo<false, true>(false)) {
                TCustomSetOfSquares<64> blocked, capt;
                uint64_t code = 0;
                try {
                    code = Chessboard2PositionType<true, false>(copy, blocked, capt);
                } catch (const ChessException&) {
                    code = 0;
                }
                if (code) {
                    const bool known = g_globalRegisters->IsKnown(code);
                    TGlobalRegister* reg = g_globalRegisters->GetRegister<1, true, true, false>(copy);
                    if (reg && reg != GR_REGISTER_BEING_LOADED) {
                        std::set<uint64_t> none;
                        best = std::max(best, reg->GetMaxMateIndexes(none, 0, false));
                        g_globalRegisters->ReleasePin(reg);
                        if (!known) g_globalRegisters->RemoveRegister(reg);
                    }
                }
            }
        } while (GetNextCombination((int)m, (int)n, pick.data()));
    }
    return best;
}

int TGlobalRegister::GenerateWithBlockedPieces(TProblem& problem, unsigned long hWindow, const TCustomSetOfSquares<64>&,
                                               const TCustomSetOfSquares<64>& capturableSquares,
                                               TProgressCallback callback)
{
    // The template is the problem's own board, made from its stored position when the problem
    // still shows the board shared by the problems of a file that are not shown.
    problem.LazyChessboardCreation();
    // A type without blocked squares has the index and the file of a plain type: no index would
    // decode to a placement of blocked pieces, so a level would decide nothing, count as
    // complete and overwrite that type's file with undetermined entries. Without a registry
    // there is nowhere to publish the register and no sub-register to read.
    if (m_setBlockedSquares.empty() || !g_globalRegisters) return 0;
    TChessboard& templateBoard = *problem.GetChessboard();
    const uint64_t n = GetDataSize();
    if (n > GetMaxDataSizeToLoadToMem()) return 0;
    const std::wstring raw = GetFileName(0, false, false);
    std::set<unsigned char> capturable;
    TCustomSetOfSquares<64> blocked, capt;
    blocked.Clear();
    capt.Clear();
    for (int i = 0; i < capturableSquares.Size(); ++i) {
        capturable.insert(capturableSquares[i]);
        capt.Insert(capturableSquares[i]);
    }
    for (const unsigned char sq : m_setBlockedSquares) blocked.Insert(sq);

    // The working node on a stack of its own.
    TChessboard node = templateBoard;
    node.m_pProblem = &problem;
    node.m_pParent = nullptr;
    auto stack = MakeChessboardStack(&node);
    stack->m_threadInfo.m_pThreadRootBoard = &node;
    node.m_pStack = stack.get();
    TStructureCodes codes(node);

    // The register being filled: a plain one-byte array, published in the registry so that the
    // positions after a black move find the values of the earlier levels. The registry is not
    // told to drop its copy of the type after each level's file is written: the published
    // register holds the current values in memory, a reload would prefer an ".lz4" file of an
    // earlier run to the raw file just written, and dropping the published register would wait
    // for ever on this driver's own pin. Its registration ends with the run.
    auto* target = new TGlobalRegister(m_nPosType, node, blocked, m_bWithoutPawnTargets);
    target->m_sFileName = m_sFileName;
    target->m_bTwoBitData = false;
    target->m_bCombinations = false;
    target->m_nEntryWidth = 1;
    target->m_pData = static_cast<unsigned char*>(std::malloc(n));
    if (!target->m_pData) {
        delete target;
        GlobalRegisterMessage(LangGenErrorAllocatingMemory(), LangInformationCaption(), MB_ICONINFORMATION, hWindow);
        return 0;
    }
    std::memset(target->m_pData, UNDECIDED, n);
    target->m_nDataBytes = n;
    target->m_pData[0] = target->m_bPawnsOn48 ? HB_PAWNS_ON_48 : 0;
    const TGenerationTarget published(target);
    unsigned char* data = target->m_pData;

    PrepareProblemForGeneration(problem, m_nPosType);

    try {
        const short bound = GetMaxMateForSubpositionsCustom(node, capturable);
        uint64_t lastProgress = 0;
        for (int level = 1; level <= 255;) {
            // An existing file holds the levels already done.
            std::error_code error;
            if (std::filesystem::exists(raw, error)) {
                FILE* file = _wfopen(raw.c_str(), L"rb");
                const size_t read = file ? std::fread(data, 1, n, file) : 0;
                if (file) std::fclose(file);
                if (read != n) return 0;
                if (level == 1) {
                    // The largest value decided, without the first byte: it is the file's
                    // header (1 with pawns counted on 48 squares), which would pass for a mate
                    // in one and send a file without any mate past its first level.
                    unsigned value = 0;
                    for (uint64_t i = 1; i < n; ++i)
                        if (data[i] != UNDECIDED && data[i] > value) value = data[i];
                    const std::wstring text =
                        LangGenFileExistsUpTo() + std::to_wstring(value) + LangGenFileExistsContinue();
                    const int answer =
                        GlobalRegisterMessage(text, LangQuestionCaption(), MB_YESNOCANCEL | MB_ICONQUESTION, hWindow);
                    if (answer == IDCANCEL) return -1;
                    level = answer == IDYES ? (int)value + 1 : (int)value;
                    // A file without any mate yet (largest value 0) answered No would repeat
                    // level 0, a mate in -1 plies: the levels start at 1. (No bound is needed
                    // above: the value is below 255, so Yes gives at most the closing level.)
                    if (level < 1) level = 1;
                }
            }
            // Every placement of the free pieces.
            bool complete = true;
            uint64_t decided = 0;
            // One index at this level: false when it stands for no placement (two pieces on one
            // square, the file's header); a placement's undecided entry is closed, solved or found
            // to hold no position.
            const auto decidePlacement = [&](uint64_t index) {
                if (index == 0 || !target->GetPositionFromIndexWithBlockedPieces(index, node)) return false;
                if (data[index] != UNDECIDED) return true;
                if (level == 255) {
                    data[index] = 0;
                    return true;
                }
                problem.SetStipulationPlies((uint16_t)(2 * level - 1));
                node.m_nPliesLeft = node.m_nTaskPlies = (uint16_t)(2 * level - 1);
                // Each placement is a root of its own, White to move: no parent, whose line the
                // repetition test would walk; no last move, whose double pawn step would grant an
                // en-passant capture; no one-colour mode, under which Black could pass; and no
                // marks of a line of play in the second state word, which the move makers obey. The
                // rebuild clears the heuristics word, the first state word and the capture
                // counters.
                node.m_pParent = nullptr;
                node.m_lastMove = TMove{};
                node.m_byFlags = 0;
                node.m_wState2 = 0;
                // A placement with the black king in check cannot arise with White to move:
                // like an invalid one it holds no position and gets 0, as in the generation of
                // the other types. Left undecided it would either keep each level from counting
                // as complete or reach a finished file as "not determined".
                if (!node.FillKingInfo<false, true>(true) || node.m_chBlackKingChecker != NO_SQUARE) {
                    data[index] = 0;
                    return true;
                }
                bool uncertain = false;
                if (node.FindMateByGlobalRegister<true, true>((short)level, &blocked, &capt, &uncertain)) {
                    data[index] = (unsigned char)level;
                    ++decided;
                } else {
                    complete = false;
                }
                return true;
            };
            for (uint64_t index = 0; index < n; ++index) {
                // A pause hands the caller's window to the pending-message service between
                // its sleeps, a service that may serve the window's messages; in this program
                // it does nothing for a window handle, and the pause relies only on its return.
                while (problem.m_nStopLevel.load() != 0) {
                    if (problem.m_nStopLevel.load() == 3) return -1;
                    HandlePendingMessages(hWindow);
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                // Every placement reports its progress, one decided already too.
                if (decidePlacement(index) && callback) {
                    const uint64_t now = GlobalRegisterNowMs();
                    if (now - lastProgress >= 1000) {
                        callback((short)level, target->GetPlacementProgress(index), false, bound);
                        lastProgress = now;
                    }
                }
            }
            // The raw file after every level.
            if (std::filesystem::exists(raw, error)) MakeBackup(raw, true);
            if (!SaveFile(raw.c_str(), data, n)) {
                GlobalRegisterMessage(LangTmpRegErrorOpeningForWrite() + raw, LangGenErrorCaption(), MB_ICONINFORMATION,
                                      hWindow);
                return 0;
            }
            // Nothing left undecided: the compressed form too.
            if (complete || level == 255) {
                const std::wstring packed = target->GetFileName(1, false, false);
                if (!CLZ4Codec::LZ4CompressAndSave<false>(data, n, packed)) {
                    GlobalRegisterMessage(LangGenErrorCompressingTo() + packed + LangGenButMainFileCreated() + raw,
                                          LangInformationCaption(), MB_ICONINFORMATION, hWindow);
                }
                return 1;
            }
            level = decided == 0 && level > bound ? 255 : level + 1;
        }
        return 0;
    } catch (const std::string& text) {
        GlobalRegisterMessage(string2wstring(text), LangGenErrorCaption(), MB_ICONINFORMATION, hWindow);
        std::error_code error;
        std::filesystem::remove(raw, error);
        return 0;
    }
}
