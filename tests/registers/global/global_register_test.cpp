// Position types, data sizes, indexes and value storage of the global registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/registers/global/combination_mapping.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/position_type.h"
#include "chess/registers/codecs/lz4_codec.h"
#include "chess/registers/codecs/random_access_lzw.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"
#include "registers/support/global_register_test_support.h"
#include "registers/support/shown_messages.h"
#include "search/support/allocation_faults.h"
#include "util/support/message_box_backend.h"
#include "search/support/mate_problem.h"

using test_support::TRegisterWorkDir;
using test_support::TypeCode;

namespace {

uint64_t CodeOfFen(const std::string& fen)
{
    TProblem problem;
    EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, 2)) << fen;
    TCustomSetOfSquares<64> blocked, capturable;
    return Chessboard2PositionType<true, false>(*problem.GetChessboard(), blocked, capturable);
}

}  // namespace

TEST(PositionTypes, CodesTextsAndFileNames)
{
    struct TCase {
        const char* fen;  // empty: the code alone
        uint64_t code;
        const char* text;
        const char* fileName;
    };
    const TCase cases[] = {
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0x2, "Q", "Q"},
        {"4k3/2p5/8/8/8/8/8/3QK3 w - - 0 1", 0x34, "Qp", "Qp_"},
        {"4k3/8/2n5/8/8/8/8/2BRK3 w - - 0 1", 0x472, "RBn", "RBn_"},
        {"4k3/2p5/8/8/8/8/4P3/3QK3 w - - 0 1", 0x2b4, "QPp", "QPp_"},
        {"", 0xab6, "PPX", "PPX"},
        {"", 0x16e, "Xr", "Xr_"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        if (*c.fen) {
            EXPECT_EQ(CodeOfFen(c.fen), c.code);
        }
        EXPECT_EQ(PositionTypeToString(c.code, false), c.text);
        EXPECT_EQ(PositionTypeToString(c.code, true), c.text);
        EXPECT_EQ(TGlobalRegister::CorrectForBlackPieces(c.text), c.fileName);
    }
    EXPECT_EQ(TGlobalRegister::CorrectForBlackPieces("Qpp"), "Qp_p_");
    EXPECT_EQ(TGlobalRegister::CorrectForBlackPieces("kp(e6)+pb3"), "k_p_(e6)+p_b3");
    // Five pieces besides the kings have a type, six none; custom codes print a notice.
    EXPECT_NE(CodeOfFen("4k3/2p5/8/8/8/8/8/RRQQK3 w - - 0 1"), 0u);
    EXPECT_EQ(CodeOfFen("4k3/2pp4/8/8/8/8/8/RRQQK3 w - - 0 1"), 0u);
    EXPECT_EQ(PositionTypeToString(0x10000001ull, true), "CustomRegister (details not available)");
    EXPECT_EQ(PositionTypeToString(0, false), "");
}

// The description text of a board, as the generator's missing-register message shows it: a
// promotion pawn's letter comes before the pawns of its colour, and a black pawn held by the
// no-advance mark, which the piece counts leave out, is a black pawn.
TEST(PositionTypes, TheDescriptionOfABoardNamesEveryPawn)
{
    const struct {
        const char* fen;
        const char* held;     // a black pawn to hold, or null
        const char* promote;  // a square of the eighth rank given a white pawn, or null
        const char* text;
    } cases[] = {
        {"4k3/2p5/8/8/8/8/4P3/3QK3 w - - 0 1", nullptr, nullptr, "QPp"},
        {"4k3/2p5/8/8/8/8/4P3/3QK3 w - - 0 1", "c7", nullptr, "QPp"},
        {"4k3/2p1p3/8/8/8/8/8/3QK3 w - - 0 1", "e7", nullptr, "Qpp"},
        {"4k3/8/8/8/8/8/4P3/4K2r w - - 0 1", nullptr, "a8", "XPr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + (c.held ? std::string(" held ") + c.held : ""));
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 2));
        TChessboard board = *problem.GetChessboard();
        if (c.held) board = HoldBlackPawn(board, c.held);
        if (c.promote) board.m_arBoard[SquareOf(c.promote)] = WP;
        EXPECT_EQ(PositionTypeToString(board), c.text);
    }
}

TEST(PositionTypes, BlockedPieceTypesNameTheirBlockedStructure)
{
    // White king e1 and pawns b2, c3 with the black pawn b3 in front of b2 stand blocked; the
    // queen and the black king are free.
    struct TCase {
        const char* fen;
        const char* text;                // name with pawn targets
        std::vector<int> capturable;     // squares
        bool coded;                      // at most seven free men
    };
    const TCase cases[] = {
        {"k7/8/8/8/8/1pP5/1P6/3QK3 w - - 0 1", "Qk+Ke1+Pb2c3+pb3", {17}, true},
        // A free pawn on e5 is taken back up its file to the seventh rank.
        {"k7/8/8/4p3/8/1pP5/1P6/3QK3 w - - 0 1", "Qkp(e7)+Ke1+Pb2c3+pb3", {17}, true},
        // A knight that defends b3: the pawn cannot be taken without loss.
        {"k7/8/8/n7/8/1pP5/1P6/3QK3 w - - 0 1", "Qk+Ke1+Pb2c3+na5+pb3", {}, true},
        // Six free pawns and the queen besides the kings: too many free men.
        {"k7/pppppp2/8/8/8/8/8/3QK3 w - - 0 1", "Qkp(a7)p(b7)p(c7)p(d7)p(e7)p(f7)+Ke1", {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 2));
        const TChessboard& board = *problem.GetChessboard();
        TCustomSetOfSquares<64> blocked, capturable;
        board.GetSQMSetBlockedPieces(blocked, capturable);
        EXPECT_EQ(PositionTypeToString(board, blocked, false), c.text);
        std::vector<int> got;
        for (int i = 0; i < capturable.Size(); ++i) got.push_back(capturable[i]);
        EXPECT_EQ(got, c.capturable);
        const uint64_t code = Chessboard2PositionType_SQM(board, blocked, capturable);
        EXPECT_EQ(code != 0, c.coded);
        if (code) {
            EXPECT_EQ(code >> 63, 1u);
            EXPECT_EQ(PositionTypeToString(code, true), "CustomRegister (details not available)");
        }
    }
    // The first board's code: four blocked squares, the king's square, the queen, and the
    // capturable pawn with its square; a blocked pawn standing elsewhere leaves it unchanged.
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, cases[0].fen, 2));
    TCustomSetOfSquares<64> blocked, capturable;
    problem.GetChessboard()->GetSQMSetBlockedPieces(blocked, capturable);
    const uint64_t base = 2 * (64 * 4 + 4) + 1;
    const uint64_t first = Chessboard2PositionType_SQM(*problem.GetChessboard(), blocked, capturable);
    EXPECT_EQ(first, (9 * (8 * (8 * base + 1 + 6) + 1) + 2) | (1ull << 63));
    TProblem moved;
    ASSERT_TRUE(test_support::SetUpMateProblem(moved, "k7/8/8/8/8/1p1P4/1P6/3QK3 w - - 0 1", 2));
    moved.GetChessboard()->GetSQMSetBlockedPieces(blocked, capturable);
    EXPECT_EQ(Chessboard2PositionType_SQM(*moved.GetChessboard(), blocked, capturable), first);
    EXPECT_EQ(TGlobalRegister::CorrectForBlackPieces(cases[1].text), "Qk_p_(e7)+Ke1+Pb2c3+p_b3");

    // A black pawn held by the no-advance mark, which the piece counts leave out, stands where
    // a black pawn stands: it gives the code and the name of the same board with a plain pawn.
    const struct {
        const char* fen;
        const char* held;
    } heldCases[] = {
        {cases[0].fen, "b3"},                           // Black's only pawn, blocked and capturable
        {"k7/8/8/4p3/8/2P5/1P6/3QK3 w - - 0 1", "e5"},  // Black's only pawn, free
        // Blocked beside six free pawns: with the queen and the black king eight free men.
        {"k7/pppppp2/8/8/8/1p6/1P6/3QK3 w - - 0 1", "b3"},
    };
    for (const auto& c : heldCases) {
        SCOPED_TRACE(std::string(c.fen) + " held " + c.held);
        TProblem plainProblem;
        ASSERT_TRUE(test_support::SetUpMateProblem(plainProblem, c.fen, 2));
        const TChessboard& plain = *plainProblem.GetChessboard();
        const TChessboard held = HoldBlackPawn(plain, c.held);
        TCustomSetOfSquares<64> plainBlocked, plainCapturable, heldBlocked, heldCapturable;
        plain.GetSQMSetBlockedPieces(plainBlocked, plainCapturable);
        held.GetSQMSetBlockedPieces(heldBlocked, heldCapturable);
        EXPECT_EQ(PositionTypeToString(held, heldBlocked, false), PositionTypeToString(plain, plainBlocked, false));
        EXPECT_EQ(Chessboard2PositionType_SQM(held, heldBlocked, heldCapturable),
                  Chessboard2PositionType_SQM(plain, plainBlocked, plainCapturable));
    }

    // Taking free pawns back: b4 goes to b7, then b3 stops below it at b6.
    TCustomSetOfSquares<64> none, taken;
    none.Clear();
    taken.Clear();
    const TChessboard& board = *problem.GetChessboard();
    EXPECT_EQ(TryMoveBackUnblockedBlackPawnInSQM(25, board, none, taken), 6);
    EXPECT_EQ(TryMoveBackUnblockedBlackPawnInSQM(17, board, none, taken), 5);
    EXPECT_EQ(TryMoveBackUnblockedBlackPawnInSQM(52, board, none, taken), 6);  // already on e7
    const std::pair<unsigned char, unsigned char> codes[] = {
        {PT_KING, 1}, {PT_QUEEN, 2}, {PT_ROOK, 3}, {PT_BISHOP, 4}, {PT_KNIGHT, 5}, {PT_PAWN, 6}, {0, 0}};
    for (const auto& [type, code] : codes) EXPECT_EQ(GetGlobalRegisterPieceCode(type), code);
}

// The single-queen-mate structure: rooks, bishops and pawns of Black walled in on the king's
// side, the white king held below the pawn g6 that the bishop h7 defends, the queen free. The
// forms that allow a pawn also take a lone white pawn for the queen when White has no figure at
// all, or, White to move without a queen, when its promotion is sure (White may then keep
// blocked figures, such as the rook e6 below the pawn e7 that the bishop f8 defends).
TEST(PositionTypes, SingleQueenMateStructure)
{
    const char* frozen = "k4brr/4p1pb/4P1p1/6K1/8/8/8/2Q5 w - - 0 1";
    const char* pawnOnly = "k4brr/4p1pb/4P1p1/6K1/8/8/8/8 w - - 0 1";
    const struct {
        const char* name;
        const char* fen;
        int moves;
        bool atDepth;   // at least 8 plies required
        bool anyDepth;
        bool pawnAtDepth;  // the forms that allow a pawn
        bool pawnAnyDepth;
        const char* held = nullptr;  // a black pawn held by the no-advance mark
    } cases[] = {
        {"structure", frozen, 5, true, true, true, true},
        {"too_short", frozen, 4, false, true, false, true},
        {"white_rook_without_pawn_in_front", "k4brr/4p1pb/4P1p1/6K1/3R4/8/8/2Q5 w - - 0 1", 5, false, false, false, false},
        {"white_rook_on_the_seventh", "k4brr/2R1p1pb/4P1p1/6K1/8/8/8/2Q5 w - - 0 1", 5, false, false, false, false},
        {"two_white_queens", "k4brr/4p1pb/4P1p1/6K1/8/8/8/2Q4Q w - - 0 1", 5, false, false, false, false},
        {"free_black_bishop", "k4brr/6pb/4P1p1/6K1/8/8/8/2Q5 w - - 0 1", 5, false, false, false, false},
        {"one_black_figure", "k6r/7p/6pP/6K1/8/8/8/2Q5 w - - 0 1", 5, false, false, false, false},
        {"pawn_without_figures", pawnOnly, 5, false, false, true, true},
        {"pawn_without_figures_too_short", pawnOnly, 4, false, false, false, true},
        {"sure_promotion_beside_a_rook", "5brr/2P1p1pb/4R1p1/6K1/8/8/8/k7 w - - 0 1", 5, false, false, true, true},
        {"the rook below a held pawn", "5brr/2P1p1pb/4R1p1/6K1/8/8/8/k7 w - - 0 1", 5, false, false, true, true, "e7"},
        {"promotion_square_guarded", "5brr/1kP1p1pb/4R1p1/6K1/8/8/8/8 w - - 0 1", 5, false, false, false, false},
        {"two_white_pawns", "k4brr/4p1pb/4P1p1/6K1/8/8/P7/8 w - - 0 1", 5, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, c.moves));
        if (c.held) *problem.GetChessboard() = HoldBlackPawn(*problem.GetChessboard(), c.held);
        const TChessboard& board = *problem.GetChessboard();
        unsigned char before[64];
        std::memcpy(before, board.m_arBoard, 64);
        const unsigned char queens = board.m_arPieceCount[TChessboard::PC_WQ];
        EXPECT_EQ((board.ShouldUseSingleQueenMate<false, false>(false)), c.atDepth);
        EXPECT_EQ((board.ShouldUseSingleQueenMate<false, true>(false)), c.anyDepth);
        EXPECT_EQ((board.ShouldUseSingleQueenMate<true, false>(false)), c.pawnAtDepth);
        EXPECT_EQ((board.ShouldUseSingleQueenMate<true, true>(false)), c.pawnAnyDepth);
        EXPECT_EQ(std::memcmp(before, board.m_arBoard, 64), 0);
        EXPECT_EQ(board.m_arPieceCount[TChessboard::PC_WQ], queens);
    }
}

// Registers of types with blocked pieces index only their free pieces: a piece by its number
// among the free squares, an unblocked black pawn by how far it stands below its moved-back
// square, down to the first blocked square of its file.
namespace {

// The problem's board of a single-queen-mate position, and the register of its blocked type.
const TChessboard& BlockedStructure(TProblem& problem, const char* fen)
{
    EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, 2)) << fen;
    return *problem.GetChessboard();
}

TGlobalRegister BlockedRegister(const TChessboard& board)
{
    TCustomSetOfSquares<64> blocked, capturable;
    board.GetSQMSetBlockedPieces(blocked, capturable);
    return TGlobalRegister(Chessboard2PositionType_SQM(board, blocked, capturable), board, blocked, false);
}

}  // namespace

TEST(GlobalRegister, BlockedPieceTypesIndexTheirFreePieces)
{
    const struct {
        const char* fen;
        const char* text;
        uint64_t size;
        uint64_t index;
    } cases[] = {
        // Free: Qd1 (free square 3), ka8 (52), pe5 two ranks below e7; the white king blocks e1.
        {"k7/8/8/4p3/8/1pP5/1P6/3QK3 w - - 0 1", "Qkp(e7)+Ke1+Pb2c3+pb3", 60 * 60 * 6, (3 * 60 + 52) * 6 + 2},
        // A pawn from a7 has six places (a7 to a2).
        {"k7/8/8/p7/8/1pP5/1P6/3QK3 w - - 0 1", "Qkp(a7)+Ke1+Pb2c3+pb3", 60 * 60 * 6, (3 * 60 + 52) * 6 + 2},
        // A blocked white pawn on e3 leaves the pawn from e7 four places (e7 to e4).
        {"k7/8/8/4p3/8/1pP1P3/1P6/3QK3 w - - 0 1", "Qkp(e7)+Ke1+Pb2c3e3+pb3", 59 * 59 * 4, (3 * 59 + 51) * 4 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 2));
        const TChessboard& board = *problem.GetChessboard();
        TCustomSetOfSquares<64> blocked, capturable;
        board.GetSQMSetBlockedPieces(blocked, capturable);
        const uint64_t code = Chessboard2PositionType_SQM(board, blocked, capturable);
        ASSERT_NE(code, 0u);
        const TGlobalRegister reg(code, board, blocked, false);
        EXPECT_EQ(reg.m_sPosType, c.text);
        EXPECT_EQ(reg.GetDataSize(), c.size);
        const uint64_t index = reg.GetIndexToData<true, true, false>(board);
        EXPECT_EQ(index, c.index);
        EXPECT_LT(index, reg.GetDataSize());
        EXPECT_EQ(reg.GetFileName(1, false, false).rfind(RegisterFilesDirectory() + L"CustomPrecalc/", 0), 0u);
    }

    // The queen on another free square changes only its digit.
    TProblem problem;
    const TChessboard& board = BlockedStructure(problem, "k7/8/8/4p3/8/1pP5/1P6/2Q1K3 w - - 0 1");
    const TGlobalRegister reg = BlockedRegister(board);
    EXPECT_EQ((reg.GetIndexToData<true, true, false>(board)), (2u * 60 + 52) * 6 + 2);

    // A free black pawn that may capture but not advance is the same pawn of the type.
    const TChessboard stuck = HoldBlackPawn(board, "e5");
    EXPECT_EQ((reg.GetIndexToData<true, true, false>(stuck)), (2u * 60 + 52) * 6 + 2);

    // Black pawns outside a set of squares.
    TCustomSetOfSquares<64> set;
    set.Clear();
    EXPECT_TRUE(TGlobalRegister::AreThereUnblockedBlackPawns(board, set));
    EXPECT_TRUE(TGlobalRegister::AreThereUnblockedBlackPawns(stuck, set));
    set.Insert(36);
    EXPECT_TRUE(TGlobalRegister::AreThereUnblockedBlackPawns(board, set));  // b3 is outside
    set.Insert(17);
    EXPECT_FALSE(TGlobalRegister::AreThereUnblockedBlackPawns(board, set));
    TProblem noPawns;
    set.Clear();
    EXPECT_FALSE(TGlobalRegister::AreThereUnblockedBlackPawns(
        BlockedStructure(noPawns, "k7/8/8/8/8/2P5/1P6/2Q1K3 w - - 0 1"), set));
}

// A raw file of a type with blocked pieces holds one byte per entry whatever its header byte
// says: neither two-byte entries nor combination indexing, which the name's blocked pieces
// would feed.
TEST(GlobalRegister, BlockedPieceRawFilesHoldOneByteEntries)
{
    TRegisterWorkDir dir;
    std::filesystem::create_directories("CustomPrecalc");
    TProblem problem;
    TGlobalRegister reg = BlockedRegister(BlockedStructure(problem, "k7/8/8/4p3/8/1pP5/1P6/3QK3 w - - 0 1"));
    std::vector<unsigned char> bytes(reg.GetDataSize(), 0);
    bytes[0] = 7;  // pawns on 48 squares, combinations, two-byte entries
    const std::wstring name = reg.GetFileName(0, false, false);
    TRegisterWorkDir::WriteFile(wstring2string(name), bytes);
    g_bGlobalRegisterForceDiskAccess = false;
    EXPECT_EQ(reg.Load(false, false), 1);
    EXPECT_EQ(reg.m_nEntryWidth, 1);
    EXPECT_FALSE(reg.m_bCombinations);
    EXPECT_EQ(reg.IsMateByIndex(reg.GetDataSize() - 1), 0);
}

// In disk mode a ".packed.lz4" beside the raw data does not end the load: the raw file is
// still loaded into memory by the second pass.
TEST(GlobalRegister, APackedLz4FileLeavesTheRawDataUsableInDiskMode)
{
    TRegisterWorkDir dir;
    std::filesystem::create_directories("Precalc");
    TGlobalRegister reg(TypeCode("Q"));
    TRegisterWorkDir::WriteFile(wstring2string(reg.GetFileName(0, false, false)),
                                std::vector<unsigned char>(reg.GetDataSize(), 0));
    TRegisterWorkDir::WriteFile(wstring2string(reg.GetFileName(3, false, false)), {1, 2, 3});
    const auto savedPacked = g_bOptionUseDataPackedForRandomAccess;
    const auto savedDisk = g_bGlobalRegisterForceDiskAccess;
    g_bOptionUseDataPackedForRandomAccess = 3;
    g_bGlobalRegisterForceDiskAccess = true;
    EXPECT_EQ(reg.Load(false, false), 1);
    EXPECT_EQ(reg.IsMateByIndex(0), 0);
    g_bOptionUseDataPackedForRandomAccess = savedPacked;
    g_bGlobalRegisterForceDiskAccess = savedDisk;
}

// The memory a two-bit register is counted with: a quarter byte per entry, except for a type
// with blocked pieces, which counts a byte per entry.
TEST(GlobalRegister, TwoBitDataCountsAQuarterByteUnlessTheTypeHasBlockedPieces)
{
    TProblem problem;
    TGlobalRegister blocked = BlockedRegister(BlockedStructure(problem, "k7/8/8/4p3/8/1pP5/1P6/3QK3 w - - 0 1"));
    TGlobalRegister free(TypeCode("QRB"));
    blocked.m_bTwoBitData = free.m_bTwoBitData = true;
    EXPECT_EQ(blocked.GetDataSizeInMem(), blocked.GetDataSize());
    EXPECT_EQ(free.GetDataSizeInMem(), free.GetDataSize() / 4);
}

// Decoding an index of a type with blocked pieces gives back the board it was taken from, and
// every index that decodes to a placement encodes to itself.
TEST(GlobalRegister, BlockedPieceTypesDecodeTheirIndexes)
{
    TProblem problem;
    const TChessboard& board = BlockedStructure(problem, "k7/8/8/4p3/8/1pP5/1P6/3QK3 w - - 0 1");
    const TGlobalRegister reg = BlockedRegister(board);
    ASSERT_EQ(reg.m_sPosType, "Qkp(e7)+Ke1+Pb2c3+pb3");

    TChessboard decoded = board;
    const uint64_t index = reg.GetIndexToData<true, true, false>(board);
    ASSERT_TRUE((reg.GetPositionFromIndex<true, 0, true>(index, decoded)));
    EXPECT_EQ(std::memcmp(decoded.m_arBoard, board.m_arBoard, 64), 0);
    EXPECT_EQ(decoded.BlackKingSquare(), board.BlackKingSquare());
    EXPECT_EQ(decoded.WhiteKingSquare(), board.WhiteKingSquare());

    int placements = 0;
    for (uint64_t i = 0; i < reg.GetDataSize(); i += 7) {
        if (!reg.GetPositionFromIndex<true, 0, true>(i, decoded)) continue;
        ++placements;
        ASSERT_EQ((reg.GetIndexToData<true, true, false>(decoded)), i);
    }
    EXPECT_GT(placements, 0);
    // The queen and the black king on one free square (both digit 3, d1): no placement.
    EXPECT_FALSE((reg.GetPositionFromIndex<true, 0, true>((3 * 60 + 3) * 6 + 2, decoded)));
}

// The type lookup gives a single-queen-mate board the code of its blocked structure where that
// is allowed: at the root, or at any node for the any-node lookup.
TEST(PositionTypes, LookupChoosesTheBlockedStructureCode)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k4brr/4p1pb/4P1p1/6K1/8/8/8/2Q5 w - - 0 1", 5));
    TChessboard& board = *problem.GetChessboard();
    TCustomSetOfSquares<64> blocked, capturable;
    board.GetSQMSetBlockedPieces(blocked, capturable);
    const uint64_t structure = Chessboard2PositionType_SQM(board, blocked, capturable);
    ASSERT_NE(structure, 0u);
    EXPECT_EQ((Chessboard2PositionType<true, false>(board, blocked, capturable)), structure);
    EXPECT_GT(blocked.Size(), 0);
    EXPECT_EQ((Chessboard2PositionType<false, false>(board, blocked, capturable)), 0u);
    EXPECT_EQ((Chessboard2PositionType<false, true>(board, blocked, capturable)), 0u);
    board.m_nPliesLeft = 7;  // below the root
    EXPECT_EQ((Chessboard2PositionType<true, false>(board, blocked, capturable)), 0u);
    EXPECT_EQ((Chessboard2PositionType<true, true>(board, blocked, capturable)), structure);
}

TEST(PositionTypes, PromotionCodesAndTheirRefusals)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "4k3/8/8/8/8/8/8/2r1K3 w - - 0 1", 2));
    TChessboard board = *problem.GetChessboard();
    board.m_arBoard[56] = WP;  // a white pawn on a8: type Xr
    EXPECT_EQ(Chessboard2_X_PositionType<true>(board), 0x16eu);
    board.m_arBoard[1] = BP;  // and a black pawn on b1: two promotion pawns
    try {
        Chessboard2_X_PositionType<true>(board);
        FAIL();
    } catch (const ChessException& e) {
        EXPECT_STREQ(e.what(), "Improper number of pawns on promotion square");
    }
    board.m_arBoard[1] = 0;
    board.m_arBoard[0] = WP;
    try {
        Chessboard2_X_PositionType<true>(board);
        FAIL();
    } catch (const ChessException& e) {
        EXPECT_STREQ(e.what(), "White pawn cannot be located on first line");
    }
    EXPECT_EQ(RemoveFromPosType("QPPp", 'P'), "QPp");
    EXPECT_THROW(RemoveFromPosType("Qp", 'R'), std::runtime_error);
    EXPECT_EQ(GetIndexToRemoveToObtainOtherPosType("QPp", "Qp"), 1u);
    EXPECT_EQ(GetIndexToRemoveToObtainOtherPosType("QPp", "Qr"), ~0ull);
    EXPECT_THROW(GetIndexToRemoveToObtainOtherPosType("QPp", "QPp"), std::runtime_error);
}

TEST(GlobalRegister, DataSizes)
{
    const std::pair<const char*, uint64_t> cases[] = {
        {"Q", 40960ull},         {"QR", 2621440ull},        {"Qp", 6291456ull},          {"Pp", 4718592ull},
        {"Xq", 1048576ull},      {"QRB", 167772160ull},     {"QRBN", 10737418240ull},
    };
    for (const auto& [text, size] : cases) {
        SCOPED_TRACE(text);
        TGlobalRegister reg(TypeCode(text));
        EXPECT_EQ(reg.m_sPosType, text);
        EXPECT_EQ(reg.GetDataSize(), size);
    }
    // Two white knights indexed as one combination: 2016 sets instead of 64 x 64 placements.
    TGlobalRegister knights(TypeCode("NNq"));
    knights.m_bCombinations = knights.InitializeCombinations();
    EXPECT_FALSE(knights.m_bCombinations);  // three letters: no mapper
    TGlobalRegister four(TypeCode("NNqr"));
    four.m_bCombinations = four.InitializeCombinations();
    ASSERT_TRUE(four.m_bCombinations);
    EXPECT_EQ(four.GetDataSize(), 10ull * 64 * 2016 * 64 * 64);
}

TEST(GlobalRegister, EveryAcceptedIndexOfTypeQDecodesAndEncodesToItself)
{
    TGlobalRegister reg(TypeCode("Q"));
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 2));
    TChessboard board = *problem.GetChessboard();
    uint64_t accepted = 0;
    for (uint64_t index = 0; index < reg.GetDataSize(); ++index) {
        if (!reg.GetPositionFromIndex<false, 1, false>(index, board)) continue;
        ++accepted;
        ASSERT_EQ((reg.GetIndexToData<true, false, false>(board)), index);
    }
    EXPECT_GT(accepted, 30000u);
    // White king a1, black king c3, queen h8 (index 40500) and its mirror images.
    for (const char* fen : {"7Q/8/8/8/8/2k5/8/K7 w - - 0 1", "Q7/8/8/8/8/5k2/8/7K w - - 0 1",
                            "K7/8/2k5/8/8/8/8/7Q w - - 0 1", "7K/8/5k2/8/8/8/8/Q7 w - - 0 1"}) {
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, fen, 2));
        EXPECT_EQ((reg.GetIndexToData<true, false, false>(*problem.GetChessboard())), 40500u) << fen;
    }
    ASSERT_TRUE((reg.GetPositionFromIndex<false, 1, false>(40500, board)));
    EXPECT_EQ(board.m_arBoard[0], WK);
    EXPECT_EQ(board.m_arBoard[18], BK);
    EXPECT_EQ(board.m_arBoard[63], WQ);
    EXPECT_FALSE((reg.GetPositionFromIndex<false, 1, false>(0, board)));  // both kings on a1
}

TEST(GlobalRegister, PawnTypesMirrorLeftToRight)
{
    TGlobalRegister reg(TypeCode("Qp"));
    TProblem problem;
    // White king e1, black king e8, queen d1, pawn c7: mirrored to d1, d8, e1, f7.
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "4k3/2p5/8/8/8/8/8/3QK3 w - - 0 1", 2));
    EXPECT_EQ((reg.GetIndexToData<true, true, false>(*problem.GetChessboard())), 487267u);
    TChessboard board = *problem.GetChessboard();
    ASSERT_TRUE((reg.GetPositionFromIndex<false, 1, true>(487267, board)));
    EXPECT_EQ(board.m_arBoard[3], WK);
    EXPECT_EQ(board.m_arBoard[59], BK);
    EXPECT_EQ(board.m_arBoard[4], WQ);
    EXPECT_EQ(board.m_arBoard[53], BP);
}

TEST(CombinationMapping, RanksFollowTheLexicographicOrder)
{
    std::unique_ptr<CMappingCombinationIndexIntoSetBase> knights(NewCombinationMapping(2, false));
    std::unique_ptr<CMappingCombinationIndexIntoSetBase> pawns(NewCombinationMapping(2, true));
    std::unique_ptr<CMappingCombinationIndexIntoSetBase> threePawns(NewCombinationMapping(3, true));
    const unsigned char a1b1[] = {0, 1}, g8h8[] = {62, 63}, a2b2[] = {8, 9}, g7h7[] = {54, 55};
    EXPECT_EQ(knights->__IndexFromPositions(a1b1), 0u);
    EXPECT_EQ(knights->__IndexFromPositions(g8h8), 2015u);
    EXPECT_EQ(knights->GetNumberOfCombinations(), 2016u);
    EXPECT_EQ(pawns->__IndexFromPositions(a2b2), 0u);
    EXPECT_EQ(pawns->__IndexFromPositions(g7h7), 1127u);
    EXPECT_EQ(threePawns->GetNumberOfCombinations(), 17296u);
    for (unsigned k = 2; k <= 5; ++k) {
        for (bool pawn : {false, true}) {
            if (k == 5 && !pawn) continue;  // 7.6 million sets: the others cover the ranking
            std::unique_ptr<CMappingCombinationIndexIntoSetBase> mapping(NewCombinationMapping(k, pawn));
            for (uint64_t r = 0; r < mapping->GetNumberOfCombinations(); r += 1 + r % 97) {
                unsigned char squares[5];
                const unsigned char* values = mapping->__PositionsFromIndex(r);
                for (unsigned i = 0; i < k; ++i) squares[i] = (unsigned char)(values[i] + (pawn ? 8 : 0));
                ASSERT_EQ(mapping->__IndexFromPositions(squares), r) << k << pawn;
            }
        }
    }
}

// The names start from the program's current directory; a data path's doubled slashes become
// one, three in a row two; an explicit name keeps the slash put between it and the directory.
TEST(GlobalRegister, FileNamesFollowTheDirectoriesThatExist)
{
    TRegisterWorkDir dir;
    const std::wstring current = RegisterFilesDirectory();
    ASSERT_EQ(current, std::filesystem::current_path().wstring() + L"/");
    TGlobalRegister reg(TypeCode("Qr"));
    EXPECT_EQ(reg.GetFileName(1, false, false), current + L"Precalc/Qr_.precalc.lz4");
    EXPECT_EQ(reg.GetFileName(0, true, false), current + L"Precalc/Qr_.precalc.details");
    EXPECT_EQ(reg.GetFileName(1, false, true), L"");  // no PrecalcPath
    EXPECT_EQ(reg.GetMaxMateIndexesCacheFileName(), wstring2string(current) + "MaxMateIndexesCache/Qr_.idx");
    const std::wstring savedPath = g_sPrecalcPath;
    g_sPrecalcPath = L"/data/precalc/";
    EXPECT_EQ(reg.GetFileName(1, false, true), L"/data/precalc/Qr_.precalc.lz4");
    g_sPrecalcPath = L"/data/precalc//";
    EXPECT_EQ(reg.GetFileName(1, false, true), L"/data/precalc//Qr_.precalc.lz4");
    g_sPrecalcPath = savedPath;
    std::filesystem::create_directories("Precalc/4pieces-pawns");
    TRegisterWorkDir other;  // a new directory: the cached answer of the first one stays its own
    std::filesystem::create_directories("Precalc/4pieces-pawns");
    const std::wstring otherDir = RegisterFilesDirectory();
    EXPECT_EQ(reg.GetFileName(1, false, false), otherDir + L"Precalc/4pieces-pawns/Qr_.precalc.lz4");
    EXPECT_EQ(reg.GetFileName(2, false, false), otherDir + L"Precalc/4pieces-pawns/Qr_.precalc.packed.lzw");
    reg.m_sFileName = L"mine.precalc.lz4";
    EXPECT_EQ(reg.GetFileName(1, false, false), otherDir + L"/mine.precalc.lz4");
    EXPECT_EQ(reg.GetFileName(2, false, false), otherDir + L"/mine.precalc.lz4_SKIPTHIS");
}

TEST(GlobalRegister, StorageFormsAnswerHalfMoves)
{
    // Run-length buckets: 05 81 00 is 5, 5, 5, 0.
    TGlobalRegister buckets(TypeCode("Q"));
    const unsigned char image[] = {15, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x81, 0x00};
    buckets.m_bTwoBitData = false;
    buckets.m_nStorageForm = TGlobalRegister::SF_BUCKETS;
    buckets.m_pData = static_cast<unsigned char*>(std::malloc(sizeof image));
    std::memcpy(buckets.m_pData, image, sizeof image);
    buckets.m_nDataBytes = sizeof image;
    EXPECT_EQ(buckets.IsMateByIndex(0), 9);
    EXPECT_EQ(buckets.IsMateByIndex(2), 9);
    EXPECT_EQ(buckets.IsMateByIndex(3), 0);
    EXPECT_EQ(buckets.IsMateByIndex(4), -1);     // past the image: not determined
    EXPECT_EQ(buckets.IsMateByIndex(5000), -1);  // a bucket the image does not have
    buckets.m_pData[12] = 0xFF;
    EXPECT_EQ(buckets.IsMateByIndex(1), -1);

    // Plain array: 255 is not determined, an index past the data held answers -1.
    TGlobalRegister plain(TypeCode("Q"));
    plain.m_bTwoBitData = false;
    plain.m_pData = static_cast<unsigned char*>(std::malloc(4));
    const unsigned char values[] = {0, 7, 255, 1};
    std::memcpy(plain.m_pData, values, 4);
    plain.m_nDataBytes = 4;
    EXPECT_EQ(plain.IsMateByIndex(1), 13);
    EXPECT_EQ(plain.IsMateByIndex(2), -1);
    EXPECT_EQ(plain.IsMateByIndex(3), 1);
    EXPECT_EQ(plain.IsMateByIndex(4), -1);
    EXPECT_EQ(plain.IsMateByIndex(1ull << 40), -1);

    // The data file read per lookup.
    TRegisterWorkDir dir;
    TRegisterWorkDir::WriteFile("values", {0, 7, 255, 1});
    TGlobalRegister file(TypeCode("Q"));
    file.m_pDataFile = std::fopen("values", "rb");
    ASSERT_NE(file.m_pDataFile, nullptr);
    EXPECT_EQ(file.IsMateByIndex(1), 13);
    EXPECT_EQ(file.IsMateByIndex(2), -1);
    EXPECT_EQ(file.IsMateByIndex(9), -1);

    // Two-bit codes are returned as they are; stores only add bits.
    TGlobalRegister bits(TypeCode("QRBN"));
    ASSERT_TRUE(bits.m_bTwoBitData);
    bits.m_pData = static_cast<unsigned char*>(std::calloc(2, 1));
    bits.m_nDataBytes = 2;
    bits.SetMateByIndex(5, 1);
    bits.SetMateByIndex(5, 2);
    EXPECT_EQ(bits.IsMateByIndex(5), 3);
    EXPECT_EQ(bits.IsMateByIndex(4), 0);
    EXPECT_EQ(bits.IsMateByIndex(8), -1);
}

// The conversion to run-length buckets reads a disk-mode register's data first: a short read
// is told under the error caption, and nothing is converted.
std::wstring s_sCaption, s_sText;
TEST(GlobalRegister, AShortReadBeforeTheBucketConversionIsAnError)
{
    TRegisterWorkDir dir;
    TRegisterWorkDir::WriteFile("values", {0, 7, 255, 1});
    TGlobalRegister reg(TypeCode("Q"));
    reg.m_pDataFile = std::fopen("values", "rb");
    ASSERT_NE(reg.m_pDataFile, nullptr);
    const TGuiServiceBackend backend =
        MessageBoxBackend([](unsigned long, const std::wstring& text, const std::wstring& caption, int) -> int {
            s_sText = text;
            s_sCaption = caption;
            return IDOK;
        });
    const TGuiServiceBackend* previous = GetGuiServiceBackend();
    InstallGuiServiceBackend(&backend);
    g_nGuiThreadId = std::this_thread::get_id();
    EXPECT_FALSE(reg.ConvertDataToBuckets(L"values"));
    g_nGuiThreadId = std::thread::id();
    InstallGuiServiceBackend(previous);
    EXPECT_TRUE(s_sText == L"Error reading data from disk" || s_sText == L"Błąd odczytu danych") << wstring2string(s_sText);
    EXPECT_EQ(s_sCaption, LangErrorCaption());
    EXPECT_EQ(reg.m_pData, nullptr);
}

// A load that leaves a three-letter type's raw file on disk offers as many conversions as the
// option asks: the run-length buckets, then the LZW form, then the bucketed LZ4 form; answered
// "no", the register stays loaded from the file.
TEST(GlobalRegister, ADiskModeLoadAsksAsManyConversionQuestionsAsTheOptionSays)
{
    const uint8_t savedAsk = g_bAskForGlobalRegisterRecompression;
    const struct {
        uint8_t ask, packed;
        size_t questions;
    } cases[] = {{0, 3, 0}, {1, 2, 1}, {1, 3, 1}, {2, 2, 2}, {2, 3, 2}, {3, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("ask " + std::to_string(c.ask) + ", packed " + std::to_string(c.packed));
        TRegisterWorkDir dir;
        TGlobalRegister reg(TypeCode("QRB"));
        const std::filesystem::path raw = reg.GetFileName(0, false, false);
        { std::ofstream create(raw); }
        std::filesystem::resize_file(raw, reg.GetDataSize());  // zeros, kept sparse
        g_bGlobalRegisterForceDiskAccess = true;
        g_bOptionUseDataPackedForRandomAccess = c.packed;
        g_bAskForGlobalRegisterRecompression = c.ask;
        TShownMessages shown;
        EXPECT_EQ(reg.Load(false, false), 1);
        EXPECT_NE(reg.m_pDataFile, nullptr);
        const std::vector<std::wstring> questions = shown.Questions();
        ASSERT_EQ(questions.size(), c.questions);
        const wchar_t* kinds[] = {L"(simple for random access)", L"(LZW for random access)",
                                  L"(LZ4e for random access)"};
        for (size_t i = 0; i < questions.size(); ++i)
            EXPECT_NE(questions[i].find(kinds[i]), std::wstring::npos) << wstring2string(questions[i]);
    }
    g_bAskForGlobalRegisterRecompression = savedAsk;
}

// A three-letter type in disk mode, both offers taken: the run-length conversion moves the
// data into memory, and the LZW form is then packed from memory. It must hold the whole data:
// the next disk-mode load takes it in place of the raw file. PPX is the three-letter type with
// the fewest entries; a stretch of values without long runs, repeated, keeps the packing quick.
TEST(GlobalRegister, TheLzwFormPackedFromDataInMemoryServesTheNextLoad)
{
    const uint8_t savedAsk = g_bAskForGlobalRegisterRecompression;
    TRegisterWorkDir dir;
    TGlobalRegister reg(TypeCode("PPX"));
    const uint64_t n = reg.GetDataSize();
    std::vector<unsigned char> values(n);
    uint32_t seed = 12345;
    for (uint64_t i = 0; i < n; ++i)
        values[i] = i < 32768 ? (unsigned char)((seed = seed * 1103515245u + 12345u) >> 29) : values[i - 32768];
    values[0] = TGlobalRegister::HB_PAWNS_ON_48;  // the header: pawns counted on 48 squares
    TRegisterWorkDir::WriteFile(wstring2string(reg.GetFileName(0, false, false)), values);
    g_bGlobalRegisterForceDiskAccess = true;
    g_bOptionUseDataPackedForRandomAccess = 2;
    g_bAskForGlobalRegisterRecompression = 2;
    {
        TShownMessages shown(IDYES);
        // The conversion closes the data file: this load reports failure, the files serve later ones.
        EXPECT_EQ(reg.Load(false, false), 0);
        ASSERT_EQ(shown.Questions().size(), 3u);  // run-length, its ratio, LZW
        for (const auto& [text, type] : shown.m_shown)
            EXPECT_EQ(text.find(L"error"), std::wstring::npos) << wstring2string(text);
    }
    g_bAskForGlobalRegisterRecompression = savedAsk;
    TGlobalRegister later(TypeCode("PPX"));
    TShownMessages quiet;
    ASSERT_EQ(later.Load(false, false), 1);
    EXPECT_EQ(later.m_nStorageForm, TGlobalRegister::SF_PACKED);
    EXPECT_TRUE(quiet.m_shown.empty());
    // The first entries, some in the middle and the last ones, in the last bucket.
    for (const uint64_t index : {uint64_t{1}, uint64_t{2}, uint64_t{16384 * 7 + 5}, n / 2, n - 2, n - 1})
        EXPECT_EQ(later.IsMateByIndex(index), values[index] == 0 ? 0 : 2 * values[index] - 1) << index;
}

namespace {

// The random-access LZW file of n one-byte entries, zero but for a few values, put together
// from the packed images of its distinct buckets: each bucket is packed on its own, from the
// simple dictionary, so equal buckets have equal images, and packing the many zero buckets of
// a large type one by one would take a minute.
void WriteSparseLzwFile(const std::wstring& name, uint64_t n, const std::map<uint64_t, unsigned char>& values,
                        uint16_t flags)
{
    constexpr uint64_t BUCKET = 16384;
    auto image = [](const std::vector<unsigned char>& elements) {
        RandomAccessLZWBuffer::CRandomAccessLZWBuffer<uint8_t, 16384, 0, 1, false, 0> packer(true);
        EXPECT_TRUE(packer.LZWCompress(elements.size(), elements.data(), true, 0, 0, 1));
        EXPECT_TRUE(packer.Save(L"bucket", false, 0));
        const std::vector<unsigned char> file = TRegisterWorkDir::ReadFile("bucket");
        return std::vector<unsigned char>(file.begin() + 32 + 8, file.end());  // header, one offset
    };
    const uint64_t buckets = (n + BUCKET - 1) / BUCKET;
    std::map<uint64_t, std::vector<unsigned char>> zeros;  // by element count
    std::vector<unsigned char> table, data;
    const uint64_t start = 32 + 8 * buckets;
    for (uint64_t b = 0; b < buckets; ++b) {
        const uint64_t count = std::min(BUCKET, n - b * BUCKET);
        std::vector<unsigned char> elements(count, 0);
        bool plain = true;
        for (auto it = values.lower_bound(b * BUCKET); it != values.end() && it->first < b * BUCKET + count; ++it) {
            elements[it->first - b * BUCKET] = it->second;
            plain = false;
        }
        if (plain && !zeros.count(count)) zeros[count] = image(elements);
        const std::vector<unsigned char> packed = plain ? zeros[count] : image(elements);
        for (int i = 0; i < 8; ++i) table.push_back((unsigned char)((start + data.size()) >> (8 * i)));
        data.insert(data.end(), packed.begin(), packed.end());
    }
    std::vector<unsigned char> file(32, 0);
    const uint64_t words[3] = {(start + data.size()) | 1ull << 63, n, BUCKET};  // bit 63: simple dictionary
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 8; ++i) file[8 * w + i] = (unsigned char)(words[w] >> (8 * i));
    file[24] = (unsigned char)flags;
    file[25] = (unsigned char)(flags >> 8);
    file.insert(file.end(), table.begin(), table.end());
    file.insert(file.end(), data.begin(), data.end());
    TRegisterWorkDir::WriteFile(wstring2string(name), file);
}

}  // namespace

// A type of four letters with a repeated letter is indexed by combinations when its header
// says so, which shrinks its entry count. Its LZW form, unpacked whole into memory, holds
// that smaller count and loads with its values at their places, without a size warning.
// PPPX (three like pawns and the promotion pawn) is the smallest such type.
TEST(GlobalRegister, AnLzwFileWithCombinationIndexesLoadsWholeIntoMemory)
{
    TRegisterWorkDir dir;
    TGlobalRegister probe(TypeCode("PPPX"));
    probe.m_bCombinations = probe.InitializeCombinations();
    ASSERT_TRUE(probe.m_bCombinations);
    const uint64_t n = probe.GetDataSize();
    const unsigned char header = TGlobalRegister::HB_PAWNS_ON_48 | TGlobalRegister::HB_COMBINATIONS;
    const std::map<uint64_t, unsigned char> values = {{0, header}, {1, 3}, {n / 3, 7}, {n - 1, 2}};
    WriteSparseLzwFile(probe.GetFileName(2, false, false), n, values, header);
    g_bGlobalRegisterForceDiskAccess = false;
    for (const uint8_t option : {0, 1}) {
        SCOPED_TRACE(int(option));
        g_bOptionUseDataPackedForRandomAccess = option;
        TGlobalRegister reg(TypeCode("PPPX"));
        TShownMessages shown;
        ASSERT_EQ(reg.Load(false, false), 1);
        EXPECT_TRUE(shown.m_shown.empty());
        EXPECT_TRUE(reg.m_bCombinations);
        EXPECT_EQ(reg.m_nStorageForm, TGlobalRegister::SF_PLAIN);
        EXPECT_EQ(reg.m_pPackedBuffer, nullptr);
        EXPECT_EQ(reg.m_nDataBytes, n);
        for (const auto& [index, value] : values) {
            if (index != 0) {
                EXPECT_EQ(reg.IsMateByIndex(index), 2 * value - 1) << index;
            }
        }
        EXPECT_EQ(reg.IsMateByIndex(n / 2), 0);
    }
}

// A ".lz4" file that does not decode to the type's data is refused with one warning that names
// it, however many passes of the load reach it; a damaged file in each location gives one
// warning for each.
TEST(GlobalRegister, ADamagedLz4FileIsRefusedWithOneWarningPerFile)
{
    TGlobalRegister probe(TypeCode("Q"));
    const uint64_t n = probe.GetDataSize();
    std::vector<unsigned char> values(n);
    for (uint64_t i = 0; i < n; ++i) values[i] = (unsigned char)((i * 7 + i / 13) % 19);
    auto compress = [](const unsigned char* data, size_t size) {
        unsigned char* packed = nullptr;
        size_t packedSize = 0;
        EXPECT_TRUE((CLZ4Codec::LZ4Compress<false, true, 0, false, false>(data, size, packed, packedSize)));
        std::vector<unsigned char> out(packed, packed + packedSize);
        std::free(packed);
        return out;
    };
    std::vector<unsigned char> truncated = compress(values.data(), n);
    truncated.resize(truncated.size() / 2);
    const std::vector<unsigned char> smaller = compress(values.data(), 1000);  // names 1000 bytes
    const std::wstring savedPath = g_sPrecalcPath;
    const struct {
        const char* name;
        const std::vector<unsigned char>& bytes;
        const wchar_t* warning;
        bool forced, secondLocation;
    } cases[] = {
        {"truncated", truncated, L"Damaged data file", false, false},
        {"truncated, disk access forced", truncated, L"Damaged data file", true, false},
        {"of another size", smaller, L"Data file size and/or its header seems improper", false, false},
        {"of another size, disk access forced", smaller, L"Data file size and/or its header seems improper",
         true, false},
        {"truncated in both locations", truncated, L"Damaged data file", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRegisterWorkDir dir;
        g_sPrecalcPath = c.secondLocation ? RegisterFilesDirectory() + L"Second" : L"";
        std::filesystem::create_directories("Second");
        TGlobalRegister reg(TypeCode("Q"));
        std::vector<std::wstring> files = {reg.GetFileName(1, false, false)};
        if (c.secondLocation) files.push_back(reg.GetFileName(1, false, true));
        for (const std::wstring& file : files) TRegisterWorkDir::WriteFile(wstring2string(file), c.bytes);
        g_bGlobalRegisterForceDiskAccess = c.forced;
        TShownMessages shown;
        EXPECT_EQ(reg.Load(false, false), 0);
        EXPECT_EQ(reg.m_pData, nullptr);
        ASSERT_EQ(shown.m_shown.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            const std::wstring& text = shown.m_shown[i].first;
            EXPECT_NE(text.find(c.warning), std::wstring::npos) << wstring2string(text);
            EXPECT_NE(text.find(files[i]), std::wstring::npos) << wstring2string(text);
        }
    }
    // A register with a file name of its own has one location whatever PrecalcPath says: its
    // damaged file is read, and reported, once.
    {
        TRegisterWorkDir dir;
        g_sPrecalcPath = RegisterFilesDirectory() + L"Second";
        TGlobalRegister reg(TypeCode("Q"));
        reg.m_sFileName = L"Own.lz4";
        TRegisterWorkDir::WriteFile(wstring2string(reg.GetFileName(1, false, false)), truncated);
        g_bGlobalRegisterForceDiskAccess = false;
        TShownMessages shown;
        EXPECT_EQ(reg.Load(false, false), 0);
        int damaged = 0;
        for (const auto& message : shown.m_shown) damaged += message.first.find(L"Damaged data file") != std::wstring::npos;
        EXPECT_EQ(damaged, 1);
    }
    g_sPrecalcPath = savedPath;
}

// Memory that runs out while the bucket conversion builds its image ends the conversion with
// its error message and false, whichever allocation fails, unless the conversion gets over it;
// none escapes the conversion.
TEST(GlobalRegister, TheBucketConversionReportsMemoryRunningOutAsAnError)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    TRegisterWorkDir dir;
    struct TFixture {
        TGlobalRegister reg{TypeCode("Q")};
        TShownMessages shown{IDYES};
        bool result = true;
    };
    auto make = [] {
        auto fixture = std::make_unique<TFixture>();
        TGlobalRegister& reg = fixture->reg;
        reg.m_bTwoBitData = false;
        reg.m_nDataBytes = reg.GetDataSize();
        reg.m_pData = static_cast<unsigned char*>(std::malloc(reg.m_nDataBytes));
        for (uint64_t i = 0; i < reg.m_nDataBytes; ++i) reg.m_pData[i] = (unsigned char)(i / 5 % 19);
        fixture->shown.m_shown.reserve(8);
        return fixture;
    };
    const std::wstring target = RegisterFilesDirectory() + L"Q.precalc";
    const unsigned long passedOn = test_support::FailEachAllocation(
        make, [&target](TFixture& f) { f.result = f.reg.ConvertDataToBuckets(target); },
        [](TFixture& f) {
            if (f.result) return;  // got over it (a log line not written)
            ASSERT_FALSE(f.shown.m_shown.empty());
            const std::wstring& text = f.shown.m_shown.back().first;
            EXPECT_TRUE(text == L"An error occurred" || text == L"Wystąpił błąd") << wstring2string(text);
        });
    EXPECT_EQ(passedOn, 0u);
    // The run in which nothing failed wrote the image.
    EXPECT_TRUE(std::filesystem::exists(RegisterFilesDirectory() + L"Q.precalc.packed.lz4"));
}

// Packed data damaged in one byte still loads (its buckets decode when first read); every
// look-up in the damaged bucket then answers "no data" (-1) instead of throwing, the other
// buckets keep their values, and the log says so once.
TEST(GlobalRegister, DamagedPackedDataAnswersNoDataAndLogsOnce)
{
    using TWriter = RandomAccessLZWBuffer::CRandomAccessLZWBuffer<uint8_t, 16384, 0, 1, false, 0>;
    using TReader = RandomAccessLZWBuffer::CRandomAccessLZWBuffer<uint8_t, 16384, 0, 8, true, 0>;
    TRegisterWorkDir dir;
    const std::wstring savedLog = g_sChessGUILogFileName;
    g_sChessGUILogFileName = (std::filesystem::current_path() / "ravivOvE.log").wstring();
    TGlobalRegister reg(TypeCode("Q"));
    const uint64_t n = reg.GetDataSize();
    std::vector<uint8_t> values(n);
    for (uint64_t i = 0; i < n; ++i) values[i] = (uint8_t)((i * 7 + i / 13) % 19);
    const std::filesystem::path file = reg.GetFileName(2, false, false);
    const std::string name = file.string();
    TWriter writer(false);
    ASSERT_TRUE(writer.LZWCompress(n, values.data(), false, 0, 0, 1));
    ASSERT_TRUE(writer.Save(file.wstring(), false, 0));

    // The first byte whose change the reader accepts at loading but not at decoding bucket 0.
    const std::vector<unsigned char> sound = TRegisterWorkDir::ReadFile(name);
    bool damaged = false;
    for (size_t at = 32; at < sound.size() && !damaged; ++at) {
        std::vector<unsigned char> bytes = sound;
        bytes[at] ^= 0xFF;
        TRegisterWorkDir::WriteFile(name, bytes);
        TReader probe(false);
        if (!probe.Load(file.wstring(), false)) continue;
        try {
            probe.Get(0, false);
        } catch (const std::string&) {
            damaged = true;
        }
    }
    ASSERT_TRUE(damaged);

    g_bOptionUseDataPackedForRandomAccess = 2;
    g_bGlobalRegisterForceDiskAccess = true;
    ASSERT_EQ(reg.Load(false, false), 1);
    ASSERT_EQ(reg.m_nStorageForm, TGlobalRegister::SF_PACKED);
    for (uint64_t index : {0ull, 1ull, 16383ull}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(reg.IsMateByIndex(index), -1);
    }
    // The maximal-mate browser finds nothing in it.
    std::set<uint64_t> indexes;
    EXPECT_EQ(reg.GetMaxMateIndexes(indexes, 10, false), 0);
    EXPECT_TRUE(indexes.empty());
    const short intact = reg.IsMateByIndex(16384);
    EXPECT_EQ(intact, values[16384] == 0 ? 0 : 2 * values[16384] - 1);
    const std::vector<unsigned char> log = TRegisterWorkDir::ReadFile("ravivOvE.log");
    const std::string text(log.begin(), log.end());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("Precalculated data that fails to decode answers no data: type Q"), std::string::npos);
    g_sChessGUILogFileName = savedLog;
}

// A packed register that knows no mate: the longest-mate scan, with the cache on and no cache
// file yet, answers 0 with no indexes and writes no cache file.
TEST(GlobalRegister, APackedRegisterWithoutMatesGivesNoLongestMatePositions)
{
    using TWriter = RandomAccessLZWBuffer::CRandomAccessLZWBuffer<uint8_t, 16384, 0, 1, false, 0>;
    TRegisterWorkDir dir;
    std::filesystem::create_directories("MaxMateIndexesCache");
    TGlobalRegister reg(TypeCode("Q"));
    const std::vector<uint8_t> values(reg.GetDataSize(), 0);
    TWriter writer(false);
    ASSERT_TRUE(writer.LZWCompress(values.size(), values.data(), false, 0, 0, 1));
    ASSERT_TRUE(writer.Save(reg.GetFileName(2, false, false), false, 0));
    g_bOptionUseDataPackedForRandomAccess = 2;
    ASSERT_EQ(reg.Load(false, false), 1);
    ASSERT_EQ(reg.m_nStorageForm, TGlobalRegister::SF_PACKED);
    std::set<uint64_t> indexes;
    EXPECT_EQ(reg.GetMaxMateIndexes(indexes, 2048, true), 0);
    EXPECT_TRUE(indexes.empty());
    EXPECT_FALSE(std::filesystem::exists(reg.GetMaxMateIndexesCacheFileName()));
}

namespace {

// The image of a square under the symmetry (file mirror, rank mirror, diagonal swap), applied
// in that order.
unsigned char Image(unsigned char sq, int symmetry)
{
    if (symmetry & 1) sq ^= 7;
    if (symmetry & 2) sq ^= 56;
    if (symmetry & 4) sq = (unsigned char)(((sq & 7) << 3) | (sq >> 3));
    return sq;
}

void PlaceKings(TChessboard& board, unsigned char wk, unsigned char bk)
{
    board.m_posWhiteKing = TPos::FromSquare(wk);
    board.m_posBlackKing = TPos::FromSquare(bk);
}

}  // namespace

// Every placement of kings and one piece (queen without pawns, pawn with them) has one index,
// the same as its mirror images; the index decodes to one of the placement's images, whose
// digits times the place values give the index back; and every index that decodes is the
// index of its position.
TEST(GlobalRegister, EveryPlacementOfTwoSmallTypesHasExactlyOneIndex)
{
    for (const char* text : {"Q", "P"}) {
        SCOPED_TRACE(text);
        TGlobalRegister reg(TypeCode(text));
        const bool pawns = reg.m_bPawns;
        EXPECT_EQ(reg.m_arMultipliers[0], pawns ? 2048u : 640u);
        EXPECT_EQ(reg.m_arMultipliers[1], pawns ? 32u : 10u);
        EXPECT_EQ(reg.m_arMultipliers[2], 1u);
        auto indexOf = [&](const TChessboard& b) {
            return pawns ? reg.GetIndexToData<true, true, false>(b) : reg.GetIndexToData<true, false, false>(b);
        };
        auto decode = [&](uint64_t index, TChessboard& b) {
            return pawns ? reg.GetPositionFromIndex<false, 1, true>(index, b)
                         : reg.GetPositionFromIndex<false, 1, false>(index, b);
        };
        TChessboard board{}, decoded{};
        std::vector<char> reached(reg.GetDataSize(), 0);
        uint64_t placements = 0;
        for (unsigned char wk = 0; wk < 64; ++wk) {
            for (unsigned char bk = 0; bk < 64; ++bk) {
                if (std::abs((wk & 7) - (bk & 7)) < 2 && std::abs((wk >> 3) - (bk >> 3)) < 2) continue;
                for (unsigned char sq = pawns ? 8 : 0; sq < (pawns ? 56 : 64); ++sq) {
                    if (sq == wk || sq == bk) continue;
                    ++placements;
                    reg.FillBoard(board, wk, bk, &sq);
                    PlaceKings(board, wk, bk);
                    const uint64_t index = indexOf(board);
                    ASSERT_LT(index, reg.GetDataSize());
                    reached[index] = 1;
                    // The mirror images share the index (without pawns: off the diagonals,
                    // where the swap would make a second image).
                    for (int symmetry = 1; symmetry < (pawns ? 2 : 4); ++symmetry) {
                        const unsigned char k = Image(wk, symmetry);
                        if (!pawns && ((k & 7) == (k >> 3) || (k & 7) + (k >> 3) == 7)) continue;
                        const unsigned char image = Image(sq, symmetry);
                        reg.FillBoard(board, k, Image(bk, symmetry), &image);
                        PlaceKings(board, k, Image(bk, symmetry));
                        ASSERT_EQ(indexOf(board), index) << int(wk) << " " << int(bk) << " " << int(sq);
                    }
                    ASSERT_TRUE(decode(index, decoded));
                    bool isImage = false;
                    for (int symmetry = 0; symmetry < (pawns ? 2 : 8) && !isImage; ++symmetry)
                        isImage = decoded.m_arBoard[Image(wk, symmetry)] == WK &&
                                  decoded.m_arBoard[Image(bk, symmetry)] == BK &&
                                  decoded.m_arBoard[Image(sq, symmetry)] == (pawns ? WP : WQ);
                    ASSERT_TRUE(isImage) << index;
                    const unsigned char dwk = decoded.WhiteKingSquare(), dbk = decoded.BlackKingSquare();
                    unsigned char dsq = 0;
                    for (int s = 0; s < 64; ++s)
                        if (decoded.m_arBoard[s] == (pawns ? WP : WQ)) dsq = (unsigned char)s;
                    ASSERT_EQ((pawns ? dsq - 8u : dsq) * reg.m_arMultipliers[0] + dbk * reg.m_arMultipliers[1] +
                                  reg.GetWhiteKingPosCoded(dwk) * reg.m_arMultipliers[2],
                              index);
                }
            }
        }
        if (!pawns) {
            EXPECT_EQ(placements, 3612u * 62);  // king pairs apart, the queen on the rest
        }
        uint64_t accepted = 0;
        for (uint64_t index = 0; index < reg.GetDataSize(); ++index) {
            if (!decode(index, decoded)) continue;
            ++accepted;
            ASSERT_EQ(indexOf(decoded), index);
            ASSERT_TRUE(reached[index]) << index;  // every position of an index is a placement
        }
        EXPECT_GT(accepted, pawns ? 60000u : 30000u);
    }
}

// The shared placement cursor hands out each placement once: for KQK the white king on its
// ten triangle squares, the kings apart, the queen on a square of its own. Past four pieces
// it hands out the kings and the first four only.
TEST(GlobalRegister, PlacementCursorVisitsEveryPlacementOnce)
{
    TGlobalRegister reg(TypeCode("Q"));
    const bool pawnFlags[8] = {};
    reg.InitPiecePositions(false, pawnFlags, reg.GetDataSize(), 1, 0, 0);
    std::set<std::vector<unsigned char>> seen;
    unsigned char wk, coded, bk, pieces[4];
    while (reg.GetNextPiecePositions(wk, coded, bk, pieces, 1, pawnFlags)) {
        ASSERT_EQ(GR_whiteKingsPos[coded], wk);
        ASSERT_TRUE(std::abs((wk & 7) - (bk & 7)) > 1 || std::abs((wk >> 3) - (bk >> 3)) > 1);
        ASSERT_TRUE(pieces[0] != wk && pieces[0] != bk);
        ASSERT_TRUE(seen.insert({wk, bk, pieces[0]}).second);
    }
    uint64_t expected = 0;
    for (unsigned char k : GR_whiteKingsPos)
        for (int b = 0; b < 64; ++b)
            if (std::abs((k & 7) - (b & 7)) > 1 || std::abs((k >> 3) - (b >> 3)) > 1) expected += 62;
    EXPECT_EQ(seen.size(), expected);
    EXPECT_EQ(reg.GetNextPiecePositions(wk, coded, bk, pieces, 1, pawnFlags), 0);  // stays at the end

    // A pawn ranges over the second to the seventh rank, the white king over files a to d.
    TGlobalRegister pawn(TypeCode("p"));
    const bool isPawn[8] = {true};
    pawn.InitPiecePositions(true, isPawn, pawn.GetDataSize(), 2, 0, 0);
    uint64_t count = 0;
    while (pawn.GetNextPiecePositions(wk, coded, bk, pieces, 2, isPawn)) {
        ASSERT_TRUE(pieces[0] >= 8 && pieces[0] < 56);
        ASSERT_LT(wk & 7, 4);
        ++count;
    }
    uint64_t brute = 0;
    for (int w = 0; w < 64; ++w)
        for (int b = 0; b < 64; ++b)
            for (int p = 8; p < 56; ++p)
                if ((w & 7) < 4 && (std::abs((w & 7) - (b & 7)) > 1 || std::abs((w >> 3) - (b >> 3)) > 1) && p != w &&
                    p != b)
                    ++brute;
    EXPECT_EQ(count, brute);

    // A type of five pieces: the cursor hands out the kings and the first four pieces, and
    // only those are tested for a clash, so a placement of them comes once for each of the 64
    // squares of the fifth piece, the kings' and the other pieces' squares included. The
    // cursor is set just before the white king a1, the black king h8 and the pieces on b1, c1,
    // d1 and g1.
    TGlobalRegister five(TypeCode("QRBNR"));
    five.InitPiecePositions(false, pawnFlags, five.GetDataSize(), 1, 0, 0);
    TGlobalRegister::s_nLastBlackKingPos = 63;
    const unsigned char before[5] = {1, 2, 3, 5, 63};
    std::memcpy(TGlobalRegister::s_arLastPiecesPos, before, sizeof before);
    int handedOut = 0;
    while (five.GetNextPiecePositions(wk, coded, bk, pieces, 1, pawnFlags) && pieces[3] == 6) {
        ASSERT_EQ(wk, 0);
        ASSERT_EQ(bk, 63);
        ASSERT_EQ(pieces[0] + pieces[1] + pieces[2], 1 + 2 + 3);
        ++handedOut;
    }
    EXPECT_EQ(handedOut, 64);
}

TEST(GlobalRegister, CombinationsOdometersAndBlockedSets)
{
    // The ten 3-sets of five values in lexicographic order.
    int values[3] = {0, 1, 2};
    std::vector<std::vector<int>> sets = {{0, 1, 2}};
    while (TGlobalRegister::GetNextCombination(5, 3, values)) sets.push_back({values[0], values[1], values[2]});
    ASSERT_EQ(sets.size(), 10u);
    EXPECT_EQ(sets[1], (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(sets[3], (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(sets.back(), (std::vector<int>{2, 3, 4}));
    // After the last one every value is set back to 0.
    EXPECT_EQ((std::vector<int>{values[0], values[1], values[2]}), (std::vector<int>{0, 0, 0}));

    unsigned char squares[2] = {0, 62};
    EXPECT_TRUE(TGlobalRegister::NextIteration(squares, 2));
    EXPECT_EQ(squares[1], 63);
    EXPECT_TRUE(TGlobalRegister::NextIteration(squares, 2));
    EXPECT_EQ(squares[0], 1);
    EXPECT_EQ(squares[1], 0);
    unsigned char last[2] = {63, 63};
    EXPECT_FALSE(TGlobalRegister::NextIteration(last, 2));
    EXPECT_EQ(last[0], 0);

    // A pawn over ranks 2 to 7, a pawn walking down from e6 for three squares.
    TGlobalRegister reg(TypeCode("pp"));
    const bool isPawn[2] = {true, true};
    const unsigned char start[2] = {NO_SQUARE, 44}, counts[2] = {0, 3};
    unsigned char placed[2] = {8, 44};
    std::vector<int> walk;
    do {
        if (placed[0] == 8) walk.push_back(placed[1]);
        ASSERT_TRUE(placed[0] >= 8 && placed[0] <= 55);
    } while (reg.NextIteration(placed, 2, isPawn, start, counts));
    EXPECT_EQ(walk, (std::vector<int>{44, 36, 28}));
    // Only a pawn walks: a figure given a start square still ranges over the whole board.
    const bool pawnThenFigure[2] = {true, false};
    unsigned char figureOnE6[2] = {8, 44};
    ASSERT_TRUE(reg.NextIteration(figureOnE6, 2, pawnThenFigure, start, counts));
    EXPECT_EQ(figureOnE6[1], 45);

    // A blocked square above a capturable pawn of its file is no longer blocked.
    TCustomSetOfSquares<64> blocked, capturable;
    blocked.Clear();
    capturable.Clear();
    for (unsigned char sq : {12, 36, 27}) blocked.Insert(sq);  // e2, e5, d4
    capturable.Insert(20);                                    // e3
    TGlobalRegister::CorrectBlockedPieces(blocked, capturable);
    std::set<unsigned char> kept;
    blocked.FillStdSet(kept);
    EXPECT_EQ(kept, (std::set<unsigned char>{12, 27}));
}

TEST(GlobalRegister, MateMasksCountTheSetBitsOfTheirBuckets)
{
    TGlobalRegister reg(TypeCode("Q"));
    reg.m_nDataBytes = 256;  // two buckets of 1024 entries
    reg.m_pData = static_cast<unsigned char*>(std::calloc(256, 1));
    for (uint64_t index : {3u, 9u, 1023u, 1024u, 2047u}) reg.m_pData[index / 8] |= (unsigned char)(1 << (index % 8));
    EXPECT_EQ(reg.GetMateCountInBucket(0), 3u);
    EXPECT_EQ(reg.GetMateCountInBucket(1), 2u);
    EXPECT_EQ(reg.GetPosInBucket(3), 0u);
    EXPECT_EQ(reg.GetPosInBucket(9), 1u);
    EXPECT_EQ(reg.GetPosInBucket(1000), 2u);
    EXPECT_EQ(reg.GetPosInBucket(2047), 1u);
    EXPECT_EQ(reg.GetIndexByPosInBucket(0, 0), 3u);
    EXPECT_EQ(reg.GetIndexByPosInBucket(0, 2), 1023u);
    EXPECT_EQ(reg.GetIndexByPosInBucket(1, 1), 2047u);
}

TEST(GlobalRegister, BitFilesAreCreatedZeroedAndKeptWhenTheyExist)
{
    TRegisterWorkDir dir;
    TGlobalRegister reg(TypeCode("QR"));
    const uint64_t size = 3 * (1 << 20) + 5;  // more than one slice of zeros
    FILE* file = reg.CreateBitFile(L"bits", size);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(reg.m_pDetailsFile, file);
    EXPECT_EQ(std::filesystem::file_size("bits"), size);
    const unsigned char mark[3] = {1, 2, 3};
    EXPECT_EQ(TGlobalRegister::FWrite(mark, 3, file), 3u);
    std::fflush(file);
    EXPECT_GE(reg.m_vecGenWords1.capacity(), 16384u);
    TGlobalRegister again(TypeCode("QR"));
    FILE* reopened = again.CreateBitFile(L"bits", size);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(std::fgetc(reopened), 1);  // the existing file is kept, read from its start
    EXPECT_EQ(std::filesystem::file_size("bits"), size);
}

// A search lookup loads a register that is not in memory only for a position deep or simple
// enough: plies left and pieces besides the kings, by White's queen (without the edge and
// blocking heuristics) and by the all-solutions modes. Each row sits on a boundary.
TEST(GlobalRegistry, TheSearchLoadsRegistersOnlyForDeepOrSimplePositions)
{
    using B = TChessboard;
    const struct {
        bool all, queen;
        uint32_t heuristics;
        uint16_t plies;
        unsigned char pieces;
        bool load;
    } cases[] = {
        // White's queen, one solution: above 18 plies; from 15 to 18 with fewer than three pieces.
        {false, true, 0, 19, 4, true}, {false, true, 0, 18, 2, true}, {false, true, 0, 16, 2, true},
        {false, true, 0, 16, 3, false}, {false, true, 0, 15, 2, true}, {false, true, 0, 14, 2, false},
        // White's queen, all solutions: above 12; from 9 to 12 with fewer than three pieces.
        {true, true, 0, 13, 4, true}, {true, true, 0, 12, 3, false}, {true, true, 0, 9, 2, true},
        {true, true, 0, 8, 2, false},
        // Other positions, one solution: above 20; 19 and 20 with fewer than three pieces, 17
        // and 18 only with a queen too (under an edge or blocking heuristic).
        {false, false, 0, 21, 4, true}, {false, false, 0, 20, 2, true}, {false, false, 0, 19, 3, false},
        {false, false, 0, 18, 2, false}, {false, true, B::SH_KEEPKINGONTHEEDGE, 17, 2, true},
        {false, true, B::SH_DONTLETFIGUREUNBLOCK, 17, 3, false},
        {false, true, B::SH_ASSERTBLACKKINGSURROUNDED, 16, 2, false},
        // Other positions, all solutions: above 14; 13 and 14, and 11 and 12 with a queen.
        {true, false, 0, 15, 4, true}, {true, false, 0, 13, 2, true}, {true, false, 0, 12, 2, false},
        {true, true, B::SH_KEEPKINGWITHINEXTEDGE, 11, 2, true},
        {true, true, B::SH_KEEPKINGWITHINEXTEDGE, 10, 2, false},
    };
    TProblem problem;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "all " << c.all << " queen " << c.queen << " heuristics "
                                        << c.heuristics << " plies " << c.plies << " pieces "
                                        << (int)c.pieces);
        problem.m_nSolutionMode = c.all ? SM_ALL_SOLUTIONS : SM_ONE_SOLUTION;
        TChessboard board{};
        board.m_pProblem = &problem;
        board.m_nPliesLeft = c.plies;
        board.m_nSpecialHeuristics = c.heuristics;
        board.m_arPieceCount[B::PC_WQ] = c.queen ? 1 : 0;
        board.m_arPieceCount[B::PC_BP] = (unsigned char)(c.pieces - (c.queen ? 1 : 0));
        EXPECT_EQ(TGlobalRegisters::ShouldRegisterBeLoadedForPosition(board), c.load);
    }
}
