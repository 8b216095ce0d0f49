// Notation round trip over the perft trees: every legal move of every node, written by the
// system's own writers in the long and the short form, is read back by the move readers as the
// same move (squares and promotion), and so are the forms users type for it: capture marks,
// '=' before a promotion piece, castling with the letter O, pawn captures given by files only,
// check, mate and annotation marks and move numbers in a line of moves.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "board/support/line_of_play.h"
#include "board/support/move_kinds.h"
#include "board/support/perft_tree.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/notation/letters.h"
#include "chess/board/notation/move_readers.h"
#include "chess/search/threads/thread_info.h"

namespace {

const char* MoveKind(const TChessboard& node, const TMove& m)
{
    if (IsCastling(node, m)) return "castling";
    if (IsEnPassant(node, m)) return "en passant";
    if (m.PromotionType()) return CapturedSquare(node, m) >= 0 ? "capturing promotion" : "promotion";
    const bool pawn = (node.m_arBoard[m.from] & PT_MASK) == PT_PAWN;
    if (CapturedSquare(node, m) >= 0) return pawn ? "pawn capture" : "piece capture";
    return pawn ? "pawn move" : "piece move";
}

// Failures grouped by reader and move kind, with a count and the first example of each, so
// that a fault shows once with its smallest story instead of thousands of times.
class TMisreadings {
public:
    void Add(const std::string& reader, const TChessboard& node, const TMove& m,
             const std::string& text, const std::string& outcome)
    {
        TEntry& e = m_map[reader + ", " + MoveKind(node, m)];
        if (e.count++ == 0) e.example = node.GetFENCode(false) + " / \"" + text + "\": " + outcome;
    }
    bool empty() const { return m_map.empty(); }
    std::string Report() const
    {
        std::string text;
        for (const auto& [key, e] : m_map)
            text += key + ": " + std::to_string(e.count) + " times, first " + e.example + "\n";
        return text;
    }

private:
    struct TEntry {
        int count = 0;
        std::string example;
    };
    std::map<std::string, TEntry> m_map;
};

// The long form of a move the node made in its child slot, or the reader's verdict.
std::string RoundtripOutcome(const TChessboard& node, const TChessboard* child)
{
    if (!child) return "refused";
    if (child->m_pParent != &node) return "made on another node";
    char text[8];
    return std::string("made ") +
           child->m_lastMove.GetMoveDescription(text, node.m_arBoard[child->m_lastMove.from],
                                                false);
}

bool MadeTheMove(const TChessboard& node, const TChessboard* child, const TMove& m)
{
    return child && child->m_pParent == &node && child->m_lastMove == m;
}

// The forms a user types for the move, from the short form the system writes: 'x' for ':',
// the pawn capture "ed5" as "exd5", "=" before a promotion piece, castling with the letter O.
std::string TypedShortForm(const TChessboard& node, const TMove& m, std::string written)
{
    if (written == "0-0" || written == "0-0-0") {
        for (char& c : written)
            if (c == '0') c = 'O';
        return written;
    }
    for (char& c : written)
        if (c == ':') c = 'x';
    const bool pawn = (node.m_arBoard[m.from] & PT_MASK) == PT_PAWN;
    if (pawn && (m.from & 7) != (m.to & 7) && written[1] != 'x') written.insert(1, "x");
    if (m.PromotionType()) written.insert(written.size() - 1, "=");
    return written;
}

// Whether the move is the only legal pawn capture from its file to its target file with its
// promotion piece, so that the files alone ("ed", "exd", "edQ") name it.
bool FilesNameTheCapture(const TChessboard& node, const TMove& m, const TMove* moves, int count)
{
    if ((node.m_arBoard[m.from] & PT_MASK) != PT_PAWN || (m.from & 7) == (m.to & 7)) return false;
    int same = 0;
    for (int i = 0; i < count; ++i) {
        const TMove& o = moves[i];
        same += (node.m_arBoard[o.from] & PT_MASK) == PT_PAWN && (o.from & 7) == (m.from & 7) &&
                (o.to & 7) == (m.to & 7) && o.PromotionType() == m.PromotionType();
    }
    return same == 1;
}

std::string FilesOnlyForm(const TMove& m, bool mark)
{
    std::string text{(char)('a' + (m.from & 7))};
    if (mark) text += 'x';
    text += (char)('a' + (m.to & 7));
    if (m.PromotionType()) text += FigureLetter(m.PromotionType());
    return text;
}

// What the written short form of a figure move adds to tell it from its twins: nothing, the
// from-file, the from-rank or the whole from-square.
std::string Disambiguation(const TChessboard& node, const TMove& m, const std::string& written)
{
    const unsigned char type = node.m_arBoard[m.from] & PT_MASK;
    if (type == PT_PAWN || type == PT_KING) return "none";
    std::string squares;
    for (const char c : written.substr(1))
        if (c != ':' && c != '-') squares += c;
    if (squares.size() == 4) return "from-square";
    if (squares.size() == 3) return std::isdigit((unsigned char)squares[0]) ? "from-rank" : "from-file";
    return "none";
}

class TRoundTrip {
public:
    TMisreadings m_misreadings;
    uint64_t m_nTexts = 0;
    std::map<std::string, int> m_forms;  // short forms written, by their disambiguation

    void Visit(TChessboard& node, const TMove* moves, int count)
    {
        for (int i = 0; i < count; ++i) VisitMove(node, moves[i], moves, count);
    }

private:
    void VisitMove(TChessboard& node, const TMove& m, const TMove* moves, int count)
    {
        const TChessboard* written = MakeChild(node, m);
        if (!written) return;  // the walk reports it
        char shortText[16];
        written->GetMoveShortDesc(shortText);
        const std::string longText = written->GetMoveWithDescription().m_strDescription;
        const std::string typed = TypedShortForm(node, m, shortText);
        ++m_forms[Disambiguation(node, m, shortText)];

        // The written forms, one move at a time and in a line.
        ExpectMakeMove(node, m, longText, "MakeMove of the long form");
        ExpectMakeMove(node, m, shortText, "MakeMove of the short form");
        ExpectGetMove(node, m, longText, "GetMoveFromString of the long form");
        ExpectMakeMoves(node, m, longText, "MakeMoves of the long form");
        ExpectMakeMoves(node, m, shortText, "MakeMoves of the short form");

        // The forms users type.
        ExpectMakeMove(node, m, typed, "MakeMove of the typed short form");
        if (!IsCastling(node, m)) ExpectMakeMove(node, m, typed + "+", "MakeMove with a check mark");
        if (CapturedSquare(node, m) >= 0) {
            std::string longX = longText;
            longX[longX.find(':')] = 'x';
            ExpectMakeMove(node, m, longX, "MakeMove of the long form with x");
            ExpectGetMove(node, m, longX, "GetMoveFromString of the long form with x");
            ExpectMakeMoves(node, m, longX, "MakeMoves of the long form with x");
        }
        if (FilesNameTheCapture(node, m, moves, count)) {
            ExpectMakeMove(node, m, FilesOnlyForm(m, true), "MakeMove of files with x");
            ExpectMakeMove(node, m, FilesOnlyForm(m, false), "MakeMove of files alone");
        }
        if (node.IsWhiteToMove()) {
            ExpectMakeMoves(node, m, "1. " + typed + "!", "MakeMoves with a number and !");
            ExpectMakeMoves(node, m, "17." + typed + "#", "MakeMoves with a number and #");
        } else {
            ExpectMakeMoves(node, m, typed + "?!", "MakeMoves with ?!");
            ExpectMakeMoves(node, m, " " + typed + "+ ", "MakeMoves with + and blanks");
        }
    }

    void ExpectMakeMove(TChessboard& node, const TMove& m, const std::string& text,
                        const std::string& reader)
    {
        ++m_nTexts;
        const TChessboard* child = node.MakeMove(text.c_str(), nullptr);
        if (!MadeTheMove(node, child, m))
            m_misreadings.Add(reader, node, m, text, RoundtripOutcome(node, child));
    }

    void ExpectMakeMoves(TChessboard& node, const TMove& m, const std::string& text,
                         const std::string& reader)
    {
        ++m_nTexts;
        const TChessboard* child = node.MakeMoves<true>(text.c_str(), nullptr, nullptr, nullptr);
        if (!MadeTheMove(node, child, m))
            m_misreadings.Add(reader, node, m, text, RoundtripOutcome(node, child));
    }

    // Checked only, then checked and made in the child slot.
    void ExpectGetMove(TChessboard& node, const TMove& m, const std::string& text,
                       const std::string& reader)
    {
        for (const bool makeIt : {false, true}) {
            ++m_nTexts;
            std::string buffer = text;
            std::string outcome;
            try {
                const TMove read = node.GetMoveFromString(buffer.data(), makeIt);
                const TChessboard& slot = node.m_pStack->m_pBoards[node.m_nPliesLeft];
                if (!(read == m)) {
                    char t[8];
                    outcome = std::string("read ") + read.GetMoveDescription(t, 0, false);
                } else if (makeIt && !MadeTheMove(node, &slot, m)) {
                    outcome = "read, but the child slot holds " + RoundtripOutcome(node, &slot);
                }
            } catch (const ChessException& e) {
                outcome = std::string("threw ") + e.what();
            }
            if (!outcome.empty())
                m_misreadings.Add(reader + (makeIt ? " (made)" : ""), node, m, text, outcome);
        }
    }
};

TEST(NotationRoundTrip, EveryLegalMoveOfThePerftTreesReadsBack)
{
    TRoundTrip trip;
    WalkPerftPositions([&](TChessboard& node, const TMove* moves, int count) {
        trip.Visit(node, moves, count);
    });
    EXPECT_GT(trip.m_nTexts, 500000u);
    EXPECT_TRUE(trip.m_misreadings.empty()) << trip.m_misreadings.Report();
}

// The perft trees never need a from-rank or a whole from-square to tell pieces apart; these
// positions are built for it: twin pieces on one file or rank and four queens or knights on
// one target, pins that spare the disambiguation, pawns that promote onto one square from two
// sides and an en-passant capture open to two pawns. Walked two or three plies deep.
TEST(NotationRoundTrip, ComposedPositionsNeedEveryDisambiguation)
{
    struct TCase {
        const char* fen;
        int depth;
    } const cases[] = {
        {"4k3/8/8/1N3N2/8/1N3N2/8/R3K2R w KQ - 0 1", 2},
        {"r3k2r/8/1q3q2/8/1q3q2/8/8/3K4 b kq - 0 1", 2},
        {"r6k/8/r7/8/R7/8/8/R5K1 w - - 0 1", 3},
        {"4r1k1/8/8/8/8/1N6/4N3/4K3 w - - 0 1", 3},
        {"1n1n2k1/2P1P3/8/8/8/8/3p1p2/K3N3 w - - 0 1", 3},
        {"4k3/2p5/8/1P1P4/8/8/8/4K3 b - - 0 1", 3},
    };
    TRoundTrip trip;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen);
        WalkPerftTree(line.Root(), c.depth, [&](TChessboard& node, const TMove* moves, int count) {
            trip.Visit(node, moves, count);
        });
    }
    EXPECT_TRUE(trip.m_misreadings.empty()) << trip.m_misreadings.Report();
    for (const char* form : {"from-file", "from-rank", "from-square"})
        EXPECT_GT(trip.m_forms[form], 0) << form;
}

}  // namespace
