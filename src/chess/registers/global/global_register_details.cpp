// The position details of a board that a global register covers: every move of the side to
// move with the verdict the registers give for it, and the register values they are built from.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <map>
#include <set>

#include "chess/registers/global/global_registers.h"
#include "chess/search/short_mates/short_mates_impl.h"

using mate_search::GenerateWhiteMoves;
using mate_search::MOVE_LIST_CAPACITY;
using short_mates::GenerateReplies;

namespace {

constexpr uint16_t KEY_NO_MATE = 0x7FFF;
constexpr uint16_t KEY_UNDETERMINED = 0x8000;

// The key of "Black mates in k moves".
uint16_t BlackMatesKey(int k)
{
    return (uint16_t)(int16_t)-k;
}

// The move's long-notation text on the node it is played from.
TMoveWithDescription Describe(const TChessboard& node, const TMove& move)
{
    const unsigned char piece = node.m_arBoard[move.from];
    const bool occupied = node.m_arBoard[move.to] != 0;
    const bool capture = (occupied && move.from != move.to) ||
                         (!occupied && (piece & PT_MASK) == PT_PAWN && (move.from & 7) != (move.to & 7));
    char text[8];
    move.GetMoveDescription(text, piece, capture);
    return TMoveWithDescription(move, text);
}

// Black to move after White's move: the half-move value of White's move counted from before
// it: 1 when it mates at once, 0 for no mate (stalemate included), the longest register mate
// over Black's answers plus the move itself, -1 when not determined. A move that mates is
// answered here and not by the evaluation after Black's answers: that evaluation gives 1 for a
// mated position, and 1 + 2 would make the mating move (an en-passant capture, say) a mate in
// two.
short ValueAfterWhiteMove(const TChessboard& child)
{
    if (child.m_chBlackKingChecker != NO_SQUARE && !child.FindOneValidMove4BlackWhenChecked()) return 1;
    const short v = child.GetGlobalRegisterEvaluationAfterAnyBlackMove();
    if (v <= 0) return v;
    return (short)(v + 2);
}

// A copy of the node with the colours swapped, its side to move being the real side to move's
// opponent's mirror; false when the swapped position is not valid. Its plies get the parity
// of the side to move of the swapped board, and it is cut from the line so that the line's
// moves are not read for the swapped squares. Its children are built in the slot of the
// caller's child, which the caller no longer needs.
bool SwappedCopy(const TChessboard& node, TChessboard& copy)
{
    // A black pawn held by the no-advance mark has no white counterpart: swapped, it would be
    // a white code that no piece count, register type or move rule knows, and the copy would
    // be read as the position without that pawn (a register value or a "cannot mate" verdict
    // that the real pawn could belie).
    if (node.HeldBlackPawnCount()) return false;
    copy = node;
    copy.SwapBlackAndWhite();
    copy.m_pParent = nullptr;
    copy.m_lastMove = TMove{0, 0, 0, 0};
    copy.m_nPliesLeft = (uint16_t)(node.m_nPliesLeft + 1);
    try {
        return copy.FillKingInfo<false, false>(false);
    } catch (const ChessException&) {
        return false;
    }
}

}  // namespace

short TChessboard::GetGlobalRegisterEvaluation(TGlobalRegister* reg) const
{
    if (reg) return reg->IsMate(*this);
    TGlobalRegisters* registry = g_globalRegisters;
    if (!registry) return -1;
    const TGlobalRegisterPtr<true, true, true> pinned(registry->GetRegister<1, true, true, false>(*this));
    if (!pinned || pinned.get() == GR_REGISTER_BEING_LOADED) return -1;
    return pinned->IsMate(*this);
}

short TChessboard::GetGlobalRegisterEvaluationAfterAnyBlackMove() const
{
    if (m_nPliesLeft == 0) return -1;
    TMove answers[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateReplies(*this, answers);
    short result = 1;
    bool escaped = false, anyLegal = false;
    // An answer the register cannot value ends the sweep with its value.
    const TReplySweep sweep = SweepBlackReplies(*this, answers, n, [&](TChessboard& child, int) {
        anyLegal = true;
        const short v = child.GetGlobalRegisterEvaluation(nullptr);
        if (v < 0) {
            result = v;
            return true;
        }
        if (v == 0)
            escaped = true;
        else
            result = std::max(result, v);
        return false;
    });
    if (sweep == TReplySweep::SureDefence) return 0;
    if (sweep == TReplySweep::Picked) return result;
    if (!anyLegal) return m_chBlackKingChecker != NO_SQUARE ? 1 : 0;
    return escaped ? 0 : result;
}

unsigned char TChessboard::IsTrivialPositionAfterBlackMove() const
{
    const unsigned char* c = m_arPieceCount;
    // A black pawn held by the no-advance mark, which the piece counts leave out, is one of
    // Black's pieces and one of its pawns here: it can block the square a lone minor piece
    // needs for the mate, so leaving it out would call such a position one White cannot win.
    const bool blackPawns = HasAnyBlackPawn();
    const int white = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_WP];
    const int black = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] + c[PC_BP] + HeldBlackPawnCount();
    const int n = white + black;
    auto mateInOne = [this]() -> unsigned char { return FindMoveThatMates<-1, 0, true>(); };
    auto limitedMate = [this]() -> unsigned char {
        if (m_nPliesLeft <= 1) return FindMoveThatMates<-1, 0, true>();
        if (m_nPliesLeft <= 3) return __FindMoveThatMatesInTwoMoves<-1, 0, 0, false>();
        TChessboard local;
        TChessboard* cut = m_pStack ? &m_pStack->m_pBoards[m_nPliesLeft] : &local;
        *cut = *this;
        cut->m_nPliesLeft = 3;
        return cut->__FindMoveThatMatesInTwoMoves<-1, 0, 0, false>();
    };
    const bool loneMinor = white == 1 && (c[PC_WB] == 1 || c[PC_WN] == 1);
    if (white == 0) return 0;
    if (n == 1 && loneMinor) return 0;
    if (n == 2) {
        if (c[PC_WN] == 2) return mateInOne();
        if (!loneMinor || black != 1) return 0xFF;
        if (c[PC_WN] && blackPawns) return 0xFF;
        if (c[PC_BQ]) return 0;
        return mateInOne();
    }
    if (n == 3 && white == 1) {
        if (c[PC_WQ] || c[PC_WR] || c[PC_WP]) return 0xFF;
        if (!blackPawns) {
            const bool edge = OnEdge(BlackKingSquare());
            return edge ? mateInOne() : 0;
        }
        if (c[PC_WN]) return 0xFF;
        return c[PC_BQ] || c[PC_BR] ? limitedMate() : 0xFF;
    }
    if (n == 3 && white == 2) {
        if (c[PC_WN] != 2) return 0xFF;
        if (c[PC_BQ]) return mateInOne();
        return c[PC_BR] ? limitedMate() : 0xFF;
    }
    if (n == 3) return 0xFF;
    if (white == 2 && c[PC_WN] == 2 && !blackPawns && !c[PC_BB] && !c[PC_BN]) return mateInOne();
    return 0xFF;
}

template <class TMap>
unsigned char TChessboard::GetPositionDetailsByGlobalReg(TGlobalRegister* reg, TMap& details)
{
    if (m_nPliesLeft < 2) return 0;
    // Keeps the position's own register resident while the moves are valued. This lookup, and
    // those of the moves' positions, allow the codes of types with blocked pieces: without them
    // a single-queen-mate position of more than five pieces would find no register, and its
    // details would say less than the search reads from the same data.
    TGlobalRegisterPtr<true, true, true> own;
    if (!reg && CanUseGlobalRegister() && g_globalRegisters)
        own = TGlobalRegisterPtr<true, true, true>(g_globalRegisters->GetRegister<1, true, true, false>(*this));
    unsigned char drawFlag = 1;
    TGlobalRegisters* registry = g_globalRegisters;
    // The register of a swapped copy, pinned for the caller; null when there is none.
    auto lookUpSwapped = [registry](const TChessboard& copy) {
        TGlobalRegister* r = registry ? registry->GetRegister<1, true, true, false>(copy) : nullptr;
        if (r == GR_REGISTER_BEING_LOADED) r = nullptr;
        return TGlobalRegisterPtr<true, true, true>(r);
    };

    if (IsWhiteToMove()) {
        // Does Black win after White's move? The swapped position read by the real Black.
        auto swappedAfterWhite = [&](const TChessboard& child) -> uint16_t {
            TChessboard copy;
            const bool valid = SwappedCopy(child, copy);
            auto found = valid ? lookUpSwapped(copy) : TGlobalRegisterPtr<true, true, true>();
            if (!found) {
                if (!valid || copy.IsTrivialPositionAfterBlackMove() != 0) drawFlag = 0;
                return KEY_NO_MATE;
            }
            if (!copy.CanUseGlobalRegister()) {
                drawFlag = 0;
                return KEY_NO_MATE;
            }
            const short u = found->IsMate(copy);
            if (u > 0) return BlackMatesKey(u / 2 + 1);
            if (u < 0) drawFlag = 0;
            return KEY_NO_MATE;
        };
        TMove moves[MOVE_LIST_CAPACITY + 1];
        const unsigned char count = GenerateWhiteMoves(*this, moves);
        for (unsigned char i = 0; i < count; ++i) {
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove move = moves[i];
            const TMoveWithDescription listed = Describe(*this, moves[i]);
            if (!child->MakeWhiteMove<0, false, false>(move)) continue;
            TMove replies[MOVE_LIST_CAPACITY + 1];
            const unsigned char n = GenerateReplies(*child, replies);
            enum { VALUED, REFUTED, UNDETERMINED } verdict = VALUED;
            bool anyLegal = false;
            short m = 1;
            for (unsigned char j = 0; j < n && verdict == VALUED; ++j) {
                TChessboard local2;
                TChessboard* after = child->MakeChildCopy(local2);
                TMove reply = replies[j];
                const signed char made = after->MakeBlackMove<0, false, false>(reply, false);
                if (made == 0) continue;
                anyLegal = true;
                if (made < 0) {
                    verdict = REFUTED;
                    break;
                }
                if (after->CanUseGlobalRegister()) {
                    short h = after->GetGlobalRegisterEvaluation(nullptr);
                    if (h == 0) {
                        verdict = REFUTED;
                    } else if (h < 0) {
                        if (after->FindMoveThatMates<0, 0, true>())
                            h = 1;
                        else
                            verdict = after->IsTrivialPositionAfterBlackMove() == 0 ? REFUTED : UNDETERMINED;
                    }
                    if (verdict == VALUED) m = std::max(m, h);
                    continue;
                }
                // The register leaves a pending en-passant capture out: the reply is valued by
                // the register and by each capture, where nothing else forbids the register.
                if (!after->IsEnPassantPossible() || (after->m_byFlags & 3) || AnyCastlingRightAlive(*after)) {
                    verdict = UNDETERMINED;
                    break;
                }
                short best = after->GetGlobalRegisterEvaluation(nullptr);
                if (best < 0) {
                    verdict = UNDETERMINED;
                    break;
                }
                const int t = after->m_lastMove.to;
                for (int side : {-1, 1}) {
                    if ((side < 0 && (t & 7) == 0) || (side > 0 && (t & 7) == 7)) continue;
                    if (after->m_arBoard[t + side] != WP) continue;
                    TMove capture{(unsigned char)(t + side), (unsigned char)(t + 8), 0, 0};
                    if (after->IsWhiteEnPassantSelfDiscover<true>(capture)) continue;
                    TChessboard local3;
                    TChessboard* taken = after->MakeChildCopy(local3);
                    if (!taken->MakeWhiteMove<0, false, false>(capture)) {
                        verdict = UNDETERMINED;
                        break;
                    }
                    const short v = ValueAfterWhiteMove(*taken);
                    if (v < 0) {
                        verdict = UNDETERMINED;
                        break;
                    }
                    if (v > 0 && (best == 0 || v < best)) best = v;
                }
                if (verdict != VALUED) break;
                if (best == 0)
                    verdict = REFUTED;
                else
                    m = std::max(m, best);
            }
            uint16_t key;
            if (!anyLegal)
                key = child->m_chBlackKingChecker != NO_SQUARE ? 1 : KEY_NO_MATE;
            else if (verdict == UNDETERMINED)
                key = KEY_UNDETERMINED;
            else if (verdict == VALUED)
                key = (uint16_t)(m / 2 + 2);
            else
                key = swappedAfterWhite(*child);
            details[key].insert(listed);
        }
        return drawFlag;
    }

    // Black to move. Does Black win after its move? The swapped position, with the real
    // White to move as the swapped Black, every answer read from the registers.
    auto swappedAfterBlack = [&](const TChessboard& child) -> uint16_t {
        TChessboard copy;
        auto found = SwappedCopy(child, copy) ? lookUpSwapped(copy) : TGlobalRegisterPtr<true, true, true>();
        if (!found) {
            drawFlag = 0;
            return KEY_NO_MATE;
        }
        TMove answers[MOVE_LIST_CAPACITY + 1];
        const unsigned char n = GenerateReplies(copy, answers);
        short v = 1;
        bool incomplete = false, anyLegal = false;
        // A sure defence, or an answer the register values as no mate, refutes.
        const TReplySweep sweep = SweepBlackReplies(copy, answers, n, [&](TChessboard& next, int) {
            anyLegal = true;
            if (!next.CanUseGlobalRegister()) {
                incomplete = true;
                return false;
            }
            const short h = next.GetGlobalRegisterEvaluation(nullptr);
            if (h < 0)
                incomplete = true;
            else if (h > 0)
                v = std::max(v, (short)(h + 1));
            return h == 0;
        });
        const bool refuted = sweep != TReplySweep::Exhausted;
        if (sweep == TReplySweep::SureDefence) anyLegal = true;
        if (refuted) v = 0;
        if (!anyLegal) v = copy.m_chBlackKingChecker != NO_SQUARE ? 1 : 0;
        if (incomplete && !refuted && anyLegal) {
            drawFlag = 0;
            return KEY_NO_MATE;
        }
        return v > 0 ? BlackMatesKey(v / 2 + 1) : KEY_NO_MATE;
    };
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char count = GenerateReplies(*this, moves);
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = moves[i];
        const TMoveWithDescription listed = Describe(*this, moves[i]);
        const signed char made = child->MakeBlackMove<0, false, false>(move, false);
        if (made == 0) continue;
        uint16_t key;
        if (made < 0) {
            key = KEY_NO_MATE;
            drawFlag = 0;
        } else if (child->IsTrivialPosWithoutMateAfterMakeBlackMove<false>()) {
            key = swappedAfterBlack(*child);
        } else if (child->CanUseGlobalRegister()) {
            const short h = child->GetGlobalRegisterEvaluation(nullptr);
            if (h > 0)
                key = (uint16_t)(h / 2 + 1);
            else if (h == 0)
                key = swappedAfterBlack(*child);
            else
                key = child->FindMoveThatMates<0, 0, true>() ? 1 : KEY_UNDETERMINED;
        } else if (!child->IsEnPassantPossible() || (child->m_byFlags & 3) || AnyCastlingRightAlive(*child)) {
            key = KEY_UNDETERMINED;
        } else {
            // Every white move after the double step, the capture en passant included.
            TMove answers[MOVE_LIST_CAPACITY + 1];
            const unsigned char n = GenerateWhiteMoves(*child, answers);
            short shortest = 0;
            const bool undetermined =
                AnyWhiteMovePicked(*child, answers, n, [&](TChessboard& after, int) {
                    const short v = ValueAfterWhiteMove(after);
                    if (v > 0 && (shortest == 0 || v < shortest)) shortest = v;
                    return v < 0;
                });
            if (undetermined)
                key = KEY_UNDETERMINED;
            else if (shortest > 0)
                key = (uint16_t)(shortest / 2 + 1);
            else
                key = swappedAfterBlack(*child);
        }
        details[key].insert(listed);
    }
    return drawFlag;
}

template unsigned char TChessboard::GetPositionDetailsByGlobalReg(
    TGlobalRegister*, std::map<uint16_t, std::set<TMoveWithDescription>>&);
