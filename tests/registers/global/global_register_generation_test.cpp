// Generated register data against an independent depth-to-mate table, the search with a
// register loaded, the search's register decision, damaged files, and the memory quota.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/board/notation/letters.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/registers/global/generation_target.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/codecs/lz4_codec.h"
#include "chess/registers/global/position_type.h"
#include "chess/registers/global/precalc_generation.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/files.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"
#include "registers/support/blocked_queen_oracle.h"
#include "registers/support/dtm_oracle.h"
#include "registers/support/global_register_test_support.h"
#include "registers/support/shown_messages.h"
#include "search/support/mate_problem.h"
#include "search/support/short_mate_support.h"

using test_support::TRegisterWorkDir;
using test_support::TypeCode;

namespace {

// The raw and ".lz4" files of KQK ("Q") and KRK ("R"), generated once for all tests.
struct TGeneratedFiles {
    std::vector<unsigned char> raw, lz4;
};
std::map<std::string, TGeneratedFiles>& Generated()
{
    static std::map<std::string, TGeneratedFiles> files = [] {
        std::map<std::string, TGeneratedFiles> out;
        TRegisterWorkDir dir;
        for (const char* type : {"Q", "R"}) {
            TProblem problem;
            TGlobalRegister reg(TypeCode(type));
            EXPECT_EQ(reg.GenerateLevels(problem, 2, nullptr, false), 1) << type;
            const std::string base = std::string("Precalc/") + type + ".precalc";
            out[type] = {TRegisterWorkDir::ReadFile(base), TRegisterWorkDir::ReadFile(base + ".lz4")};
        }
        return out;
    }();
    return files;
}

// Puts the generated files of a type into the working directory's Precalc/.
void PutFiles(const std::string& type, bool raw, bool lz4)
{
    const std::string base = "Precalc/" + type + ".precalc";
    if (raw) TRegisterWorkDir::WriteFile(base, Generated()[type].raw);
    if (lz4) TRegisterWorkDir::WriteFile(base + ".lz4", Generated()[type].lz4);
}

// The FEN of kings and one white piece, White to move.
std::string FenOf(int whiteKing, int blackKing, int square, char piece)
{
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int sq = rank * 8 + file;
            const char c = sq == whiteKing ? 'K' : sq == blackKing ? 'k' : sq == square ? piece : 0;
            if (!c) {
                ++empty;
                continue;
            }
            if (empty) fen += std::to_string(empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += std::to_string(empty);
        if (rank) fen += '/';
    }
    return fen + " w - - 0 1";
}

// A board of the problem set up from the FEN (White to move).
TChessboard& Board(TProblem& problem, const std::string& fen, int moves)
{
    EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves)) << fen;
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(2 * moves - 1, false, nullptr);
    return root;
}

}  // namespace

TEST(GlobalRegisterGeneration, KqkAndKrkAgreeWithAnIndependentDepthToMateTable)
{
    for (const char piece : {'Q', 'R'}) {
        const std::string type(1, piece);
        SCOPED_TRACE(type);
        TRegisterWorkDir dir;
        PutFiles(type, true, true);
        TGlobalRegister reg(TypeCode(type));
        ASSERT_EQ(reg.Load(true, false), 1);
        const TDtmOracle oracle(piece);
        EXPECT_EQ(oracle.Longest(), piece == 'Q' ? 10 : 16);  // the known longest mates
        std::set<uint64_t> none;
        EXPECT_EQ(reg.GetMaxMateIndexes(none, 0, false), oracle.Longest());
        TProblem problem;
        TChessboard board = Board(problem, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 2);
        uint64_t compared = 0;
        for (uint64_t index = 0; index < reg.GetDataSize(); ++index) {
            if (!reg.GetPositionFromIndex<false, 1, false>(index, board)) continue;
            int square = -1;
            for (int sq = 0; sq < 64; ++sq)
                if ((board.m_arBoard[sq] & PT_MASK) == (piece == 'Q' ? PT_QUEEN : PT_ROOK)) square = sq;
            const int dtm = oracle.Dtm(board.WhiteKingSquare(), board.BlackKingSquare(), square);
            const short h = reg.IsMateByIndex(index);
            ASSERT_EQ(h, dtm > 0 ? 2 * dtm - 1 : 0) << "index " << index;
            ++compared;
        }
        EXPECT_GT(compared, 30000u);
    }
}

// Generate and Generate2 answer true and generate nothing: no data file, no record of levels.
TEST(GlobalRegisterGeneration, GenerateAndGenerate2WriteNoFile)
{
    TRegisterWorkDir dir;
    TProblem problem;
    TGlobalRegister reg(TypeCode("Q"));
    EXPECT_TRUE(reg.Generate(problem, 2, nullptr, 0));
    EXPECT_TRUE(reg.Generate2(problem, 2, nullptr, 0));
    EXPECT_FALSE(std::filesystem::exists("Precalc/Q.precalc"));
    EXPECT_FALSE(std::filesystem::exists("Precalc/Q.precalc.lz4"));
    EXPECT_FALSE(std::filesystem::exists(reg.GetPartialFileName()));
}

TEST(GlobalRegisterGeneration, TheSearchAnswersFromALoadedRegister)
{
    const std::string fen = "8/8/8/8/R5K1/8/6k1/8 w - - 0 1";
    for (const uint8_t ratio : {20, 0}) {
        SCOPED_TRACE((int)ratio);
        TRegisterWorkDir dir;
        PutFiles("R", false, true);
        TProblem problem;
        TChessboard& root = Board(problem, fen, 4);
        auto reg = root.ShouldUseGlobalRegister<1, true>();  // loaded and kept while solving
        ASSERT_TRUE(reg);
        EXPECT_EQ(reg->m_nStorageForm, TGlobalRegister::SF_PLAIN);
        g_nMaxMemRatioForPrecalculatedData = ratio;
        EXPECT_EQ(test_support::FindKeyMoves(problem, 4), std::set<std::string>{"Ra4-f4"});
        g_nMaxMemRatioForPrecalculatedData = 20;
    }
    // The answers really come from the register: in a mate in six, beyond the short-mate
    // finders, one that claims no mate anywhere leaves no key move.
    const TDtmOracle oracle('R');
    std::string six;
    for (int wk = 0; wk < 64 && six.empty(); ++wk)
        for (int bk = 0; bk < 64 && six.empty(); ++bk)
            for (int r = 0; r < 64 && six.empty(); ++r)
                if (oracle.Dtm(wk, bk, r) == 6) six = FenOf(wk, bk, r, 'R');
    ASSERT_FALSE(six.empty());
    {
        TRegisterWorkDir dir;
        PutFiles("R", false, true);
        TProblem problem;
        auto reg = Board(problem, six, 6).ShouldUseGlobalRegister<1, true>();
        ASSERT_TRUE(reg);
        EXPECT_FALSE(test_support::FindKeyMoves(problem, 6).empty()) << six;
        EXPECT_TRUE(test_support::FindKeyMoves(problem, 5).empty()) << six;
    }
    TRegisterWorkDir dir;
    auto* none = new TGlobalRegister(TypeCode("R"));
    none->m_pData = static_cast<unsigned char*>(std::calloc(none->GetDataSize(), 1));
    none->m_nDataBytes = none->GetDataSize();
    dir.m_registry.InstallRegister(none);
    dir.m_registry.ReleasePin(none);
    TProblem problem;
    Board(problem, six, 6);
    EXPECT_TRUE(test_support::FindKeyMoves(problem, 6).empty()) << six;
}

// Black pawns that cannot matter are taken off and the register of what is left answers: a
// mate in four (Ra4-f4) is in time with seven plies left, too slow with three, so only then
// is the line doubtful. Pawns near the king or on its file stay, and the reduction is not
// tried with a white pawn, without black pawns or without a register. A pawn held by the
// no-advance mark is taken off as a plain one is; one that stays keeps the register out.
TEST(GlobalRegisterGeneration, PawnsThatCannotMatterReduceAPositionToItsRegister)
{
    const struct {
        const char* name;
        const char* fen;
        int moves;
        bool withRegister;
        bool doubtful;
        int pawnsLeft;
        const char* held = nullptr;
    } cases[] = {
        {"far pawn, mate in time", "8/p7/8/8/R5K1/8/6k1/8 w - - 0 1", 4, true, false, 0},
        {"far pawn, mate too slow", "8/p7/8/8/R5K1/8/6k1/8 w - - 0 1", 2, true, true, 0},
        {"no register", "8/p7/8/8/R5K1/8/6k1/8 w - - 0 1", 2, false, false, 0},
        {"pawn on the king's file", "8/6p1/8/8/R5K1/8/6k1/8 w - - 0 1", 2, true, false, 1},
        {"pawn near the king", "8/8/8/8/R5K1/5p2/6k1/8 w - - 0 1", 2, true, false, 1},
        {"a white pawn", "8/p7/8/7P/R5K1/8/6k1/8 w - - 0 1", 2, true, false, 1},
        {"far held pawn, mate too slow", "8/p7/8/8/R5K1/8/6k1/8 w - - 0 1", 2, true, true, 0, "a7"},
        {"held pawn on the king's file", "8/6p1/8/8/R5K1/8/6k1/8 w - - 0 1", 2, true, false, 0, "g7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRegisterWorkDir dir;
        if (c.withRegister) PutFiles("R", false, true);
        TProblem problem;
        TChessboard& node = Board(problem, c.fen, c.moves);
        if (c.held) node = HoldBlackPawn(node, c.held);
        EXPECT_EQ(node.TryReduceToGlobalRegisterPos(), c.doubtful);
        EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_BP], c.pawnsLeft);
    }
}

TEST(GlobalRegisterGeneration, TheSearchDecisionLooksUpOnlyWhereItMay)
{
    TRegisterWorkDir dir;
    // Bare kings: no register, and the registry is not asked.
    {
        TProblem problem;
        TChessboard& root = Board(problem, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 10);
        root.m_wState |= 0x800;
        EXPECT_FALSE((root.ShouldUseGlobalRegister<2, false>()));
        EXPECT_FALSE((root.ShouldUseGlobalRegister<1, true>()));
        EXPECT_EQ(root.m_wState & 0x800, 0);
        EXPECT_TRUE(dir.m_registry.m_mapRegisters.empty());
    }
    // Mode 0 with 10 plies and four pieces: no lookup (a lookup would record the type).
    {
        TProblem problem;
        TChessboard& root = Board(problem, "4k3/8/8/8/8/8/8/QRBNK3 w - - 0 1", 5);
        root.m_nPliesLeft = 10;
        EXPECT_FALSE((root.ShouldUseGlobalRegister<0, false>()));
        EXPECT_TRUE(dir.m_registry.m_mapRegisters.empty());
    }
    // A register read from its file per lookup: refused by mode 0 with 12 plies left, taken
    // with 13.
    PutFiles("Q", true, false);
    g_bGlobalRegisterForceDiskAccess = true;
    TProblem problem;
    TChessboard& root = Board(problem, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 7);
    {
        auto reg = root.ShouldUseGlobalRegister<1, true>();
        ASSERT_TRUE(reg);
        EXPECT_NE(reg->m_pDataFile, nullptr);
    }
    root.m_nPliesLeft = 12;
    EXPECT_FALSE((root.ShouldUseGlobalRegister<0, false>()));
    EXPECT_EQ(root.m_wState & 0x800, 0);
    root.m_nPliesLeft = 13;
    EXPECT_TRUE((root.ShouldUseGlobalRegister<0, false>()));
    EXPECT_EQ(root.m_wState & 0x800, 0x800);
    // The handle holds a pin while it lives, so eviction cannot free the register under it.
    TGlobalRegister* held = nullptr;
    {
        auto reg = root.ShouldUseGlobalRegister<0, false>();
        held = reg.get();
        EXPECT_EQ(dir.m_registry.m_mapAllocatedRegisters[held].first, 1);
    }
    EXPECT_EQ(dir.m_registry.m_mapAllocatedRegisters[held].first, 0);
}

// The problem's switch that keeps the global registers out leaves the register decision as it
// is (the flag says that a register holds the position); the white nodes of the knight hunt
// and of the single-queen mate read the switch and then take no answer from the register.
TEST(GlobalRegisterGeneration, TheSwitchThatKeepsRegistersOutIsReadWhereTheSearchAsks)
{
    TRegisterWorkDir dir;
    PutFiles("Q", true, false);
    for (const bool out : {false, true}) {
        SCOPED_TRACE(out ? "registers kept out" : "registers used");
        TProblem problem;
        TChessboard& node = Board(problem, "8/8/8/3k4/8/8/8/2Q1K3 w - - 0 1", 10);
        problem.m_bNoGlobalRegisters = out;
        node.m_nTaskPlies = (uint16_t)(node.m_nPliesLeft + 2);  // below the root
        EXPECT_TRUE((node.ShouldUseGlobalRegister<2, false>()));
        EXPECT_EQ(node.m_wState & 0x800, 0x800);
        // The register proves the mate; the hunt's own search, one ply deep, finds none, and
        // the single-queen mate finds no target squares without blocked pieces.
        TMove move{0, 0, 0, 0};
        EXPECT_EQ(node.CaptureKnight_WhiteMoves(1, move, true), out ? 0 : 1);
        node.GetThreadInfo().m_cSingleQueenMateState = 1;
        EXPECT_EQ(node.SingleQueenMate_WhiteMoves<false>(), out ? 0 : 1);
    }
}

// The knight hunt takes the register's own answer within the plies left, where the white level
// of the mate search refuses any answer during a best-defence search and counts a longer mate
// within a quicker-mate trial's extension.
TEST(GlobalRegisterGeneration, TheKnightHuntTakesTheRegistersOwnAnswer)
{
    TRegisterWorkDir dir;
    PutFiles("Q", true, false);
    const char* fen = "8/8/8/3k4/8/8/8/2Q1K3 w - - 0 1";
    short mate = 0;  // the register's mate of the position, in plies
    {
        TProblem problem;
        TChessboard& node = Board(problem, fen, 10);
        auto reg = node.ShouldUseGlobalRegister<1, true>();
        ASSERT_TRUE(reg);
        mate = reg->IsMate(node);
    }
    ASSERT_GE(mate, 5);  // no mate in one, so the hunt's own search at depth 1 finds nothing
    struct TCase {
        const char* name;
        bool bestDefence;
        uint16_t plies;
        uint16_t extension;  // the running quicker-mate trial's extension, in moves
        signed char whiteLevel, hunt;
    } const cases[] = {
        {"mate within the plies", false, (uint16_t)mate, 0, 1, 1},
        {"best-defence search", true, (uint16_t)mate, 0, -1, 1},
        {"a longer mate within a quicker-mate trial's extension", false, (uint16_t)(mate - 2), 1, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& node = Board(problem, fen, 10);
        node.m_nPliesLeft = c.plies;
        node.m_nTaskPlies = (uint16_t)(c.plies + 2);  // below the root
        ASSERT_TRUE((node.ShouldUseGlobalRegister<2, false>()));
        problem.m_bBestDefenceFlag = c.bestDefence;
        TChessboard::TThreadInfo& info = node.GetThreadInfo();
        info.m_nQuickerMateNesting = c.extension ? 1 : 0;
        info.m_shQuickerMateFound = c.extension;
        EXPECT_EQ(node.GlobalRegisterWhiteNodeAnswer(), c.whiteLevel);
        info.m_bQuickerMateShorter = 0;
        TMove move{0, 0, 0, 0};
        EXPECT_EQ(node.CaptureKnight_WhiteMoves(1, move, true), c.hunt);
        EXPECT_EQ(info.m_bQuickerMateShorter, 0);
    }
}

// Inside a move ordering the search's lookup loads no five-man register unless the packed
// forms serve lookups, and none of more than five men with Black to move; outside the
// orderings it tries to load them (no file: the type is recorded as failed).
TEST(GlobalRegisterGeneration, TheSearchLoadsFewerRegistersInsideTheOrderings)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t plies;
        uint8_t packed;  // UseDataPackedForRandomAccess
        bool whiteOrdering, blackOrdering;
        bool loaded;
    } const cases[] = {
        {"five_men_in_white_ordering", "4k3/8/8/8/8/8/8/QRB1K3 w - - 0 1", 21, 1, true, false, false},
        {"five_men_in_black_ordering", "4k3/8/8/8/8/8/8/QRB1K3 w - - 0 1", 21, 1, false, true, false},
        {"five_men_packed_forms", "4k3/8/8/8/8/8/8/QRB1K3 w - - 0 1", 21, 2, true, false, true},
        {"five_men_outside", "4k3/8/8/8/8/8/8/QRB1K3 w - - 0 1", 21, 1, false, false, true},
        {"six_men_black_to_move", "4k3/8/8/8/8/8/8/QRBNK3 w - - 0 1", 22, 2, true, false, false},
        {"six_men_white_to_move", "4k3/8/8/8/8/8/8/QRBNK3 w - - 0 1", 21, 2, true, false, true},
        {"six_men_black_to_move_outside", "4k3/8/8/8/8/8/8/QRBNK3 w - - 0 1", 22, 2, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRegisterWorkDir dir;
        g_bOptionUseDataPackedForRandomAccess = c.packed;
        TProblem problem;
        TChessboard& node = Board(problem, c.fen, 11);
        node.m_nPliesLeft = c.plies;
        TChessboard::TThreadInfo& info = node.GetThreadInfo();
        info.m_nSortWhiteMovesNesting = c.whiteOrdering;
        info.m_nSortBlackMovesNesting = c.blackOrdering;
        EXPECT_EQ((dir.m_registry.GetRegister<0, true, true, false>(node)), nullptr);
        info.m_nSortWhiteMovesNesting = info.m_nSortBlackMovesNesting = 0;
        EXPECT_EQ(dir.m_registry.m_mapRegisters.size(), c.loaded ? 1u : 0u);
    }
}

namespace {

// The node after White's move ("d1d2") and, when given, Black's, made on the FEN's board by the
// move makers of the mode, with the KQK files in place and read from disk, inside a
// quicker-mate search of the nesting and extension given (and, with `marked`, the line carrying
// the trivial-position mark of the second state word): whether it carries the global-register
// flag.
bool RegisterFlagAfterMoves(const char* fen, const char* whiteMove, const char* blackMove, int mode,
                            uint8_t nesting, uint16_t extension, bool marked = false)
{
    auto square = [](const char* s) { return (unsigned char)((s[1] - '1') * 8 + s[0] - 'a'); };
    TRegisterWorkDir dir;
    PutFiles("Q", true, false);
    g_bGlobalRegisterForceDiskAccess = true;
    TProblem problem;
    TChessboard& root = Board(problem, fen, 6);
    TThreadInfo& info = root.GetThreadInfo();
    info.m_nQuickerMateNesting = nesting;
    info.m_shQuickerMateFound = extension;
    if (marked) root.m_wState2 |= 0x0400;
    TChessboard& child = root.m_pStack->m_pBoards[root.m_nPliesLeft];
    child = root;
    child.m_pParent = &root;
    TMove white{square(whiteMove), square(whiteMove + 2), 0, 0};
    const bool made = mode == 0   ? child.MakeWhiteMove<0, false, false>(white)
                      : mode == 1 ? child.MakeWhiteMove<1, false, false>(white)
                                  : child.MakeWhiteMove<2, false, false>(white);
    EXPECT_TRUE(made) << whiteMove;
    TChessboard* node = &child;
    if (made && blackMove) {
        TChessboard& after = root.m_pStack->m_pBoards[child.m_nPliesLeft];
        after = child;
        after.m_pParent = &child;
        TMove black{square(blackMove), square(blackMove + 2), 0, 0};
        const int result = mode == 0   ? after.MakeBlackMove<0, false, false>(black, false)
                           : mode == 1 ? after.MakeBlackMove<1, false, false>(black, false)
                                       : after.MakeBlackMove<2, false, false>(black, false);
        EXPECT_NE(result, 0) << blackMove;
        node = &after;
    }
    const bool flagged = (node->m_wState & 0x800) != 0;
    info.m_nQuickerMateNesting = 0;
    info.m_shQuickerMateFound = 0;
    return flagged;
}

}  // namespace

// The move makers' check after a capture: with 10 or 9 plies left the search's own look-up
// does not take a register read from its file; inside a quicker-mate search that accepts
// longer register mates the other look-up does. White's capture and Black's alike.
TEST(GlobalRegisterGeneration, ACaptureInsideAnExtendedQuickerMateSearchTakesRegistersFromDisk)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* white;  // White's move; the capture that leaves KQK unless Black's follows
        const char* black;
        uint8_t nesting;
        uint16_t extension;
        bool flagged;
    } const cases[] = {
        {"White's capture, no quicker-mate search", "4k3/8/8/8/8/8/3n4/3QK3 w - - 0 1", "d1d2", nullptr, 0, 0, false},
        {"White's capture, no extension", "4k3/8/8/8/8/8/3n4/3QK3 w - - 0 1", "d1d2", nullptr, 1, 0, false},
        {"White's capture, extension", "4k3/8/8/8/8/8/3n4/3QK3 w - - 0 1", "d1d2", nullptr, 1, 2, true},
        {"Black's capture, no quicker-mate search", "3k4/8/8/8/8/8/8/2R1K2Q w - - 0 1", "c1c7", "d8c7", 0, 0, false},
        {"Black's capture, extension", "3k4/8/8/8/8/8/8/2R1K2Q w - - 0 1", "c1c7", "d8c7", 1, 2, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegisterFlagAfterMoves(c.fen, c.white, c.black, 0, c.nesting, c.extension), c.flagged);
    }
}

// Which of the move makers asks the registry after a move (the look-up that reads KQK from
// its file, as inside an extended quicker-mate search): the search and the moves made outside
// it after a capture, and after any black move of a line whose material changed before (the
// second state word's trivial-position mark); the moves of a stored variant being shown only
// at a black promotion, not after a capture.
TEST(GlobalRegisterGeneration, TheMoveMakersAskTheRegistryAfterAChangeOfMaterial)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* white;
        const char* black;  // null: White's move alone
        bool marked;
        int mode;
        bool flagged;
    } const cases[] = {
        {"White's capture", "4k3/8/8/8/8/8/3n4/3QK3 w - - 0 1", "d1d2", nullptr, false, 1, true},
        {"White's capture in a variant shown", "4k3/8/8/8/8/8/3n4/3QK3 w - - 0 1", "d1d2", nullptr, false, 2, false},
        {"Black's capture", "3k4/8/8/8/8/8/8/2R1K2Q w - - 0 1", "c1c7", "d8c7", false, 1, true},
        {"Black's capture in a variant shown", "3k4/8/8/8/8/8/8/2R1K2Q w - - 0 1", "c1c7", "d8c7", false, 2, false},
        {"Black's quiet move, material unchanged", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d2", "e8f7", false, 0, false},
        {"Black's quiet move on a marked line", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d2", "e8f7", true, 0, true},
        {"the same outside the search", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d2", "e8f7", true, 1, true},
        {"the same in a variant shown", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d2", "e8f7", true, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegisterFlagAfterMoves(c.fen, c.white, c.black, c.mode, 1, 2, c.marked), c.flagged);
    }
}

// Six or more pieces: only the single-queen-mate structure reaches the registry (a lookup
// records the type even when no file answers it). A node below the root is judged so also
// without its parent: the root is the node with the problem's plies left.
TEST(GlobalRegisterGeneration, LargerPositionsPassTheSingleQueenMateGate)
{
    const char* frozen = "k4brr/4p1pb/4P1p1/6K1/8/8/5Q2/8 w - - 0 1";
    auto play = [](TChessboard& root, const char* from, const char* to) -> TChessboard& {
        TChessboard& child = root.m_pStack->m_pBoards[root.m_nPliesLeft];
        child = root;
        child.m_pParent = &root;
        TMove move{(unsigned char)((from[1] - '1') * 8 + from[0] - 'a'),
                   (unsigned char)((to[1] - '1') * 8 + to[0] - 'a'), 0, 0};
        EXPECT_TRUE((child.MakeWhiteMove<0, false, true>(move))) << from << to;
        return child;
    };
    struct TCase {
        const char* name;
        bool heuristic;  // the line already runs under the single-queen-mate heuristic
        const char* from;  // null: the root itself
        const char* to;
        bool lookedUp;
        bool orphan = false;  // the node's link to its parent cut
    } const cases[] = {
        {"the structure at the root", false, nullptr, nullptr, true},
        {"a quiet move, no structure test", false, "f2", "e2", false},
        {"a quiet move under the heuristic", true, "f2", "e2", true},
        {"below the root without a parent, the queen gone", true, "f2", "e2", false, true},
        {"a capture of a blocked figure", true, "f2", "f8", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRegisterWorkDir dir;
        TProblem problem;
        TChessboard& root = Board(problem, frozen, 5);
        TThreadInfo& info = root.GetThreadInfo();
        if (c.heuristic) {
            // As the set-up leaves a line under the heuristic: the structure found, its squares.
            root.m_nSpecialHeuristics |= TChessboard::SH_SINGLEQUEENMATE;
            info.m_cSingleQueenMateState = 0;
        }
        root.GetSQMSetBlockedPieces(info.m_setSQMFixedPieces, info.m_setSQMUndefendedPawns);
        TChessboard& node = c.from ? play(root, c.from, c.to) : root;
        if (c.orphan) {
            node.m_pParent = nullptr;
            node.TakePieceOff((char)(1 * 8 + 4), WQ);  // e2
        }
        node.m_wState |= 0x800;
        EXPECT_FALSE((node.ShouldUseGlobalRegister<2, false>())) << "no file answers the type";
        EXPECT_EQ(node.m_wState & 0x800, 0);
        EXPECT_EQ(dir.m_registry.m_mapRegisters.empty(), !c.lookedUp);
        if (!c.lookedUp) {
            EXPECT_FALSE((node.ShouldUseGlobalRegister<1, true>()));
            EXPECT_TRUE(dir.m_registry.m_mapRegisters.empty());
        }
    }
}

TEST(GlobalRegisterGeneration, DamagedFilesAreRefusedAndChangeNothingLoaded)
{
    const uint64_t entries = TGlobalRegister(TypeCode("Q")).GetDataSize();
    struct TCase {
        const char* name;
        std::vector<unsigned char> bytes;  // the ".lz4" form
    };
    std::vector<unsigned char> flipped = Generated()["Q"].lz4, lz4Truncated = flipped, wrongSize;
    for (size_t i = 20; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
    lz4Truncated.resize(lz4Truncated.size() / 2);
    // A container of a smaller array: its declared size is refused before decoding.
    unsigned char* packed = nullptr;
    size_t packedSize = 0;
    ASSERT_TRUE((CLZ4Codec::LZ4Compress<false, true, 0, false, false>(Generated()["Q"].raw.data(), 1000,
                                                                      packed, packedSize)));
    wrongSize.assign(packed, packed + packedSize);
    std::free(packed);
    const TCase cases[] = {{"flipped bytes in the .lz4 file", flipped},
                           {"truncated .lz4 file", lz4Truncated},
                           {".lz4 file of another size", wrongSize}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRegisterWorkDir dir;
        PutFiles("R", false, true);
        TRegisterWorkDir::WriteFile("Precalc/Q.precalc.lz4", c.bytes);
        TProblem problem;
        TChessboard& krk = Board(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
        auto rook = krk.ShouldUseGlobalRegister<1, true>();
        ASSERT_TRUE(rook);
        const short before = rook->IsMate(krk);
        TProblem other;
        TChessboard& kqk = Board(other, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 4);
        EXPECT_FALSE((kqk.ShouldUseGlobalRegister<1, true>()));
        const std::wstring message = GetLastGlobalRegisterMessage();
        if (std::string(c.name) == ".lz4 file of another size") {
            EXPECT_NE(message.find(L"Data file size and/or its header seems improper"), std::wstring::npos)
                << wstring2string(message);
        }
        EXPECT_EQ(dir.m_registry.m_mapRegisters.count(TypeCode("Q")), 1u);
        EXPECT_EQ(dir.m_registry.m_mapRegisters[TypeCode("Q")], nullptr);  // recorded as failed
        EXPECT_EQ(rook->IsMate(krk), before);
        EXPECT_EQ(before, 7);  // Ra4-f4 and mate in four
    }
    EXPECT_EQ(Generated()["Q"].raw.size(), entries);
}

// A raw file cut short or padded at its end keeps its entries at their places: it loads, into
// memory or kept on disk, after the size warning, and answers for the entries it holds, "not
// known" past its end. A size that another layout of the type has (here the other pawn layout
// of KPK, or its two-bit form) says that the header does not describe the data: refused.
TEST(GlobalRegisterGeneration, ARawFileCutShortOrPaddedLoadsAfterItsWarning)
{
    auto improper = [](const TShownMessages& shown, uint64_t size) {
        return shown.m_shown.size() == 1 &&
               shown.m_shown[0].first.find(L"Data file size and/or its header seems improper") != std::wstring::npos &&
               shown.m_shown[0].first.find(L"File size=" + std::to_wstring(size) + L"\n") != std::wstring::npos;
    };
    const std::vector<unsigned char>& intact = Generated()["Q"].raw;
    const uint64_t n = intact.size();
    TRegisterWorkDir whole;
    PutFiles("Q", true, false);
    TGlobalRegister reference(TypeCode("Q"));
    ASSERT_EQ(reference.Load(true, false), 1);
    for (const uint64_t size : {n - 3, n + 5}) {
        for (const bool disk : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (disk ? " bytes, on disk" : " bytes, in memory"));
            TRegisterWorkDir dir;
            std::vector<unsigned char> bytes = intact;
            bytes.resize(size, 0);
            TRegisterWorkDir::WriteFile("Precalc/Q.precalc", bytes);
            g_bGlobalRegisterForceDiskAccess = disk;
            TShownMessages shown;
            TGlobalRegister reg(TypeCode("Q"));
            ASSERT_EQ(reg.Load(false, false), 1);
            EXPECT_TRUE(improper(shown, size));
            EXPECT_EQ(reg.m_pDataFile != nullptr, disk);
            for (uint64_t index = 0; index < n; ++index)
                ASSERT_EQ(reg.IsMateByIndex(index), index < size ? reference.IsMateByIndex(index) : -1) << index;
        }
    }
    // KPK: 131072 entries with the pawn on 64 squares, 98304 on 48.
    const struct {
        unsigned char header;
        uint64_t size;
        bool loaded;
    } pawnCases[] = {
        {TGlobalRegister::HB_PAWNS_ON_48, 98304 - 2, true},
        {0, 131072 + 1, true},
        {0, 98304, false},
        {TGlobalRegister::HB_PAWNS_ON_48, 131072, false},
        {TGlobalRegister::HB_PAWNS_ON_48, 131072 / 4, false},
    };
    for (const auto& c : pawnCases) {
        SCOPED_TRACE(std::to_string(c.header) + " header, " + std::to_string(c.size) + " bytes");
        TRegisterWorkDir dir;
        std::vector<unsigned char> bytes(c.size, 0);
        bytes[0] = c.header;
        bytes[7] = 4;
        TRegisterWorkDir::WriteFile("Precalc/P.precalc", bytes);
        g_bGlobalRegisterForceDiskAccess = false;
        TShownMessages shown;
        TGlobalRegister reg(TypeCode("P"));
        ASSERT_EQ(reg.Load(false, false), c.loaded ? 1 : 0);
        EXPECT_TRUE(improper(shown, c.size));
        if (c.loaded) {
            EXPECT_EQ(reg.m_bPawnsOn48, c.header != 0);
            EXPECT_EQ(reg.IsMateByIndex(7), 7);
            EXPECT_EQ(reg.IsMateByIndex(c.size), -1);
        }
    }
}

TEST(GlobalRegisters, QuotaEvictsTheLeastRecentlyReleasedUnpinnedRegisters)
{
    TRegisterWorkDir dir;
    auto make = [&dir](const char* type) {
        auto* reg = new TGlobalRegister(TypeCode(type));
        reg->m_pData = static_cast<unsigned char*>(std::calloc(reg->GetDataSize(), 1));
        reg->m_nDataBytes = reg->GetDataSize();
        dir.m_registry.InstallRegister(reg);
        return reg;
    };
    TGlobalRegister* older = make("Q");
    dir.m_registry.ReleasePin(older);
    TGlobalRegister* pinned = make("R");  // keeps its pin
    TGlobalRegister* newer = make("B");
    // Release times are kept in milliseconds: the second release must fall in a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    dir.m_registry.ReleasePin(newer);
    g_nMaxMemForPrecalculatedData = 4 * 40960;
    EXPECT_FALSE((dir.m_registry.IsMemForGlobalRegisterAvailable<true>(4 * 40960, 1)));  // the quota itself
    EXPECT_TRUE((dir.m_registry.IsMemForGlobalRegisterAvailable<false>(40960, 1)));
    // Two more arrays need the room of one: the older unpinned register goes.
    EXPECT_TRUE((dir.m_registry.IsMemForGlobalRegisterAvailable<true>(2 * 40960, 1)));
    EXPECT_EQ(dir.m_registry.m_mapRegisters.count(TypeCode("Q")), 0u);
    EXPECT_EQ(dir.m_registry.m_mapRegisters.count(TypeCode("B")), 1u);
    // The pinned register is never evicted.
    EXPECT_FALSE((dir.m_registry.IsMemForGlobalRegisterAvailable<true>(3 * 40960 + 1, 1)));
    EXPECT_EQ(dir.m_registry.m_mapRegisters[TypeCode("R")], pinned);
    dir.m_registry.ReleasePin(pinned);
    std::map<std::string, TRegisterDetailInfo> details;
    dir.m_registry.m_mapRegisters[TypeCode("N")] = nullptr;
    dir.m_registry.GetRegisterDetailsByName(details);
    EXPECT_EQ(details["N"].m_nSize, ~0ull);
    EXPECT_EQ(details["R"].m_nSize, 40960u);
    (void)older;
}

// Moving between problems clears the registry but spares a load that outlasts the wait: once
// that load ends, lookups of its type find its register, and the other registers are gone.
TEST(GlobalRegisters, AClearThatSparesASlowLoadKeepsThatRegisterReachable)
{
    TRegisterWorkDir dir;
    auto* loading = new TGlobalRegister(TypeCode("Q"));
    loading->m_pData = static_cast<unsigned char*>(std::calloc(loading->GetDataSize(), 1));
    loading->m_nDataBytes = loading->GetDataSize();
    dir.m_registry.AddToMapAllocatedRegisters(loading);
    {
        std::lock_guard<std::recursive_mutex> lock(TGlobalRegisters::s_registersBeingLoadedCS);
        TGlobalRegisters::s_setRegistersBeingLoaded[TypeCode("Q")] = 0;
    }
    auto* available = new TGlobalRegister(TypeCode("R"));
    dir.m_registry.InstallRegister(available);
    dir.m_registry.ReleasePin(available);

    dir.m_registry.clear(false, 1);
    EXPECT_TRUE(dir.m_registry.m_mapRegisters.empty());
    EXPECT_EQ(dir.m_registry.m_mapAllocatedRegisters.size(), 1u);
    EXPECT_EQ(dir.m_registry.m_mapAllocatedRegisters.count(loading), 1u);

    dir.m_registry.MarkRegisterLoaded(loading, true);
    TProblem problem;
    TChessboard& board = Board(problem, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 4);
    EXPECT_EQ((dir.m_registry.GetRegister<1, true, true, false>(board)), loading);
    dir.m_registry.ReleasePin(loading);
}

namespace {

// Looks the board's type up with the lookup that may load on a loader thread, from a ".lz4"
// file above 1 MiB that decodes to nothing, and waits until the thread has reported the
// failure and marked its entry finished.
void LoadInBackground(TGlobalRegisters& registry, const char* fen, const char* type)
{
    g_bGlobalRegisterForceDiskAccess = false;
    TRegisterWorkDir::WriteFile(std::string("Precalc/") + type + ".precalc.lz4",
                                std::vector<unsigned char>(1048577, 0x5A));
    TProblem problem;
    TChessboard& board = Board(problem, fen, 4);
    EXPECT_EQ((registry.GetRegister<2, true, true, true>(board)), GR_REGISTER_BEING_LOADED) << type;
    for (int i = 0; i < 10000 && !registry.IsKnown(TypeCode(type)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(registry.m_mapRegisters[TypeCode(type)], nullptr) << type;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

// A later asynchronous load joins the finished loader thread of an earlier one, and the
// registry joins the rest when it goes: a thread left joinable would end the program at exit.
TEST(GlobalRegisters, LoaderThreadsAreJoinedByLaterLoadsAndWhenTheRegistryGoes)
{
    const char* kqk = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
    const char* krk = "8/8/8/8/R5K1/8/6k1/8 w - - 0 1";
    {
        TRegisterWorkDir dir;
        LoadInBackground(dir.m_registry, kqk, "Q");
        LoadInBackground(dir.m_registry, krk, "R");
    }
    EXPECT_EQ(TGlobalRegister::JoinLoaderThreads(), 0u);
    TRegisterWorkDir dir;
    LoadInBackground(dir.m_registry, kqk, "Q");
    LoadInBackground(dir.m_registry, krk, "R");
    EXPECT_EQ(TGlobalRegister::JoinLoaderThreads(), 1u);
}

// A ".lz4" file larger than 1 MiB is decoded on a loader thread by the lookup that may load in
// the background, also when disk access is forced (then only the pass after the packed forms
// reaches the file); the data is there once the thread has reported. Any other lookup decodes
// the file on its own thread.
TEST(GlobalRegisters, ALargeLz4FileIsDecodedOnALoaderThreadAlsoWhenDiskAccessIsForced)
{
    const uint64_t code = TypeCode("QR");
    const uint64_t n = TGlobalRegister(code).GetDataSize();
    std::vector<unsigned char> values(n);
    std::mt19937 random(7);
    for (unsigned char& v : values) v = (unsigned char)(random() % 21);  // barely compressible
    unsigned char* packed = nullptr;
    size_t packedSize = 0;
    ASSERT_TRUE((CLZ4Codec::LZ4Compress<false, true, 0, false, false>(values.data(), n, packed, packedSize)));
    const std::vector<unsigned char> file(packed, packed + packedSize);
    std::free(packed);
    ASSERT_GT(file.size(), 1048576u);
    for (const bool forced : {true, false})
        for (const int mode : {2, 1}) {
            SCOPED_TRACE(std::string(forced ? "disk access forced" : "memory first") + ", mode " +
                         std::to_string(mode));
            TRegisterWorkDir dir;
            TRegisterWorkDir::WriteFile("Precalc/QR.precalc.lz4", file);
            g_bGlobalRegisterForceDiskAccess = forced;
            TProblem problem;
            TChessboard& board = Board(problem, "4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", 4);
            TGlobalRegister* reg = nullptr;
            if (mode == 2) {
                ASSERT_EQ((dir.m_registry.GetRegister<2, true, true, true>(board)), GR_REGISTER_BEING_LOADED);
                for (int i = 0; i < 20000 && !dir.m_registry.IsKnown(code); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                reg = dir.m_registry.m_mapRegisters[code];
            } else {
                reg = dir.m_registry.GetRegister<1, true, true, true>(board);
                if (reg) dir.m_registry.ReleasePin(reg);
            }
            ASSERT_NE(reg, nullptr);
            for (const uint64_t index : {uint64_t{0}, uint64_t{123457}, n - 1})
                EXPECT_EQ(reg->IsMateByIndex(index), values[index] ? 2 * values[index] - 1 : 0) << index;
        }
}

TEST(GlobalRegisterGeneration, LongestMatesAreFoundCachedAndBrowsed)
{
    TRegisterWorkDir dir;
    PutFiles("Q", true, false);
    std::filesystem::create_directories("MaxMateIndexesCache");
    g_bGlobalRegisterForceDiskAccess = true;
    TProblem problem;
    TChessboard& root = Board(problem, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 4);
    auto reg = root.ShouldUseGlobalRegister<1, true>();
    ASSERT_TRUE(reg);
    ASSERT_NE(reg->m_pDataFile, nullptr);  // the scan reads the file
    std::set<uint64_t> indexes;
    EXPECT_EQ(reg->GetMaxMateIndexes(indexes, 2048, true), 10);
    ASSERT_FALSE(indexes.empty());
    const TDtmOracle oracle('Q');
    TChessboard board = root;
    for (uint64_t index : indexes) {
        ASSERT_TRUE((reg->GetPositionFromIndex<true, 0, false>(index, board)));
        int queen = -1;
        for (int sq = 0; sq < 64; ++sq)
            if (board.m_arBoard[sq] == WQ) queen = sq;
        EXPECT_EQ(oracle.Dtm(board.WhiteKingSquare(), board.BlackKingSquare(), queen), 10) << index;
    }
    // The scan went to the cache file, which answers the next call.
    std::set<uint64_t> cached;
    EXPECT_EQ(reg->TryGetMaxMateIndexesFromCache(cached), 10);
    EXPECT_EQ(cached, indexes);
    // Browsing: forward, then back to the first.
    std::set<uint64_t> browsed;
    std::set<uint64_t>::iterator it;
    uint64_t skipped = 0;
    EXPECT_EQ(reg->GetNextMaxMatePosition(board, browsed, it, nullptr, skipped), 10);
    const TChessboard first = board;
    EXPECT_EQ(reg->GetPrevMaxMatePosition(board, browsed, it, nullptr, skipped), -1);
    EXPECT_EQ(reg->GetNextMaxMatePosition(board, browsed, it, nullptr, skipped), 10);
    EXPECT_EQ(reg->GetPrevMaxMatePosition(board, browsed, it, nullptr, skipped), 10);
    EXPECT_EQ(std::memcmp(board.m_arBoard, first.m_arBoard, 64), 0);
    // The plain array in memory gives the same maximum; the bare kings below it nothing.
    TGlobalRegister rook(TypeCode("R"));
    PutFiles("R", false, true);
    ASSERT_EQ(rook.Load(true, false), 1);
    std::set<uint64_t> none;
    EXPECT_EQ(rook.GetMaxMateIndexes(none, 0, false), 16);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(rook.GetMaxMateForSubpositions(root), 0);
}

TEST(GlobalRegisterGeneration, BlackNodesAreProvenFromTheRegisterWithoutASearch)
{
    // After the key Ra4-f4 of a mate in four every black answer is mated in three more moves:
    // the register proves it within five plies and refutes it within three; without data
    // every answer stays open.
    const std::string fen = "8/8/8/8/R5K1/8/6k1/8 w - - 0 1";
    auto afterKey = [](TChessboard& root, TChessboard& local) {
        TChessboard* child = root.MakeChildCopy(local);
        TMove key{24, 29, 0, 0};
        EXPECT_TRUE((child->MakeWhiteMove<0, false, false>(key)));
        return child;
    };
    {
        TRegisterWorkDir dir;
        PutFiles("R", false, true);
        TProblem problem;
        TChessboard& root = Board(problem, fen, 4);
        auto reg = root.ShouldUseGlobalRegister<1, true>();
        ASSERT_TRUE(reg);
        TChessboard local;
        const TChessboard* child = afterKey(root, local);
        EXPECT_EQ((child->IsMateByRegistersAfterAllBlackAnswers<0, false, false, false, false, false>(0)), 1);
        EXPECT_EQ((child->IsMateByRegistersAfterAllBlackAnswers<0, false, false, false, false, false>(3)), 0);
    }
    TRegisterWorkDir dir;
    TProblem problem;
    TChessboard& root = Board(problem, fen, 4);
    TChessboard local;
    const TChessboard* child = afterKey(root, local);
    EXPECT_EQ((child->IsMateByRegistersAfterAllBlackAnswers<0, false, false, false, false, false>(0)), -1);
}

TEST(GlobalRegisterGeneration, ABlackMoveOrderingDeepEnoughWaitsForTheRegisterOfASmallPosition)
{
    // The same black node after Ra4-f4, the data on disk but not loaded, so the move makers
    // flag none of the answers: the register is asked (and loaded) only for a thread inside a
    // black-move ordering that began at least 16 plies from the end.
    struct TCase { uint8_t nesting; uint16_t outerPlies; int16_t answer; };
    const TCase cases[] = {{0, 17, -1}, {1, 15, -1}, {1, 16, 1}, {2, 17, 1}};
    for (const TCase& c : cases) {
        TRegisterWorkDir dir;
        PutFiles("R", false, true);
        TProblem problem;
        TChessboard& root = Board(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
        TChessboard outer = root;
        outer.m_nPliesLeft = c.outerPlies;
        TThreadInfo& info = root.GetThreadInfo();
        info.m_nSortBlackMovesNesting = c.nesting;
        info.m_pSortBlackMovesOuterBoard = &outer;
        TChessboard local;
        TChessboard* child = root.MakeChildCopy(local);
        TMove key{24, 29, 0, 0};
        ASSERT_TRUE((child->MakeWhiteMove<0, false, false>(key)));
        EXPECT_EQ((child->IsMateByRegistersAfterAllBlackAnswers<0, false, false, false, false, false>(0)), c.answer)
            << (int)c.nesting << " " << c.outerPlies;
        info.m_nSortBlackMovesNesting = 0;
        info.m_pSortBlackMovesOuterBoard = nullptr;
    }
}

TEST(GlobalRegisterGeneration, ASolveThatReachesAGeneratedEndingSearchesFewerNodes)
{
    // King, rook and bishop against king: the key Ra4xf4 reaches the rook ending, and the
    // quick pass (run under a heuristic) proves it from the register after the replies. The
    // same key with and without the data, the solve with data counting far fewer nodes.
    const std::string fen = "8/8/8/8/R4bK1/8/6k1/8 w - - 0 1";
    uint64_t nodes[2] = {};
    std::set<std::string> keys[2];
    for (int withData = 0; withData < 2; ++withData) {
        TRegisterWorkDir dir;
        if (withData) PutFiles("R", false, true);
        TProblem problem;
        TChessboard& root = Board(problem, fen, 6);
        TProblem other;
        auto rook = Board(other, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4).ShouldUseGlobalRegister<1, true>();
        EXPECT_EQ((bool)rook, withData == 1);
        root.m_nSpecialHeuristics = TChessboard::SH_AREKINGSNEAR;
        keys[withData] = test_support::FindKeyMoves(problem, 6);
        nodes[withData] = problem.m_nNodesTotal.load();
    }
    EXPECT_EQ(keys[1], std::set<std::string>{"Ra4:f4"});
    EXPECT_EQ(keys[0], keys[1]);
    // How much the data saves depends on how early Black's ordering finds the refutations
    // elsewhere in the tree; that it saves is the point.
    EXPECT_LT(nodes[1], nodes[0]) << nodes[1] << " against " << nodes[0];
}

TEST(GlobalRegisterGeneration, TheWhiteLevelTakesALongerMateWithinTheQuickerMateExtension)
{
    // A mate in four (7 plies) asked with 5 plies left: no mate, unless a quicker-mate search
    // allows one more move, which it then records as used.
    TRegisterWorkDir dir;
    PutFiles("R", false, true);
    TProblem problem;
    TChessboard& root = Board(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
    auto reg = root.ShouldUseGlobalRegister<1, true>();
    ASSERT_TRUE(reg);
    TThreadInfo& info = root.GetThreadInfo();
    struct TCase { uint16_t plies; uint8_t nesting; uint16_t extension; signed char answer; uint8_t used; };
    const TCase cases[] = {{7, 0, 0, 1, 0}, {5, 0, 0, 0, 0}, {5, 1, 0, 0, 0}, {5, 1, 1, 1, 1}, {3, 1, 1, 0, 0}, {3, 1, 2, 1, 1}};
    for (const TCase& c : cases) {
        root.m_nPliesLeft = c.plies;
        info.m_nQuickerMateNesting = c.nesting;
        info.m_shQuickerMateFound = c.extension;
        info.m_bQuickerMateShorter = 0;
        EXPECT_EQ(root.GlobalRegisterWhiteNodeAnswer(), c.answer) << c.plies << " " << c.extension;
        EXPECT_EQ(info.m_bQuickerMateShorter, c.used) << c.plies << " " << c.extension;
    }
    info.m_nQuickerMateNesting = 0;
    info.m_shQuickerMateFound = 0;
    info.m_bQuickerMateShorter = 0;
}

// A quicker-mate trial far below its outer search reads a register kept in run-length buckets
// only when one of the last 13 plies up its line promoted or took a figure.
TEST(GlobalRegisterGeneration, AFarQuickerMateTrialReadsAPackedRegisterOnlyAfterARecentCaptureOrPromotion)
{
    TRegisterWorkDir dir;
    PutFiles("Q", true, false);
    g_bGlobalRegisterForceDiskAccess = false;
    TProblem problem;
    TChessboard& root = Board(problem, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 4);
    auto reg = root.ShouldUseGlobalRegister<1, true>();
    ASSERT_TRUE(reg);
    // Every position of the type a mate in five: each bucket starts with the value 5 and
    // repeats it over its 2048 entries, all buckets sharing one payload.
    const uint64_t buckets = (reg->GetDataSize() - 1) / TGlobalRegister::BUCKET_ENTRIES + 1;
    std::vector<unsigned char> image(8 + 4 * buckets, 0);
    for (int k = 0; k < 4; ++k) image[4 + k] = (unsigned char)(buckets >> (8 * k));
    image.push_back(5);
    for (uint32_t covered = 1; covered < TGlobalRegister::BUCKET_ENTRIES; covered += 127) image.push_back(0xFE);
    reg->FreeData();
    reg->m_pData = static_cast<unsigned char*>(std::malloc(image.size()));
    std::memcpy(reg->m_pData, image.data(), image.size());
    reg->m_nDataBytes = image.size();
    reg->m_bTwoBitData = false;
    reg->m_nStorageForm = TGlobalRegister::SF_BUCKETS;

    TThreadInfo& info = root.GetThreadInfo();
    struct TCase {
        const char* name;
        int line;     // plies from the root to the node
        int capture;  // plies above the node of the capture of a figure (-1 none)
        int promotion;
        signed char answer;
    } const cases[] = {
        {"no_capture", 20, -1, -1, -1},
        {"capture_on_the_last_ply", 20, 0, -1, 1},
        {"capture_13_plies_up", 20, 12, -1, 1},
        {"capture_14_plies_up", 20, 13, -1, -1},
        {"capture_20_plies_up", 20, 19, -1, -1},
        {"promotion_5_plies_up", 20, -1, 4, 1},
        {"short_line_without_capture", 5, -1, -1, -1},
        {"short_line_capture", 5, 2, -1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TChessboard> line(c.line + 1, root);
        for (int k = 1; k <= c.line; ++k) {
            line[k].m_pParent = &line[k - 1];
            line[k].m_lastMove = TMove{9, 1, 0, 0};  // b2-b1, nothing taken
        }
        TChessboard& node = line[c.line];
        if (c.capture >= 0) line[c.line - c.capture - 1].m_arBoard[1] = BN;
        if (c.promotion >= 0) line[c.line - c.promotion].m_lastMove.promotion = PT_QUEEN;
        node.m_nTaskPlies = 40;
        node.m_nPliesLeft = 9;
        info.m_nQuickerMateNesting = 1;
        info.m_shQuickerMateStartPly = 10;
        info.m_shQuickerMateFound = 5;
        EXPECT_EQ(node.GlobalRegisterWhiteNodeAnswer(), c.answer);
    }
    info.m_nQuickerMateNesting = 0;
    info.m_shQuickerMateStartPly = 0;
    info.m_shQuickerMateFound = 0;
    info.m_bQuickerMateShorter = 0;
}

// After White's move every black reply here leaves a mate in one that the material rules
// judge by a mate-in-one search (a bishop against queen and bishop with the king on the edge;
// two knights against a queen). The check of Black's replies refutes them at level 2, where
// White has a move left after Black's, and none at level 1, where a mate after the reply
// would be one move too many: the en-passant rescue of level 2 asks at level 1, and a yes
// there would store a mate in three as one in two.
TEST(GlobalRegisterGeneration, TheCheckOfBlacksRepliesRefutesNoneAtLevelOne)
{
    const struct {
        const char* fen;
        const char* key;
    } cases[] = {
        {"5qbk/8/5K2/4B3/8/8/8/8 w - - 0 1", "Kf6-g6"},
        {"kbNq4/8/K7/3N4/8/8/8/8 w - - 0 1", "Nd5-b6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TRegisterWorkDir dir;
        short_mate_support::TPosition p(c.fen, 5);  // the plies of a level-2 root
        TChessboard& after = short_mate_support::Play(p.node, c.key);
        TMove replies[256];
        ASSERT_GT(LegalMoves(after, replies), 0);
        ASSERT_TRUE(short_mate_support::PlainMatedAfterEveryDefence(after, 1));
        EXPECT_TRUE((after.FindMateByGlobalRegister_BlackMoves<true, false>(2, nullptr, nullptr, nullptr)));
        EXPECT_FALSE((after.FindMateByGlobalRegister_BlackMoves<true, false>(1, nullptr, nullptr, nullptr)));
    }
}

namespace {

// One worker of one level of the maker's type over its indexes first to end - 1, on a node
// stack of its own; answers what the worker loop answers.
int RunLevel(TGlobalRegister& maker, TGlobalRegister& target, TProblem& problem, short level, uint64_t first,
             uint64_t end, uint64_t& decided)
{
    TChessboard node{};
    node.m_pProblem = &problem;
    auto stack = MakeChessboardStack(&node);
    stack->m_threadInfo.m_pThreadRootBoard = &node;
    node.m_pStack = stack.get();
    TGlobalRegister::s_nLastIndex = first - 1;
    TGlobalRegister::s_nDataSize = end;
    uint64_t last = 0;
    bool complete = true;
    return maker.Generate_MainLoop(problem, node, target, level, 0, nullptr, last, complete, decided, nullptr);
}

}  // namespace

// King and bishop against king and knight: a black knight's move leaves material that the
// generator judges by a mate-in-one test only, which cannot rule out a longer mate. Such an
// answer makes the generation uncertain, and the closing level then leaves the undecided
// entries "not known" (255) rather than "no mate" (0); without such an answer it writes 0.
TEST(GlobalRegisterGeneration, TheClosingLevelKeepsUndecidedEntriesUnknownAfterAShortTest)
{
    TRegisterWorkDir dir;
    TProblem problem;
    Board(problem, "4k3/8/8/8/8/8/8/3BK1n1 w - - 0 1", 1);
    TGlobalRegister maker(TypeCode("Bn"));
    TGlobalRegister target(TypeCode("Bn"));
    target.m_nDataBytes = maker.GetDataSize();
    target.m_pData = static_cast<unsigned char*>(std::malloc(target.m_nDataBytes));
    ASSERT_NE(target.m_pData, nullptr);
    std::memset(target.m_pData, 255, target.m_nDataBytes);
    PrepareProblemForGeneration(problem, maker.m_nPosType);
    constexpr uint64_t kFirst = 1, kEnd = 20000;
    const auto entries = [&] { return std::vector<unsigned char>(target.m_pData + kFirst, target.m_pData + kEnd); };
    uint64_t decided = 0;
    ASSERT_EQ(RunLevel(maker, target, problem, 2, kFirst, kEnd, decided), 1);
    ASSERT_TRUE(TGlobalRegister::s_bGenerationUncertain.load());
    const std::vector<unsigned char> afterLevel = entries();
    ASSERT_GT(std::count(afterLevel.begin(), afterLevel.end(), 255), 0);
    ASSERT_EQ(RunLevel(maker, target, problem, 255, kFirst, kEnd, decided), 1);
    EXPECT_TRUE(entries() == afterLevel);
    TGlobalRegister::s_bGenerationUncertain.store(false);
    ASSERT_EQ(RunLevel(maker, target, problem, 255, kFirst, kEnd, decided), 1);
    const std::vector<unsigned char> closed = entries();
    for (size_t i = 0; i < closed.size(); ++i)
        ASSERT_EQ(closed[i], afterLevel[i] == 255 ? 0 : afterLevel[i]) << kFirst + i;
}

// A level of the generation searches the entries of a two-bit target that hold code 0 and
// leaves those with a code alone; it sets the problem's stipulation to the level's mate.
TEST(GlobalRegisterGeneration, ALevelSkipsTheDecidedEntriesOfATwoBitTarget)
{
    TRegisterWorkDir dir;
    TProblem problem;
    Board(problem, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1);
    TGlobalRegister maker(TypeCode("Q"));
    TGlobalRegister target(TypeCode("Q"));
    const uint64_t n = maker.GetDataSize();
    target.m_bTwoBitData = true;
    target.m_nDataBytes = (n + 3) / 4;
    target.m_pData = static_cast<unsigned char*>(std::calloc(target.m_nDataBytes, 1));
    ASSERT_NE(target.m_pData, nullptr);
    for (uint64_t index = 0; index < n; index += 7) target.SetMateByIndex(index, 2);
    PrepareProblemForGeneration(problem, maker.m_nPosType);
    problem.SetStipulationPlies(9);  // the level's own stipulation is set by the loop
    uint64_t decided = 0;
    ASSERT_EQ(RunLevel(maker, target, problem, 1, 1, n, decided), 1);
    EXPECT_EQ(problem.m_nHalfMoves, 1);
    EXPECT_EQ(problem.m_nOrigHalfMoves, 1);
    EXPECT_GT(decided, 0u);
    uint64_t ones = 0;
    for (uint64_t index = 1; index < n; ++index) {
        const short code = target.IsMateByIndex(index);
        if (index % 7 == 0) {
            ASSERT_EQ(code, 2) << index;  // a mate in one among them would have become 3
        } else {
            ASSERT_TRUE(code == 0 || code == 1) << index;
            ones += code == 1;
        }
    }
    EXPECT_EQ(ones, decided);
}

// A problem of a file that still shows the board its file's hidden problems share gets a
// board of its own before a generator takes it as its template: the promotion file's set-up,
// which clears the heuristics of its board, leaves the shared board alone.
TEST(GlobalRegisterGeneration, GeneratorsTakeABoardOfTheProblemsOwn)
{
    TRegisterWorkDir dir;
    {
        std::ofstream out("g.cp");
        out << "3 #2 { FEN: 4k2P/8/8/8/8/8/8/4K3 }\n5 #2 { FEN: 4k3/8/8/8/8/8/8/R3K3 }\n";
    }
    TProblems problems;
    std::atomic<bool> lock{false};
    TProblem::ReadProblems(L"g.cp", problems, lock, false, true);
    TProblem& pawn = *problems.m_mapProblems.at(3);
    TProblem& other = *problems.m_mapProblems.at(5);
    ASSERT_FALSE(pawn.HasOwnBoard());
    TChessboard* shared = other.GetChessboard();
    shared->m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
    // The file exists already: the generation stops after its set-up.
    g_bOptionUseDataPackedForRandomAccess = 0;
    g_bGlobalRegisterForceDiskAccess = false;
    TGlobalRegister maker(TypeCode("X"));
    TRegisterWorkDir::WriteFile(wstring2string(maker.GetFileName(0, false, false)), {0});
    EXPECT_EQ(maker.GenerateX(pawn, 0, TypeCode("X"), "X", nullptr), 0);
    EXPECT_EQ(GetLastGlobalRegisterMessage().rfind(L"File already exists: ", 0), 0u);
    EXPECT_TRUE(pawn.HasOwnBoard());
    EXPECT_EQ(pawn.GetChessboard()->m_arBoard[63], WP);
    EXPECT_EQ(shared->m_nSpecialHeuristics, (uint32_t)TChessboard::SH_KEEPKINGONTHEEDGE);
    // The blocked-piece generator too, even for a type it refuses.
    ASSERT_FALSE(other.HasOwnBoard());
    TGlobalRegister blocked(TypeCode("R"));
    EXPECT_EQ(blocked.GenerateWithBlockedPieces(other, 0, {}, {}, nullptr), 0);
    EXPECT_TRUE(other.HasOwnBoard());
}

TEST(GlobalRegisterGeneration, PromotionFilesKeepOnlyWhatHoldsForEveryPromotedPiece)
{
    // Type X: a white pawn on the eighth rank and the kings, combined from the queen and rook
    // registers (bishop and knight cannot mate). A node holding a promoted knight is looked up
    // in this file too, so the queen's mate must not be claimed for it: an entry with a mate
    // for some piece is undetermined, one without a mate for any piece is 0.
    TRegisterWorkDir dir;
    PutFiles("Q", false, true);
    PutFiles("R", false, true);
    TProblem problem;
    TChessboard& root = Board(problem, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 2);
    {
        TGlobalRegister none(TypeCode("X"));
        EXPECT_EQ(none.GenerateX(problem, 0, TypeCode("X"), "X", nullptr), 0);  // no pawn on the eighth rank
        EXPECT_EQ(GetLastGlobalRegisterMessage(), L"Error in generation of x-files: wrong posType");
    }
    root.m_arBoard[63] = WP;
    TGlobalRegister maker(TypeCode("X"));
    // The option that slows generation down is asked about; without a window the answer is No.
    g_bOptionUseDataPackedForRandomAccess = 1;
    EXPECT_EQ(maker.GenerateX(problem, 0, TypeCode("X"), "X", nullptr), -1);
    EXPECT_EQ(g_bOptionUseDataPackedForRandomAccess, 1);
    {
        // The question shows over the window the generator is given.
        const TShownMessages messages(IDNO);
        EXPECT_EQ(maker.GenerateX(problem, 0x5A17, TypeCode("X"), "X", nullptr), -1);
        EXPECT_EQ(messages.m_nLastParent, 0x5A17u);
    }
    g_bOptionUseDataPackedForRandomAccess = 0;
    g_bGlobalRegisterForceDiskAccess = false;
    ASSERT_EQ(maker.GenerateX(problem, 0, TypeCode("X"), "X", nullptr), 1) << wstring2string(GetLastGlobalRegisterMessage());
    // The header takes the register's pawns-on-48 flag, set from construction, also for a type
    // without pawns of its own; such a type's loader does not read it.
    EXPECT_EQ(TRegisterWorkDir::ReadFile(wstring2string(maker.GetFileName(0, false, false)))[0], 1);
    EXPECT_EQ(maker.GenerateX(problem, 0, TypeCode("X"), "X", nullptr), 0);  // the file exists
    EXPECT_EQ(GetLastGlobalRegisterMessage().rfind(L"File already exists: ", 0), 0u);
    // The generator's messages follow the language of the interface.
    const int64_t language = g_lCurrentLanguage;
    g_lCurrentLanguage = 0;
    EXPECT_EQ(maker.GenerateX(problem, 0, TypeCode("X"), "X", nullptr), 0);
    g_lCurrentLanguage = language;
    EXPECT_EQ(GetLastGlobalRegisterMessage().rfind(L"Plik już istnieje: ", 0), 0u)
        << wstring2string(GetLastGlobalRegisterMessage());

    TGlobalRegister x(TypeCode("X"));
    ASSERT_EQ(x.Load(true, false), 1);
    const TDtmOracle queen('Q'), rook('R');
    const unsigned char savedX = g_nCurrentXFigure;
    g_nCurrentXFigure = WQ;
    TChessboard board = root;
    int undetermined = 0, noMate = 0;
    for (uint64_t index = 1; index < x.GetDataSize(); ++index) {
        if (!x.GetPositionFromIndex<false, 1, true>(index, board)) continue;
        int square = -1;
        for (int sq = 56; sq < 64; ++sq)
            if (board.m_arBoard[sq] == WQ) square = sq;
        const int q = queen.Dtm(board.WhiteKingSquare(), board.BlackKingSquare(), square);
        const int r = rook.Dtm(board.WhiteKingSquare(), board.BlackKingSquare(), square);
        const short h = x.IsMateByIndex(index);
        if (q > 0 || r > 0) {
            ASSERT_EQ(h, -1) << "index " << index;
            ++undetermined;
        } else {
            ASSERT_EQ(h, 0) << "index " << index;
            ++noMate;
        }
    }
    g_nCurrentXFigure = savedX;
    EXPECT_GT(undetermined, 1000);
    EXPECT_GT(noMate, 100);

    // After h6-h7 Ka8-a7 h7-h8Q the queen is looked up as the pawn on h8 first, in the
    // promotion file, while the problem is being solved; otherwise as the queen it is.
    TProblem line;
    TChessboard& start = Board(line, "k7/8/7P/8/8/8/8/4K3 w - - 0 1", 3);
    TChessboard* node = &start;
    TChessboard locals[3];
    int made = 0;
    for (TMove move : {TMove{47, 55, 0, 0}, TMove{56, 48, 0, 0}, TMove{55, 63, PT_QUEEN, 0}}) {
        TChessboard* child = node->MakeChildCopy(locals[made++]);
        const bool legal = node->IsWhiteToMove() ? child->MakeWhiteMove<0, false, false>(move) != 0
                                                 : child->MakeBlackMove<0, false, false>(move, false) != 0;
        ASSERT_TRUE(legal);
        node = child;
    }
    ASSERT_EQ(node->m_arBoard[63], WQ);
    for (const bool inSolve : {true, false}) {
        SCOPED_TRACE(inSolve);
        line.m_bInSolve = inSolve;
        TGlobalRegister* found = dir.m_registry.GetRegister<1, true, true, false>(*node);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->m_sPosType, inSolve ? "X" : "Q");
        dir.m_registry.ReleasePin(found);
    }
    line.m_bInSolve = false;
}

namespace {

// The progress reports of a promotion file; the first one ends the run, so that a test needs
// only the first stretch of indexes of a large type.
struct TProgressReport {
    short level;
    double percent;
    bool flag;
    short extra;
};
std::vector<TProgressReport> g_progressReports;
struct TFirstReportEndsTheRun {};
void RecordProgressAndEnd(short level, double percent, bool flag, short extra)
{
    g_progressReports.push_back({level, percent, flag, extra});
    throw TFirstReportEndsTheRun{};
}

}  // namespace

// A promotion file reports its progress every 0x400000 indexes. Every such index decodes to
// both kings on a1, which is no position: the report is made all the same. Type NNx (two white
// knights against a black pawn on the first rank) has 2^26 indexes; its first choice, the black
// queen, reads the register of NNq, here a file of zeros (no mate anywhere).
TEST(GlobalRegisterGeneration, APromotionFileReportsItsProgressOnIndexesThatHoldNoPosition)
{
    TRegisterWorkDir dir;
    const TGlobalRegister queen(TypeCode("NNq"));
    std::filesystem::resize_file(
        [&] {
            const std::string name = wstring2string(queen.GetFileName(0, false, false));
            TRegisterWorkDir::WriteFile(name, {});
            return name;
        }(),
        queen.GetDataSize());
    TProblem problem;
    TChessboard& root = Board(problem, "4k3/8/8/8/8/2NN4/8/4K3 w - - 0 1", 2);
    root.m_arBoard[7] = BP;
    g_bOptionUseDataPackedForRandomAccess = 0;
    g_bGlobalRegisterForceDiskAccess = false;
    TGlobalRegister maker(TypeCode("NNx"));
    g_progressReports.clear();
    EXPECT_THROW(maker.GenerateX(problem, 0, TypeCode("NNx"), "NNx", RecordProgressAndEnd), TFirstReportEndsTheRun)
        << wstring2string(GetLastGlobalRegisterMessage());
    const uint64_t n = maker.GetDataSize();
    ASSERT_EQ(n, 1ull << 26);
    ASSERT_EQ(g_progressReports.size(), 1u);
    const TProgressReport& report = g_progressReports[0];
    EXPECT_EQ(report.level, 1);
    EXPECT_DOUBLE_EQ(report.percent, 0x400000 * 25.0 / (double)n);  // of the first of four choices
    EXPECT_TRUE(report.flag);
    EXPECT_EQ(report.extra, 1);
}

// The promotion square of a black promotion file is found also under a black pawn held by the
// no-advance mark, which a problem's saved board may hold; the file is the one a plain pawn
// gives. Type x: the kings and the promoted black piece, against which White never mates, so no
// register of another type is read. A plain and a held pawn on the first rank are two squares.
TEST(GlobalRegisterGeneration, APromotionFileTakesAHeldBlackPawnOnTheFirstRank)
{
    constexpr unsigned char HELD = BP | BLACK_PAWN_NO_ADVANCE;
    const struct {
        const char* name;
        std::vector<std::pair<int, unsigned char>> pawns;
        int result;
    } cases[] = {
        {"a plain pawn", {{2, BP}}, 1},
        {"a held pawn", {{2, HELD}}, 1},
        {"a plain and a held pawn", {{1, BP}, {6, HELD}}, 0},
    };
    std::vector<unsigned char> plainFile;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRegisterWorkDir dir;
        TProblem problem;
        TChessboard& root = Board(problem, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 2);
        for (const auto& [square, code] : c.pawns) root.m_arBoard[square] = code;
        g_bOptionUseDataPackedForRandomAccess = 0;
        g_bGlobalRegisterForceDiskAccess = false;
        TGlobalRegister maker(TypeCode("x"));
        ASSERT_EQ(maker.GenerateX(problem, 0, TypeCode("x"), "x", nullptr), c.result)
            << wstring2string(GetLastGlobalRegisterMessage());
        const std::string raw = wstring2string(maker.GetFileName(0, false, false));
        if (c.result == 0) {
            EXPECT_EQ(GetLastGlobalRegisterMessage(), L"Error in generation of x-files: wrong posType");
            EXPECT_FALSE(std::filesystem::exists(raw));
            continue;
        }
        const std::vector<unsigned char> file = TRegisterWorkDir::ReadFile(raw);
        EXPECT_EQ(file.size(), maker.GetDataSize());
        if (plainFile.empty())
            plainFile = file;
        else
            EXPECT_EQ(file, plainFile);
    }
}

TEST(GlobalRegisterGeneration, PositionDetailsValueEveryMoveAsTheDepthToMateTableDoes)
{
    // King and rook against king: every white move and every black answer to the key of the
    // mate in four gets the verdict the independent table gives.
    TRegisterWorkDir dir;
    PutFiles("R", false, true);
    const TDtmOracle oracle('R');
    using TDetails = std::map<uint16_t, std::set<TMoveWithDescription>>;
    TProblem problem;
    TChessboard& root = Board(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
    const int wk = root.WhiteKingSquare(), bk = root.BlackKingSquare(), rook = 24;
    auto neighbours = [](int sq) {
        std::vector<int> out;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = (sq & 7) + df, r = (sq >> 3) + dr;
                if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) out.push_back(r * 8 + f);
            }
        return out;
    };
    // White to move: a move's key is one more than the longest mate over Black's answers
    // (the table marks an illegal answer as -1); an answer taking the rook, or a stalemate,
    // leaves no mate; a move that leaves Black no answer in check mates at once.
    TDetails white;
    EXPECT_EQ(root.GetPositionDetailsByGlobalReg(nullptr, white), 1);
    size_t listed = 0;
    for (const auto& [key, moves] : white) {
        for (const TMoveWithDescription& move : moves) {
            ++listed;
            const int k = move.from == wk ? move.to : wk, r = move.from == rook ? move.to : rook;
            int longest = 0;
            bool legal = false, escapes = false;
            for (int to : neighbours(bk)) {
                if (to == r) {
                    if (std::abs((to & 7) - (k & 7)) > 1 || std::abs((to >> 3) - (k >> 3)) > 1) escapes = legal = true;
                    continue;
                }
                const int dtm = oracle.Dtm(k, to, r);
                if (dtm < 0) continue;
                legal = true;
                if (dtm == 0) escapes = true;
                longest = std::max(longest, dtm);
            }
            const bool check = oracle.Dtm(k, bk, r) < 0;
            const uint16_t expected = !legal ? (check ? 1 : 0x7FFF) : escapes ? 0x7FFF : longest + 1;
            EXPECT_EQ(key, expected) << move.m_strDescription;
        }
    }
    EXPECT_EQ(listed, 12u + 5u);  // the rook's and the king's moves
    ASSERT_EQ(white.begin()->first, 4);
    ASSERT_EQ(white.begin()->second.size(), 1u);
    EXPECT_EQ(white.begin()->second.begin()->m_strDescription, "Ra4-f4");

    // Black to move after the key: every answer's key is the table's mate after it.
    TChessboard local;
    TChessboard* child = root.MakeChildCopy(local);
    TMove key{24, 29, 0, 0};
    ASSERT_TRUE((child->MakeWhiteMove<0, false, false>(key)));
    TDetails black;
    EXPECT_EQ(child->GetPositionDetailsByGlobalReg(nullptr, black), 1);
    listed = 0;
    for (const auto& [value, moves] : black)
        for (const TMoveWithDescription& move : moves) {
            ++listed;
            EXPECT_EQ(value, oracle.Dtm(wk, move.to, 29)) << move.m_strDescription;
        }
    EXPECT_EQ(listed, 3u);  // Kg2-g1, Kg2-h1, Kg2-h2
    // With a single ply left nothing is valued.
    TProblem one;
    TDetails none;
    EXPECT_EQ(Board(one, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 1).GetPositionDetailsByGlobalReg(nullptr, none), 0);
    EXPECT_TRUE(none.empty());
}

namespace {

// Rooks and bishops of Black walled in on the king's side, the white king held below g6, the
// queen and the black king free (the pawns e7, g7 and g6 are free pawns that cannot step).
const char* const kWalledIn = "k4brr/4p1pb/4P1p1/6K1/8/8/5Q2/8 w - - 0 1";

// The register of the board's blocked structure.
std::unique_ptr<TGlobalRegister> StructureRegister(const TChessboard& board, bool withoutPawnTargets = false)
{
    TCustomSetOfSquares<64> blocked, capturable;
    board.GetSQMSetBlockedPieces(blocked, capturable);
    return std::make_unique<TGlobalRegister>(Chessboard2PositionType_SQM(board, blocked, capturable), board,
                                             blocked, withoutPawnTargets);
}

// The walled-in structure as a problem in a work directory of its own, with the sets of its
// blocked and capturable pieces, ready for a generation of its register.
struct TWalledInGeneration {
    TRegisterWorkDir dir;
    TProblem problem;
    TChessboard& root;
    TCustomSetOfSquares<64> blocked, capturable;
    TWalledInGeneration() : root(Board(problem, kWalledIn, 5))
    {
        std::filesystem::create_directories("CustomPrecalc");
        root.GetSQMSetBlockedPieces(blocked, capturable);
    }
    int Generate(unsigned long window = 0)
    {
        return StructureRegister(root)->GenerateWithBlockedPieces(problem, window, blocked, capturable, nullptr);
    }
};

// The board with the queen and the black king on the given squares instead.
TChessboard WithQueenAndKing(const TChessboard& root, int queen, int king)
{
    TChessboard board = root;
    for (unsigned char& sq : board.m_arBoard)
        if (sq == WQ || sq == BK) sq = 0;
    board.m_arBoard[queen] = WQ;
    board.m_arBoard[king] = BK;
    board.m_posBlackKing = TPos::FromSquare((unsigned char)king);
    return board;
}

}  // namespace

TEST(GlobalRegisterGeneration, BlockedPieceTypeAgreesWithAnIndependentTable)
{
    TWalledInGeneration walledIn;
    TProblem& problem = walledIn.problem;
    TChessboard& root = walledIn.root;
    const TCustomSetOfSquares<64>& blocked = walledIn.blocked;
    const TCustomSetOfSquares<64>& capturable = walledIn.capturable;
    EXPECT_EQ(capturable.Size(), 0);
    const auto maker = StructureRegister(root);
    ASSERT_EQ(maker->GenerateWithBlockedPieces(problem, 0, blocked, capturable, nullptr), 1)
        << wstring2string(GetLastGlobalRegisterMessage());
    const std::string raw = wstring2string(maker->GetFileName(0, false, false));
    EXPECT_EQ(raw.rfind(wstring2string(RegisterFilesDirectory()) + "CustomPrecalc/", 0), 0u) << raw;
    const std::vector<unsigned char> bytes = TRegisterWorkDir::ReadFile(raw);
    ASSERT_EQ(bytes.size(), maker->GetDataSize());
    EXPECT_TRUE(std::filesystem::exists(raw + ".lz4"));

    const auto reg = StructureRegister(root);
    ASSERT_EQ(reg->Load(true, false), 1);
    const TBlockedQueenOracle oracle("5brr/4p1pb/4P1p1/6K1/8/8/8/8");
    EXPECT_GE(oracle.Longest(), 2);  // mates only where the walls hold the king
    int compared = 0, mates = 0;
    for (int queen = 0; queen < 64; ++queen)
        for (int king = 0; king < 64; ++king) {
            const int dtm = oracle.Dtm(queen, king);
            if (dtm < 0) continue;
            const TChessboard board = WithQueenAndKing(root, queen, king);
            const short h = reg->IsMate(board);
            ASSERT_EQ(h, dtm > 0 ? 2 * dtm - 1 : 0) << "queen " << queen << " king " << king;
            ++compared;
            mates += dtm > 0;
        }
    EXPECT_GT(compared, 1500);
    EXPECT_GT(mates, 50);
    std::set<uint64_t> none;
    EXPECT_EQ(reg->GetMaxMateIndexes(none, 0, false), oracle.Longest());

    // A second run finds the file: without a window the question is answered No, so the level
    // of its largest value is repeated, which decides nothing new and changes nothing.
    const auto again = StructureRegister(root);
    EXPECT_EQ(again->GenerateWithBlockedPieces(problem, 0, blocked, capturable, nullptr), 1);
    EXPECT_EQ(GetLastGlobalRegisterMessage().rfind(
                  L"The file already exists and contains up to #" + std::to_wstring(oracle.Longest()) + L".", 0),
              0u);
    EXPECT_EQ(TRegisterWorkDir::ReadFile(raw), bytes);
}

// A second run over a file an earlier run left unfinished asks, over the window it is given,
// whether to go on from the level above the file's longest mate (Yes), to repeat that level
// (No), or to leave the file as it is (Cancel).
TEST(GlobalRegisterGeneration, ContinuingABlockedPieceFileFollowsTheAnswer)
{
    TWalledInGeneration walledIn;
    ASSERT_EQ(walledIn.Generate(), 1);
    const std::string raw = wstring2string(StructureRegister(walledIn.root)->GetFileName(0, false, false));
    const std::vector<unsigned char> complete = TRegisterWorkDir::ReadFile(raw);
    // Indexes that stand for no placement keep 255.
    int longest = 0;
    for (size_t i = 1; i < complete.size(); ++i)
        if (complete[i] != 255) longest = std::max<int>(longest, complete[i]);
    ASSERT_GE(longest, 2);
    // The run stopped before its last level: the longest mates are still undecided.
    std::vector<unsigned char> unfinished = complete, repeated = complete;
    for (size_t i = 1; i < complete.size(); ++i)
        if (complete[i] == longest) unfinished[i] = 255, repeated[i] = 0;
    // A run stopped during its first level: only positions without a mate are decided. The
    // first byte is the header, which says that pawns are counted on 48 squares (1).
    ASSERT_EQ(complete[0], 1);
    std::vector<unsigned char> noMates = complete;
    for (size_t i = 1; i < complete.size(); ++i)
        if (complete[i] != 0) noMates[i] = 255;

    const struct {
        const char* name;
        int answer, result;
        const std::vector<unsigned char>& start;
        const std::vector<unsigned char>& file;
        int plies;  // of the last level that tried a position, 0 for none
    } cases[] = {
        {"Yes: the longest mates are found at the next level", IDYES, 1, unfinished, complete, 2 * longest - 1},
        // The repeated level finds nothing new, and the closing level gives the rest no mate.
        {"No: the level of the file's longest mate again", IDNO, 1, unfinished, repeated, 2 * (longest - 1) - 1},
        {"Cancel: the file stays as it is", IDCANCEL, -1, unfinished, unfinished, 0},
        // Largest value 0: No would repeat a level 0, so the levels start at 1; the header is
        // no mate in one, so Yes starts at 1 too rather than at 2.
        {"No, without any mate yet: from the first level", IDNO, 1, noMates, complete, 2 * longest - 1},
        {"Yes, without any mate yet: from the first level", IDYES, 1, noMates, complete, 2 * longest - 1},
    };
    constexpr unsigned long kWindow = 0x5A17;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRegisterWorkDir::WriteFile(raw, c.start);
        const TShownMessages messages(c.answer);
        walledIn.problem.m_nHalfMoves = 0;
        EXPECT_EQ(walledIn.Generate(kWindow), c.result);
        EXPECT_EQ(messages.m_nLastParent, kWindow);
        EXPECT_EQ(walledIn.problem.m_nHalfMoves, c.plies);
        EXPECT_TRUE(TRegisterWorkDir::ReadFile(raw) == c.file);
    }
}

// A level that decides nothing ends the generation only once it lies above the longest mate of
// the types without one of the free pawns: mates there can lead to mates found only at later
// levels here. Each level sets the problem's plies, so they tell the last level tried.
TEST(GlobalRegisterGeneration, LevelsThatDecideNothingGoOnUpToTheSubpositionBound)
{
    const TBlockedQueenOracle oracle("5brr/4p1pb/4P1p1/6K1/8/8/8/8");
    std::vector<unsigned char> alone;
    for (const bool withBound : {false, true}) {
        SCOPED_TRACE(withBound ? "a type without the pawn g6 mates in up to 7" : "no such type");
        TWalledInGeneration walledIn;
        if (withBound) {
            // Its longest mate sits at an index that stands for no position, so no line of the
            // generation can reach it.
            TChessboard without = walledIn.root;
            without.m_arBoard[46] = 0;
            ASSERT_TRUE((without.FillKingInfo<false, true>(false)));
            TGlobalRegister* sub = StructureRegister(without).release();
            sub->m_pData = static_cast<unsigned char*>(std::calloc(sub->GetDataSize(), 1));
            sub->m_nDataBytes = sub->GetDataSize();
            TChessboard scratch = without;
            uint64_t none = 1;
            while (sub->GetPositionFromIndexWithBlockedPieces(none, scratch)) ++none;
            ASSERT_LT(none, sub->GetDataSize());
            sub->m_pData[none] = 7;
            walledIn.dir.m_registry.InstallRegister(sub);
            walledIn.dir.m_registry.ReleasePin(sub);
        }
        ASSERT_EQ(walledIn.Generate(), 1) << wstring2string(GetLastGlobalRegisterMessage());
        const int last = withBound ? 8 : oracle.Longest() + 1;
        EXPECT_EQ(walledIn.problem.m_nHalfMoves, 2 * last - 1);
        const std::vector<unsigned char> bytes =
            TRegisterWorkDir::ReadFile(wstring2string(StructureRegister(walledIn.root)->GetFileName(0, false, false)));
        if (!withBound) {
            alone = bytes;
        } else {
            EXPECT_TRUE(bytes == alone) << "the levels past the longest mate decide nothing";
        }
    }
}

// Types whose blocked pieces stand on other squares can share a code: a register answers only
// boards of its own structure, whatever the code says.
namespace {

// Records the first two progress reports: the first takes a second, so that the next placement
// reports too, and the second ends the run.
void RecordTwoReportsAndEnd(short level, double percent, bool flag, short extra)
{
    g_progressReports.push_back({level, percent, flag, extra});
    if (g_progressReports.size() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        return;
    }
    throw TFirstReportEndsTheRun{};
}

}  // namespace

// A blocked-piece generation reports as its progress the first free piece's place, with the
// second piece's as a fraction; the later pieces do not move it. Without the pawn g6 the pawn
// g7 has two places, g7 and g6, and the placements that differ only in its step follow one
// another: the queen and the black king give their progress. Every placement reports, also one
// with Black in check, but neither the file's header nor an index with two pieces on one square:
// the first two reports come at the first two placements.
TEST(GlobalRegisterGeneration, BlockedPieceProgressFollowsTheFirstTwoFreePieces)
{
    TWalledInGeneration walledIn;
    TChessboard& root = walledIn.root;
    root.m_arBoard[46] = 0;
    ASSERT_TRUE((root.FillKingInfo<false, true>(false)));
    root.GetSQMSetBlockedPieces(walledIn.blocked, walledIn.capturable);
    const auto maker = StructureRegister(root);
    ASSERT_EQ(maker->m_sPosType, "Qkp(e7)p(g7)+Kg5+Pe6+rg8h8+bh7f8");
    const auto freeBelow = [&](int square) {
        int count = 0;
        for (int sq = 0; sq < square; ++sq) count += !walledIn.blocked.Contains((unsigned char)sq);
        return count;
    };
    // The first placements that the first level tries: positions with Black not in check.
    int tried = 0;
    for (uint64_t index = 1; tried < 3 && index < maker->GetDataSize(); ++index) {
        TChessboard board = root;
        if (!maker->GetPositionFromIndexWithBlockedPieces(index, board)) continue;
        board.m_nPliesLeft = board.m_nTaskPlies = 1;
        if (!board.FillKingInfo<false, true>(true) || board.m_chBlackKingChecker != NO_SQUARE) continue;
        int queen = -1;
        for (int sq = 0; sq < 64; ++sq)
            if (board.m_arBoard[sq] == WQ) queen = sq;
        SCOPED_TRACE(index);
        EXPECT_DOUBLE_EQ(maker->GetPlacementProgress(index),
                         100.0 * (freeBelow(queen) + freeBelow(board.BlackKingSquare()) / 58.0) / 58.0);
        ++tried;
    }
    ASSERT_EQ(tried, 3);
    g_progressReports.clear();
    EXPECT_THROW(maker->GenerateWithBlockedPieces(walledIn.problem, 0, walledIn.blocked, walledIn.capturable,
                                                  RecordTwoReportsAndEnd),
                 TFirstReportEndsTheRun)
        << wstring2string(GetLastGlobalRegisterMessage());
    std::vector<uint64_t> placements;
    for (uint64_t index = 1; placements.size() < 2 && index < maker->GetDataSize(); ++index) {
        TChessboard board = root;
        if (maker->GetPositionFromIndexWithBlockedPieces(index, board)) placements.push_back(index);
    }
    ASSERT_EQ(placements.size(), 2u);
    ASSERT_GT(placements[0], 1u) << "the first indexes hold no placement";
    ASSERT_EQ(g_progressReports.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_progressReports[i].level, 1);
        EXPECT_DOUBLE_EQ(g_progressReports[i].percent, maker->GetPlacementProgress(placements[i]));
        EXPECT_FALSE(g_progressReports[i].flag);
        EXPECT_EQ(g_progressReports[i].extra, 0);  // no type without a free pawn has a register
    }
}

TEST(GlobalRegister, BlockedPieceRegistersAnswerOnlyTheirOwnStructure)
{
    TProblem first, second;
    TChessboard& a = Board(first, kWalledIn, 5);
    // The bishop f8 stands on d8 instead: the same free pieces and counts, so the same code.
    TChessboard& b = Board(second, "k2b2rr/4p1pb/4P1p1/6K1/8/8/5Q2/8 w - - 0 1", 5);
    const auto regA = StructureRegister(a), regB = StructureRegister(b);
    ASSERT_NE(regA->m_sPosType, regB->m_sPosType);
    ASSERT_EQ(regA->m_nPosType, regB->m_nPosType);
    const uint64_t own = regA->GetIndexToData<true, true, false>(a);
    ASSERT_LT(own, regA->GetDataSize());
    EXPECT_EQ((regA->GetIndexToData<true, true, false>(b)), ~0ull);
    EXPECT_EQ((regB->GetIndexToData<true, true, false>(a)), ~0ull);
    // A piece more on a free square is another type too.
    TChessboard extra = a;
    extra.m_arBoard[0] = WN;
    EXPECT_EQ((regA->GetIndexToData<true, true, false>(extra)), ~0ull);
    regA->m_pData = static_cast<unsigned char*>(std::malloc(regA->GetDataSize()));
    std::memset(regA->m_pData, 3, regA->GetDataSize());
    regA->m_nDataBytes = regA->GetDataSize();
    EXPECT_EQ(regA->IsMate(a), 5);
    EXPECT_EQ(regA->IsMate(b), -1);
}

TEST(GlobalRegisterGeneration, SubpositionBoundOfABlockedType)
{
    TRegisterWorkDir dir;
    TProblem problem;
    TChessboard& root = Board(problem, kWalledIn, 5);
    const auto reg = StructureRegister(root);
    EXPECT_EQ(reg->GetMaxMateForSubpositionsCustom(root, {}), 0);  // no register for any of them
    // The type without the free pawn g6 has a register whose longest mate is 7.
    TChessboard without = root;
    without.m_arBoard[46] = 0;
    ASSERT_TRUE((without.FillKingInfo<false, true>(false)));
    auto* sub = StructureRegister(without).release();
    sub->m_pData = static_cast<unsigned char*>(std::calloc(sub->GetDataSize(), 1));
    sub->m_nDataBytes = sub->GetDataSize();
    sub->m_pData[sub->GetDataSize() / 2] = 7;
    dir.m_registry.InstallRegister(sub);
    dir.m_registry.ReleasePin(sub);
    EXPECT_EQ(reg->GetMaxMateForSubpositionsCustom(root, {}), 7);
    EXPECT_EQ(dir.m_registry.m_mapRegisters[sub->m_nPosType], sub);  // a known register stays
    EXPECT_EQ(root.GetThreadInfo().m_cSingleQueenMateState, -1);
    // Past twenty items every subset is still looked at: the three free pawns, the two kings'
    // squares (a subset without a king is no position and ends at once) and sixteen empty
    // squares given as capturable, two million subsets.
    std::set<unsigned char> many = {(unsigned char)root.WhiteKingSquare(),
                                    (unsigned char)root.BlackKingSquare()};
    for (int sq = 0; many.size() < 18; ++sq)
        if (!root.m_arBoard[sq]) many.insert((unsigned char)sq);
    EXPECT_EQ(reg->GetMaxMateForSubpositionsCustom(root, many), 7);
    // A name whose free pawns carry no moved-back square cannot say where they stand.
    try {
        StructureRegister(root, true)->GetMaxMateForSubpositionsCustom(root, {});
        FAIL();
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Not implemented yet!!!");
    }
}

// A generation stopped after some levels keeps them in its record; started again it goes on
// from there and writes the same files as one that ran through, and removes the record.
TEST(GlobalRegisterGeneration, AStoppedGenerationGoesOnToTheSameFiles)
{
    TRegisterWorkDir dir;
    TProblem problem;
    TGlobalRegister reg(TypeCode("R"));
    const std::wstring partial = reg.GetPartialFileName();
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        // Stop as soon as the first level is on record.
        while (!done.load() && !FileExists(partial)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        problem.m_nStopLevel.store(3);
    });
    const int first = reg.GenerateLevels(problem, 2, nullptr, true);
    done.store(true);
    watcher.join();
    ASSERT_EQ(first, -1);
    EXPECT_EQ(GetPrecalcState("R"), EPrecalcState::Partial);
    EXPECT_FALSE(std::filesystem::exists("Precalc/R.precalc"));
    const std::vector<unsigned char> record = TRegisterWorkDir::ReadFile("Precalc/R.precalc.partial");
    ASSERT_GT(record.size(), 16u);
    const int levels = record[8] | record[9] << 8;
    EXPECT_GE(levels, 1);
    EXPECT_LT(levels, 16);  // stopped well before the longest mate

    problem.m_nStopLevel.store(0);
    TGlobalRegister again(TypeCode("R"));
    ASSERT_EQ(again.GenerateLevels(problem, 2, nullptr, true), 1);
    EXPECT_EQ(TRegisterWorkDir::ReadFile("Precalc/R.precalc"), Generated()["R"].raw);
    EXPECT_EQ(TRegisterWorkDir::ReadFile("Precalc/R.precalc.lz4"), Generated()["R"].lz4);
    EXPECT_FALSE(std::filesystem::exists("Precalc/R.precalc.partial"));
    EXPECT_EQ(GetPrecalcState("R"), EPrecalcState::Finished);
    // The record held the mates of the levels completed and no longer ones.
    const std::vector<unsigned char>& final = Generated()["R"].raw;
    ASSERT_EQ(record.size(), 16 + final.size());
    size_t open = 0;
    for (size_t i = 1; i < final.size(); ++i) {
        const unsigned char kept = record[16 + i];
        if (final[i] == 0)  // no mate, or no position: set as soon as an entry is seen to hold none
            ASSERT_TRUE(kept == 0 || kept == 255) << i;
        else
            ASSERT_EQ(kept, final[i] <= levels ? final[i] : 255) << i;
        if (kept == 255 && final[i] > levels) open = i;
    }
    // The run goes on from the record: an entry the record marks decided is kept as it is.
    ASSERT_NE(open, 0u);
    std::vector<unsigned char> marked = record;
    marked[16 + open] = 200;
    std::filesystem::remove("Precalc/R.precalc");
    std::filesystem::remove("Precalc/R.precalc.lz4");
    TRegisterWorkDir::WriteFile("Precalc/R.precalc.partial", marked);
    TGlobalRegister third(TypeCode("R"));
    ASSERT_EQ(third.GenerateLevels(problem, 2, nullptr, true), 1);
    const std::vector<unsigned char> resumed = TRegisterWorkDir::ReadFile("Precalc/R.precalc");
    ASSERT_EQ(resumed.size(), final.size());
    EXPECT_EQ(resumed[open], 200);
}

TEST(PrecalcTypes, NamesDependenciesAndTypesUpToAnumberOfMen)
{
    EXPECT_EQ(PrecalcTypeOfName("KQK"), "Q");
    EXPECT_EQ(PrecalcTypeOfName("KRKP"), "Rp");
    EXPECT_EQ(PrecalcTypeOfName("KPKQ"), "Pq");
    EXPECT_EQ(PrecalcTypeOfName("pR"), "Rp");
    for (const char* bad : {"", "KK", "KQKQKQ", "Z", "KqK", "QRBNPq"}) EXPECT_EQ(PrecalcTypeOfName(bad), "") << bad;
    // One capture or one promotion away.
    EXPECT_EQ(PrecalcSubtypes("Pr"), (std::vector<std::string>{"Br", "Nr", "P", "Qr", "Rr", "r"}));
    // A pawn type after the types it promotes to, each type once.
    const std::vector<std::string> order = PrecalcTypesWithDependencies({"P", "Q"});
    EXPECT_EQ(order, (std::vector<std::string>{"B", "N", "Q", "R", "P"}));
    const std::vector<std::string> four = PrecalcTypesUpTo(4);
    EXPECT_EQ(four.size(), 10u + 55u);  // one letter of ten, or two
    std::set<std::string> before;
    for (const std::string& type : four) {
        for (const std::string& sub : PrecalcSubtypes(type)) EXPECT_TRUE(before.count(sub)) << sub << " before " << type;
        before.insert(type);
    }
}
