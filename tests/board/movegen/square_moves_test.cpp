// The targeted move lists against the plain move lists, at every node of the published perft
// trees: moves and captures onto each square, promotions and attacking moves must be exactly
// the legal (or pseudo-legal) moves they stand for, in the order each list promises, and no
// query may leave a byte of the node changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/support/held_pawn_cases.h"
#include "board/support/line_of_play.h"
#include "board/support/move_kinds.h"
#include "board/support/perft_tree.h"
#include "chess/board/core/chessboard.h"

namespace {

using B = TChessboard;

// A ranking byte no generator writes: the three-byte writers must leave it in place.
constexpr signed char kUntouched = 0x5A;

std::string SquareName(int sq)
{
    return {(char)('a' + (sq & 7)), (char)('1' + (sq >> 3))};
}

// The moves as a sorted text, for comparing sets of moves.
std::string SetText(const TChessboard& node, std::vector<TMove> moves)
{
    std::sort(moves.begin(), moves.end());
    return MovesText(node, moves.data(), (int)moves.size());
}

// Fills the caller's array with marked ranking bytes, calls the generator and returns what it
// wrote; fails the test when a ranking byte was written or the node changed.
template <class TCall>
std::vector<TMove> Listed(const TChessboard& node, TCall call)
{
    TMove out[64];
    for (TMove& m : out) m = TMove{0, 0, 0, kUntouched};
    const TChessboard before = node;
    const int n = call(out);
    EXPECT_EQ(std::memcmp(&node, &before, sizeof node), 0) << "the query changed the node";
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(out[i].ranking, kUntouched) << MovesText(node, &out[i], 1);
    return std::vector<TMove>(out, out + n);
}

// Every move of every piece of the side, pseudo-legal and without regard to the side's check
// state (the per-piece generators read it, so it is cleared on a copy); castling left out.
std::vector<TMove> SidePieceMoves(const TChessboard& node, bool white)
{
    TChessboard copy = node;
    (white ? copy.m_chWhiteKingChecker : copy.m_chBlackKingChecker) = NO_SQUARE;
    TMove moves[256];
    int n = 0;
    for (int sq = 0; sq < 64; ++sq)
        n += white ? copy.FindMoves4WhiteByIndex<false, false>((unsigned char)sq, moves + n)
                   : copy.FindMoves4BlackByIndex<false>((unsigned char)sq, moves + n);
    std::vector<TMove> all;
    for (int i = 0; i < n; ++i)
        if (!IsCastling(node, moves[i])) all.push_back(moves[i]);
    return all;
}

// Whether the side's check state leaves only the king to move onto t.
bool OnlyKing(const TChessboard& node, bool white, int t)
{
    const unsigned char c = white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker;
    const unsigned char k = white ? node.WhiteKingSquare() : node.BlackKingSquare();
    return c != NO_SQUARE && c != t && (c == 64 || !B::IsSquareBetween((unsigned char)t, k, c));
}

// Checks the order of a list: the kinds of the moving pieces come in the order of `kinds`
// (K king, P pawn, N knight, L line piece), and the promotions of one pawn move in the order
// of `promotions`; a single entry there means every promotion is of that type.
void ExpectOrder(const TChessboard& node, const std::vector<TMove>& moves, const char* kinds,
                 const std::vector<int>& promotions)
{
    const std::string order = kinds;
    size_t last = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        const int type = node.m_arBoard[moves[i].from] & PT_MASK;
        const char kind = type == PT_KING     ? 'K'
                          : type == PT_PAWN   ? 'P'
                          : type == PT_KNIGHT ? 'N'
                                              : 'L';
        const size_t at = order.find(kind);
        ASSERT_NE(at, std::string::npos) << MovesText(node, &moves[i], 1);
        EXPECT_GE(at, last) << "out of order: " << MovesText(node, &moves[i], 1);
        last = at;
        if (!moves[i].PromotionType() || promotions.size() == 1) continue;
        // The first of a group of promotions starts the fixed sequence.
        if (i > 0 && moves[i - 1].from == moves[i].from && moves[i - 1].to == moves[i].to) continue;
        ASSERT_LE(i + promotions.size(), moves.size()) << MovesText(node, &moves[i], 1);
        for (size_t j = 0; j < promotions.size(); ++j)
            EXPECT_EQ(moves[i + j].PromotionType(), promotions[j])
                << MovesText(node, &moves[i + j], 1);
    }
    if (promotions.size() == 1)
        for (const TMove& m : moves)
            if (m.PromotionType()) {
                EXPECT_EQ(m.PromotionType(), promotions[0]) << MovesText(node, &m, 1);
            }
}

const std::vector<int> kQRBN = {PT_QUEEN, PT_ROOK, PT_BISHOP, PT_KNIGHT};
const std::vector<int> kQNRB = {PT_QUEEN, PT_KNIGHT, PT_ROOK, PT_BISHOP};
const std::vector<int> kKnightOnly = {PT_KNIGHT};

// Moves onto each square that is empty or holds an enemy piece, both instances.
void CheckMovesOnto(const TChessboard& node, const std::vector<TMove>& legal)
{
    const bool white = node.IsWhiteToMove();
    const unsigned char own = white ? WHITE : BLACK;
    const unsigned char c = white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker;
    const std::vector<TMove> pseudo = SidePieceMoves(node, white);
    const int king = white ? node.WhiteKingSquare() : node.BlackKingSquare();
    for (int t = 0; t < 64; ++t) {
        if (node.m_arBoard[t] & own) continue;
        SCOPED_TRACE("moves onto " + SquareName(t));
        // Legal moves onto t, castling aside (the king lists only its steps). The en-passant
        // capture of a pawn that gives check is the one legal move left out: its target
        // square neither is the checker's square nor lies between king and checker, so the
        // check gate admits only the king.
        std::vector<TMove> expectLegal, expectPseudo;
        for (const TMove& m : legal)
            if (m.to == t && !IsCastling(node, m) &&
                !(IsEnPassant(node, m) && CapturedSquare(node, m) == c))
                expectLegal.push_back(m);
        for (const TMove& m : pseudo)
            if (m.to == t && (m.from == king || !OnlyKing(node, white, t)))
                expectPseudo.push_back(m);
        const signed char target = (signed char)t;
        const auto legalOn = Listed(node, [&](TMove* out) {
            return white ? node.FindMoves4WhiteOn<true, false>(target, out)
                         : node.FindMoves4BlackOn<true, false>(target, out);
        });
        const auto legalOn2 = Listed(node, [&](TMove* out) {
            return white ? node.FindMoves4WhiteOn<true, true>(target, out)
                         : node.FindMoves4BlackOn<true, true>(target, out);
        });
        const auto pseudoOn = Listed(node, [&](TMove* out) {
            return white ? node.FindMoves4WhiteOn<false, false>(target, out)
                         : node.FindMoves4BlackOn<false, false>(target, out);
        });
        EXPECT_EQ(SetText(node, legalOn), SetText(node, expectLegal));
        EXPECT_EQ(SetText(node, legalOn2), SetText(node, legalOn));
        EXPECT_EQ(SetText(node, pseudoOn), SetText(node, expectPseudo));
        ExpectOrder(node, legalOn, "NLPK", kQRBN);
        ExpectOrder(node, pseudoOn, "NLPK", kQRBN);
        if (!white) {
            // Built from the attacker lists: no en passant, and the king steps onto an empty
            // square only when a check leaves it the only mover.
            std::vector<TMove> expect;
            for (const TMove& m : legal)
                if (m.to == t && !IsEnPassant(node, m) && !IsCastling(node, m) &&
                    !(m.from == king && !node.m_arBoard[t] && !OnlyKing(node, false, t)))
                    expect.push_back(m);
            const auto onSquare =
                Listed(node, [&](TMove* out) { return node.FindMoves4BlackOnSquare(out, target); });
            EXPECT_EQ(SetText(node, onSquare), SetText(node, expect));
            ExpectOrder(node, onSquare, node.m_arBoard[t] ? "KPNL" : "PNLK", kQRBN);
        }
    }
}

// Captures on each enemy piece: the quick white list (pseudo-legal, en passant included) and
// the lists by the attackers (legal, one move per attacker).
void CheckSquareCaptures(const TChessboard& node, const std::vector<TMove>& legal)
{
    const bool white = node.IsWhiteToMove();
    const unsigned char enemy = white ? BLACK : WHITE;
    const unsigned char c = white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker;
    const int king = white ? node.WhiteKingSquare() : node.BlackKingSquare();
    const std::vector<TMove> pseudo = SidePieceMoves(node, white);
    for (int t = 0; t < 64; ++t) {
        if (!(node.m_arBoard[t] & enemy)) continue;
        SCOPED_TRACE("captures on " + SquareName(t));
        if (white) {
            std::vector<TMove> expect;
            for (const TMove& m : pseudo)
                if (CapturedSquare(node, m) == t) expect.push_back(m);
            const auto scanned = Listed(node, [&](TMove* out) {
                return node.FindCaptureMoves4White<false, false>(out, (char)t);
            });
            EXPECT_EQ(SetText(node, scanned), SetText(node, expect));
            ExpectOrder(node, scanned, "PNLK", kQNRB);
            if (node.m_bWhiteFigureSquaresValid) {
                const auto listed = Listed(node, [&](TMove* out) {
                    return node.FindCaptureMoves4White<false, true>(out, (char)t);
                });
                EXPECT_EQ(SetText(node, listed), SetText(node, expect));
                ExpectOrder(node, listed, "PNLK", kQNRB);
            }
        }
        // One legal capture per attacker, the king's without asking whether t is defended.
        const bool kingAdjacent =
            std::max(std::abs((king & 7) - (t & 7)), std::abs((king >> 3) - (t >> 3))) == 1;
        std::vector<TMove> withKing, withoutKing;
        for (const TMove& m : legal) {
            if (m.to != t || IsEnPassant(node, m) || (m.PromotionType() & ~PT_KNIGHT)) continue;
            (m.from == king ? withKing : withoutKing).push_back(m);
        }
        if (c != NO_SQUARE && c != t)
            withoutKing.clear();  // only the king may take
        else if (kingAdjacent)
            withKing = {TMove{(unsigned char)king, (unsigned char)t, 0, 0}};
        withKing.insert(withKing.end(), withoutKing.begin(), withoutKing.end());
        const auto exclKing = Listed(node, [&](TMove* out) {
            return white ? node.FindCaptureMoves4WhiteOn<B::EXCL_KING>((char)t, out)
                         : node.FindCaptureMoves4BlackOn<B::EXCL_KING>((char)t, out);
        });
        EXPECT_EQ(SetText(node, exclKing), SetText(node, withoutKing));
        ExpectOrder(node, exclKing, "KPNL", kKnightOnly);
        if (white) {
            const auto inclKing = Listed(node, [&](TMove* out) {
                return node.FindCaptureMoves4WhiteOn<B::INCL_KING>((char)t, out);
            });
            EXPECT_EQ(SetText(node, inclKing), SetText(node, withKing));
            ExpectOrder(node, inclKing, "KPNL", kKnightOnly);
        }
    }
    if (white) {
        // The captures next to the black king are those on each black piece there.
        std::vector<TMove> expect;
        const int bk = node.BlackKingSquare();
        for (const TMove& m : pseudo) {
            const int s = CapturedSquare(node, m);
            if (s >= 0 && s != bk &&
                std::max(std::abs((bk & 7) - (s & 7)), std::abs((bk >> 3) - (s >> 3))) == 1)
                expect.push_back(m);
        }
        const auto around = Listed(
            node, [&](TMove* out) { return node.FindMovesThatCaptureInBKNeighborhood(out); });
        EXPECT_EQ(SetText(node, around), SetText(node, expect));
    }
}

// White's queen promotions, and the moves after which White attacks each square, compared
// with the same question asked of the child node the move makers build.
void CheckWhiteLists(TChessboard& node, const std::vector<TMove>& legal)
{
    std::vector<TMove> promotions;
    for (const TMove& m : legal)
        if (m.PromotionType() == PT_QUEEN) promotions.push_back(m);
    // Pawn by pawn from a7, each as push, capture towards a, capture towards h.
    std::stable_sort(promotions.begin(), promotions.end(), [](const TMove& a, const TMove& b) {
        const auto key = [](const TMove& m) {
            return m.from * 3 + (m.to - m.from == 8 ? 0 : m.to - m.from == 7 ? 1 : 2);
        };
        return key(a) < key(b);
    });
    const auto all =
        Listed(node, [&](TMove* out) { return node.FindMoves4WhiteThatPromote<true>(out); });
    EXPECT_EQ(MovesText(node, all.data(), (int)all.size()),
              MovesText(node, promotions.data(), (int)promotions.size()));

    uint64_t attacks[256];
    for (size_t i = 0; i < legal.size(); ++i) {
        const TChessboard* child = MakeChild(node, legal[i]);
        ASSERT_NE(child, nullptr);
        attacks[i] = 0;
        unsigned char list[32];
        for (int t = 0; t < 64; ++t)
            if (child->IsSquareAttackedByWhite3<B::INCL_KING, B::EXCL_PINNED, B::ONE_IS_ENOUGH,
                                                B::EXCL_BATTERIES>((char)(t & 7), (char)(t >> 3),
                                                                   list))
                attacks[i] |= uint64_t{1} << t;
    }
    for (int t = 0; t < 64; ++t) {
        std::vector<TMove> expect;
        for (size_t i = 0; i < legal.size(); ++i)
            if (attacks[i] >> t & 1) expect.push_back(legal[i]);
        TMove out[256];
        const TChessboard before = node;
        const int n =
            node.FindMoves4WhiteThatAttack<B::INCL_KING, B::EXCL_PINNED>(out, (unsigned char)t);
        ASSERT_EQ(std::memcmp(&node, &before, sizeof node), 0);
        EXPECT_EQ(MovesText(node, out, n), MovesText(node, expect.data(), (int)expect.size()))
            << "attacking " << SquareName(t);
        // Whole records are copied from a list whose ranking bytes are cleared first.
        for (int i = 0; i < n; ++i) EXPECT_EQ(out[i].ranking, 0);
    }
}

TEST(SquareMoves, AgreeWithTheLegalMovesOverThePerftTrees)
{
    WalkPerftPositions([](TChessboard& node, const TMove* moves, int count) {
        const std::vector<TMove> legal(moves, moves + count);
        CheckMovesOnto(node, legal);
        CheckSquareCaptures(node, legal);
        if (node.IsWhiteToMove()) CheckWhiteLists(node, legal);
    });
}

// Black's moves onto a square, legal or pseudo-legal, counted.
template <bool Legal>
int BlackMovesOnto(const TChessboard& b, const char* target)
{
    TMove out[32];
    return b.FindMoves4BlackOn<Legal, false>(SquareChar(target), out);
}
int LegalOntoE3(const TChessboard& b) { return BlackMovesOnto<true>(b, "e3"); }
int PseudoOntoE3(const TChessboard& b) { return BlackMovesOnto<false>(b, "e3"); }
int LegalOntoD3(const TChessboard& b) { return BlackMovesOnto<true>(b, "d3"); }
int LegalOntoE1(const TChessboard& b) { return BlackMovesOnto<true>(b, "e1"); }

// A black pawn held by the no-advance mark has no piece count, yet it takes onto a square as a
// pawn does, also where it is Black's only pawn; it never pushes.
TEST(SquareMoves, AHeldPawnTakesOntoASquareButNeverPushes)
{
    const THeldPawnCase cases[] = {
        {"takes a knight", "4k3/8/8/8/3p4/4N3/8/K7 b - - 0 1", "d4", LegalOntoE3, 1, 1},
        {"takes a knight, pseudo-legal", "4k3/8/8/8/3p4/4N3/8/K7 b - - 0 1", "d4", PseudoOntoE3,
         1, 1},
        {"no push", "4k3/8/8/8/3p4/4N3/8/K7 b - - 0 1", "d4", LegalOntoD3, 1, 0},
        {"promotes by taking a rook", "4k3/8/8/8/8/8/3p4/K3R3 b - - 0 1", "d2", LegalOntoE1, 4, 4},
    };
    ExpectPlainAndHeldAnswers(cases);
}

}  // namespace
