// Generation of register data: the solver that decides one position at one level from the
// registers, the worker loop over all positions of a level, and the driver that runs the
// levels and writes the data files.
//
// Soundness: a stored mate is always proven. Material that the rules below judge by a short
// mate search only, or a register of a simpler type that leaves the answer undetermined, can
// hide a longer mate; such an answer raises the uncertainty flag, and the closing level then
// leaves undecided positions as "not determined" (255) instead of "no mate" (0), which the
// search treats as unknown.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/registers/global/generation_target.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/codecs/lz4_codec.h"
#include "chess/registers/global/position_type.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"

using namespace mate_search;

// The locks of the generation's start-up state: the message list of the generation loop, the
// message list of a second loop, and a pending generation. This generation runs a single loop
// and never leaves a generation pending, so only the first is taken today; the other two stand
// ready, recursive like every lock of that state, for a second loop or a queued generation.
std::recursive_mutex g_csGenerate_MainLoop_Msgs;
std::recursive_mutex g_csGenerate_MainLoop2_Msgs;
std::recursive_mutex g_csGenerationPending;
std::vector<std::wstring> TGlobalRegister::s_vecGenerateMsgs;
uint64_t TGlobalRegister::s_nLastIndex = 0;
uint64_t TGlobalRegister::s_nDataSize = 0;
uint64_t TGlobalRegister::s_nGeneratingPosType = 0;
std::atomic<bool> TGlobalRegister::s_bGenerationUncertain{false};

namespace {

std::recursive_mutex g_csGetNextPositionIndex;

// How the position after a black move is judged.
enum class EJudge { NoMate, MateInOne, MateInOneOrTwo, EdgeMateInOne, Register };

EJudge JudgeByMaterial(const TChessboard& b)
{
    using B = TChessboard;
    const unsigned char* c = b.m_arPieceCount;
    const int wq = c[B::PC_WQ], wr = c[B::PC_WR], wb = c[B::PC_WB], wn = c[B::PC_WN], wp = c[B::PC_WP];
    const int bq = c[B::PC_BQ], br = c[B::PC_BR], bb = c[B::PC_BB], bn = c[B::PC_BN], bp = c[B::PC_BP];
    const int white = wq + wr + wb + wn + wp, black = bq + br + bb + bn + bp;
    const int t = 2 + white + black;
    if (t == 2) return EJudge::NoMate;
    if (t == 3) return wq + wr + wp == 0 ? EJudge::NoMate : EJudge::Register;
    if (t == 4) {
        if (wn == 2) return EJudge::MateInOne;
        if (wp || wq || wr) return EJudge::Register;
        if (black == 0) return EJudge::Register;
        if (wn == 1 && bp == 1) return EJudge::Register;
        return EJudge::MateInOne;
    }
    if (t == 5) {
        if (white == 1 && (wq || wr || wp)) return EJudge::Register;
        if (white == 1 && (wn || wb) && bp == 0) return EJudge::EdgeMateInOne;
        if (white == 1 && wn && bp) return EJudge::Register;
        if (white == 1 && wb && bp) return bq + br ? EJudge::MateInOneOrTwo : EJudge::Register;
        if (white == 2 && wn == 2) {
            if (bq) return EJudge::MateInOne;
            if (br) return EJudge::MateInOneOrTwo;
            return EJudge::Register;
        }
    }
    return EJudge::Register;
}

// A plain mate in two: a white move after which every black move allows a mate in one. The
// generator tries every move itself rather than asking the search's mate-in-two test: that test
// orders, prunes and looks up registers under the node's heuristics and its problem's settings,
// while a stored value must hold against every defence, whatever the settings of the problem
// the generation runs under.
bool MatesInTwo(const TChessboard& node)
{
    if (node.FindMoveThatMates<0, 0, true>()) return true;
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(node, moves);
    return AnyWhiteMovePicked(node, moves, n, [](TChessboard& child, int) {
        TMove replies[MOVE_LIST_CAPACITY + 1];
        const unsigned char m = GenerateBlackMoves(child, replies);
        bool any = false, all = true;
        for (unsigned char j = 0; j < m && all; ++j) {
            TChessboard local2;
            TChessboard* grandChild = child.MakeChildCopy(local2);
            TMove reply = replies[j];
            if (grandChild->MakeBlackMove<0, false, false>(reply, false) == 0) continue;
            any = true;
            all = grandChild->FindMoveThatMates<0, 0, true>() != 0;
        }
        return any ? all : child.m_chBlackKingChecker != NO_SQUARE;
    });
}

bool IsBlackCastling(const TChessboard& node, const TMove& move)
{
    return move.from == 60 && node.m_arBoard[60] == BK && (move.to == 58 || move.to == 62);
}

}  // namespace

template <bool bRegisters, bool bBlocked>
bool TChessboard::FindMateByGlobalRegister(short n, const TCustomSetOfSquares<64>* blocked,
                                           const TCustomSetOfSquares<64>* capturable, bool* flag)
{
    static_assert(bRegisters, "the generator always reads the registers");
    if (n == 1) return FindMoveThatMates<0, 0, true>() != 0;
    if (m_nPliesLeft == 1) throw std::string("m_nMoves cannot be ==1 in FindMateByGlobalRegister");
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char count = GenerateWhiteMoves(*this, moves);
    const auto allowed = [&](int i) {
        if constexpr (bBlocked) {
            // Blocked pieces stay where they are; only a capturable pawn may be taken.
            const TMove& move = moves[i];
            if (blocked->Contains(move.from)) return false;
            if (blocked->Contains(move.to) && !capturable->Contains(move.to)) return false;
        }
        return true;
    };
    const auto mates = [&](TChessboard& child, int i) {
        if constexpr (bBlocked) {
            // Never onto a square a blocked black piece takes at once.
            const TMove& move = moves[i];
            if (child.m_chBlackKingChecker == NO_SQUARE || child.m_chBlackKingChecker == move.to) {
                unsigned char attackers[32];
                const unsigned char a =
                    child.IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                   EXCL_BATTERIES>((char)(move.to & 7),
                                                                   (char)(move.to >> 3), attackers);
                bool taken = false;
                for (unsigned char j = 0; j < a && !taken; ++j)
                    taken = blocked->Contains((unsigned char)(attackers[j] & ATTACKER_SQUARE));
                if (taken) return false;
            }
        }
        return child.FindMateByGlobalRegister_BlackMoves<bRegisters, bBlocked>(n, blocked,
                                                                               capturable, flag);
    };
    return AnyWhiteMovePicked<0, true, false>(*this, moves, count, mates, allowed);
}

template <bool bRegisters, bool bBlocked>
bool TChessboard::FindMateByGlobalRegister_BlackMoves(short n, const TCustomSetOfSquares<64>* blocked,
                                                      const TCustomSetOfSquares<64>* capturable, bool* flag)
{
    auto uncertain = [flag] {
        if (flag) *flag = true;
    };
    // Black's moves; castling is not considered.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char count = GenerateBlackMoves(*this, moves);
    bool anyLegal = false;
    for (unsigned char i = 0; i < count; ++i) {
        if (IsBlackCastling(*this, moves[i])) continue;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = moves[i];
        const signed char made = child->MakeBlackMove<0, true, true>(move, false);
        if (made == 0) continue;
        anyLegal = true;
        if (made < 0) return false;
        // Below level 2 White has no move left after Black's: no reply is refuted, and only a
        // Black without a legal move, in check, is mated. The en-passant rescue of level 2
        // asks at level 1; there a material rule's mate in one after the reply would be White's
        // third move, and a mate in three would be stored as one in two.
        if (n < 2) return false;
        if constexpr (bBlocked) {
            // Black's legal moves that leave the structure are defences: a blocked black piece
            // that can move after all, a capture of a blocked white piece or of the queen, a
            // promotion. None of them is ruled out, or a mate would be claimed that Black
            // escapes; they only cost the mates that might still follow.
            const bool takesBlockedWhite = blocked->Contains(move.to) && (m_arBoard[move.to] & WHITE);
            if (blocked->Contains(move.from) || takesBlockedWhite || (move.promotion & PT_MASK) ||
                child->m_arPieceCount[PC_WQ] == 0) {
                uncertain();
                return false;
            }
        }
        // Material decides how the position is judged.
        bool refuted = false;
        switch (JudgeByMaterial(*child)) {
            case EJudge::NoMate:
                break;
            case EJudge::MateInOne:
                refuted = child->FindMoveThatMates<0, 0, true>() != 0;
                if (!refuted) uncertain();
                break;
            case EJudge::EdgeMateInOne: {
                const unsigned char k = child->BlackKingSquare();
                const bool edge = OnEdge(k);
                refuted = edge && child->FindMoveThatMates<0, 0, true>() != 0;
                if (!refuted) uncertain();
                break;
            }
            case EJudge::MateInOneOrTwo:
                // After Black's move White has n - 1 moves left: at level 2 only a mate in one
                // refutes it, and a mate in two there would store a mate in three as one in two.
                refuted = child->m_nPliesLeft <= 1 || n - 1 < 2 ? child->FindMoveThatMates<0, 0, true>() != 0
                                                                : MatesInTwo(*child);
                if (!refuted) uncertain();
                break;
            case EJudge::Register: {
                // The register of the position's type.
                TGlobalRegisterPtr<true, true, true> reg(
                    g_globalRegisters ? g_globalRegisters->GetRegister<1, true, true, false>(*child) : nullptr);
                if (!reg) {
                    std::string text = PositionTypeToString(*child);
                    if constexpr (bBlocked) {
                        TCustomSetOfSquares<64> childBlocked, childCapturable;
                        child->GetSQMSetBlockedPieces(childBlocked, childCapturable);
                        text = PositionTypeToString(*child, childBlocked, false);
                    }
                    throw std::string("No global register found for position type " + text);
                }
                const short h = reg->IsMate(*child);
                refuted = h > 0 && h <= 2 * n - 3;
                // An undetermined value of a simpler type leaves the answer open.
                if (h < 0 && reg->m_nPosType != TGlobalRegister::s_nGeneratingPosType) uncertain();
                break;
            }
        }
        // En-passant rescue after a black pawn's double step (the capturing pawn would
        // leave its blocked square: not with blocked pieces).
        if (!bBlocked && !refuted && (move.from >> 3) == 6 && (move.to >> 3) == 4 &&
            (child->m_arBoard[move.to] & PT_MASK) == PT_PAWN && child->m_nPliesLeft > 0) {
            for (int side = -1; side <= 1 && !refuted; side += 2) {
                const int file = (move.to & 7) + side;
                if (file < 0 || file > 7 || child->m_arBoard[32 + file] != WP) continue;
                TChessboard local2;
                TChessboard* capture = child->MakeChildCopy(local2);
                TMove ep{(unsigned char)(32 + file), (unsigned char)(move.to + 8), 0, 0};
                if (!capture->MakeWhiteMove<0, true, false>(ep)) continue;
                if (capture->m_nPliesLeft == 0)
                    refuted = capture->m_chBlackKingChecker != NO_SQUARE &&
                              !capture->FindOneValidMove4BlackWhenChecked();
                else
                    refuted = n > 1 && capture->FindMateByGlobalRegister_BlackMoves<bRegisters, bBlocked>(
                                           (short)(n - 1), blocked, capturable, flag);
            }
        }
        if (!refuted) return false;
    }
    if (!anyLegal) return m_chBlackKingChecker != NO_SQUARE;
    return true;
}

template bool TChessboard::FindMateByGlobalRegister<true, false>(short, const TCustomSetOfSquares<64>*,
                                                                 const TCustomSetOfSquares<64>*, bool*);
template bool TChessboard::FindMateByGlobalRegister_BlackMoves<true, false>(
    short, const TCustomSetOfSquares<64>*, const TCustomSetOfSquares<64>*, bool*);
template bool TChessboard::FindMateByGlobalRegister<true, true>(short, const TCustomSetOfSquares<64>*,
                                                                const TCustomSetOfSquares<64>*, bool*);
template bool TChessboard::FindMateByGlobalRegister_BlackMoves<true, true>(
    short, const TCustomSetOfSquares<64>*, const TCustomSetOfSquares<64>*, bool*);

namespace {

// Whether a target entry holds a verdict already: a two-bit code other than 0, a byte of a
// plain array other than 255, a value of the other forms (a file read per lookup included)
// other than "not determined".
bool IsDecided(const TGlobalRegister& target, uint64_t index)
{
    if (target.m_bTwoBitData) return target.IsMateByIndex(index) != 0;
    if (target.m_nStorageForm == TGlobalRegister::SF_PLAIN && target.m_pData && target.m_nEntryWidth == 1)
        return std::atomic_ref<unsigned char>(target.m_pData[index]).load(std::memory_order_relaxed) != 255;
    return target.IsMateByIndex(index) != -1;
}

}  // namespace

int TGlobalRegister::Generate_MainLoop(TProblem& problem, TChessboard& node, TGlobalRegister& target, short level,
                                       unsigned long hWindow, TProgressCallback callback, uint64_t& lastProgressMs,
                                       bool& complete, uint64_t& decided, bool* stop, bool*, const std::wstring&,
                                       const std::wstring&, unsigned char, unsigned char, uint64_t, uint64_t)
{
    for (;;) {
        // The next index.
        uint64_t index, size;
        {
            std::lock_guard<std::recursive_mutex> lock(g_csGetNextPositionIndex);
            index = ++s_nLastIndex;
            size = s_nDataSize;
        }
        if (index >= size) return 1;
        // Pause and stop. Between the sleeps of a pause the caller's window gets a turn of the
        // pending-message service, which may serve its messages; in this program that
        // service does nothing for a window handle, and the loop relies only on its return.
        while (problem.m_nStopLevel.load() != 0) {
            if (problem.m_nStopLevel.load() == 3) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            HandlePendingMessages(hWindow);
        }
        if (stop && *stop) return 0;
        try {
            // Decided entries are skipped; the closing level marks the rest as "no mate", unless an
            // answer of this type rested on a short mate test or on an undetermined value of a
            // simpler type: then a longer mate may hide behind any undecided entry, and writing 0
            // would hand the search a false "no mate" (see the file's head). Such entries stay 255,
            // which every reader takes as unknown.
            if (IsDecided(target, index)) continue;
            if (level == 255) {
                if (!TGlobalRegister::s_bGenerationUncertain.load()) target.SetMateByIndex(index, 0);
                continue;
            }
            // The position. A promotion type's index has the layout of a type with pawns (its
            // promoting pawn is one), though its X or x sets no pawn flag.
            const bool built = m_bPawns || m_bXType ? GetPositionFromIndex<true, 0, true>(index, node)
                                                    : GetPositionFromIndex<true, 0, false>(index, node);
            // The problem's stipulation is the level's, in the half-moves of White's mate. The
            // workers of a level share the problem while their searches read it, so it is written
            // only when it differs: the driver sets it before it starts them, and then no worker
            // writes it while another reads it.
            const uint16_t plies = (uint16_t)(2 * level - 1);
            if (problem.m_nHalfMoves != plies || problem.m_nOrigHalfMoves != plies) problem.SetStipulationPlies(plies);
            node.m_nPliesLeft = node.m_nTaskPlies = (uint16_t)(2 * level + 1);
            // Each placement is a root of its own, White to move: no parent, whose line the
            // repetition test would walk; no last move, whose double pawn step would grant an en-
            // passant capture; no one-colour mode, under which Black could pass; and no marks of a
            // line of play in the second state word, which the move makers obey. The rebuild clears
            // the heuristics word, the first state word and the capture counters.
            node.m_pParent = nullptr;
            node.m_lastMove = TMove{};
            node.m_byFlags = 0;
            node.m_wState2 = 0;
            if (!built || !node.FillKingInfo<false, true>(true) || node.m_chBlackKingChecker != NO_SQUARE) {
                target.SetMateByIndex(index, 0);
                continue;
            }
            bool uncertain = false;
            if (node.FindMateByGlobalRegister<true, false>(level, nullptr, nullptr, &uncertain)) {
                target.SetMateByIndex(index, level);
                ++decided;
            } else {
                complete = false;
            }
            if (uncertain) TGlobalRegister::s_bGenerationUncertain.store(true);
        } catch (const std::string& text) {
            std::lock_guard<std::recursive_mutex> lock(g_csGenerate_MainLoop_Msgs);
            s_vecGenerateMsgs.push_back(string2wstring(text));
            return 0;
        } catch (const std::wstring& text) {
            std::lock_guard<std::recursive_mutex> lock(g_csGenerate_MainLoop_Msgs);
            s_vecGenerateMsgs.push_back(text);
            return 0;
        }
        // Progress at most once a second.
        if (callback) {
            const uint64_t now = GlobalRegisterNowMs();
            if (now - lastProgressMs >= 1000) {
                callback(level, (double)index * 100.0 / (double)size, false, -1);
                lastProgressMs = now;
            }
        }
    }
}

namespace {

// The record of completed levels: a 16-byte head (the mark, the last level completed, the
// uncertainty flag) and the data as it stood after that level.
constexpr char PARTIAL_MARK[8] = {'T', 'W', 'L', 'E', 'V', 'E', 'L', 'S'};
constexpr uint64_t PARTIAL_HEAD = 16;

// Reads a record of data size n; false when there is none that fits.
bool ReadPartial(const std::wstring& name, uint64_t n, unsigned char* data, short& level, bool& uncertain)
{
    FILE* file = _wfopen(name.c_str(), L"rb");
    if (!file) return false;
    unsigned char head[PARTIAL_HEAD];
    bool ok = std::fread(head, 1, PARTIAL_HEAD, file) == PARTIAL_HEAD && std::memcmp(head, PARTIAL_MARK, 8) == 0;
    if (ok) {
        level = (short)(head[8] | head[9] << 8);
        uncertain = head[10] != 0;
        ok = level >= 1 && level < 255 && std::fread(data, 1, n, file) == n && std::fgetc(file) == EOF;
    }
    std::fclose(file);
    return ok;
}

// Writes the record beside its name and then puts it in place, so that a stop at any moment
// leaves either the previous record or this one.
bool WritePartial(const std::wstring& name, const unsigned char* data, uint64_t n, short level, bool uncertain)
{
    const std::wstring temporary = name + L".tmp";
    FILE* file = _wfopen(temporary.c_str(), L"wb");
    if (!file) return false;
    unsigned char head[PARTIAL_HEAD] = {};
    std::memcpy(head, PARTIAL_MARK, 8);
    head[8] = (unsigned char)(level & 0xFF);
    head[9] = (unsigned char)(level >> 8);
    head[10] = uncertain ? 1 : 0;
    bool ok = std::fwrite(head, 1, PARTIAL_HEAD, file) == PARTIAL_HEAD &&
              TGlobalRegister::FWrite(data, n, file) == n;
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(wstring2string(temporary).c_str(), wstring2string(name).c_str()) == 0;
    if (!ok) DeleteFile(temporary.c_str());
    return ok;
}

}  // namespace

std::wstring TGlobalRegister::GetPartialFileName() const { return GetFileName(0, false, false) + L".partial"; }

bool TGlobalRegister::Generate(TProblem&, uint64_t, TProgressCallback, uint64_t) { return true; }

bool TGlobalRegister::Generate2(TProblem&, uint64_t, TProgressCallback, uint64_t) { return true; }

// The levels: 1, 2, ... while they decide positions or stay within the longest mate of the
// simpler types; then 255, which closes the data; then the raw file and its ".lz4" form.
int TGlobalRegister::GenerateLevels(TProblem& problem, uint64_t nThreads, TProgressCallback callback, bool bResume)
{
    {
        std::lock_guard<std::recursive_mutex> lock(g_csGenerate_MainLoop_Msgs);
        s_vecGenerateMsgs.clear();
    }
    if (!g_globalRegisters || m_sPosType.empty()) return 0;
    auto fail = [](const std::wstring& text) {
        std::lock_guard<std::recursive_mutex> lock(g_csGenerate_MainLoop_Msgs);
        s_vecGenerateMsgs.push_back(text);
        return 0;
    };
    // The register being filled: a plain one-byte array, all undetermined, published in the
    // registry so that the solver reads the values found so far.
    auto* target = new TGlobalRegister(m_nPosType);
    target->m_bTwoBitData = false;
    target->m_bCombinations = false;
    target->m_nEntryWidth = 1;
    target->m_bPawnsOn48 = true;
    const uint64_t n = target->GetDataSize();
    target->m_pData = static_cast<unsigned char*>(std::malloc(n));
    if (!target->m_pData) {
        delete target;
        return fail(L"Error allocating memory.");
    }
    std::memset(target->m_pData, 255, n);
    target->m_nDataBytes = n;
    target->m_pData[0] = target->m_bPawns ? HB_PAWNS_ON_48 : 0;
    const TGenerationTarget published(target);

    PrepareProblemForGeneration(problem, m_nPosType);

    TChessboard templateBoard{};
    templateBoard.m_pProblem = &problem;
    const short bound = GetMaxMateForSubpositions(templateBoard);
    const uint64_t threads = nThreads ? nThreads : 1;
    const std::wstring partial = GetPartialFileName();
    short level = 1;
    if (bResume) {
        short done = 0;
        bool uncertain = false;
        if (ReadPartial(partial, n, target->m_pData, done, uncertain)) {
            level = (short)(done + 1);
            TGlobalRegister::s_bGenerationUncertain.store(uncertain);
        } else {
            std::memset(target->m_pData, 255, n);
            target->m_pData[0] = target->m_bPawns ? HB_PAWNS_ON_48 : 0;
        }
    }
    while (level <= 255) {
        // Each worker sets the level's stipulation too; set here, before they start, they find it
        // in place and none of them writes the shared problem while another searches.
        problem.SetStipulationPlies((uint16_t)(2 * level - 1));
        s_nLastIndex = 0;
        s_nDataSize = n;
        std::vector<uint64_t> decided(threads, 0);
        std::vector<int> results(threads, 1);
        std::vector<char> complete(threads, 1);
        uint64_t lastProgress = 0;
        auto work = [&](uint64_t t) {
            TChessboard node{};
            node.m_pProblem = &problem;
            auto stack = MakeChessboardStack(&node);
            stack->m_threadInfo.m_pThreadRootBoard = &node;
            node.m_pStack = stack.get();
            bool done = true;
            uint64_t last = lastProgress;
            // No window: the levels run on worker threads of the generation tool.
            results[t] = Generate_MainLoop(problem, node, *target, level, 0, t == 0 ? callback : nullptr, last,
                                           done, decided[t], nullptr);
            complete[t] = done;
        };
        std::vector<std::thread> workers;
        for (uint64_t t = 1; t < threads; ++t) workers.emplace_back(work, t);
        work(0);
        for (std::thread& w : workers) w.join();
        for (int r : results) {
            if (r < 0) return -1;
            if (r == 0) return 0;
        }
        if (level == 255) break;
        uint64_t total = 0;
        for (uint64_t d : decided) total += d;
        bool allComplete = true;
        for (char c : complete) allComplete &= c != 0;
        if (bResume && !WritePartial(partial, target->m_pData, n, level, TGlobalRegister::s_bGenerationUncertain.load()))
            return fail(L"Error writing file " + partial);
        if (allComplete) level = 255;
        else if (total == 0 && level > bound) level = 255;
        else ++level;
    }
    // The raw file, then its ".lz4" form.
    const std::wstring raw = target->GetFileName(0, false, false);
    const std::wstring packed = target->GetFileName(1, false, false);
    if (FileExists(raw)) MakeBackup(raw, true);
    if (!SaveFile(raw.c_str(), target->m_pData, n)) return fail(L"Error opening file " + raw);
    if (!CLZ4Codec::LZ4CompressAndSave<false>(target->m_pData, n, packed))
        return fail(L"Error compressing to " + packed + L", but the main file created: " + raw);
    if (bResume) DeleteFile(partial.c_str());
    return 1;
}

bool TGlobalRegister::ReserveGenerationBuffers()
{
    try {
        m_vecGenWords1.reserve(16384);
        m_vecGenShorts1.reserve(16384);
        m_vecGenWords2.reserve(16384);
        m_vecGenShorts2.reserve(16384);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

FILE* TGlobalRegister::CreateBitFile(const std::wstring& name, uint64_t size)
{
    if (!ReserveGenerationBuffers()) return nullptr;
    FILE* file = _wfopen(name.c_str(), L"r+b");
    if (!file) {
        file = _wfopen(name.c_str(), L"wb");
        if (!file) return nullptr;
        const std::vector<unsigned char> zeros((size_t)std::min<uint64_t>(size, 1 << 20), 0);
        for (uint64_t left = size; left > 0;) {
            const uint64_t slice = std::min<uint64_t>(left, zeros.size());
            if (std::fwrite(zeros.data(), 1, slice, file) != slice) {
                std::fclose(file);
                DeleteFile(name.c_str());
                return nullptr;
            }
            left -= slice;
        }
        // The handle that created the file can only write, and the register reads its details
        // file through the handle it keeps (counting the bytes read): the file is reopened for
        // reading and writing like a file that existed.
        std::fclose(file);
        file = _wfopen(name.c_str(), L"r+b");
        if (!file) return nullptr;
    }
    if (m_pDetailsFile) std::fclose(m_pDetailsFile);
    m_pDetailsFile = file;
    m_nDetailsBytesRead = 0;
    std::rewind(file);
    return file;
}

uint64_t TGlobalRegister::FWrite(const void* buffer, uint64_t length, FILE* file)
{
    constexpr uint64_t SLICE = 0x8000000;
    const unsigned char* at = static_cast<const unsigned char*>(buffer);
    uint64_t written = 0;
    while (length - written > SLICE - 1) {
        const uint64_t w = std::fwrite(at + written, 1, SLICE, file);
        written += w;
        if (w < SLICE) break;
    }
    // The rest follows in one call, after a short slice too; a total below the length tells the
    // caller that the write failed.
    return written + std::fwrite(at + written, 1, length - written, file);
}

bool TGlobalRegister::NextIteration(unsigned char* squares, size_t count)
{
    for (size_t i = count; i-- > 0;) {
        if (squares[i] < 63) {
            ++squares[i];
            return true;
        }
        squares[i] = 0;
    }
    return false;
}

bool TGlobalRegister::NextIteration(unsigned char* squares, size_t count, const bool* isPawn,
                                    const unsigned char* start, const unsigned char* squareCounts) const
{
    for (size_t i = count; i-- > 0;) {
        const bool pawn = isPawn && isPawn[i];
        if (pawn && start && start[i] != NO_SQUARE) {
            // A pawn walks down its file from the start square, one rank per step.
            const int last = start[i] - 8 * (squareCounts[i] - 1);
            if (squares[i] >= 8 && (int)squares[i] - 8 >= last) {
                squares[i] = (unsigned char)(squares[i] - 8);
                return true;
            }
            squares[i] = start[i];
            continue;
        }
        const bool pawnRange = pawn && m_bPawnsOn48;
        if (squares[i] < (pawnRange ? 55 : 63)) {
            ++squares[i];
            return true;
        }
        squares[i] = pawnRange ? 8 : 0;
    }
    return false;
}
