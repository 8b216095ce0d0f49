// The mate in two under the one-colour modes and the move maker's restrictions, against the
// moves as the move maker makes them: every White move the white level generates, made on a
// copy by the full move maker in the node's mode, then every legal black answer and the pass of
// one-colour play, each answered by a mate in one made the same way. The plain form must give
// the same verdict; the forms that try only checks (and king steps and captures) may miss a
// mate but must never report one the moves made do not give.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "search/support/one_colour_mates.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::RandomPositions;
using short_mate_support::SetsUp;
using short_mate_support::TPosition;
using namespace one_colour_mates;

// The forms that try only forcing first moves, asked first so that the temporary register
// does not answer for them: a mate they report must be one.
template <signed char CandidateSet>
void ExpectNoFalseMate(TChessboard& node, bool mates)
{
    SCOPED_TRACE(int(CandidateSet));
    if (node.__FindMoveThatMatesInTwoMoves<0, CandidateSet, 0, false>()) {
        EXPECT_TRUE(mates);
    }
}

// Every form of the plain-depth finder against the moves made; the node must be byte for byte
// the same after every call. Returns whether White mates in two.
bool ExpectFinderAgreesWithMoveMaker(TChessboard& node, const std::string& where)
{
    SCOPED_TRACE(where);
    const std::set<TMove> keys = MatesInTwoAsMade(node);
    unsigned char before[sizeof(TChessboard)];
    std::memcpy(before, &node, sizeof before);
    auto unchanged = [&] { return std::memcmp(before, &node, sizeof before) == 0; };

    const bool mates = !keys.empty();
    ExpectNoFalseMate<1>(node, mates);
    ExpectNoFalseMate<2>(node, mates);
    ExpectNoFalseMate<-1>(node, mates);
    ExpectNoFalseMate<-2>(node, mates);
    EXPECT_TRUE(unchanged());
    EXPECT_EQ((node.__FindMoveThatMatesInTwoMoves<-1, 0, 0, false>() != 0), mates);
    TThreadInfo& info = node.GetThreadInfo();
    info.m_quickMateMove = TMove{};
    if (node.__FindMoveThatMatesInTwoMoves<1, 0, 0, false>()) {
        EXPECT_TRUE(keys.count(Plain(info.m_quickMateMove)));
    }
    EXPECT_TRUE(unchanged());
    // Asked twice through the temporary register: filled by the first call, read by the second.
    EXPECT_EQ((node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0), mates);
    EXPECT_EQ((node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0), mates);
    EXPECT_TRUE(unchanged());
    return mates;
}

// Random positions with few men, a black bishop added to half of them, under every mode: at the
// root (the third mode's first move, or a later one) and two plies down, where the line has a
// parent and a grandparent, with random walls and areas, the single-queen-mate heuristic and
// blocked black pawns.
TEST(MateInTwoModes, AgreesWithTheMoveMakerOnRandomPositions)
{
    std::mt19937 random(1913);
    int asked = 0, mated = 0;
    const std::vector<std::string> fens = RandomPositions(500, 41);
    for (size_t i = 0; i < fens.size(); ++i) {
        std::string fen = fens[i];
        if (i & 1) fen = WithBlackBishop(fen, random);
        if (!SetsUp(fen, 5)) continue;
        for (unsigned char mode = 0; mode < 4; ++mode) {
            const bool rootFirst = random() & 1;
            TSetting s = RandomSetting(mode, rootFirst, random);
            const std::string where = fen + " mode " + std::to_string(mode);
            {
                TPosition p(fen, 3, rootFirst ? 0 : 7);
                Apply(p, p.node, s);
                mated += ExpectFinderAgreesWithMoveMaker(p.node, where);
                ++asked;
            }
            // Two plies down, the mode set on the root or on the node asked.
            TPosition p(fen, 5);
            const bool atRoot = random() & 1;
            if (atRoot) Apply(p, p.node, s);
            TMove first;
            TChessboard* down = TwoPliesDown(p, random, first);
            if (!down) continue;
            TChessboard& node = *down;
            if (!atRoot) Apply(p, node, s);
            mated += ExpectFinderAgreesWithMoveMaker(node, where + " after " + p.Text(first));
            ++asked;
        }
    }
    EXPECT_GT(asked, 2000);
    EXPECT_GT(mated, 40);
}

// Whether the move, made by the full move maker, mates within five plies: it mates, or every
// black answer (the pass of one-colour play included) allows a mate in at most two moves.
bool MatesInThreeAfter(const TChessboard& node, const TMove& move)
{
    return EveryAnswerAfter(node, move, [](const TChessboard& next) { return AnyMatesAfterEveryAnswer(next); });
}

// The five-ply forms, which answer a reply without a mate in one by a forcing second move (a
// check, a safe capture of the piece that just moved, a capture that blocks a line onto the
// black king or pins, a safe queen promotion): the first move they record must mate within
// five plies when made. Checked on the positions where they claim a mate.
TEST(MateInTwoModes, TheFivePlyFormsRecordOnlyMatingMoves)
{
    std::mt19937 random(3001);
    int claimed = 0;
    const std::vector<std::string> fens = RandomPositions(400, 73);
    for (size_t i = 0; i < fens.size(); ++i) {
        std::string fen = fens[i];
        if (i & 1) fen = WithBlackBishop(fen, random);
        if (!SetsUp(fen, 5)) continue;
        for (unsigned char mode = 0; mode < 4; ++mode) {
            const bool rootFirst = random() & 1;
            TSetting s = RandomSetting(mode, rootFirst, random);
            TPosition p(fen, 5, rootFirst ? 0 : 9);
            Apply(p, p.node, s);
            const std::string where = fen + " mode " + std::to_string(mode);
            TThreadInfo& info = p.node.GetThreadInfo();
            info.m_quickMateMove = TMove{};
            if (p.node.__FindMoveThatMatesInTwoMoves<1, 0, 1, false>()) {
                ++claimed;
                EXPECT_TRUE(MatesInThreeAfter(p.node, Plain(info.m_quickMateMove))) << where << " form 1";
            }
            TPosition q(fen, 5, rootFirst ? 0 : 9);
            Apply(q, q.node, s);
            TThreadInfo& other = q.node.GetThreadInfo();
            other.m_quickMateMove = TMove{};
            if (q.node.__FindMoveThatMatesInTwoMoves<1, 0, 2, false>()) {
                ++claimed;
                EXPECT_TRUE(MatesInThreeAfter(q.node, Plain(other.m_quickMateMove))) << where << " form 2";
            }
        }
    }
    EXPECT_GT(claimed, 60);
}

}  // namespace
