// Promotion files: the data of a type whose pawn stands on its promotion square, combined from
// the registers of the four types that the promotion choices lead to.
//
// The search looks such a file up for a node in which the piece has already been chosen (the
// promoted piece is put back as its pawn to find the entry). A value that holds for one choice
// only (the shortest mate of White's choices, or Black's best defence) would then be claimed
// for a node holding another piece: a mate that does not exist, or a mate denied. An entry
// therefore keeps a value only when every possible choice gives that same value, and is left
// undetermined (255) otherwise, which the search treats as unknown.
#include "chess/registers/global/global_register.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/board/notation/letters.h"
#include "chess/problems/problem.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/codecs/lz4_codec.h"
#include "chess/registers/global/position_type.h"
#include "chess/registers/codecs/random_access_lzw.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

constexpr uint8_t UNDETERMINED = 255;
constexpr uint64_t PROGRESS_STEP = 0x400000;

// Keeps an option's value for the length of a generation and puts it back on every return.
template <typename TOption>
struct TRestoreOption {
    TOption& option;
    TOption saved;
    explicit TRestoreOption(TOption& o) : option(o), saved(o) {}
    ~TRestoreOption() { option = saved; }
};

// Whether the pieces besides the kings are one white bishop or knight, or one black piece:
// White cannot mate, and no register exists for such a type.
bool WhiteCannotMate(const TChessboard& board)
{
    using B = TChessboard;
    const unsigned char* c = board.m_arPieceCount;
    int total = 0, black = 0;
    for (int i = 0; i < 10; ++i) total += c[i];
    for (int i : {B::PC_BQ, B::PC_BR, B::PC_BB, B::PC_BN, B::PC_BP}) black += c[i];
    if (total != 1) return false;
    return black == 1 || c[B::PC_WB] == 1 || c[B::PC_WN] == 1;
}

}  // namespace

int TGlobalRegister::GenerateX(TProblem& problem, unsigned long hWindow, uint64_t code, const std::string& type,
                               TProgressCallback callback)
{
    auto inform = [](const std::wstring& text) {
        GlobalRegisterMessage(text, LangInformationCaption(), MB_ICONINFORMATION);
        return 0;
    };
    // The problem's own board, made from its stored position when the problem still shows the
    // board shared by the problems of a file that are not shown: the generation writes the
    // heuristics into it, which another problem's board must not receive.
    problem.LazyChessboardCreation();
    TChessboard& board = *problem.GetChessboard();
    // The one promotion square. The board is the problem's saved bytes, which nothing checks,
    // so a black pawn held by the no-advance mark may stand on the first rank: it is a black
    // pawn there as anywhere, and the promoted piece takes its place.
    int square = -1, squares = 0;
    for (int f = 0; f < 8; ++f) {
        if (IsBlackPawnCode(board.m_arBoard[f])) square = f, ++squares;
        if (board.m_arBoard[56 + f] == WP) square = 56 + f, ++squares;
    }
    const bool white = square >= 56;
    if (squares != 1 || type.find(white ? 'X' : 'x') == std::string::npos)
        return inform(LangGenWrongPromotionType());
    // Without a registry there is no register of a promoted type to read the values from: each
    // choice's lookup below, and the clearing of the loaded registers, would go through it.
    if (!g_globalRegisters) return 0;

    // Options that slow the generation down: go on, stop, or go on with them off.
    TRestoreOption<uint8_t> packed(g_bOptionUseDataPackedForRandomAccess);
    TRestoreOption<bool> disk(g_bGlobalRegisterForceDiskAccess);
    // Asks about an option that is on: false when the answer is No; Cancel switches it off.
    auto goOn = [hWindow](auto& option, const wchar_t* text) {
        if (!option) return true;
        const int answer =
            GlobalRegisterMessage(text, LangQuestionCaption(), MB_YESNOCANCEL | MB_ICONQUESTION, hWindow);
        if (answer == IDCANCEL) option = 0;
        return answer != IDNO;
    };
    if (!goOn(g_bOptionUseDataPackedForRandomAccess, LangGenAskPackedRandomAccess()) ||
        !goOn(g_bGlobalRegisterForceDiskAccess, LangGenAskForceDiskAccess()))
        return -1;

    // The register's layout.
    m_nPosType = code;
    m_sPosType = type;
    m_bXType = true;
    {
        std::lock_guard<std::recursive_mutex> lock(g_csGenerate_MainLoop_Msgs);
        s_vecGenerateMsgs.clear();
    }
    g_globalRegisters->clear(false, 0);
    board.m_nSpecialHeuristics = 0;
    board.m_nHeuristicsParams = board.CalcHeuristicsParams<false>();
    if (board.AnyPawnsOnBoard<false>()) m_bPawns = m_bPawnsOn48 = true;
    // The pawn flags of the letters before the first plus sign (the groups of blocked pieces
    // after it are no letters of the index).
    const size_t letters = std::min(type.find('+'), type.size());
    for (size_t i = 0; i < 8; ++i) m_arIsPawn[i] = i < letters && (type[i] == 'P' || type[i] == 'p');
    FreeCombinations();
    m_bCombinations = InitializeCombinations();
    FillMultipliers(m_arMultipliers);
    m_bTwoBitData = false;
    m_nEntryWidth = 1;
    m_nStorageForm = SF_PLAIN;
    const uint64_t n = GetDataSize();

    // A new file only.
    const std::wstring raw = GetFileName(0, false, false);
    if (FileExists(raw)) return inform(LangGenFileAlreadyExists() + raw);
    std::unique_ptr<unsigned char, decltype(&std::free)> data(static_cast<unsigned char*>(std::malloc(n)), &std::free);
    if (!data) return inform(LangGenErrorAllocatingMemory());
    std::memset(data.get(), 0, n);
    // Entry 0 is no position: it is the file's header, pawns counted on 48 squares first.
    data.get()[0] = m_bPawnsOn48 ? HB_PAWNS_ON_48 : 0;
    std::vector<bool> seen(n, false);

    // The four choices.
    TChessboard node = board;
    node.m_pProblem = &problem;
    auto stack = MakeChessboardStack(&node);
    stack->m_threadInfo.m_pThreadRootBoard = &node;
    node.m_pStack = stack.get();
    const unsigned char savedX = g_nCurrentXFigure, savedUpper = g_arLetterToPiece['X'],
                        savedLower = g_arLetterToPiece['x'];
    struct TRestoreLetters {
        unsigned char x, upper, lower;
        ~TRestoreLetters()
        {
            g_nCurrentXFigure = x;
            g_arLetterToPiece['X'] = upper;
            g_arLetterToPiece['x'] = lower;
        }
    } restoreLetters{savedX, savedUpper, savedLower};
    const unsigned char colour = white ? WHITE : BLACK;
    int choiceNumber = 0;
    for (const unsigned char figure : {PT_QUEEN, PT_ROOK, PT_BISHOP, PT_KNIGHT}) {
        const unsigned char piece = (unsigned char)(colour | figure);
        g_nCurrentXFigure = piece;
        g_arLetterToPiece['X'] = g_arLetterToPiece['x'] = piece;
        TChessboard chosen = board;
        chosen.m_arBoard[square] = piece;
        chosen.m_pParent = nullptr;
        chosen.m_pProblem = nullptr;
        if (!chosen.FillKingInfo<false, true>(false)) return inform(LangGenErrorLoadingSubregister());
        // A choice with which White cannot mate gives no mate wherever it is legal.
        const bool noMate = WhiteCannotMate(chosen);
        TGlobalRegister* sub = nullptr;
        bool known = true;
        if (!noMate) {
            TCustomSetOfSquares<64> blocked, capturable;
            known = g_globalRegisters->IsKnown(Chessboard2PositionType<false, false>(chosen, blocked, capturable));
            sub = g_globalRegisters->GetRegister<1, false, false, false>(chosen);
            if (!sub || sub == GR_REGISTER_BEING_LOADED) return inform(LangGenErrorLoadingSubregister());
        }
        struct TDropSub {
            TGlobalRegister* reg;
            bool known;
            ~TDropSub()
            {
                if (!reg) return;
                g_globalRegisters->ReleasePin(reg);
                if (!known) g_globalRegisters->RemoveRegister(reg);
            }
        } drop{sub, known};
        for (uint64_t index = 1; index < n; ++index) {
            // Progress before the index is looked at: a multiple of the step decodes to both
            // kings on a1, which is no position, so a report after the decoding would never
            // be made.
            if (callback && index % PROGRESS_STEP == 0)
                callback(1, (choiceNumber * (double)n + (double)index) * 25.0 / (double)n, true, 1);
            if (!GetPositionFromIndex<false, 1, true>(index, node)) continue;
            node.m_pParent = nullptr;
            node.m_lastMove = TMove{};
            node.m_byFlags = 0;
            node.m_nPliesLeft = node.m_nTaskPlies = 3;
            // A placement in which Black stands in check cannot arise with White to move.
            if (!node.FillKingInfo<false, true>(true) || node.m_chBlackKingChecker != NO_SQUARE) continue;
            short m = 0;
            if (!noMate) {
                const short h = sub->IsMate(node);
                m = h > 0 ? (short)(h / 2 + 1) : h;
            }
            // One byte holds mates up to 254 moves: 255 is the undetermined marker, so a mate
            // in 255 stored would read as unknown.
            if (m > 254) throw std::string("TODO: convert to short data!!");
            const uint8_t value = m < 0 ? UNDETERMINED : (uint8_t)m;
            if (!seen[index]) {
                seen[index] = true;
                data.get()[index] = value;
            } else if (data.get()[index] != value) {
                data.get()[index] = UNDETERMINED;
            }
        }
        ++choiceNumber;
    }

    // The header and the raw file.
    if (m_bCombinations) data.get()[0] |= HB_COMBINATIONS;
    FILE* file = std::fopen(wstring2string(raw).c_str(), "wb");
    if (!file) return inform(LangGenErrorCreatingFile() + raw);
    const bool written = std::fwrite(data.get(), 1, n, file) == n;
    std::fclose(file);
    if (!written) {
        DeleteFile(raw.c_str());
        return inform(LangTmpRegErrorWriting() + raw);
    }
    // The compressed form: LZ4 for small types, the random-access LZW form for larger ones.
    if (type.size() <= 3) {
        const std::wstring lz4 = GetFileName(1, false, false);
        if (!CLZ4Codec::LZ4CompressAndSave<false>(data.get(), n, lz4))
            inform(LangGenErrorCreatingCompressedFile() + lz4 + LangGenButMainFileCreated() + raw);
    } else {
        // One-byte entries, and the raw file's flags byte as the packed file's flags, without
        // reading it back: that byte is entry 0 of the data just written, whose bits this
        // writer set from the pawn and combination flags only, so its two-byte bit is always
        // clear (a value above 254 throws before anything is written).
        std::wstring target;
        const uint16_t flags = data.get()[0];
        RandomAccessLZWBuffer::CRandomAccessLZWBuffer<uint8_t, 16384, 0, 1, false, 0> buffer(true);
        FILE* source = std::fopen(wstring2string(raw).c_str(), "rb");
        const bool ok = source && GetFileNamePackedFromLZ4(GetFileName(1, false, false), target, true) &&
                        buffer.LZWCompressAndSaveFromFile(target, source, n, flags);
        if (source) std::fclose(source);
        if (!ok) GlobalRegisterMessage(LangGenErrorCompressingData(), LangInformationCaption(),
                                       MB_ICONINFORMATION);
    }
    return 1;
}
