// The candidate generators of the forced-mate search one by one: promotions, near promotions
// that keep a threat, pawn moves preparing a safe promotion with check, answers to a check,
// the rear piece of an attacked battery, captures of figures guarding the king's neighbourhood
// and interferences on line crossings; and the quicker-mate probe along lines next to the king.

#include <gtest/gtest.h>

#include <string>

#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;

enum class EGen {
    Promotions,
    NearPromotions,
    SafePromotionThreats,
    CheckAnswers,
    Battery,
    GuardCaptures,
    Interference
};

const char* Name(EGen g)
{
    switch (g) {
        case EGen::Promotions:
            return "promotions";
        case EGen::NearPromotions:
            return "near promotions";
        case EGen::SafePromotionThreats:
            return "safe promotion threats";
        case EGen::CheckAnswers:
            return "check answers";
        case EGen::Battery:
            return "battery";
        case EGen::GuardCaptures:
            return "guard captures";
        case EGen::Interference:
            return "interference";
    }
    return "?";
}

unsigned char Run(EGen g, const TChessboard& b, unsigned char n, TMove* list)
{
    constexpr unsigned char cap = TChessboard::FFM_LIST_CAPACITY;
    switch (g) {
        case EGen::Promotions:
            return b.AppendPromotionsToQueen<-1>(n, list, cap);
        case EGen::NearPromotions:
            return b.AppendPromosAndNearPromosIfThreatSureInNextMove<0>(n, list, cap);
        case EGen::SafePromotionThreats:
            return b.AppendMovesThatThreatSafePromotionToQueenWithCheck(n, list, cap);
        case EGen::CheckAnswers:
            return b.AppendDefencesThatCheckOrThreatSafePromotionWithCheck(n, list, cap);
        case EGen::Battery:
            return b.AppendMovesByAttackedDiscoveredCheckerer(n, list, cap);
        case EGen::GuardCaptures:
            return b.AppendMovesThatCaptureFigureInBKNeighborhood<true, 2, true, false>(n, list,
                                                                                        cap);
        case EGen::Interference:
            return b.AppendMovesThatLookLikeNovotnyOrPlachuta(n, list, cap);
    }
    return n;
}

// The texts of the moves from index `from` on.
std::string GeneratedTexts(const TPosition& p, const TMove* moves, int from, int n)
{
    std::string out;
    for (int i = from; i < n; ++i) out += (i > from ? " " : "") + p.Text(moves[i]);
    return out;
}

struct TGeneratorCase {
    EGen gen;
    const char* fen;
    int plies;
    const char* expected;  // the appended moves in order
};

void RunCases(const TGeneratorCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const TGeneratorCase& c = cases[i];
        SCOPED_TRACE(std::string(Name(c.gen)) + " " + c.fen + " plies " + std::to_string(c.plies));
        TPosition p(c.fen, c.plies);
        TMove list[TChessboard::FFM_LIST_CAPACITY];
        const int n = Run(c.gen, p.node, 0, list);
        EXPECT_EQ(GeneratedTexts(p, list, 0, n), c.expected);
        // Asked again behind its own moves, no generator lists a move twice.
        if (n > 0) {
            const int m = Run(c.gen, p.node, (unsigned char)n, list);
            EXPECT_EQ(m, n) << GeneratedTexts(p, list, n, m);
        }
    }
}

// Promotion generators: the queen rule, checks that the promotion must capture or block,
// double check, the pin rule, the plies limit of the near promotions, safe squares for the
// seventh-rank step, and answers to a check that check or prepare a safe promotion with check.
TEST(ForcedMateGenerators, PromotionCandidates)
{
    const TGeneratorCase cases[] = {
        // A queen with two squares to go to keeps the pawn from promoting under her; with three
        // it does not.
        {EGen::Promotions, "4r2q/5Ppp/8/8/8/8/8/k1K5 w - - 0 1", 5, ""},
        {EGen::Promotions, "3r3q/5Ppp/8/8/8/8/8/k1K5 w - - 0 1", 5, "f7-f8Q"},
        // A check along the eighth rank: the promotion between king and rook blocks it, the
        // capture of the rook takes the checker, the push outside the stretch does nothing.
        {EGen::Promotions, "K5r1/2P4P/8/8/8/8/8/7k w - - 0 1", 5, "c7-c8Q h7:g8Q"},
        // Double check: nothing.
        {EGen::Promotions, "4r2k/1P6/8/8/1b6/8/8/4K3 w - - 0 1", 5, ""},
        // Pinned on a diagonal: the capture of the pinning bishop stays on the line, the push
        // leaves it.
        {EGen::Promotions, "7b/6P1/8/4K3/8/8/8/k7 w - - 0 1", 5, "g7:h8Q"},
        // Promotions that keep a threat want four plies at least; a near promotion whose next
        // square a black figure guards is not even tried.
        {EGen::NearPromotions, "k7/2P5/1K6/8/8/8/8/8 w - - 0 1", 3, ""},
        {EGen::NearPromotions, "k7/2P5/1K6/8/8/8/8/8 w - - 0 1", 4, "c7-c8Q"},
        {EGen::NearPromotions, "r6k/8/5PK1/8/8/8/8/8 w - - 0 1", 5, ""},
        // The seventh-rank square must be safe: next to the black king only with a defender
        // (the bishop on a5), and so must the promotion square (the bishop on e6).
        {EGen::SafePromotionThreats, "k7/8/2P5/8/8/8/8/7K w - - 0 1", 5, "c6-c7"},
        {EGen::SafePromotionThreats, "1k6/8/2P5/8/8/8/8/7K w - - 0 1", 5, ""},
        {EGen::SafePromotionThreats, "1k6/8/2P1B3/B7/8/8/8/7K w - - 0 1", 5, "c6-c7"},
        {EGen::SafePromotionThreats, "1k6/8/2P1B3/8/8/8/8/7K w - - 0 1", 5, ""},
        // Answers to a check: of the two interpositions only the one that checks in turn;
        // mated, nothing.
        {EGen::CheckAnswers, "8/8/8/8/8/k7/3N4/K6r w - - 0 1", 5, "Nd2-b1"},
        {EGen::CheckAnswers, "k7/8/8/8/8/8/5PPP/3r2K1 w - - 0 1", 5, ""},
        // A king move out of check that leaves a promotion discovering check from the rook a7:
        // the new queen on c8 need not give check herself.
        {EGen::CheckAnswers, "8/R1P4k/8/8/8/8/8/K3r3 w - - 0 1", 5, "Ka1-a2 Ka1-b2"},
    };
    RunCases(cases, std::size(cases));
}

// Pattern generators: the rear piece of an attacked battery moves along its line to squares
// Black cannot take, beyond its own square too; figures guarding the king's neighbourhood are
// captured when undefended and near enough; a quiet move onto a crossing of two black line
// pieces that cuts one of them off the king's neighbourhood.
TEST(ForcedMateGenerators, PatternCandidates)
{
    const TGeneratorCase cases[] = {
        {EGen::Battery, "4k3/8/8/2b1N3/8/4R3/8/7K w - - 0 1", 5, "Re3-e4 Re3-e2 Re3-e1"},
        // A square the black rook covers is left out.
        {EGen::Battery, "4k3/8/8/2b1N3/8/4R3/r7/7K w - - 0 1", 5, "Re3-e4 Re3-e1"},
        // No attack on the rear piece, two pieces in front, a black piece in front, White in
        // check: nothing.
        {EGen::Battery, "4k3/8/8/4N3/8/4R3/8/7K w - - 0 1", 5, ""},
        {EGen::Battery, "4k3/8/4P3/2b1N3/8/4R3/8/7K w - - 0 1", 5, ""},
        {EGen::Battery, "4k3/8/8/2b1n3/8/4R3/8/7K w - - 0 1", 5, ""},
        {EGen::Battery, "4k3/8/8/2b1N3/8/4R3/8/r6K w - - 0 1", 5, ""},
        // Three ranks from the king: a rook counts, a knight does not; a defended rook is not
        // taken.
        {EGen::GuardCaptures, "4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1", 5, "Qd1:d5"},
        {EGen::GuardCaptures, "4k3/8/8/3n4/8/8/8/3QK3 w - - 0 1", 5, ""},
        {EGen::GuardCaptures, "4k3/8/2p5/3r4/8/8/8/3QK3 w - - 0 1", 5, ""},
        // The rook on the sixth rank guards g6 and h6 through d6, which the bishop also sees.
        {EGen::Interference, "8/7k/r7/8/1b6/8/8/3R2K1 w - - 0 1", 5, "Rd1-d6"},
        // A rook and a pawn on the square: only one line piece.
        {EGen::Interference, "8/2p4k/r7/8/8/8/8/3R2K1 w - - 0 1", 5, ""},
    };
    RunCases(cases, std::size(cases));
}

// The figure that made Black's last move: never captured with four plies left; with more the
// capture must be legal and threaten.
TEST(ForcedMateGenerators, GuardCaptureOfThePieceThatJustMoved)
{
    TMove list[TChessboard::FFM_LIST_CAPACITY];
    TPosition p("4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1", 5);
    TChessboard parent = p.node;
    p.node.m_pParent = &parent;
    p.node.m_lastMove = TMove{59, 35, 0, 0};
    p.node.m_nPliesLeft = 4;
    EXPECT_EQ(
        (p.node.AppendMovesThatCaptureFigureInBKNeighborhood<true, 2, true, false>(0, list, 248)),
        0);
    p.node.m_lastMove = TMove{59, 36, 0, 0};
    EXPECT_EQ(
        (p.node.AppendMovesThatCaptureFigureInBKNeighborhood<true, 2, true, false>(0, list, 248)),
        1);
}

// The probe along lines next to the black king: at 10 plies it gives up at once; a rook move
// onto the king's rank from afar that mates is found.
TEST(ForcedMateGenerators, LineProbeNextToTheKing)
{
    for (int plies : {10, 11}) {
        SCOPED_TRACE(plies);
        TPosition p("7k/6pp/8/8/8/8/8/R5K1 w - - 0 1", plies);
        EXPECT_EQ(
            (p.node.LookForQuickerMateOnlyAfterWhiteMajorFigureAttacksLineNearBlackKing<0, 9, true,
                                                                                        true>()),
            plies == 11);
    }
}

}  // namespace
