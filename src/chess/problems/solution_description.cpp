// The readable description of a solution: one walk over the solution tree from White's key
// moves down to the mates, written as it goes. Continuations come from what the registers
// already know, from short-mate tests and, where nothing else answers, from a search of the
// node; a subtree that cannot be described (a position repeats) is cut back out by its caller.
#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "chess/board/core/chessboard.h"
#include "chess/online/lichess_client.h"
#include "chess/problems/problem.h"
#include "chess/problems/solution_description.h"
#include "chess/registers/global/global_register.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"

uint64_t g_nSolutionDetailsMaxMB = 1;
bool g_bSolutionDetailsSkipShortMatesFromGlobReg = true;
bool g_bSolutionDetailsSkipShortMatesFromTempReg = true;
bool g_bSolutionDetailsSearchForAll = false;

namespace {

using mate_search::GenerateWhiteMoves;
using mate_search::MOVE_LIST_CAPACITY;

constexpr int kMoveRoom = MOVE_LIST_CAPACITY + 2;

// The move's long notation in the position before it; an en-passant capture is written with
// "-" (its target square is empty).
std::string MoveText(const TChessboard& before, const TMove& move)
{
    if (move.IsNull()) return "-";
    char buf[16];
    return move.GetMoveDescription(buf, before.m_arBoard[move.from], before.m_arBoard[move.to] != 0);
}

uint16_t MoveNumber(const TChessboard& node) { return (uint16_t)((node.m_nTaskPlies - node.m_nPliesLeft) / 2 + 1); }

std::string Tabs(int n) { return n > 0 ? std::string((std::size_t)n, '\t') : std::string(); }

// " N. move": a white move with its number.
std::string WhiteMoveText(const TChessboard& node, const TMove& move)
{
    return " " + std::to_string(MoveNumber(node)) + ". " + MoveText(node, move);
}

unsigned char LegalWhiteMoves(const TChessboard& node, TMove* moves)
{
    const unsigned char n = GenerateWhiteMoves(node, moves);
    return node.FilterOutIllegalWhiteMoves(moves, n);
}

// Black's defences: the evasions in check, else every piece's moves and, in one-colour play,
// the pass of the black king.
unsigned char LegalDefences(const TChessboard& node, TMove* moves)
{
    unsigned char n = mate_search::GenerateBlackMoves(node, moves);
    n = node.FilterOutIllegalBlackMoves<false>(moves, n);
    if (node.m_chBlackKingChecker == NO_SQUARE && (node.m_byFlags & 3))
        moves[n++] = TMove{node.BlackKingSquare(), node.BlackKingSquare(), 0, 0};
    return n;
}

TChessboard* WhiteMoveOn(const TChessboard& node, TMove move, TChessboard& local)
{
    TChessboard* child = node.MakeChildCopy(local);
    move.promotion &= 0x1F;
    return child->MakeWhiteMove<1, false, false>(move) ? child : nullptr;
}

TChessboard* BlackMoveOn(const TChessboard& node, TMove move, TChessboard& local)
{
    TChessboard* child = node.MakeChildCopy(local);
    return child->MakeBlackMove<1, false, false>(move, false) != 0 ? child : nullptr;
}

// The men on the board, both kings included. A black pawn held by the no-advance mark has no
// piece count but stands on the board: a count that left it out would let an eight-man board
// through to the tablebase, which holds boards of seven men at most.
int Men(const TChessboard& node)
{
    int men = 2 + node.HeldBlackPawnCount();
    for (unsigned char c : node.m_arPieceCount) men += c;
    return men;
}

bool MatesInOne(const TChessboard& node) { return node.FindMoveThatMates<0, 0, true>() != 0; }

// Every mate in one of the node, each once, in the order the mate-in-one finder lists them
// into `mates` (room for 255 moves) through the thread record.
unsigned char ListMatesInOne(const TChessboard& node, TMove* mates)
{
    TThreadInfo& info = node.GetThreadInfo();
    TMove* const kept = info.m_pMateInOneList;
    info.m_pMateInOneList = mates;
    const unsigned char count = node.FindMoveThatMates<2, 0, true>();
    info.m_pMateInOneList = kept;
    return count;
}

// The mate marks of a mating move: "x", and the model or ideal mate.
std::string MateMarks(const TChessboard& node, const TMove& move)
{
    const unsigned char check = node.IsCheck<true, true>(move);
    if (check < 3) return std::string();
    return check == 4 ? "x model mate" : check >= 5 ? "x ideal mate" : "x";
}

std::string BoardKey(const TChessboard& node) { return std::string((const char*)node.m_arBoard, 64); }

bool SameMove(const TMove& a, const TMove& b) { return a == b; }

// The short-mate tests of VerifyShortMate: White's move made, Black to move on `child`.
bool MatesWithin(const TChessboard& child, unsigned char mode)
{
    switch (mode) {
    case 1: return child.IsImmediateMateAfterAnyDefence();
    case 2: return child.FindMoveThatMatesInTwoMovesAfterAnyDefence();
    case 3: return child.LookForQuickerMateAfterAnyBlackResponse<0, 5, true, false>();
    case 4: return child.LookForQuickerMateAfterAnyBlackResponse<0, 7, true, false>();
    case 5: return child.LookForQuickerMateAfterAnyBlackResponse<0, 9, true, false>();
    case 6: return child.LookForQuickerMateAfterAnyBlackResponse<0, 11, true, false>();
    default: return child.LookForQuickerMateAfterAnyBlackResponse<0, 13, true, false>();
    }
}

// Counts up for the length of a scope.
struct TNesting {
    explicit TNesting(unsigned char& counter) : m_counter(counter) { ++m_counter; }
    ~TNesting() { --m_counter; }
    unsigned char& m_counter;
};

// What the register look-ups of a white node found: a known continuation with its mate depth
// in plies, whether the continuation is settled (no tablebase filter, no search of other
// moves), whether a global register read for the node answered that White does not mate, and
// the mating moves the temporary register proves.
struct TRegisterKnowledge {
    TMove move{0, 0, 0, 0};
    bool hasMove = false;
    uint16_t depth = 0;
    bool decided = false;
    bool noMate = false;
    unsigned char mateCount = 0;
    TMove mates[kMoveRoom];
};

// The look-ups restricted to plain registers while a quicker-mate search that accepts longer
// register mates runs on the thread.
bool RestrictedGlobalRegisterMode(const TChessboard& node)
{
    return node.GetThreadInfo().QuickerMateAcceptsRegisterMatesBeyondDepth();
}

// The global registers, then the temporary register, on a white node with five or more plies
// left. A mate shorter than the line that a register proves (with the option that skips such
// mates) is written with its mark, and the node ends with 2; otherwise 0 and `known` filled.
char LookUpRegisters(const TChessboard& node, std::string& text, TRegisterKnowledge& known)
{
    const uint16_t r = node.m_nPliesLeft;
    const bool restricted = RestrictedGlobalRegisterMode(node);
    if (node.CanUseGlobalRegister() && g_globalRegisters) {
        TGlobalRegister* reg = (node.m_wState & 0x800) ? g_globalRegisters->GetRegister<0, true, true, false>(node)
                                                       : g_globalRegisters->GetRegister<1, true, true, false>(node);
        const TChessboard::TGlobalRegisterPtr<false, true, true> pinned(reg);
        if (reg && reg != GR_REGISTER_BEING_LOADED) {
            if (restricted && reg->m_nStorageForm != TGlobalRegister::SF_PLAIN) {
                known.decided = true;
            } else if (const short d = reg->IsMate(node); d >= 0) {
                // An undetermined value (-1) is no answer: the node is described as without it.
                // Read as a mate depth it would count as a mate shorter than the line, and the
                // node would end with a false " (#1)" after whatever move the registers name.
                known.decided = true;
                known.noMate = d == 0;
                if (d != 0) {
                    // The register's mating move: first through the registers the move makers
                    // found for the positions after Black's answers, then asking the global
                    // registers about every answer, with a mate in one after it.
                    TMove mate =
                        node.FindMoveThatMatesByTempReg<true, 0, false, true, false, false>(nullptr, nullptr, 0).move;
                    if (mate.IsNull())
                        mate = node.FindMoveThatMatesByTempReg<true, 1, false, true, true, false>(nullptr, nullptr, 0)
                                   .move;
                    if (d < r) {
                        if (!mate.IsNull() && g_bSolutionDetailsSkipShortMatesFromGlobReg) {
                            text += WhiteMoveText(node, mate) + " (#" + std::to_string(d / 2 + 1) + ")";
                            return 2;
                        }
                    } else {
                        known.move = mate;
                        known.hasMove = !mate.IsNull();
                        known.depth = (uint16_t)d;
                        known.decided = d == r && known.hasMove;
                    }
                }
            }
        }
    }
    if (node.m_nTaskPlies < 10 || !node.IsComparable()) return 0;
    const short e = node.IsMateByTempReg<false, 0, true, true>(0xFFFF);
    if (e <= 0) return 0;
    if (!restricted) {
        // The mating moves the temporary register itself proves: after every answer, the
        // register or a mate in one; then also a register-proven move after an answer.
        auto mate = node.FindMoveThatMatesByTempReg<false, 1, true, true, false, false>(known.mates, &known.mateCount, 0);
        if (mate.move.IsNull())
            mate = node.FindMoveThatMatesByTempReg<false, 1, true, true, false, true>(known.mates, &known.mateCount, 0);
        if (!mate.move.IsNull()) {
            if (e < r && g_bSolutionDetailsSkipShortMatesFromTempReg) {
                text += WhiteMoveText(node, mate.move) + " (#" + std::to_string(std::min<int>(mate.depth, e) / 2 + 1) +
                        " or fewer)";
                return 2;
            }
            if (e == r && r >= 16) {
                known.move = mate.move;
                known.hasMove = true;
            }
        }
    }
    known.depth = (uint16_t)e;
    return 0;
}

}  // namespace

template <bool bDtz>
int TChessboard::FilterOutNonWinningMovesBySyzygy(TMove* moves, int count, int* known) const
{
    static_assert(!bDtz, "only the description's filter is built");
    *known = 0;
    const TProblem* problem = m_pProblem;
    const bool inUse = LichessLevelsInUse(problem) > 0 || (problem && (problem->m_nOptLichessLevels > 0 || problem->m_shSyzygyLevels > 0));
    if (!inUse || Men(*this) > 7) return count;
    TChessboard copy = *this;
    const bool covered = RestrictedGlobalRegisterMode(*this) ? (bool)copy.ShouldUseGlobalRegister<2, false>()
                                                            : (bool)copy.ShouldUseGlobalRegister<0, false>();
    if (covered) return count;
    CheckPositionInLichessDatabase<false>(nullptr);
    TLiChessMoveMap verdicts;
    const auto details = CLiChess::TryGetLichessPosDetails(this);
    if (!details || !CLiChess::TranslateLiChessPosDetails(details.get(), verdicts, this)) return count;
    return FilterOutNonWinningMoves<false>(moves, count, verdicts, known);
}

template int TChessboard::FilterOutNonWinningMovesBySyzygy<false>(TMove*, int, int*) const;

template <int Reserved1, bool Reserved2, bool Reserved3, bool Reserved4>
short TChessboard::IsMateByRegisters(bool* fromTempReg) const
{
    if (fromTempReg) *fromTempReg = false;
    if (MatesInOne(*this)) return 1;
    // The global registers: the register the move makers found for the node, or, inside a
    // deep black-move-ordering probe, the register of a small position, loaded if need be. The
    // register taken answers only where the position may use the precalculated data.
    const bool probe = short_mates::SmallPositionInDeepBlackOrdering(*this);
    if (((m_wState & 0x800) || probe) && g_globalRegisters) {
        TGlobalRegister* reg = (m_wState & 0x800) ? g_globalRegisters->GetRegister<0, true, true, false>(*this)
                                                  : g_globalRegisters->GetRegister<1, true, true, false>(*this);
        const TGlobalRegisterPtr<false, true, true> pinned(reg);
        const bool answers = reg && reg != GR_REGISTER_BEING_LOADED && CanUseGlobalRegister();
        const short value = answers ? reg->IsMate(*this) : -1;
        if (value >= 0) return value;
    }
    // Near the leaves the look-up itself answers only inside a quicker-mate search with an
    // extension; otherwise it gives -2, which counts as nothing known.
    if (m_nTaskPlies < 10 || !IsComparable()) return -1;
    const short answer = IsMateByTempReg<false, 0, true, true>(0xFFFF);
    if (answer == -2 || (answer == -1 && m_byMode == 2)) return -1;
    if (fromTempReg) *fromTempReg = true;
    if (answer > 0) return answer;
    return answer == -3 ? -1 : 0;
}

template short TChessboard::IsMateByRegisters<1, false, false, false>(bool*) const;

unsigned char TChessboard::SortBlackMovesInSolDetails(TMove* moves, unsigned char count) const
{
    unsigned char legal = 0;
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* child = BlackMoveOn(*this, moves[i], local);
        if (!child) {
            moves[i].ranking = 127;
            continue;
        }
        ++legal;
        bool fromTemp = false;
        const short d = child->IsMateByRegisters<1, false, false, false>(&fromTemp);
        int rank = d == 0 ? -127 : d < 0 ? -126 : d > 504 ? 126 : 125 - d / 2;
        if (fromTemp && rank >= -125) --rank;
        moves[i].ranking = (signed char)rank;
    }
    std::stable_sort(moves, moves + count, TMove::RankingComparerLess);
    return legal;
}

std::string TProblem::TrimMovesForRearrange(const std::string& segment)
{
    if (segment.empty() || segment[0] == '\t' || segment.rfind("\n\t", 0) == 0 || segment.rfind("1. ...", 0) == 0 ||
        segment.rfind("\n1. ..", 0) == 0)
        return segment;
    // The number of the white move that follows the defence: the first number with a period
    // at the segment's start or after a blank.
    int value = -1;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (!std::isdigit((unsigned char)segment[i]) || (i > 0 && segment[i - 1] != ' '))
            continue;
        std::size_t j = i;
        int number = 0;
        while (j < segment.size() && std::isdigit((unsigned char)segment[j])) number = number * 10 + (segment[j++] - '0');
        if (j < segment.size() && segment[j] == '.') {
            value = number;
            break;
        }
        i = j;
    }
    if (value <= 0) return segment;
    const bool newLine = segment[0] == '\n';
    return std::string(newLine ? "\n" : "") + Tabs(2 * value - 4) + std::to_string(value - 1) + ". ..." +
           (newLine ? segment.substr(1) : segment);
}

char TProblem::VerifyShortMate(std::string& text, unsigned char& written, TChessboard* node, TMove move,
                               unsigned char mode)
{
    TNesting nesting(m_nShortMateVerifyDepth);
    if (mode > 7) return 0;
    TChessboard local;
    TChessboard* child = WhiteMoveOn(*node, move, local);
    if (!child) return 0;
    if (mode == 0) {
        if (child->m_chBlackKingChecker == NO_SQUARE || child->FindOneValidMove4BlackWhenChecked()) return 0;
        text += WhiteMoveText(*node, move) + "x";
        ++written;
        return 2;
    }
    if (!MatesWithin(*child, mode)) return 0;
    const int n = MoveNumber(*node);
    if (written > 0) text += "\n" + Tabs(2 * n - 3);
    text += WhiteMoveText(*node, move);
    ++written;
    const int mateMoves = mode + 1;
    if (2 * mateMoves > node->m_nPliesLeft) {
        m_vecDescriptionItems.resize((std::size_t)(node->m_nTaskPlies - node->m_nPliesLeft));
        m_vecDescriptionItems.push_back(move);
        PrepareSolutionDescription(child, text);
        return 1;
    }
    text += " (#" + std::to_string(mateMoves) + ")";
    return 2;
}

char TProblem::PrepareSolutionDescription(TChessboard* node, std::string& text)
{
    // Node entry.
    if (m_nStopLevel.load() == 3) {
        if (text.size() < 8 || text.compare(text.size() - 8, 8, " stopped") != 0) text += " stopped";
        return 1;
    }
    if (text.size() >= g_nSolutionDetailsMaxMB * 1048576ull) {
        text += " max.file size exceeded";
        return 1;
    }
    const uint16_t r = node->m_nPliesLeft;
    const int n = MoveNumber(*node);
    const std::size_t lineLength = (std::size_t)(node->m_nTaskPlies - r);
    TMove moves[kMoveRoom];

    if (!node->IsWhiteToMove()) {
        // Black node.
        if (n >= m_nSolutionDetailsMoves) return 1;
        unsigned char count = LegalDefences(*node, moves);
        count = node->SortBlackMovesInSolDetails(moves, count);
        if (count == 0) return 1;
        std::vector<std::pair<std::size_t, std::size_t>> plain, special;
        unsigned char shown = 0;
        for (unsigned char i = 0; i < count; ++i) {
            TChessboard local;
            TChessboard* child = BlackMoveOn(*node, moves[i], local);
            if (!child) continue;
            if (child->CheckPositionRepetition()) return 0;
            const uint16_t rest = child->m_nPliesLeft;
            if ((rest >= 2 && MatesInOne(*child)) ||
                (rest >= 4 && short_mates::MateInTwoWithinThreePlies(*child)))
                continue;
            m_vecDescriptionItems.resize(lineLength);
            m_vecDescriptionItems.push_back(moves[i]);
            const std::size_t start = text.size();
            if (shown++ == 0) text += " " + MoveText(*node, moves[i]);
            else text += "\n" + Tabs(2 * n - 2) + std::to_string(n) + ". ..." + MoveText(*node, moves[i]);
            const char result = PrepareSolutionDescription(child, text);
            if (result == 0) return 0;
            (result == 2 ? special : plain).push_back({start, text.size()});
            if (plain.size() > 256 || special.size() > 256) break;
        }
        // Defences that were developed come before those that ended early with a short mate.
        if (!plain.empty() && !special.empty() && special.front().first < plain.front().first) {
            std::sort(plain.begin(), plain.end());
            std::sort(special.begin(), special.end());
            std::string rebuilt;
            auto add = [&](const std::pair<std::size_t, std::size_t>& segment, bool last) {
                std::string part = text.substr(segment.first, segment.second - segment.first);
                if (!rebuilt.empty() && rebuilt.back() == '\n' && !part.empty() && part[0] == '\n') part.erase(0, 1);
                rebuilt += TrimMovesForRearrange(part);
                if (!last && (rebuilt.empty() || rebuilt.back() != '\n')) rebuilt += "\n";
            };
            for (const auto& segment : plain) add(segment, false);
            for (std::size_t i = 0; i < special.size(); ++i) add(special[i], i + 1 == special.size());
            text.resize(special.front().first);
            text += rebuilt;
        }
        return 1;
    }

    if (r <= 1) {
        // The last move: every mate.
        TMove mates[256];
        const unsigned char count = ListMatesInOne(*node, mates);
        for (unsigned char i = 0; i < count; ++i) text += WhiteMoveText(*node, mates[i]) + MateMarks(*node, mates[i]);
        return 1;
    }

    // White node. Short mates end the line with an example.
    if (node->FindMoveThatMates<1, 0, true>()) {
        text += " #1 e.g. " + MoveText(*node, node->GetThreadInfo().m_quickMateMove) + "x";
        return 1;
    }
    // A mate in two: the two-move finder on a copy of the node cut to three plies, as the black
    // node tests the positions after its defences, in the form that leaves the mate's first
    // move in the thread record (the form the black node uses may answer from the temporary
    // register, which names no move).
    if (r >= 5 && short_mates::TwoMoveTestWithin<1, 0, 0>(*node, 3)) {
        text += " #2 e.g. " + MoveText(*node, node->GetThreadInfo().m_quickMateMove);
        return 1;
    }
    TMove moves0[kMoveRoom];
    const unsigned char all = LegalWhiteMoves(*node, moves0);

    // What the registers already know: a short mate ends the node with its mark, a mate of the
    // line's length names its move.
    TRegisterKnowledge known;
    if (r >= 5) {
        const char ended = LookUpRegisters(*node, text, known);
        if (ended) return ended;
    }

    // The candidates: the temporary register's mating moves when it knows several, the known
    // continuation alone when it is sure, else every legal move.
    unsigned char count = all;
    std::copy(moves0, moves0 + all, moves);
    if (r >= 10 && known.mateCount >= 2) {
        count = known.mateCount;
        std::copy(known.mates, known.mates + count, moves);
    }
    const bool knownFixed = known.hasMove && (known.depth == r || known.decided);
    if (knownFixed) {
        moves[0] = known.move;
        count = 1;
    }
    if (!known.decided && r >= 14) {
        int quicker = 0;
        const int kept = node->FilterOutNonWinningMovesBySyzygy<false>(moves, count, &quicker);
        if (quicker > 0) {
            const unsigned char length = (unsigned char)moves[0].ranking;
            text += WhiteMoveText(*node, moves[0]) +
                    (length == 255 ? std::string(" (short mate)") : " (#" + std::to_string(length) + " or fewer)");
            return 2;
        }
        known.decided = kept < count;
        count = (unsigned char)kept;
    }
    // Another continuation is looked for after one was written only when the temporary
    // register knows several mating moves.
    auto enough = [&](unsigned char written) { return written > 0 && known.mateCount < 2; };

    // The explicit short search.
    unsigned char written = 0;
    char result = 1;
    for (int round = 0; round < 2; ++round) {
        const unsigned char mode = (r == 3 && round == 0) ? 1 : 2;
        if (round == 1 && !(r == 3 && written == 0)) break;
        for (unsigned char i = 0; i < count; ++i) {
            const char verdict = VerifyShortMate(text, written, node, moves[i], mode);
            if (verdict > 1) return verdict;
        }
    }
    // Any mate the short search wrote ends the node, also when the last candidate wrote
    // nothing. Going on would write the mates again as continuations when the temporary
    // register knows two or more mating moves (the tries of the continuations find the same
    // short mates), and would put a logged-position remark after the last mate's line, where it
    // reads as said of that line.
    if (written > 0) return 1;

    // A position already described.
    const std::string key = BoardKey(*node);
    const auto logged = m_mapDescriptionItems.find(key);
    if (logged != m_mapDescriptionItems.end() && logged->second.size() + 1 < lineLength) {
        m_vecDescriptionItems.resize(lineLength);
        const std::vector<TMove>& stored = logged->second;
        std::size_t diff = 0;
        while (diff < stored.size() && SameMove(stored[diff], m_vecDescriptionItems[diff])) ++diff;
        if (diff == stored.size()) {
            text += " already logged.\n";
            return 1;
        }
        text += " the same pos.as after";
        // The stored moves from the difference on, replayed from the common ancestor.
        const TChessboard* ancestor = node;
        for (std::size_t up = lineLength; up > diff && ancestor->m_pParent; --up) ancestor = ancestor->m_pParent;
        TChessboard board = *ancestor;
        for (std::size_t i = diff; i < stored.size(); ++i) {
            text += " ";
            if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ". ";
            text += MoveText(board, stored[i]);
            TChessboard next = board;
            next.m_pParent = nullptr;
            next.m_pStack = nullptr;
            TMove move = stored[i];
            const bool made = (board.m_arBoard[move.from] & WHITE) ? next.MakeWhiteMove<1, false, false>(move)
                                                                   : next.MakeBlackMove<1, false, false>(move, false) != 0;
            if (made) board = next;
        }
        return 1;
    }

    // Continuations the registers prove, then the deeper short mates.
    auto writeContinuation = [&](TChessboard* child, const TMove& move) {
        const std::size_t start = text.size();
        if (written > 0) text += "\n" + Tabs(2 * n - 3);
        m_vecDescriptionItems.resize(lineLength);
        m_vecDescriptionItems.push_back(move);
        text += WhiteMoveText(*node, move);
        const char childResult = PrepareSolutionDescription(child, text);
        if (childResult == 0) {
            text.resize(start);
            return false;
        }
        ++written;
        if (childResult >= 2) result = 2;
        m_vecDescriptionItems.resize(lineLength);
        m_mapDescriptionItems[key] = m_vecDescriptionItems;
        return true;
    };
    // The second pass accepts every candidate the first one did: it writes only the others, so
    // that no continuation stands twice.
    bool writtenInPassOne[256] = {};
    for (int pass = 1; pass <= 2 && !enough(written); ++pass) {
        for (unsigned char i = 0; i < count; ++i) {
            if (pass == 2 && writtenInPassOne[i]) continue;
            TChessboard local;
            TChessboard* child = WhiteMoveOn(*node, moves[i], local);
            if (!child) continue;
            const int16_t proven = pass == 1
                                       ? child->IsMateByRegistersAfterAllBlackAnswers<1, false, false, false, false, false>(0)
                                       : child->IsMateByRegistersAfterAllBlackAnswers<1, true, false, false, false, false>(0);
            if (proven <= 0) continue;
            const int k = std::min(r / 2 + 1, 6);
            bool done = false;
            if (m_nShortMateVerifyDepth == 0 && !known.decided && !(node->m_wState2 & 0x4) && k >= 3) {
                // A candidate whose try wrote a mate is done: a short mate stands with its mark
                // " (#M)" and makes the node's result 2, a mate of the line's length was
                // described in full. Its full line is not written after the mark (that would
                // list the same move twice, once as a short mate and once developed), and the
                // other candidates go on, as after any written continuation. Its tries end with
                // the first that wrote: a longer mode finds the same mate again (a mate within
                // some moves is one within more) and would write the same line a second time.
                char tried = 0;
                for (int mode = 3; mode <= k && !enough(written) && tried == 0; ++mode)
                    tried = VerifyShortMate(text, written, node, moves[i], (unsigned char)mode);
                if (tried == 2) result = 2;
                done = tried > 0;
            }
            if (!done) {
                if (written > 0 && !g_bSolutionDetailsSearchForAll && r > 13) continue;
                done = writeContinuation(child, moves[i]);
            }
            if (pass == 1) writtenInPassOne[i] = done;
        }
    }

    // Nothing written: the deeper short mates over all moves, where nothing decided the node.
    if (written == 0 && !known.decided && !(node->m_wState2 & 0x4) && count > 0) {
        // A candidate an earlier mode wrote is not tried again: it mates within the longer
        // mode as well, and its line would stand twice.
        bool writtenByShortMate[256] = {};
        for (unsigned char mode = 3; mode <= 6; ++mode) {
            // Every other candidate of the mode is tried: each one that mates as soon is written
            // with its mark, and a short mate makes the node's result 2.
            for (unsigned char i = 0; i < count; ++i) {
                if (writtenByShortMate[i]) continue;
                const char verdict = VerifyShortMate(text, written, node, moves[i], mode);
                writtenByShortMate[i] = verdict > 0;
                if (verdict > 1) result = 2;
            }
            if (mode < 6 ? enough(written) : written > 0) break;
        }
    }
    // Still nothing: the known continuation, else a search of the node. A node that the
    // tablebase decided, or a packed register that was not read, goes on here too: what decided
    // it skips only the short-mate tries, and its continuation is still to be written. A node a
    // global register answered as no mate is not searched: the register is the answer (a node
    // with a register answer gets no search of its own), and a search would only prove again
    // that nothing mates, at the cost of a full search of the line.
    if (written == 0 && m_nStopLevel.load() != 3 && !known.noMate) {
        TMoves<TMove> found;
        if (knownFixed) {
            found.push_back(known.move);
        } else {
            // The search runs on a copy outside the thread's board stack: it makes its
            // children in the slot below the node's, where a copy in that slot would be
            // overwritten by its own first child.
            TChessboard copy;
            // The thread record comes back on every way out: a failed search goes on to
            // the caller, which may run the description again.
            struct TRestoreThreadInfo {
                TThreadInfo& info;
                const TThreadInfo saved;
                ~TRestoreThreadInfo() { info = saved; }
            } restore{node->GetThreadInfo(), node->GetThreadInfo()};
            if (known.depth > 0 && known.depth < r) {
                copy = *node;
                copy.FindMate<false>(known.depth, &found, false, false, false, false, false, 1);
            }
            if (found.empty()) {
                copy = *node;
                copy.FindMate<false>(r, &found, false, false, false, false, false, 1);
            }
        }
        if (!found.empty()) {
            m_vecDescriptionItems.resize(lineLength);
            m_mapDescriptionItems[key] = m_vecDescriptionItems;
        }
        for (const TMove& move : found) {
            TChessboard childLocal;
            TChessboard* child = WhiteMoveOn(*node, move, childLocal);
            if (!child) continue;
            if (written > 0) text += "\n" + Tabs(2 * n - 3);
            m_vecDescriptionItems.resize(lineLength);
            m_vecDescriptionItems.push_back(move);
            text += WhiteMoveText(*node, move);
            if (PrepareSolutionDescription(child, text) >= 2) result = 2;
            ++written;
        }
    }
    return result;
}

int16_t LichessLevelsInUse(const TProblem* problem)
{
    const int16_t option = g_nOptionLichessLevels.load();
    return problem ? std::max(option, problem->m_nDescriptionLichessLevels.load()) : option;
}

namespace {

// The settings a solution description's walk runs in: one solution on one thread, no scheduler,
// no progress display (TChessboard::ProgressCallbackFor), the tablebase answering as deep as the
// description goes (LichessLevelsInUse). All of them are the problem's own, so that the searches
// and look-ups of other problems keep theirs, and they are put back however the walk ends.
class TDescriptionWalkSettings {
public:
    explicit TDescriptionWalkSettings(TProblem& problem)
        : m_problem(problem), m_nStopLevel(problem.m_nStopLevel.exchange(0)), m_nMode(problem.m_nSolutionMode),
          m_nSchedulerLevels(problem.m_nSchedulerLevels), m_bCustomScheduler(problem.m_bCustomScheduler)
    {
        // The walk's searches start from positions reached by moves from the root.
        problem.m_bPreparingDescription = 1;
        problem.m_bSearchFromReachedPosition = 1;
        problem.m_nSolutionMode = SM_ONE_SOLUTION;
        problem.m_nSchedulerLevels = 0;
        problem.m_bCustomScheduler = 0;
        problem.m_nDescriptionLichessLevels = (int16_t)problem.m_nSolutionDetailsMoves;
        problem.m_vecDescriptionItems.clear();
        problem.m_mapDescriptionItems.clear();
    }
    ~TDescriptionWalkSettings()
    {
        m_problem.m_nStopLevel = m_nStopLevel;
        m_problem.m_nSolutionMode = m_nMode;
        m_problem.m_nSchedulerLevels = m_nSchedulerLevels;
        m_problem.m_bCustomScheduler = m_bCustomScheduler;
        m_problem.m_nDescriptionLichessLevels = INT16_MIN;
        m_problem.m_bPreparingDescription = 0;
        m_problem.m_bSearchFromReachedPosition = 0;
        m_problem.m_vecDescriptionItems.clear();
        m_problem.m_mapDescriptionItems.clear();
    }
    TDescriptionWalkSettings(const TDescriptionWalkSettings&) = delete;
    TDescriptionWalkSettings& operator=(const TDescriptionWalkSettings&) = delete;

private:
    TProblem& m_problem;
    const uint8_t m_nStopLevel;
    const unsigned char m_nMode, m_nSchedulerLevels, m_bCustomScheduler;
};

}  // namespace

std::string TProblem::PrepareSolutionDescription(const TMoves<TMove>& keyMoves)
{
    std::string text;
    const TDescriptionWalkSettings settings(*this);
    try {
        text.reserve(512);
        TChessboard* root = GetChessboard();
        m_vecDescriptionItems.reserve(root->m_nTaskPlies);
        RestoreHeuristicsWhenMateFound(root);
        // A root covered by a single-queen-mate register is described with that heuristic, as
        // the search that proved it ran.
        {
            TChessboard probe = *root;
            const auto reg = RestrictedGlobalRegisterMode(*root) ? probe.ShouldUseGlobalRegister<2, false>()
                                                                 : probe.ShouldUseGlobalRegister<0, false>();
            if (reg && reg.get() != GR_REGISTER_BEING_LOADED && reg->m_sPosType.find('+') != std::string::npos) {
                root->m_nSpecialHeuristics |= TChessboard::SH_SINGLEQUEENMATE;
                root->m_nHeuristicsParams = root->CalcHeuristicsParams<false>();
            }
        }
        for (const TMove& key : keyMoves) {
            text += "1. " + MoveText(*root, key);
            TChessboard local;
            TChessboard* child = WhiteMoveOn(*root, key, local);
            if (!child) continue;
            m_vecDescriptionItems.assign(1, key);
            PrepareSolutionDescription(child, text);
            text += "\n";
        }
    } catch (const std::bad_alloc&) {
        for (;;) {
            try {
                text += "\nTruncated (out of mem.?)";
                break;
            } catch (const std::bad_alloc&) {
                std::this_thread::yield();
            }
        }
    }
    return text;
}
