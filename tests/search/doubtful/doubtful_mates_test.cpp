// The doubtful-mate verification: its frame (one ply left, White mated, no heuristics on a
// short task), the material rules that prove a mate impossible or make it doubtful, the quick
// form of the forced-mate search, the black ordering that ends on its verdicts, and the key
// sets the solver finds with heuristics against those without.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "chess/problems/solve.h"
#include "chess/search/doubtful/doubtful_impl.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/brute_force_mate.h"
#include "search/support/keyed_problems.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;
using B = TChessboard;

// The logging instance on a position with White to move, `plies` left of a task of `task`
// plies; the reason word is cleared first. The nesting count must come back as it was.
struct TVerdict {
    signed char result;
    int32_t reason;
};
TVerdict Verify(const std::string& fen, int plies, int task, uint32_t word)
{
    TPosition p(fen, plies, task);
    p.node.m_nSpecialHeuristics = word;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    p.info.m_nLogHeuristic = 0;
    const uint8_t nesting = p.info.m_nDoubtfulNesting;
    const B before = p.node;
    const signed char result = p.node.IsMateDoubtful<true, false>(nullptr);
    const int32_t reason = p.info.m_nLogHeuristic;
    EXPECT_EQ(p.info.m_nDoubtfulNesting, nesting);
    EXPECT_EQ(std::memcmp(&before, &p.node, sizeof before), 0);
    // The instance without logging answers the same and leaves the reason word alone.
    p.info.m_nLogHeuristic = 77;
    EXPECT_EQ((p.node.IsMateDoubtful<false, false>(nullptr)), result);
    EXPECT_EQ(p.info.m_nLogHeuristic, 77);
    return {result, reason};
}

TEST(DoubtfulMates, FrameAndMaterialRules)
{
    constexpr uint32_t EDGE = B::SH_KEEPKINGONTHEEDGE;
    struct TCase {
        const char* name;
        const char* fen;
        int plies, task;
        uint32_t word;
        signed char result;
        int32_t reason;  // checked when not 0
    } const cases[] = {
        // One ply left: the mate in one alone.
        {"one ply, mate in one", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, 9, EDGE, 0, -15},
        {"one ply, no mate in one", "6k1/5ppp/8/8/8/8/8/6K1 w - - 0 1", 1, 9, 0, 1, 0},
        // Black's reply has mated White, whatever the heuristics.
        {"white mated", "8/8/8/8/8/6k1/6q1/7K w - - 0 1", 5, 9, EDGE, 2, 0},
        {"white mated, no heuristics", "8/8/8/8/8/6k1/6q1/7K w - - 0 1", 3, 5, 0, 2, 0},
        // No heuristics on a task of five plies or fewer: nothing more is asked.
        {"short task without heuristics", "8/8/8/4k3/8/8/8/K6R w - - 0 1", 3, 5, 0, 0, 0},
        // King and rook against the lone king on e5, White's king on a1, three plies left:
        // 4 + 2 * 3 - 2 exceeds 2.
        {"king and rook, far", "8/8/8/4k3/8/8/8/K6R w - - 0 1", 3, 9, 0, 2, -2},
        {"king and rook, heuristics on", "8/8/8/4k3/8/8/8/K6R w - - 0 1", 3, 9, EDGE, 2, -2},
        {"king and rook, black pawn e3", "8/8/8/4k3/8/4p3/8/K6R w - - 0 1", 3, 9, 0, 0, 0},
        // The black king in the corner h1, White's on a8: 7 - 2 exceeds four moves, not five.
        {"king and rook, corner, 7 plies", "K7/8/8/8/8/8/1R6/7k w - - 0 1", 7, 9, 0, 2, -2},
        {"king and rook, corner, 9 plies", "K7/8/8/8/8/8/1R6/7k w - - 0 1", 9, 11, 0, 0, 0},
        // A single minor piece against the lone king.
        {"king and knight", "8/8/8/4k3/8/8/8/K5N1 w - - 0 1", 5, 9, 0, 2, -3},
        {"king and knight, black bishop beside", "8/8/8/3bk3/8/8/8/K5N1 w - - 0 1", 5, 9, 0, 1, -4},
        // Two knights, no pawns, kings four apart with two moves left: 4 exceeds 3.
        {"two knights, kings 4 apart", "8/8/8/4k3/8/8/8/K4NN1 w - - 0 1", 3, 9, 0, 2, -9},
        {"two knights, kings 3 apart", "8/8/8/4k3/8/8/1K6/5NN1 w - - 0 1", 3, 9, 0, 0, 0},
        // Two bishops against the lone king on d4, three moves left: it is three rings in.
        {"two bishops, king in the centre", "7K/8/8/8/3k4/8/8/2B2B2 w - - 0 1", 5, 9, 0, 2, -6},
        // Bishop and knight: the lone king three rings in with three moves left; then on
        // the second ring with four moves left, White's king on h8: 4 + 0 + 1 is below 5 + 2.
        {"bishop and knight, centre", "8/8/8/4k3/8/8/8/K3BN2 w - - 0 1", 5, 9, 0, 2, -6},
        {"bishop and knight", "7K/8/8/8/8/2k5/8/5NB1 w - - 0 1", 7, 9, 0, 2, -10},
        // Queen against queen, kings far apart, the black queen free and unattacked.
        {"queen against a free queen", "K7/8/8/8/3k4/8/7Q/1q6 w - - 0 1", 5, 9, 0, 1, -13},
        {"queen against queen with a white pawn", "K7/8/8/8/3k4/7P/7Q/1q6 w - - 0 1", 5, 9, 0, 0, 0},
        {"queen against a queen on the king's diagonal", "K7/8/8/8/3k4/8/1q6/7Q w - - 0 1", 5, 9, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TVerdict v = Verify(c.fen, c.plies, c.task, c.word);
        EXPECT_EQ(v.result, c.result);
        if (c.reason) {
            EXPECT_EQ(v.reason, c.reason);
        }
    }
}

// The check calls the chain of material rules only where White's figures, the kings and the
// moves left allow a verdict. On random positions of few white figures (none, a lone rook or
// queen, one to three minor pieces, now and then more) and every number of plies, its answer
// and code are the whole chain's, and the chain's rules all come to decide.
TEST(DoubtfulMates, MaterialRulesAnswerAsTheWholeChain)
{
    std::mt19937 random(20261229);
    static const char kFigures[] = "RQBBNN", kBlack[] = "qrbnpppp";
    int positions = 0;
    std::set<int32_t> codes;
    while (positions < 600) {
        char board[64];
        short_mate_support::PlaceKings(board, random);
        // White: up to three figures (more at times) and up to two pawns; Black: up to four men.
        // One position in three is a lone queen against a queen, one in six two minor pieces
        // against a rook, each with up to three more black men.
        const int kind = (int)(random() % 6);
        const bool queens = kind < 2, rook = kind == 2;
        const int figures = queens ? 1 : rook ? 2 : (int)(random() % (random() % 8 ? 4 : 6));
        const int pawns = queens || rook ? 0 : (int)(random() % 3);
        const int black = (int)(random() % 4) + (queens || rook);
        for (int i = 0; i < figures + pawns + black; ++i) {
            char piece = i < figures ? kFigures[rook ? 2 + random() % 4 : random() % 6]
                         : i < figures + pawns ? 'P'
                                               : kBlack[random() % 8];
            if (queens && i < 2) piece = i ? 'q' : 'Q';
            if (rook && i == 2) piece = 'r';
            short_mate_support::PlaceMan(board, piece, random);
        }
        const std::string fen = PlacementText(board) + " w - - 0 1";
        if (!short_mate_support::SetsUp(fen, 9)) continue;
        ++positions;
        TPosition p(fen, 9, 21);
        for (int plies = 2; plies <= 21; ++plies) {
            p.node.m_nPliesLeft = (uint16_t)plies;
            int32_t code = 0, wholeCode = 0;
            const signed char v = p.node.DoubtfulMaterialVerdict(code);
            const signed char whole = doubtful::MaterialChain(p.node, wholeCode);
            ASSERT_EQ(v, whole) << fen << " plies " << plies;
            EXPECT_EQ(code, wholeCode) << fen << " plies " << plies;
            if (whole) codes.insert(wholeCode);
        }
    }
    for (const int32_t rule : {-2, -3, -4, -5, -6, -9, -10, -11, -12, -13}) EXPECT_TRUE(codes.count(rule)) << rule;
}

// The forced-mate form: only under the surrounded-king heuristic, only with at least five
// flight squares before and after the reply, and only without a short mate.
TEST(DoubtfulMates, ForcedMateFormAsksOnlyForARoomyKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* white;
        const char* black;
        uint32_t word;
        bool result;
    } const cases[] = {
        {"roomy king, no mate", "8/8/8/3k4/8/8/8/K6R w - - 0 1", "Ka1-b1", "Kd5-e5",
         B::SH_ASSERTBLACKKINGSURROUNDED, true},
        {"heuristic off", "8/8/8/3k4/8/8/8/K6R w - - 0 1", "Ka1-b1", "Kd5-e5", B::SH_KEEPKINGONTHEEDGE, false},
        {"hemmed in by two rooks", "8/8/7R/3k4/8/8/8/K6R w - - 0 1", "Rh1-h4", "Kd5-e5",
         B::SH_ASSERTBLACKKINGSURROUNDED, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5, 9);
        p.node.m_nSpecialHeuristics = c.word;
        TChessboard& black = Play(p.node, c.white);
        TChessboard& white = Play(black, c.black);
        const uint8_t nesting = p.info.m_nDoubtfulNesting;
        EXPECT_EQ(white.IsMateDoubtfulFFM<false>(nullptr), c.result);
        EXPECT_EQ(p.info.m_nDoubtfulNesting, nesting);
    }
}

// A lone black knight far from both kings, White with a rook alone: the capture of the knight
// is doubtful unless the rook already stands on the knight's file or rank, whether or not the
// node keeps its list of white figure squares.
TEST(DoubtfulMates, KnightOnTheRooksLineIsNoDoubtfulCapture)
{
    struct TCase {
        const char* fen;
        bool result;
    } const cases[] = {
        {"1k6/8/8/8/5n2/8/8/K4R2 w - - 0 1", false},
        {"1k6/8/8/8/5n2/8/8/K3R3 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        for (const bool listKept : {true, false}) {
            SCOPED_TRACE(std::string(c.fen) + (listKept ? ", list kept" : ", no list"));
            TPosition p(c.fen, 5, 9);
            if (!listKept) p.node.m_bWhiteFigureSquaresValid = 0;
            EXPECT_EQ(p.node.IsCaptureKnightDoubtful(), c.result);
        }
    }
}

// In the first two passes the black ordering ends on a positive verdict (here: every reply
// leaves king and rook against the lone king too far away to mate), and the black level
// reports no mate; in the plain pass the replies are ranked as usual. The heuristic is one
// whose own test has nothing to say about these replies, so the material rules decide.
// The short forced-mate search after a released blocked figure is worth running only for a
// figure the blocked-figure analysis treats as kept besides the blocked-figure list: the bishop
// d5, kept blocked, leaves the king's field for a8 while the king has one free square, the rook
// and the queen bear on its field and Qh3-e6 is a safe check.
TEST(DoubtfulMates, TheShortForcedMateAsksForAFurtherBlockedFigure)
{
    for (bool further : {false, true}) {
        SCOPED_TRACE(further);
        TPosition p("6k1/6pp/8/3b4/8/7Q/8/K4R2 w - - 0 1", 9);
        p.info.m_nDLFUCount = 1;
        p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = 35;  // d5
        p.info.m_setAdditionalDLFU.Clear();
        if (further) p.info.m_setAdditionalDLFU.Insert(35);
        TChessboard& node = Play(Play(p.node, "Ka1-b1"), "Bd5-a8");
        EXPECT_EQ(node.ShouldRunShortFFMinIMD(), further);
    }
}

TEST(DoubtfulMates, BlackOrderingEndsOnTheVerdict)
{
    for (unsigned char pass : {1, 2}) {
        SCOPED_TRACE(pass);
        TPosition p("8/8/8/4k3/8/8/8/K6R w - - 0 1", 5, 9);
        p.node.m_nSpecialHeuristics = B::SH_CAPTUREKNIGHT;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        p.node.m_byMode = pass;
        TChessboard& black = Play(p.node, "Ka1-b1");
        TMove replies[256];
        const int n = LegalMoves(black, replies);
        bool dropped = false;
        const int r = black.SortBlackMoves<false, 0, true>(n, replies, dropped);
        if (pass == 1)
            EXPECT_EQ(r, -2);
        else
            EXPECT_EQ(r, n);
        EXPECT_FALSE(dropped);
    }
}

// The rules that call a mate impossible, against the plain solver: on positions with few
// pieces (most of them White's), whenever the verification answers 2 with two or three moves
// left, White has no mate in that many moves.
TEST(DoubtfulMates, MateImpossibleOnlyWhereThePlainSolverFindsNoMate)
{
    int judged = 0;
    for (const std::string& fen : RandomMatePositions(600, 3, 2512)) {
        for (int plies : {3, 5}) {
            TPosition p(fen, plies, 9);
            if (p.node.IsMateDoubtful<false, false>(nullptr) != 2) continue;
            ++judged;
            EXPECT_TRUE(BruteForceKeyMoves(fen, (plies + 1) / 2).empty()) << fen << ", plies " << plies;
        }
    }
    EXPECT_GE(judged, 50);
}

// Soundness: the keys the heuristics pass reports are keys of the problem, and after all
// passes the key set is the one without heuristics, for a few settings that put the
// verification to work. The settings reach the search the way the user's choice does: through
// the heuristics dialog, which the root ordering of a mate in four or more opens once the
// thread record is initialised and the automatic set-up has chosen its heuristics. The
// heuristics pass alone is asked for by the problem's options (no pass without heuristics, no
// relaxation); the root reports each finished key move, and there the test reads what the
// search runs with.
struct TSoundnessSetting {
    const char* name;
    uint32_t word;
    uint8_t dontLetKingMove = 1, allowExc = 0, strictSurrounded = 0, cornerDistance = 0,
            saveQueenRookMode = 0;
};

// The heuristics word and the thread-record fields of a setting.
struct TSearchSetting {
    uint32_t word;
    uint8_t dontLetKingMove, allowExc, strictSurrounded, cornerDistance, saveQueenRookMode;
    bool operator==(const TSearchSetting&) const = default;
};

void PrintTo(const TSearchSetting& s, std::ostream* out)
{
    *out << "word " << std::hex << s.word << std::dec << ", strict edge " << (int)s.dontLetKingMove
         << ", almost strict " << (int)s.allowExc << ", strict surrounded " << (int)s.strictSurrounded
         << ", corner distance " << (int)s.cornerDistance << ", queen-rook mode " << (int)s.saveQueenRookMode;
}

TSearchSetting Wanted(const TSoundnessSetting& s)
{
    return {s.word, s.dontLetKingMove, s.allowExc, s.strictSurrounded, s.cornerDistance, s.saveQueenRookMode};
}

TSearchSetting InUse(const TChessboard& root)
{
    const TThreadInfo& i = root.GetThreadInfo();
    return {root.m_nSpecialHeuristics, i.m_bKeepKingOnEdgeStrict, i.m_bKeepKingOnEdgeAlmostStrict,
            i.m_bAssertSurroundedParam, (uint8_t)i.m_cKingNearCornerDistance, (uint8_t)i.m_nSaveQueenRookParam};
}

const TSoundnessSetting* s_pChosen = nullptr;
int s_nDialogs = 0;
std::vector<TSearchSetting> s_inPassOne;

// The heuristics dialog: the user picks the setting and confirms.
int ChooseSetting(TChessboard* root, unsigned char, TMove*)
{
    ++s_nDialogs;
    const TSoundnessSetting& s = *s_pChosen;
    root->m_nSpecialHeuristics = s.word;
    TThreadInfo& i = root->GetThreadInfo();
    i.m_bKeepKingOnEdgeStrict = s.dontLetKingMove;
    i.m_bKeepKingOnEdgeAlmostStrict = s.allowExc;
    i.m_bAssertSurroundedParam = s.strictSurrounded;
    i.m_cKingNearCornerDistance = (decltype(i.m_cKingNearCornerDistance))s.cornerDistance;
    i.m_nSaveQueenRookParam = (decltype(i.m_nSaveQueenRookParam))s.saveQueenRookMode;
    root->m_nHeuristicsParams = root->CalcHeuristicsParams<false>();
    return 1;
}

// What the root searches with after each key move of a heuristics pass.
void NoteSetting(TChessboard* node, TChessboard*)
{
    if (node->IsRoot() && node->m_byMode == 1) s_inPassOne.push_back(InUse(*node));
}

TEST(DoubtfulMates, HeuristicsPassReportsOnlyTrueKeys)
{
    using S = TSoundnessSetting;
    const S settings[] = {
        {"strict edge", B::SH_KEEPKINGONTHEEDGE},
        {"plain edge", B::SH_KEEPKINGONTHEEDGE, 0},
        {"almost strict edge", B::SH_KEEPKINGONTHEEDGE, 1, 1},
        {"surrounded king", B::SH_ASSERTBLACKKINGSURROUNDED},
        {"strict surrounded king", B::SH_ASSERTBLACKKINGSURROUNDED, 1, 0, 1},
        {"kings near and knight capture", B::SH_AREKINGSNEAR | B::SH_CAPTUREKNIGHT},
        {"near corner", B::SH_KEEPKINGNEARCORNER, 1, 0, 0, 2},
        {"extended edge", B::SH_KEEPKINGWITHINEXTEDGE},
        {"figures kept, queen saved", B::SH_DONTLOSEANYFIGURES | B::SH_SAVEQUEENROOK, 1, 0, 0, 0, 1},
        {"promoted pieces and queen checks",
         B::SH_DONTLETPROMOTEDQUEENMOVE | B::SH_DONTLETPROMOTEDFIGUREMOVE | B::SH_DONTLETBLACKQUEENCHECKTWICE},
    };
    // Mates in four to six, where the root ordering opens the dialog.
    struct TKeyed {
        const char* name;
        const char* fen;
        int moves;
        std::set<std::string> keys;
    };
    std::vector<TKeyed> problems;
    for (const auto& k : test_support::KeyedProblems())
        if (k.moves >= 4) problems.push_back({k.name, k.fen, k.moves, k.keys});
    problems.push_back({"two rooks", "8/8/8/8/8/8/2k5/R3K2R w - - 0 1", 4, {"Ra1-a3", "Rh1-h3"}});
    problems.push_back({"rook against king and pawn", "k7/p7/8/1K6/8/8/8/7R w - - 0 1", 5, {"Kb5-a6", "Kb5-c6"}});
    problems.push_back({"bishop and knight against pawns", "8/6pN/4p1p1/4p1Pk/8/B3P1K1/8/8 w - - 0 1", 6, {"Ba3-d6"}});
    size_t foundUnderHeuristics = 0, searchedUnderHeuristics = 0;
    s_pChosen = nullptr;
    TChessboard::ProgressCallback = NoteSetting;
    for (const TKeyed& problem : problems) {
        for (const S& s : settings) {
            for (bool wholeRun : {false, true}) {
                SCOPED_TRACE(std::string(problem.name) + ", " + s.name + (wholeRun ? ", all passes" : ""));
                TProblem pr;
                ASSERT_TRUE(test_support::SetUpMateProblem(pr, problem.fen, problem.moves));
                pr.m_pfnHeuristicsDialogCallback = ChooseSetting;
                if (!wholeRun) pr.m_nOptions |= PO_DONTRUNPASSTWO | PO_DONTRELAXHEURISTICS;
                s_pChosen = &s;
                s_nDialogs = 0;
                s_inPassOne.clear();
                g_bOptionPromptHeuristicsSelectionTmpOverride = true;
                const std::set<std::string> keys = test_support::FindKeyMoves(pr, problem.moves);
                g_bOptionPromptHeuristicsSelectionTmpOverride = false;
                // The setting was chosen once; with nothing relaxed it is what the heuristics
                // pass ran with after every key move that reached Black's level. (The whole
                // run relaxes it between its passes.)
                EXPECT_EQ(s_nDialogs, 1);
                if (!wholeRun) {
                    for (const TSearchSetting& used : s_inPassOne) EXPECT_EQ(used, Wanted(s));
                    searchedUnderHeuristics += s_inPassOne.size();
                }
                if (wholeRun) {
                    EXPECT_EQ(keys, problem.keys);
                } else {
                    EXPECT_EQ(pr.m_bForceSchedulerSwitch.load(), 0);
                    for (const std::string& key : keys) EXPECT_TRUE(problem.keys.count(key)) << key;
                    foundUnderHeuristics += keys.size();
                }
            }
        }
    }
    TChessboard::ProgressCallback = nullptr;
    EXPECT_GT(foundUnderHeuristics, 20u);
    EXPECT_GT(searchedUnderHeuristics, 100u);
}

}  // namespace
