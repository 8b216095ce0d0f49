// The criteria of Black's reply ordering: for one answer, tried on its child, what White can do
// with checks, whether Black rescues attacked figures or checks, attacks White's pieces, fights
// the special heuristics' plans, captures or promotes, what the king, pawns, bishops and rooks
// achieve, what becomes of White's queen and promotions, and whether Black threatens to win or
// mate. Each criterion moves the major term (weight 4) or the minor term (weight 1); a lower
// ranking is searched earlier.
#include "chess/search/black_ordering/black_criteria.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/board_masks.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/forcedmate/long_repetition.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;

constexpr char F(int sq) { return (char)(sq & 7); }
constexpr char R(int sq) { return (char)(sq >> 3); }

int Figures(const TChessboard& b, int colour)
{
    const unsigned char* c = b.m_arPieceCount;
    return c[B::PC_WQ + colour] + c[B::PC_WR + colour] + c[B::PC_WB + colour] + c[B::PC_WN + colour];
}

bool NoMajorsOnBoard(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    return !c[B::PC_WQ] && !c[B::PC_BQ] && !c[B::PC_WR] && !c[B::PC_BR];
}

// The strength of a piece type; a bishop or knight counts 3 when no queen or rook is left and
// (with `surePromotion` given) no black promotion is sure.
int Strength(const TChessboard& b, unsigned char piece, bool surePromotion = false)
{
    const unsigned char type = piece & PT_MASK;
    if ((type == PT_BISHOP || type == PT_KNIGHT) && NoMajorsOnBoard(b) && !surePromotion) return 3;
    return B::s_arFigureStrength[type];
}

// How many more squares beside the white king (and, with `bothKings`, beside the black king)
// the piece moving from `from` to `to` attacks after the move than before; the counts before
// the move are kept per from-square for the call.
int KingFieldGrip(TBlackCriteriaCall& call, const TChessboard& node, const TChessboard& child, unsigned char from,
                  unsigned char to, bool bothKings)
{
    if (call.aroundWhiteKing[from] == 255)
        call.aroundWhiteKing[from] = node.CountSquaresAroundAttackedBy((char)node.WhiteKingSquare(), (char)from);
    int before = call.aroundWhiteKing[from];
    int after = child.CountSquaresAroundAttackedBy((char)child.WhiteKingSquare(), (char)to);
    if (bothKings) {
        if (call.aroundBlackKing[from] == 255)
            call.aroundBlackKing[from] = node.CountSquaresAroundAttackedBy((char)node.BlackKingSquare(), (char)from);
        before += call.aroundBlackKing[from];
        after += child.CountSquaresAroundAttackedBy((char)child.BlackKingSquare(), (char)to);
    }
    return after - before;
}

// The pin that the black line piece on `to` lays on White's queen: the queen held against its
// own king, or the single white piece between them held against the queen. The square of the
// piece pinned, or 255.
unsigned char PinOnWhiteQueen(const TChessboard& child, unsigned char to, unsigned char queen)
{
    const unsigned char type = child.m_arBoard[to] & PT_MASK;
    if (type != PT_BISHOP && type != PT_ROOK && type != PT_QUEEN) return 255;
    if (!board_lines::Aligned(to, queen)) return 255;
    const bool diagonal = board_lines::OnDiagonal(to, queen);
    if ((diagonal && type == PT_ROOK) || (!diagonal && type == PT_BISHOP)) return 255;
    if (TChessboard::IsSquareBetween(queen, to, child.WhiteKingSquare()) &&
        board_lines::EmptyBetween(child.m_arBoard, to, queen) &&
        child.InternalIsWhitePinned(F(queen), R(queen), F(to), R(to)))
        return queen;
    const int step = board_lines::StepTowards(to, queen);
    unsigned char between = 255;
    for (int sq = to + step; sq != queen; sq += step) {
        if (!child.m_arBoard[sq]) continue;
        if (between != 255 || !(child.m_arBoard[sq] & WHITE)) return 255;
        between = (unsigned char)sq;
    }
    return between;
}

}  // namespace

void TBlackCriteriaCall::SetNode(const TChessboard& node)
{
    whiteKing = node.WhiteKingSquare();
    blackKing = node.BlackKingSquare();
    besideWhiteKing = kKingStepMasks.squares[whiteKing];
    besideBlackKing = kKingStepMasks.squares[blackKing];
    kingsNear = KingDistance(whiteKing, blackKing) <= 2;
    whiteFigures = Figures(node, 0);
    blackFigures = Figures(node, 1);
    firstWhiteQueen = FirstSquareOf(node, WQ);
    firstWhiteRook = FirstSquareOf(node, WR);
}

int BlackCapturePrice(int strength, bool lead)
{
    static constexpr int kLead[6] = {0, 2, 6, 10, 18, 19};
    return lead ? kLead[std::clamp(strength, 0, 5)] : 4 * strength;
}

int BlackLineThroughWhiteFigure(const TChessboard& child)
{
    const int mover = child.m_lastMove.to;
    if (mover >= 64) return 0;
    const unsigned char piece = child.m_arBoard[mover];
    if (piece != BB && piece != BR && piece != BQ) return 0;
    static constexpr int kSteps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    int best = 0;
    for (int d = 0; d < 8 && best < 2; ++d) {
        const bool straight = d < 4;
        if (!(piece & (straight ? PT_ROOK : PT_BISHOP))) continue;
        const int df = kSteps[d][0], dr = kSteps[d][1];
        // The first piece on the line, then the piece behind it.
        int f = (mover & 7) + df, r = (mover >> 3) + dr;
        while (OnBoard(f, r) && !child.m_arBoard[Sq(f, r)]) f += df, r += dr;
        if (!OnBoard(f, r)) continue;
        const int front = Sq(f, r);
        const unsigned char fp = child.m_arBoard[front];
        if (fp != WN && fp != WB && fp != WR && fp != WQ) continue;
        if (fp & (straight ? PT_ROOK : PT_BISHOP)) continue;  // it takes the moved piece
        f += df, r += dr;
        while (OnBoard(f, r) && !child.m_arBoard[Sq(f, r)]) f += df, r += dr;
        if (!OnBoard(f, r)) continue;
        const int back = Sq(f, r);
        const unsigned char bp = child.m_arBoard[back];
        if (!(bp & WHITE)) continue;
        const bool pin = bp == WK;
        bool target = pin || ValueOf(bp) > ValueOf(fp);
        if (!target && bp != WP) {
            TLiftedByte lifted(child, front);
            target = !child.IsSquareAttackedByWhite_DontUsePositions<true>((char)(back & 7), (char)(back >> 3));
        }
        if (!target) continue;
        if (pin && KingDistance(front, back) == 1 &&
            child.IsItAttackOnPinnedUndefendableWhiteKingAdjacentPiece<(TChessboard::EOnlyWhenCaptureWithCheck)0,
                                                                       (TChessboard::EOnlyWhenWhiteCannotCheck)2,
                                                                       (TChessboard::EReturnStrength)1>())
            continue;
        const bool held = pin || !child.CanWhitePieceMoveWithoutEnPrise((unsigned char)front);
        const bool wins = ValueOf(fp) > ValueOf(piece) ||
                          !child.IsSquareAttackedByWhite<true>((char)(front & 7), (char)(front >> 3));
        best = std::max(best, held && wins ? 2 : 1);
    }
    return best;
}

// The heuristics-word bits that the criteria bound to the special heuristics read below the
// full level (the white king's highway and the walk to the extended centre are full-level
// criteria); the figure-unblocking test also reads the word before a forced-mate-only reduction.
constexpr uint32_t kWordBitsBelowFull = TChessboard::SH_DONTLETFIGUREUNBLOCK | TChessboard::SH_KEYSQUARE |
                                        TChessboard::SH_ASSERTBLACKKINGSURROUNDED | TChessboard::SH_SEASNAKE |
                                        TChessboard::SH_SWEEPINGWHITEROOK;

template <int level, bool wordGate>
int TChessboard::RankBlackAnswer(TBlackCriteriaCall& call, TBlackAnswerTerms& terms)
{
    TChessboard& child = *terms.child;
    const TMove& a = terms.answer;
    short& M = terms.major;
    short& m = terms.minor;
    const uint32_t word = m_nSpecialHeuristics;
    const bool ffm = (word & SH_FINDFORCEDMATE) != 0;
    // The cost level is fixed for the call: the criteria a level skips are not even tested.
    constexpr bool reduced = level >= kBlackLevelReduced;
    constexpr bool minimal = level >= kBlackLevelMinimal;
    constexpr bool light = level == kBlackLevelLight;
    const uint16_t plies = m_nPliesLeft;

    const unsigned char from = a.from, to = a.to;
    const bool nullMove = from == to;
    const unsigned char moved = m_arBoard[from];
    const unsigned char movedType = moved & PT_MASK;
    const unsigned char captured = nullMove ? 0 : m_arBoard[to];
    const unsigned char capturedType = captured & PT_MASK;
    const bool capture = captured != 0;
    const bool figureCaptured = capture && capturedType != PT_PAWN;
    const unsigned char promotion = a.PromotionType();
    // Black's pass in one-colour play is the king's move onto its own square: a king answer,
    // which the king's rules weigh as any king step (it counts among the call's king answers as
    // well). It moves nothing off a square and lands on none that was free.
    const bool kingAnswer = movedType == PT_KING;
    const bool pawnAnswer = movedType == PT_PAWN && !nullMove;
    const bool whiteInCheck = child.m_chWhiteKingChecker != NO_SQUARE;
    const bool blackInCheck = m_chBlackKingChecker != NO_SQUARE;
    const unsigned char newSquare = child.m_arBoard[to];  // the moved piece after a promotion
    const int cs = capture ? Strength(*this, captured) : 0;
    const unsigned char* nc = m_arPieceCount;
    const unsigned char* cc = child.m_arPieceCount;
    const int wFig = call.whiteFigures, bFig = call.blackFigures;
    const unsigned char nodeWK = call.whiteKing, nodeBK = call.blackKing;
    const auto childFlight = [&]() {
        if (terms.childFlight < 0) terms.childFlight = child.GetFreeAroundBlackKing(nullptr);
        return terms.childFlight;
    };

    TBlackOrderingSummary& s = call.summary.Pass();
    // The black king's flight squares in the node: the summary's count, or in the minimal
    // ordering, whose summary leaves them uncounted, counted once per call.
    const auto nodeFlight = [&]() -> int {
        if (!minimal) return s.m_nFreeSquares;
        if (call.nodeFlight < 0) call.nodeFlight = GetFreeAroundBlackKing(nullptr);
        return call.nodeFlight;
    };

    // --- White's checks and Black's promotion (skipped in minimal mode) -------------------------
    if (!minimal) {
        // Black in check and White's last major figure can be taken: a safe check after
        // the answer keeps White's attack going.
        const unsigned char checker = m_chBlackKingChecker;
        if (s.m_bLastMajorCapturable &&
            (checker >= 64 || to != checker || (m_arBoard[checker] & PT_MASK) == PT_PAWN)) {
            unsigned char major = ChildFirstSquareOf(child, WQ, call.firstWhiteQueen, to);
            if (major == 255) major = ChildFirstSquareOf(child, WR, call.firstWhiteRook, to);
            if (reduced) {
                if (child.CanWhiteSafelyCheck<false, false, false, 1, false, true, false>(major, nullptr))
                    ++M;
            } else {
                TMove checks[kSideMoves];
                const int n = child.CanWhiteSafelyCheck<false, false, false, -1, false, true, false>(
                    major, checks);
                if (n > 0) {
                    ++M;
                    // A check after which White takes the moved figure whatever Black does.
                    if (movedType != PT_PAWN && movedType != PT_KING && (!capture || nullMove) &&
                        !child.CanWhiteCaptureSafely<false>(F(to), R(to))) {
                        for (int i = 0; i < n; ++i) {
                            TChessboard local;
                            TChessboard* next = child.MakeChildCopy(local);
                            TMove check = checks[i];
                            if (!next->MakeWhiteMove<0, false, false>(check)) continue;
                            if (next->CanWhiteCaptureSafelyAfterAnyBlackMove(to)) {
                                m += 2;
                                if (movedType == PT_ROOK || movedType == PT_QUEEN) m += 2;
                                break;
                            }
                        }
                    }
                }
            }
        }

        // The white king hemmed in on the edge by the moved piece. Black's pass counts too: the
        // king it leaves standing two steps from White's king takes squares from it all the
        // same, and White, to move, still has to get out.
        if (!reduced && g_arDistFromEdge64[nodeWK] == 0 &&
            child.BlackPieceAttacksWhiteKingsNeighborhood(F(to), R(to)) &&
            child.HowManyFreeAroundWhiteKing<false, false>() <= 1 && !child.CanWhiteKingGetOutOfEdge() &&
            !child.CouldWhiteCapture(F(to), R(to)) &&
            (!whiteInCheck || child.CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1)) &&
            !child.CanWhiteSafelyCheck<true, true, false, 1, false, false, false>(255, nullptr))
            --m;

        // A figure that stopped White's only seventh-rank pawn leaves its post.
        if (!whiteInCheck) {
            const signed char p = BlackFigurePreventsWhitePromo<false, true, true, true>((char)from);
            if (p >= 48 && p != to && !CanWhitePawnCapture<true, true>((unsigned char)p)) {
                int pawns = 0;
                for (int sq = 48; sq < 56; ++sq) pawns += m_arBoard[sq] == WP;
                if (pawns == 1 && p + 8 != to) {
                    bool covers;
                    {
                        TLiftedByte lifted(child, p);
                        covers = child.IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED,
                                                          EXCL_BATTERIES>((unsigned char)(p + 8), to);
                    }
                    if (!covers) m += cc[PC_WQ] ? 10 : 18;
                }
            }
        }

        // White's capture with check on a square the answer empties or leaves standing.
        const unsigned char x = s.m_cCaptureCheckSquare;
        if (x < 64) {
            if (!child.m_arBoard[x]) {
                if (pawnAnswer && capture) --m;
                else if (!pawnAnswer && !nullMove && !child.IsPureEnPrise()) m -= 2;
            } else if (!child.CanWhiteCaptureSafely<true>(F(x), R(x)) && !child.IsPureEnPrise()) {
                const unsigned char piece = child.m_arBoard[x];
                if ((piece & BLACK) && (piece & PT_MASK) != PT_PAWN) {
                    m -= 2;
                } else if (IsBlackPawnCode(piece)) {
                    // White's moves onto the pawn and the attack on it by a white queen or rook
                    // are those of the answer's position, where White is to move: the answer may
                    // have shut or opened a line to x.
                    bool roomy = false;
                    if (s.m_nFreeSquares >= 3) {
                        TMove onto[kSideMoves];
                        const int n = child.FindMoves4WhiteOn<true, true>((signed char)x, onto);
                        int least = 8;
                        for (int i = 0; i < n; ++i)
                            least = std::min<int>(least, child.HowManyFreeAroundBlackKingIfMove(onto[i]));
                        roomy = n == 0 || least >= 3;
                    }
                    if (roomy) --m;
                    else if (KingDistance(x, nodeBK) == 1)
                        m -= figureCaptured || child.WhiteMajorFigureAttacks<false>(x) ? 2 : 1;
                    else
                        m -= figureCaptured ? 2 : 1;
                }
            }
        }

        // Black's sure promotion, kept or spoilt by the answer.
        const unsigned char P = s.m_cSurePromotion;
        if (s.m_bSurePromotion && from != P) {
            const int X = s.m_bBlackMaterialLead ? 18 : 16;
            if (child.CouldWhiteCapture(F(P), R(P))) {
                bool goOn = true;
                const bool whiteMajors = cc[PC_WQ] || cc[PC_WR];
                const bool minors = cc[PC_WB] || cc[PC_WN];
                if (!whiteMajors && figureCaptured &&
                    (!minors ? true : capturedType == PT_ROOK || capturedType == PT_QUEEN) &&
                    SideMaterial(child, 0) <= SideMaterial(child, 1))
                    goOn = R(P) == 1 && CanBlackPromoteSafelyWithCheck<false>(F(P), R(P), F(P), 0);
                if (goOn) {
                    if (whiteInCheck) {
                        if (KingDistance(nodeWK, P) == 1) {
                            bool defended;
                            {
                                TLiftedByte lifted(*this, nodeWK);
                                defended = IsSquareAttackedByBlack<true>(F(P), R(P));
                            }
                            if (!defended) m += X;
                        }
                    } else if (child.WhitePawnAttacks(F(P), R(P))) {
                        m += X;
                    } else if (child.IsSquareAttackedByBlack<true>(F(P), R(P))) {
                        ++M;
                    } else {
                        m += X;
                    }
                }
            }
            if (!reduced && s.m_nFreeSquares >= 2 &&
                !child.CanWhiteSafelyCheck<false, true, false, 1, false, true, false>(255, nullptr)) {
                --M;
                call.noSafeWhiteCheck = true;
            }
            if (to == P - 8) {
                const bool left = F(P) > 0 && (m_arBoard[P - 9] & WHITE);
                const bool right = F(P) < 7 && (m_arBoard[P - 7] & WHITE);
                if (!left && !right) ++M;
            }
            unsigned char attackers[16];
            if (capture && whiteInCheck && !child.IsEnPrise<-1>() &&
                KingDistance(nodeWK, F(P)) >= 3 &&
                !child.IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                    F(P), 0, attackers) &&
                !child.m_arBoard[P - 8] && !child.CanBlackPawnCapture<true>((char)P) &&
                !child.CanWhiteAttack<false, EXCL_KING, false, false>(F(P), 0, nullptr))
                --M;
        }

        // The answer opens the way for a black promotion.
        if (!s.m_bSurePromotion && !reduced && plies >= 19 && !ffm &&
            SideMaterial(child, 0) + 7 > SideMaterial(child, 1)) {
            const unsigned short e = child.DoesItEnableBlackPromotion();
            const int v = e & 0xFF;
            const unsigned char q = (unsigned char)(e >> 8);
            if (v && q < 64 && child.__CanWhiteAdvantageouslyCapture<false>(F(q), R(q), NO_SQUARE) < 0)
                m -= (short)(child.CanWhitePreventPromotion(F(q), R(q)) == 1 ? 2 * v : 4 * v);
        }

        // An attacked black figure is rescued: any black piece coded 0x83 or above, which takes
        // in a pawn held by the no-advance mark (0xA2) with the figures. Such a pawn leaves an
        // attack only by a capture, and saving it, or another figure by it, is priced by its
        // strength as a pawn's.
        if (moved >= 0x83 &&
            (!whiteInCheck || child.m_chWhiteKingChecker == to)) {
            if (call.attackedFrom != from) {
                call.attackedFrom = from;
                call.attackedFromState = __CanWhiteAdvantageouslyCapture<true>(F(from), R(from), NO_SQUARE) >= 0;
            }
            const bool wasAttacked = call.attackedFromState;
            const unsigned char V = s.m_cMostValuableAttacked;
            if (V < 64 && V != from &&
                !(wasAttacked && s_arFigureValues[movedType] >= s_arFigureValues[m_arBoard[V] & PT_MASK])) {
                if (child.__CanWhiteAdvantageouslyCapture<false>(F(V), R(V), NO_SQUARE) < 0) {
                    bool saved = true;
                    if (!ffm) {
                        const unsigned char w = child.GetPosOfTheMostValuableBlackFigureUnderAttack();
                        saved = w >= 64 || s_arFigureValues[child.m_arBoard[w] & PT_MASK] <
                                               s_arFigureValues[m_arBoard[V] & PT_MASK];
                    }
                    if (saved) {
                        const int d = child.WhitePawnAttacks(F(V), R(V))
                                          ? 0
                                          : child.CouldBlackCapture<false, 0, false>(F(V), R(V));
                        const int lower = Strength(*this, m_arBoard[V], s.m_bSurePromotion) - d;
                        if (word & SH_ASSERTBLACKKINGSURROUNDED) M -= (short)lower;
                        else m -= (short)lower;
                    }
                }
            } else if (!call.secondPass && wasAttacked && !(word & SH_ASSERTBLACKKINGSURROUNDED) &&
                       child.__CanWhiteAdvantageouslyCapture<false>(F(to), R(to), NO_SQUARE) < 0 &&
                       (unsigned char)child.IsBlackUncoverForAdvantageousCapture() == 255) {
                m -= (short)Strength(*this, moved, s.m_bSurePromotion);
            }
        }
    }

    // --- Checking answers, Black's active material and the active queen ------------------------
    // Checks come first; a check with a piece White takes for nothing comes later.
    if (whiteInCheck) {
        if (call.secondPass) {
            M -= 15;
        } else if (promotion == PT_KNIGHT) {
            m -= 2;
        } else if (m_wState & 0x2) {
            M -= 3;
            if (moved == BQ) --m;
        } else if (plies < 20 || !child.IsPureEnPrise()) {
            m -= 6;
        } else {
            // Priced by the piece that moved, as it stood in the node: a checking promotion
            // counts as the pawn.
            const int st = Strength(*this, moved, s.m_bSurePromotion) - 5;
            const bool takeWithCheck = child.CanWhiteCaptureWithCheck<false>((signed char)to, nullptr) != 0;
            if (blackInCheck && SideMaterial(*this, 1) > SideMaterial(*this, 0)) m += takeWithCheck ? 1 : st;
            else m += (short)(st + (takeWithCheck ? 1 : 0));
        }
    }

    if (!minimal && !whiteInCheck) {
        // Black's mobile material outweighs White's and a safe check follows.
        if (!s.m_bBlackSafeCheck && childFlight() >= 1) {
            int S = 0;
            for (uint64_t black = SquaresWithAnyBit(child.m_arBoard, BLACK); black; black &= black - 1) {
                const int sq = std::countr_zero(black);
                const unsigned char p = child.m_arBoard[sq];
                if (p == BK) continue;
                if ((p & PT_MASK) == PT_PAWN) ++S;
                else if (!child.IsBlackFigureAbsolutelyPinned(F(sq), R(sq)) &&
                         !child.IsBlackFigureAbsolutelyBlocked<false>(F(sq), R(sq)))
                    S += s_arFigureValues[p & PT_MASK];
            }
            int T = S;
            if (S - nc[PC_BP] > 10 && childFlight() > 2) T += childFlight();
            const int W = SideMaterial(child, 0);
            TCustomSetOfSquares<23> checks;
            checks.Clear();
            // Three halves and four thirds of White's material are whole-number quotients here,
            // rounded down: Black's mobile material may fall short of the exact fraction by less
            // than one and still count.
            if (T > W && child.CanBlackSafelyCheck<true, 3, false, true>(&checks, -1)) {
                bool queenRule = false;
                if (moved == BQ && !ffm && 3 * W / 2 <= T) {
                    if (childFlight() >= 3 &&
                        (childFlight() >= s.m_nFreeSquares + 2 || !child.CanWhiteCaptureSafely<false>(F(to), R(to)))) {
                        --M;
                        queenRule = true;
                    }
                }
                if (!queenRule) {
                    if (cc[PC_WQ] + cc[PC_WR] == 1) {
                        unsigned char major = ChildFirstSquareOf(child, WQ, call.firstWhiteQueen, to);
                        if (major == 255) major = ChildFirstSquareOf(child, WR, call.firstWhiteRook, to);
                        if (child.CouldBlackCapture<false, 0, false>(F(major), R(major))) m -= 3;
                        else goto otherAnswers;
                    } else {
                    otherAnswers:
                        if (!child.CanWhiteSafelyCheck<false, true, false, 1, false, true, false>(255, nullptr) &&
                            !child.CanWhiteThreatMate<1, false, false>())
                            m -= 3;
                        else
                            --m;
                    }
                }
                if (checks.Size() > 0 && 4 * W / 3 <= T && !ffm && !child.IsEnPrise<-1>()) {
                    --M;
                    // The first safe check also wins at least what it takes.
                    if (!reduced) {
                        const TMove check = child.GetSafeCheckBy((char)checks[0]);
                        if (check.from != check.to) {
                            const auto won = child.CanBlackCaptureIfMove<true, 2, false>(check);
                            if (won.second >= 0 && won.first >= s_arFigureValues[child.m_arBoard[check.to] & PT_MASK])
                                m -= 2;
                        }
                    }
                }
            }
        }

        // An active black queen White can chase away with gain.
        unsigned char q = 255;
        if (s.m_cActiveQueen < 64) {
            q = s.m_cActiveQueen == from ? to : s.m_cActiveQueen;
        } else if (!reduced && cc[PC_BQ] == 1 &&
                   child.IsHowManyFreeAroundBlackKingAfterBlackMoveOKForCheckOutVerification(
                       (unsigned char)childFlight(), call.checkOutCache[0], call.checkOutCache[1])) {
            q = FirstSquareOf(child, BQ);
        }
        if (q < 64 && child.m_arBoard[q] == BQ &&
            child.__CanWhiteAdvantageouslyCapture<false>(F(q), R(q), NO_SQUARE) < 0 &&
            child.CanWhiteCheckOutAdvantageously<true, false>((char)q, nullptr)) {
            if (ffm) ++m;
            else if (s.m_cActiveQueen < 64) M += 2;
            else m += 3;
        }
    }

    // --- Attacks on White, checks that hold, pins ---------------------------------------------
    bool protectedTarget = false;
    if (!whiteInCheck || child.m_chWhiteKingChecker != to) {
        // An attack on White's few figures (Black's pass keeps the king's).
        const bool nearKing = (call.besideWhiteKing >> to) & 1;
        protectedTarget = !nearKing || child.IsSquareAttackedByBlack<true>(F(to), R(to));
        if (protectedTarget && (wFig < 3 || (wFig == 3 && !nc[PC_WQ] && !nc[PC_WR]))) {
            if (capture) m -= (short)Strength(*this, captured);
            if (!reduced) {
                const unsigned char u = child.GetStrongestFigureAttackedBy<true>(to);
                if (u < 64 && m_arBoard[u]) M -= (short)Strength(*this, m_arBoard[u]);
            } else {
                unsigned char w = ChildFirstSquareOf(child, WQ, call.firstWhiteQueen, to);
                if (w == 255) w = ChildFirstSquareOf(child, WR, call.firstWhiteRook, to);
                if (w < 64 && child.IsSquareAttackedBy<EXCL_PINNED, false, INCL_KING, EXCL_PINNED,
                                                        EXCL_BATTERIES>(w, to))
                    M -= (short)Strength(*this, child.m_arBoard[w]);
            }
        }
    }
    if (!minimal && whiteInCheck) {
        // A check that wins the white figure behind the king.
        const signed char x = child.IsWhiteFigureBehindCheckedKing<true>();
        if (x >= 0) {
            const unsigned char wk = child.WhiteKingSquare();
            const unsigned char c = child.m_chWhiteKingChecker == 64 ? to : child.m_chWhiteKingChecker;
            bool goOn = true;
            TPos reach[16];
            if (child.m_chWhiteKingChecker != 64 && KingDistance(c, wk) > 1) {
                const int df = (FileOf(c) > FileOf(wk)) - (FileOf(c) < FileOf(wk));
                const int dr = (RankOf(c) > RankOf(wk)) - (RankOf(c) < RankOf(wk));
                for (int f = FileOf(wk) + df, r = RankOf(wk) + dr; Sq(f, r) != c && goOn;
                     f += df, r += dr)
                    goOn = !child.WhoIsSquareApproachableBy_White<true, true, true>((char)f, (char)r, reach);
            }
            bool hit = false;
            if (goOn) {
                if (KingDistance(c, wk) > 1) {
                    hit = !child.IsSquareAttackedByWhite<true>(F(c), R(c));
                } else {
                    unsigned char list[16];
                    const int n = child.IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                                 EXCL_BATTERIES>(F(c), R(c), list);
                    int direct = 0;
                    for (int i = 0; i < n; ++i) direct += list[i] < 64;
                    if (direct == 0) hit = true;
                    else if (direct == 1 && child.IsSquareAttackedByBlack<true>(F(c), R(c))) hit = true;
                    else if (direct == 1 && nc[PC_BN] &&
                             (wFig < 3 || (child.m_arBoard[x] & PT_MASK) == PT_ROOK ||
                              (child.m_arBoard[x] & PT_MASK) == PT_QUEEN)) {
                        TChessboard local;
                        TChessboard* next = child.MakeChildCopy(local);
                        TMove take{wk, c, 0, 0};
                        hit = next->MakeWhiteMove<0, false, false>(take) &&
                              next->CanBlackKnightForceCapture((char)x);
                    }
                }
            }
            if (hit) M -= Figures(child, 0) <= 2 ? 3 : 1;
        }
    }
    if (!minimal && s.m_bMaterialBalance) {
        // An attack from a square White cannot contest.
        if ((whiteInCheck && child.IsWhiteFigureBehindCheckedKing<true>() >= 0) ||
            child.AttacksWhiteFigure(to)) {
            if (!child.WhitePawnAttacks(F(to), R(to))) {
                unsigned char list[16];
                const bool attacked = child.IsSquareAttackedByWhite<true>(F(to), R(to));
                if (!attacked || child.IsSquareAttackedByBlack<false>(F(to), R(to)) ||
                    (KingDistance(to, child.BlackKingSquare()) == 1 &&
                     IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                         F(to), R(to), list) <= 1))
                    M -= 5;
            }
        }
    }
    // The answer lets the white king fork.
    if (!reduced && child.IsForkByWhiteKingPossible()) M += 3;
    // Black's pass has no part in the last two: the king that stays where it stood pins nothing,
    // and it frees no promotion square, since the square it keeps blocked is its own.
    if (!nullMove) {
        // The moved piece pins a white piece.
        // The pin is found first and graded (how well White defends the pinned piece) only
        // where the grade counts.
        if (s.m_bMaterialBalance) {
            const int pinned =
                board_lines::LastMoverLinesUpWithWhiteKing(child) ? child.WhitePiecePinnedByLastMove<true>() : -1;
            if (pinned >= 0) {
                const bool hangs = child.IsSquareAttackedByWhite<true>(F(to), R(to)) &&
                                   !child.IsSquareAttackedByBlack<false>(F(to), R(to));
                if (!hangs) {
                    if (child.m_arBoard[pinned] == WP) {
                        // The pawn's run is looked at before the answer: once pinned, its step
                        // off the line to its king is barred, so after the answer its path is
                        // free only when it takes the pinner.
                        if (IsAdvancedWhitePawnWithFreePathToPromo(F(pinned), R(pinned)))
                            M -= child.GradeWhitePin(pinned) > 1 ? 2 : 1;
                    } else {
                        M -= child.GradeWhitePin(pinned) > 1 ? 5 : 2;
                    }
                }
            }
        } else if (!minimal) {
            const int pinned =
                board_lines::LastMoverLinesUpWithWhiteKing(child) ? child.WhitePiecePinnedByLastMove<false>() : -1;
            if (pinned >= 0 && !child.CouldWhiteCapture(F(to), R(to))) {
                int v = child.GradeWhitePin(pinned);
                if (childFlight() >= 3 && SideMaterial(child, 1) > SideMaterial(child, 0)) v *= 2;
                m -= (short)v;
            }
        }
        // A piece leaves the first rank in front of its own second-rank pawn. Only a plain pawn
        // counts, above the square left and above the square taken: the freed square helps a
        // pawn that steps onto it, and a pawn held by the no-advance mark never steps forward.
        if (R(from) == 0 && m_arBoard[from + 8] == BP && !(R(to) == 0 && m_arBoard[to + 8] == BP)) {
            m -= 7;
            if (!reduced && !light && (signed char)CanWhitePreventPromotion(F(from), 1) <= 0) --m;
        }
    }

    // --- Criteria bound to the special heuristics ---------------------------------------------
    if (word != 0 && (!wordGate || !reduced || (word & kWordBitsBelowFull) ||
                      (!call.otherHeuristics && (call.fullWord & SH_DONTLETFIGUREUNBLOCK)))) {
        short u = 0;
        const bool unblockWord = (word & SH_DONTLETFIGUREUNBLOCK) ||
                                 (!call.otherHeuristics && (call.fullWord & SH_DONTLETFIGUREUNBLOCK));
        if (!light && unblockWord && plies >= 3 && !nullMove) {
            // A blocked figure gets out, or the answer blocks one in. Black's pass takes no
            // part: it leaves every square as it was, where the tests would take the king's
            // square for one the answer empties and fills again.
            const int unblock = CanUnblockFigure<false>((char)from, (char)to);
            if (!promotion || promotion == PT_QUEEN) u = (short)(-2 * unblock);
            else if (promotion == PT_ROOK) u = (short)-unblock;
            else u = (short)-(unblock / 2);
            if (m_nTaskPlies - plies <= 8) u -= (short)CanUnblockFigure<true>((char)from, (char)to);
            u += (short)(call.otherHeuristics ? child.CanBlockFigureToBeUnblocked<false>((char)from, (char)to)
                                              : child.CanBlockFigureToBeUnblocked<true>((char)from, (char)to));
            // The blocked figures' squares: while the thread record's flag is set, the node's,
            // which follow the figures as they move; otherwise the squares they were listed on.
            const TThreadInfo& info = GetThreadInfo();
            const unsigned char* squares = info.m_bDLFUFlag ? m_arDLFUSquares : info.m_arDLFUSquares;
            bool listed = false;
            for (int k = 0; k < std::min<int>(info.m_nDLFUCount, 8); ++k) listed |= squares[k] == from;
            if (listed && child.DoesThisMoveAllowUnblocking(a))
                u -= capture && !IsSquareAttackedByWhite<true>(F(to), R(to)) ? 3 : 2;
        }
        // The white king's highway to the black king.
        if (!reduced && (m_wState2 & 0x4000)) {
            if (child.GetNextSquareForWhiteKingInHighwayToBlack<2>() < 0) M -= 4;
            const unsigned char bk = nodeBK;
            bool found = false;
            for (int y = std::max(0, RankOf(bk) - 3); y <= std::min(7, RankOf(bk) + 3) && !found; ++y)
                for (int x = std::max(0, FileOf(bk) - 3); x <= std::min(7, FileOf(bk) + 3) && !found; ++x) {
                    if (!IsBlackPawnCode(m_arBoard[Sq(x, y)]) || !IsSquareAttackedByBlack<true>((char)x, (char)y))
                        continue;
                    if (!child.IsSquareAttackedByBlack<true>((char)x, (char)y)) {
                        M += 2;
                        found = true;
                    }
                }
        }
        // The king's walk to the extended centre.
        if (!reduced && (word & SH_KEEPKINGWITHINEXTEDGE) && !cc[PC_WQ] && !cc[PC_WR] && !(m_wState2 & 0x800)) {
            signed char attacked[64], dist[64];
            std::fill(std::begin(attacked), std::end(attacked), (signed char)-1);
            std::fill(std::begin(dist), std::end(dist), (signed char)-1);  // -1: not known yet
            const unsigned char bk = child.BlackKingSquare();
            signed char d1;
            {
                TLiftedByte lifted(child, bk);
                d1 = child.FindBlackKingsDistanceToExtCenter<6, false>((char)bk, attacked, dist, 0);
            }
            if (d1 > 6) d1 = 6;
            int delta = s.m_chExtCentreDistance - d1;
            terms.extEdgeChanged = delta != 0 || s.m_chExtCentreDistance < 6 || d1 < 6;
            if (!kingAnswer && delta > 0 && !nullMove) {
                // A step that White simply takes back brings the king no nearer.
                unsigned char list[16];
                const int n = child.IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                    F(to), R(to), list);
                int direct = 0;
                for (int i = 0; i < n; ++i) direct += list[i] < 64;
                if (direct > 0) {
                    unsigned char defenders[16];
                    const int k = child.IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                                 INCL_BATTERIES>(F(to), R(to), defenders);
                    int directDefenders = 0;
                    unsigned char defender = 255;
                    for (int i = 0; i < k; ++i)
                        if (defenders[i] < 64) {
                            ++directDefenders;
                            defender = defenders[i];
                        }
                    const bool onlyTheKing = directDefenders == 1 && child.m_arBoard[defender] == BK && direct >= 2;
                    // White takes on the target: when the king is no nearer after that, the
                    // step gained nothing.
                    for (int i = 0; i < n && (directDefenders == 0 || onlyTheKing); ++i) {
                        if (list[i] > 63) continue;
                        TChessboard local;
                        TChessboard* next = child.MakeChildCopy(local);
                        TMove take{list[i], to, 0, 0};
                        if (child.m_arBoard[list[i]] == WP && R(to) == 7) take.promotion = PT_QUEEN;
                        if (!next->MakeWhiteMove<0, false, false>(take)) continue;
                        signed char again[64], walked[64];
                        std::fill(std::begin(again), std::end(again), (signed char)-1);
                        std::fill(std::begin(walked), std::end(walked), (signed char)-1);
                        const unsigned char king = next->BlackKingSquare();
                        signed char d2;
                        {
                            TLiftedByte liftedKing(*next, king);
                            d2 = next->FindBlackKingsDistanceToExtCenter<6, true>((char)king, again, walked, 0);
                        }
                        if (std::min<int>(d2, 6) >= s.m_chExtCentreDistance) delta = 0;
                        break;
                    }
                }
            }
            M -= (short)((m_wState & 0x2) ? 2 * delta : delta);
        }
        // The key square.
        if (!light && (word & SH_KEYSQUARE)) {
            bool listed = false;
            for (unsigned char sq : m_arDLFUSquares) listed |= sq == from;
            if (kingAnswer) m -= 6;
            else if ((word & SH_DONTLETFIGUREUNBLOCK) && listed) m -= 6;
            else if (pawnAnswer && KingDistance(from, nodeBK) <= 3) m -= 6;
        }
        M += u;
        // The surrounded king that must not lose figures.
        if ((word & SH_ASSERTBLACKKINGSURROUNDED) && (word & SH_DONTLOSEANYFIGURES)) {
            if (kingAnswer) {
                const int f0 = nodeFlight();
                const int f1 = childFlight();
                if (f1 > f0) m -= 2;
                else if (f1 == f0) --m;
            } else if (!nullMove) {
                if (child.AttacksWhiteFigure(to)) m -= 2;
                if (child.AttacksWhitePieceNearBlackKing(to)) m -= 2;
            }
            if (capture && KingDistance(to, child.BlackKingSquare()) <= 2) M -= 2;
        }
        // The sea snake: checks and captures break the pendulum.
        if (word & SH_SEASNAKE) {
            if (whiteInCheck) M -= 12;
            // The pendulum moving between its two squares while the white king is not yet on
            // its approach square.
            const TChessboard::TSeaSnakeInfo& snake = GetThreadInfo().m_seaSnakeInfo;
            const int p1 = snake.m_cPendulumSquare1, p2 = snake.m_cPendulumSquare2;
            if (p2 >= 0 && nodeWK != snake.m_cApproachSquare && (from == p1 || from == p2) &&
                (to == p1 || to == p2))
                M -= 10;
            // A piece beside the white king steps down off a square the king needs free,
            // onto one it cannot use.
            const unsigned char wk = nodeWK;
            if (p2 >= 0 && m_pProblem && !nullMove && from == to + 8 && KingDistance(from, wk) == 1 &&
                !IsSquareAttackedByBlack<true>(F(from), R(from))) {
                const TSeaSnakeAvailableSquares* table =
                    m_pProblem->m_seaSnakeAvailableSquares.Find(this, (signed char)p2, (signed char)p1);
                if (table && table->m_arAvailable[from] > 0 &&
                    !(KingDistance(to, wk) == 1 && table->m_arAvailable[to] > 0))
                    M -= 20;
            }
            if (figureCaptured) M -= 20;
        }
        // The sweeping rook: pawn moves that give the rook time come late.
        if ((word & SH_SWEEPINGWHITEROOK) && !kingAnswer) {
            if (pawnAnswer && !capture && !whiteInCheck) {
                if (from - to == 16) {
                    M += 7;
                } else if (R(to) != 0) {
                    M += 5;
                } else {
                    unsigned char list[16];
                    const int n = child.IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                                 EXCL_BATTERIES>(F(to), R(to), list);
                    bool rook = false;
                    for (int i = 0; i < n; ++i) rook |= (child.m_arBoard[list[i] & 63] & PT_MASK) == PT_ROOK;
                    if (rook && !child.IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH,
                                                                EXCL_BATTERIES>(F(to), R(to), list))
                        M += 5;
                    else
                        M -= promotion == PT_QUEEN ? 2 : 1;
                }
            } else {
                // Every other answer, a pawn's capture or check among them (Black's pass is a
                // king answer, which gets nothing). The line to the king is looked at as it stood
                // before the answer: a piece that slides along it away from the king does not
                // newly stand on a free line.
                const unsigned char bk = nodeBK;
                if (FileOf(to) == FileOf(bk) || RankOf(to) == RankOf(bk)) {
                    const int df = (FileOf(bk) > FileOf(to)) - (FileOf(bk) < FileOf(to));
                    const int dr = (RankOf(bk) > RankOf(to)) - (RankOf(bk) < RankOf(to));
                    bool empty = true;
                    for (int f = FileOf(to) + df, r = RankOf(to) + dr; Sq(f, r) != bk; f += df, r += dr)
                        empty &= !m_arBoard[Sq(f, r)];
                    if (empty) M += 3;
                }
            }
        }
    }
    // The piece bound to the main diagonal steps off it or captures.
    if (s.m_cDiagonalBoundPiece == from && !nullMove) {
        if (capture) M -= (short)Strength(*this, captured);
        const unsigned char bk = child.BlackKingSquare();
        if (std::abs(FileOf(to) - FileOf(bk)) != std::abs(RankOf(to) - RankOf(bk))) M -= 20;
    }

    // --- Captures and promotions -------------------------------------------------------------
    const bool lead = !light && s.m_bBlackMaterialLead;
    if (capture) {
        // The price of the captured piece.
        m -= (short)BlackCapturePrice(cs, lead);
        // A capture in a balanced game counts twice.
        bool k2 = s.m_bMaterialBalance;
        if (!k2 && !light && figureCaptured && !minimal && !cc[PC_WQ] && !cc[PC_WR] &&
            cc[PC_WB] + cc[PC_WN] <= 2)
            k2 = (s.m_nFreeSquares <= 1 && childFlight() > s.m_nFreeSquares) ||
                 child.HowManyFreeAroundBlackKing_Two<4, true, true>() < 4;
        // Outside reduced mode a capture whose gain rests on the moved piece, left en prise, is
        // not counted as a gain, unless White has too little left to take back with profit.
        // Worked out on first use (two criteria read it).
        signed char lostAgain = -1;
        const auto gainLostAgain = [&] {
            if (lostAgain < 0) {
                const bool exception = !cc[PC_WQ] && !cc[PC_WR] &&
                                       (capturedType == PT_ROOK || capturedType == PT_QUEEN ||
                                        (!cc[PC_WB] && !cc[PC_WN] && figureCaptured));
                lostAgain = !reduced && !exception &&
                            SideMaterial(child, 1) - s_arFigureValues[movedType] <= SideMaterial(child, 0) &&
                            child.IsEnPrise<-1>();
            }
            return lostAgain != 0;
        };
        if (k2 && gainLostAgain()) k2 = false;
        // A pawn taken while White keeps two majors or four figures is not counted twice.
        if (k2 && capturedType == PT_PAWN && (nc[PC_WQ] + nc[PC_WR] >= 2 || wFig >= 4)) k2 = false;
        if (k2) m -= (short)(2 * cs);
        // The captured figure attacked the black king's field. The field's attackers are White's
        // figures and the white king two squares away or nearer: with at most three figures
        // there are four only with all three and the king, so the count is asked only then.
        const bool kingNear = call.kingsNear;
        if (figureCaptured && wFig <= 3 && wFig + kingNear >= 4 &&
            WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false, false>(F(to), R(to)) &&
            KingFieldAttackers(*this, s) >= 4)
            m -= 4;
        // Captures near a king without room.
        if (!minimal) {
            if (capturedType == PT_PAWN && s.m_nFreeSquares == 0 && pawnAnswer && to >= 40 && to <= 47 &&
                KingDistance(from, nodeBK) == 1 && KingDistance(to, nodeBK) >= 2)
                m -= 3;
            else if (figureCaptured && s.m_nFreeSquares <= 1 &&
                     WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false, false>(F(to), R(to)))
                --m;
        }
        // The captured piece threatened a black figure. Under the forced-mate search not in a
        // custom or preliminary pass; below level 5 only when the search takes captures next to
        // the black king among its candidates, and then only for a threatened figure there.
        const TThreadInfo& info = GetThreadInfo();
        const bool nearKingOnly = ffm && info.m_nFFMLevel < 5;
        const bool ffmSkip =
            ffm && (info.m_bFFMWithOtherHeuristics || info.m_bFFMExtraBit || (nearKingOnly && !info.m_nFFMWidth));
        if (!minimal && !light && !ffmSkip) {
            TMove threats[kSideMoves];
            const int n = FindMoves4WhiteByIndex<true, true>(to, threats);
            int best = -1;
            unsigned char b = 255;
            for (int i = 0; i < n; ++i) {
                const unsigned char t = threats[i].to, p = m_arBoard[t];
                if (!(p & BLACK) || p == BK || (p & PT_MASK) == PT_PAWN) continue;
                if (__CanWhiteAdvantageouslyCapture<false>(F(t), R(t), NO_SQUARE) < 0) continue;
                if (s_arFigureValues[p & PT_MASK] > best) best = s_arFigureValues[p & PT_MASK], b = t;
            }
            if (b < 64 && b != from && !(nearKingOnly && KingDistance(b, nodeBK) > 3) &&
                child.__CanWhiteAdvantageouslyCapture<false>(F(b), R(b), NO_SQUARE) < 0) {
                const bool worth = !kingAnswer && s_arFigureValues[movedType] >= s_arFigureValues[m_arBoard[b] & PT_MASK];
                if (!(worth && child.__CanWhiteAdvantageouslyCapture<false>(F(to), R(to), NO_SQUARE) >= 0)) {
                    const bool bears = IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(to, b);
                    const unsigned char bk = nodeBK;
                    const bool aligned = FileOf(b) == FileOf(bk) || RankOf(b) == RankOf(bk) ||
                                         std::abs(FileOf(b) - FileOf(bk)) == std::abs(RankOf(b) - RankOf(bk));
                    if (bears && aligned && InternalIsBlackPinned(F(b), R(b), F(to), R(to)))
                        m -= (short)BlackCapturePrice(Strength(*this, m_arBoard[b]), lead);
                    else if (!CouldWhiteCapture(F(to), R(to)))
                        --m;
                    else
                        m -= (short)BlackCapturePrice(Strength(*this, m_arBoard[b]), lead);
                }
            }
        }
        // A captured pawn.
        if (cs == 1) {
            // The node's promotion test tries the move on the slot where the answer's position
            // stands.
            const auto promotesAtOnce = [&] {
                TNextSlotsKept kept(*this);
                return CanWhitePromoteImmediately<true, false, false>((char)to);
            };
            // A pawn on the seventh rank is weighed by its promotion alone: one that cannot
            // promote at once gets neither the promotion's price nor the push-back of a pawn
            // further down.
            if (R(to) == 6) {
                if (promotesAtOnce()) {
                    if (!cc[PC_WQ] && !cc[PC_WR]) m -= 10;
                    else if (!nc[PC_WQ]) m -= 6;
                }
            } else if (!(m_wState & 0x2)) {
                if (minimal) {
                    m += 3;
                } else {
                    const unsigned char wk = nodeWK;
                    const bool advanced = IsAdvancedWhitePawnWithFreePathToPromo(F(to), R(to));
                    const bool escorted = R(to) >= 5 && KingDistance(to, wk) <= 2 && RankOf(wk) >= 5 &&
                                          to + 8 < 64 && IsSquareAttackedByWhite<true>(F(to), R(to) + 1);
                    if (!advanced && !escorted) m += 3;
                }
            }
        }
        // A capture when White has only pawns.
        if ((cs == 1 || cs == 2) && wFig == 0) {
            const bool recapture = !minimal && nc[PC_WP] != 1 &&
                                   child.CouldWhiteCapture(F(to), R(to));
            if (!recapture) {
                if (s.m_cAdvancedWhitePawn < 64 && R(to) == R(s.m_cAdvancedWhitePawn)) --M;
                else --m;
            }
            if (!minimal && capturedType == PT_PAWN && IsAdvancedWhitePawnWithFreePathToPromo(F(to), R(to)))
                m -= movedType != PT_PAWN && child.CouldWhiteCapture(F(to), R(to)) ? 1 : 2;
        }
        // A captured major figure.
        if (cs >= 3) {
            bool goOn = true;
            if (ffm) {
                bool counts = true;
                if (capturedType == PT_QUEEN) {
                    // Some white pawn on the seventh rank must promote at once with check.
                    counts = false;
                    for (int sq = 48; sq < 56 && !counts; ++sq)
                        counts = child.m_arBoard[sq] == WP &&
                                 child.CanWhitePromoteImmediatelyWithCheck<false>((char)sq);
                } else if (nc[PC_WQ] + nc[PC_WR] == 1) {
                    counts = false;
                    for (int sq = 48; sq < 56 && !counts; ++sq)
                        counts = child.m_arBoard[sq] == WP &&
                                 child.CanWhitePromoteImmediately<true, false, false>((char)sq);
                }
                if (!counts) {
                    M -= capturedType == PT_QUEEN || (!cc[PC_WP] && cc[PC_WB] + cc[PC_WN] <= 1) ? 11 : 7;
                    goOn = false;
                }
            }
            if (goOn) {
                if (nc[PC_WQ] + nc[PC_WR] == 1) {
                    m -= ffm ? 6 : 2;
                    if (!cc[PC_WP] && cc[PC_WB] + cc[PC_WN] <= 1) M -= 11;
                } else if (nc[PC_BQ] || nc[PC_BR]) {
                    m -= 2;
                    // Black stays ahead whatever White wins at once. The lead is pressed by
                    // Black's own queen or rook, so it counts only here: the capture of White's
                    // only queen or rook is priced above by what White has left.
                    if (!child.IsPossibleMaterialChangeAtLeast(SideMaterial(child, 1) - SideMaterial(child, 0))) {
                        M -= 2;
                        if (!minimal && !light && child.BlackHavePawnVeryLikelyToPromote()) --M;
                    }
                }
            }
        }
        // A figure captured without counterplay.
        if (cs >= 2) {
            // The figures of both sides are counted and weighed as they stood before the
            // capture, the captured figure among White's.
            const int blackFigureWeight = 3 * (nc[PC_BB] + nc[PC_BN]) + 5 * nc[PC_BR] + 9 * nc[PC_BQ];
            const int whiteFigureWeight = 3 * (nc[PC_WB] + nc[PC_WN]) + 5 * nc[PC_WR] + 9 * nc[PC_WQ];
            if (s.m_bMaterialBalance ||
                (bFig >= 4 && (word & (SH_ASSERTBLACKKINGSURROUNDED | SH_FINDFORCEDMATE)) &&
                 blackFigureWeight > whiteFigureWeight)) {
                bool promotes = false;
                for (int sq = 48; sq < 56 && !promotes; ++sq)
                    promotes = child.m_arBoard[sq] == WP &&
                               child.CanWhitePromoteImmediately<true, false, false>((char)sq);
                bool applied = false;
                if (!promotes) {
                    const bool enPrise = !light && (m_wState & 0x100) && gainLostAgain();
                    if (!enPrise) {
                        M -= (short)cs;
                        applied = true;
                    }
                }
                if (wFig <= 3 && (word & SH_ASSERTBLACKKINGSURROUNDED) &&
                    KingDistance(to, child.BlackKingSquare()) <= 2 && (applied || !promotes))
                    M -= 5;
            }
        }
        // A capture on the edge that White cannot answer.
        if (!reduced && (m_wState & 0x2) && g_arDistFromEdge64[nodeBK] == 0 &&
            g_arDistFromEdge64[child.BlackKingSquare()] == 0 &&
            ((cs < 3 && !cc[PC_WQ] && !cc[PC_WR]) || (cs >= 3 && childFlight() > 2)) &&
            !child.CanWhiteCaptureSafely<false>(F(to), R(to)))
            M -= 3;
        // The king takes and gains room while Black is ahead and White has no safe check;
        // pawns on the second rank with a way to promote make the capture count more. A pawn
        // held by the no-advance mark promotes only by a capture: an empty square in front of
        // it is no way.
        if (!light && kingAnswer && childFlight() > nodeFlight()) {
            const int bm = SideMaterial(child, 1), wm = SideMaterial(child, 0);
            if (bm > wm + 1 && !child.CanWhiteSafelyCheck<true, true, false, 1, false, false, false>(255, nullptr)) {
                int p = 0;
                for (int sq = 8; sq < 16; ++sq) {
                    const unsigned char pawn = child.m_arBoard[sq];
                    if (!IsBlackPawnCode(pawn)) continue;
                    const bool left = F(sq) > 0 && (child.m_arBoard[sq - 9] & WHITE);
                    const bool right = F(sq) < 7 && (child.m_arBoard[sq - 7] & WHITE);
                    p += (pawn == BP && !child.m_arBoard[sq - 8]) || left || right;
                }
                const int u = bm + 2 * p;
                if (u < 2 * wm || child.CanWhiteThreatMate<1, false, false>())
                    m -= (short)(2 * u >= 3 * wm ? 2 * cs : cs);
                else
                    m -= (short)(2 * p + 4 * cs);
            }
        }
    }
    // Promotions.
    if (promotion) {
        m -= 2;
        // The square test: White attacks the promotion square and Black does not defend it.
        // Outside reduced mode it makes the promotion a losing one; in reduced mode it still
        // spares the new piece the penalties for moving on. The light ordering makes no square
        // test: it weighs a promotion by the new piece and the heuristics word alone, so its
        // penalties for moving on apply wherever the new piece stands, and the two attack tests
        // are saved.
        const bool squareLost = !light && child.IsSquareAttackedByWhite<true>(F(to), R(to)) &&
                                !child.IsSquareAttackedByBlack<true>(F(to), R(to));
        bool losing = false;
        if (!reduced) {
            losing = squareLost || child.IsBlackPromoPureEnPrise<true>();
            if (losing) {
                if (!CouldWhiteCapture(F(from), R(from)) &&
                    child.CanWhiteCaptureSafely<true>(F(to), R(to)))
                    m += 2;
                if (promotion == PT_QUEEN) --m;
            }
        }
        if (!losing) {
            if (promotion == PT_QUEEN) {
                const bool e = !reduced && !(child.m_nSpecialHeuristics & SH_FINDFORCEDMATE) &&
                               child.IsPureEnPrise();
                if (lead) m -= e ? 9 : 18;
                else M -= e ? 2 : 4;
                if (wFig <= 1 || (child.m_wState & 0x2)) M -= 2;
                if (child.m_nPliesLeft >= 19) m -= 2;
                if (!squareLost &&
                    (child.m_nSpecialHeuristics & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)))
                    M -= wFig <= 2 ? 3 : 1;
                if (!squareLost && (child.m_nSpecialHeuristics & SH_SAVEQUEENROOK)) M -= 7;
            } else {
                // The new piece's strength, like a captured piece's, by the queens and rooks of
                // the node: a promotion that takes the last of them leaves a minor figure worth 2.
                m -= (short)BlackCapturePrice(Strength(*this, newSquare), lead);
                if (!squareLost && (word & SH_DONTLETPROMOTEDFIGUREMOVE)) m -= 2;
            }
        }
        // The white king's room is counted after the promotion: the new piece, which gives the
        // check, takes squares beside the king that the pawn did not.
        if (whiteInCheck && plies >= 13 && child.HowManyFreeAroundWhiteKing<false, false>() <= 2) {
            const unsigned char c = call.otherHeuristics && m_byMode <= 1
                                        ? child.LookForQuickerMateDoubtful(2, 2, true)
                                        : 0;
            if (c) {
                // A code 3 hands the answers' repetition mark (the entry one below the node's
                // plies) up to the node's entry, as the frame does after its doubtful test.
                if (c == 3) {
                    TThreadInfo& info = GetThreadInfo();
                    mate_search::RepetitionMark(info, plies) = mate_search::RepetitionMark(info, (uint16_t)(plies - 1));
                }
                if (!call.bestDefence) return -(int)c;
                RecordBlackRefutation(a);
            }
            m -= 2;
        }
    }

    // --- King answers, White's checks, black pawns --------------------------------------------
    // A piece steps beside its own king.
    // (The moved piece is not the king, so off the king's neighbours it is two steps away.)
    if (!kingAnswer && !nullMove && !capture && ((call.besideBlackKing >> to) & 1) &&
        !((call.besideBlackKing >> from) & 1)) {
        if (reduced) {
            ++m;
        } else {
            unsigned char list[16];
            const bool calm = childFlight() >= 2 && SideMaterial(child, 1) >= SideMaterial(child, 0) &&
                              !child.CanWhiteSafelyCheck<true, true, false, 1, false, false, false>(255, nullptr);
            const bool contested = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                            EXCL_BATTERIES>(F(to), R(to), list) >= 2;
            if (!calm && !contested) ++m;
        }
    }
    if (kingAnswer && !terms.extEdgeChanged) {
        const unsigned char nk = child.BlackKingSquare();
        // The race against White's pawn, the node's highest one: a king that takes it stands on
        // its square, the best the race can give, where the child's highest pawn would be
        // another one or none.
        if (m_wState2 & 0x800) M += (short)(PawnRaceDistance(*this, nk) - s.m_nPawnRaceDistance);
        {
            const int e = g_arDistanceFromEdge[FileOf(nodeBK)] + g_arDistanceFromEdge[RankOf(nodeBK)];
            // The king leaves the edge the heuristics keep it on.
            if ((word & SH_KEEPKINGONTHEEDGE) && g_arDistFromEdge64[nodeBK] == 0 &&
                g_arDistFromEdge64[nk] > 0)
                m -= (short)(4 + e);
            else if ((word & SH_KEEPKINGWITHINEXTEDGE) && !(word & SH_KEEPKINGONTHEEDGE) &&
                     g_arDistFromEdge64[nk] > g_arDistFromEdge64[nodeBK])
                m -= (short)(2 + e);
            // The surrounded king gains room.
            if ((word & SH_ASSERTBLACKKINGSURROUNDED) && !minimal &&
                !(childFlight() < s.m_nFreeSquares && (capture || whiteInCheck)))
                m -= (short)(2 * (childFlight() - s.m_nFreeSquares));
        }
        // The lone white pawn.
        if ((m_wState & 0x400) && nc[PC_WP] == 1 && !nc[PC_WQ] && !nc[PC_WR]) {
            if (captured == WP) {
                M -= nc[PC_WB] + nc[PC_WN] >= 2 ? 1 : 3;
            } else {
                const unsigned char pawn = FirstSquareOf(*this, WP);
                if (pawn < 56) {
                    const int front = pawn + 8;
                    const auto measure = [&](int k) {
                        return std::abs(FileOf(k) - FileOf(front)) + std::abs(RankOf(k) - RankOf(front)) +
                               KingDistance(k, front);
                    };
                    m += (short)(measure(nk) - measure(nodeBK));
                }
            }
        }
        // The edge value of the king's new square, on the node's scale: a capture after which
        // White must promote marks the child so, and the child's scale would count the change
        // of scale as a step off the edge.
        int edge = BlackKingEdgeValue(*this, nk);
        // On the edge, a king with room while Black is far ahead and White threatens nothing
        // is hardly caught there.
        if (!reduced && g_arDistFromEdge64[nk] == 0 && !(child.m_wState & 0xA) && !cc[PC_WQ] &&
            childFlight() >= 2 && 3 * SideMaterial(child, 0) < 2 * SideMaterial(child, 1) &&
            !child.CanWhiteSafelyCheck<false, true, false, 1, false, true, false>(255, nullptr) &&
            !child.CanWhiteThreatMate<1, false, true>())
            edge = 1;
        int c = edge - s.m_nEdgeValue;
        if (!(m_wState & 0x8) && s.m_bFreePawn && !minimal) {
            const int limit = KingDistance(nk, child.WhiteKingSquare()) > 3 || wFig < 2 ? 1 : 2;
            if (childFlight() > limit) c = 0;
        }
        if (m_wState & 0x2) {
            if (c == 0 && g_arDistFromEdge64[nk] == 0 && nc[PC_WQ] + nc[PC_WR] < 2) M -= 2;
            if (c > 3) c += 8;
            else if (c < -3) c -= 8;
            if (c > 0 && cs >= 2) c = 0;
        }
        // Under the surrounded-king rule a step to a square off the edge whose edge value does
        // not fall adds nothing here. The king's squares below may take back what was added
        // here, and only that: nothing when nothing was added.
        const bool edgeAdded = !(c >= 0 && (word & SH_ASSERTBLACKKINGSURROUNDED) && g_arDistFromEdge64[nk] > 0);
        if (edgeAdded) m += (short)c;
        // The squares the king attacks and the pawns it escorts.
        if (!ffm && !minimal &&
            (s.m_nFreeSquares > 1 || (!nc[PC_WQ] && (!nc[PC_WR] || wFig - nc[PC_WR] < 2)))) {
            unsigned char csByte = (unsigned char)cs;
            char lastMinor = edgeAdded ? (char)c : 0;
            const unsigned char before = s.m_nFreeSquares, after = (unsigned char)childFlight();
            const char pawn = (char)s.m_cAdvancedWhitePawn;
            const bool sure = s.m_bSurePromotion;
            SortBlackMoves_CheckSquaresAttackedByBlackKing<short>(&child, M, m, s.m_freePawns, s.m_heldPawns,
                                                                  csByte, sure, lastMinor, reduced, before,
                                                                  after, pawn);
            SortBlackMoves_CheckBlackPawnsThatNeedAssistance<short>(&child, M, m, s.m_heldPawns, s.m_freePawns,
                                                                    reduced, minimal, s.m_bHighFigureLoss);
        }
        if (!reduced) {
            // Saving the queen or rook when White has no safe check.
            if ((word & SH_SAVEQUEENROOK) &&
                !child.CanWhiteSafelyCheck<false, true, false, 1, false, false, false>(255, nullptr)) {
                if (!cc[PC_BQ]) m -= 3;
                else M -= 2;
            }
            // The king forks white figures.
            if (ffm && child.FiguresAttackedByBlackKing<130>() > 0x201) --M;
            // White's safe checks after the king answer.
            if (!whiteInCheck) {
                // White's legal checks, published for the questions below; the safe ones are
                // compacted into the front of the list. Where White's safe checks count, the
                // published count becomes theirs, for the question of a capture with check,
                // which reads its candidates from the list; where they count as none, nothing
                // reads the list again.
                TMove checks[kSideMoves];
                int n = AllWhiteCheckingMoves(child, checks);
                if (n) n = child.FilterOutIllegalWhiteMoves(checks, (unsigned char)n);
                TPreparedMovesScope published(child, checks, n);
                const int k = child.CanWhiteSafelyCheck<false, true, true, -1, false, false, false>(255, checks);
                bool asNone = k == 0;
                if (k == 1 && !cc[PC_WQ]) {
                    // The only safe check played: a king that keeps more than three flight
                    // squares after it is as free as with none.
                    TChessboard local;
                    TChessboard* next = child.MakeChildCopy(local);
                    TMove check = checks[0];
                    asNone = next->MakeWhiteMove<0, false, false>(check) && next->GetFreeAroundBlackKing(nullptr) > 3;
                }
                if (asNone) {
                    M -= child.CanWhitePawnCheck<false>(nullptr) ? 1 : 3;
                } else {
                    M += (short)(!cc[PC_WQ] && !cc[PC_WR] && childFlight() > s.m_nFreeSquares ? k / 2 : k);
                    published.SetCount(k);
                    M += (short)child.CanWhiteCaptureWithCheck<false, true, true, false>(-1, s.m_bSurePromotion);
                }
            } else {
                M += (short)child.CanWhiteSafelyCheck<false, true, false, 0, false, false, false>(255, nullptr);
            }
            // White threatens a safe promotion with check.
            {
                TMove threats[kSideMoves];
                if (child.AppendMovesThatThreatSafePromotionToQueenWithCheck(0, threats, 64) > 0) ++M;
            }
        }
        // The king takes up guard of a figure, at every cost level but the light one (the
        // minimal level counts no room in the node, so the rule keeps silent there).
        if (!light && s.m_nFreeSquares > 2 && childFlight() > 2 && !s.m_bKingDefendsFigure &&
            child.BlackKingDefendsFigure())
            --m;
        // Room for the king when no heuristic is in force.
        if (word == 0 && !light) {
            const int delta = childFlight() - s.m_nFreeSquares;
            m -= (short)(s.m_bKingReachesSafeArea ? delta : delta / 2);
        }
    }
    if (!kingAnswer && !reduced && !light && !nullMove) {
        // An answer that opens the path of a pawn that a single white figure holds back.
        for (int i = 0; i < s.m_heldPawns.Size(); ++i) {
            const unsigned char p = s.m_heldPawns[i];
            if (!IsBlackPawnCode(child.m_arBoard[p]) || !child.DoesItMakeFreePathForBlackPawn((char)p)) continue;
            if (!child.IsPureEnPrise()) --m;
            break;
        }
    }
    // What the answer does to the free pawns White could take.
    if (s.m_bFreePawnScan && !light) {
        for (int i = 0; i < s.m_freePawns.Size(); ++i) {
            const unsigned char p = s.m_freePawns[i];
            if (from == p && promotion) continue;
            const unsigned char q = from == p ? to : p;
            const int wasTakable = s.m_arPawnCaptureInfo[p];
            int w = 0;
            if (child.CouldWhiteCapture(F(q), R(q)))
                w = child.CanWhiteCaptureSafely<false>(F(q), R(q)) ? 2 : s.m_bHighFigureLoss ? 0 : 1;
            m += (short)(2 * (w - wasTakable));
            if (!pawnAnswer && q >= 8) {
                const bool before = m_arBoard[q - 8] != 0, after = child.m_arBoard[q - 8] != 0;
                if (!before && after) m += 2;
                else if (before && !after) m -= 2;
            }
            // A pawn on its second rank that White cannot take, free to step on, whose
            // promotion square White contests and Black holds.
            if (w == 0 && R(q) == 1 && !child.m_arBoard[q - 8] &&
                (child.m_nPliesLeft >= 25 || SideMaterial(child, 1) < SideMaterial(child, 0)) &&
                !(F(q) > 0 && (child.m_arBoard[q - 9] & WHITE)) && !(F(q) < 7 && (child.m_arBoard[q - 7] & WHITE))) {
                const char pf = F(q), pr = 0;
                bool contested;
                {
                    TTakenOffWithChecks lifted(*this, p);
                    contested = CouldWhiteCapture(pf, pr) && CouldBlackCapture<false, 0, false>(pf, pr);
                }
                if (contested) {
                    TTakenOffWithChecks lifted(child, q);
                    if (child.CouldBlackCapture<false, 0, false>(pf, pr)) m -= 2;
                }
            }
        }
    }
    if (pawnAnswer) {
        const int r = R(to);
        bool blocked = false;
        if (r != 0 && r < child.m_nPliesLeft / 2 && !s.m_bFreePawn) {
            for (int sq = to - 8; sq >= 8 && !blocked; sq -= 8) {
                const unsigned char p = child.m_arBoard[sq];
                blocked = IsBlackPawnCode(p) || (p & WHITE);
            }
        }
        if (blocked) {
            // An advance that runs into a blocker.
            if (wFig + bFig < 3) m += 4;
        } else {
            // An advance; with state bit 1, not one behind a free pawn already further on.
            if (m_wState & 0x2) {
                bool behind = false;
                if (s.m_bFreePawn && !reduced) {
                    for (int i = 0; i < s.m_freePawns.Size() && !behind; ++i) behind = R(s.m_freePawns[i]) < r;
                    for (int i = 0; i < s.m_heldPawns.Size() && !behind; ++i) behind = R(s.m_heldPawns[i]) < r;
                }
                if (!behind) --M;
            } else {
                m -= r <= 2 ? 2 : 1;
                // Free counts both ways the test says so: 1, and -1 for a pawn that gets through
                // only under Black's cover.
                const bool runs = r == 1 && !child.m_arBoard[to - 8];
                if (!runs && !reduced && !light && child.IsBlackPawnFree2<false, false>(F(to), R(to), nullptr) != 0)
                    --m;
            }
        }
        // A run to the promotion square.
        if (r == 1 && !child.m_arBoard[to - 8]) {
            const bool p1 = child.IsSquareAttackedByWhite<true>(F(to), R(to));
            bool p2, heldByBlack = false;
            {
                // The promotion square as the pawn will find it: a black rook or queen behind
                // the pawn holds it once the pawn has stepped on.
                TLiftedByte lifted(child, to);
                p2 = child.IsSquareAttackedByWhite_DontUsePositions<true>(F(to), 0);
                if (p2) heldByBlack = child.IsSquareAttackedByBlack<true>(F(to), 0);
            }
            const bool defended = child.IsSquareAttackedByBlack<true>(F(to), R(to));
            const bool squareSafe = !(p2 && !heldByBlack);
            if (!(p1 && !defended) && squareSafe) {
                const bool captureSquaresFree = (F(to) == 0 || !(child.m_arBoard[to - 9] & WHITE)) &&
                                                (F(to) == 7 || !(child.m_arBoard[to - 7] & WHITE));
                int v = 0;
                if (!reduced && !light && captureSquaresFree &&
                    (Figures(child, 0) > 1 || !(word & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE))))
                    v = child.CanWhiteCaptureSafelyAndPreventPromoOn<false>((char)(to - 8));
                if (v) M += (short)(v - 1);
                else m -= (short)((cc[PC_BQ] ? 3 : 6) + ((p1 != p2) ? -1 : 0));
            }
            // Saving the queen or rook: the run holds when a defended black piece guards
            // the promotion square.
            if (!reduced && (word & SH_SAVEQUEENROOK) &&
                child.__CanWhiteAdvantageouslyCapture<false>(F(to), R(to), NO_SQUARE) < 0 &&
                (squareSafe || defended || !child.CanWhiteQueenCheckOut<false>(F(to), R(to)))) {
                unsigned char list[16];
                const int n = child.IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                    F(to), 0, list);
                bool guarded = false;
                for (int i = 0; i < n && !guarded; ++i)
                    guarded = list[i] < 64 && child.IsSquareAttackedByBlack<true>(F(list[i]), R(list[i]));
                if (guarded) M -= 7;
            }
        }
        // A pawn leaves the king's side.
        if (((call.besideBlackKing >> from) & 1) && !((call.besideBlackKing >> to) & 1) &&
            !child.IsSquareAttackedByWhite<true>(F(from), R(from))) {
            const int wm = SideMaterial(child, 0), bm = SideMaterial(child, 1);
            if (!minimal && wm < bm && childFlight() + (4 * wm < 3 * bm ? 1 : 0) > 2) {
                --m;
            } else {
                --M;
                if (!AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y))
                    --M;
            }
        }
        // A double step.
        if (from - to == 16 && !s.m_bFreePawn && !call.repetitionHint)
            m += 2;
        // The long diagonal.
        if (FileOf(to) == RankOf(to) && (m_wState & 0x200)) --M;
        // After a white king move. White's pass leaves the king's square as its last target too,
        // but it is no king move.
        if (m_lastMove.to == nodeWK && !m_lastMove.IsNull() && wFig > 2 && bFig > 2) ++m;
    } else if (to + 8 < 64) {
        // A piece stands in front of a free pawn from behind (the king that passes there too).
        for (int i = 0; i < s.m_freePawns.Size(); ++i)
            if (s.m_freePawns[i] == to + 8) {
                ++m;
                break;
            }
    }

    // --- Bishop and rook answers ---------------------------------------------------------------
    if (movedType == PT_BISHOP && !nullMove) {
        bool q1 = false;
        if (!(m_wState & 0x2) && !protectedTarget && !minimal &&
            child.CouldWhiteCapture(F(to), R(to)) &&
            !child.CouldBlackCapture<false, 0, false>(F(to), R(to))) {
            unsigned char list[16];
            const bool kingSide =
                KingDistance(to, child.BlackKingSquare()) == 1 &&
                child.IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                    F(to), R(to), list) == 1;
            if (!kingSide) {
                q1 = true;
                m += s.m_cAdvancedWhitePawn < 64 ? (s.m_bBlackMaterialLead ? 6 : 8) : 1;
            }
        }
        // The key diagonal.
        if (!q1 && (word & SH_KEYDIAGONAL) && m_pProblem) {
            const uint16_t kd = m_pProblem->m_nKeyDiagonal;
            const int d1 = to - (kd & 0xFF), d2 = to - (kd >> 8);
            if ((d1 % 9 == 0 && d2 % 9 == 0) || (d1 % 7 == 0 && d2 % 7 == 0)) M -= 3;
        }
        // Bishop play with state bit 4.
        if ((m_wState & 0x10) && capture) M -= 2;
        // The bishop comes into contact with White. Like the capture rule above it runs at every
        // level, the light ordering included: the light ordering keeps the bishop's play under
        // that state whole, as it keeps the rook's nearness, key line and mobility whole.
        if ((m_wState & 0x10) && !capture) {
            static constexpr int diagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
            const auto firstWhite = [](const TChessboard& b, int square) {
                for (const auto& d : diagonals)
                    for (int x = FileOf(square) + d[0], y = RankOf(square) + d[1]; OnBoard(x, y); x += d[0], y += d[1])
                        if (b.m_arBoard[Sq(x, y)] & WHITE) return Sq(x, y);
                return -1;
            };
            const int w = firstWhite(child, to);
            if (w >= 0 && firstWhite(*this, from) < 0)
                M -= m_arBoard[w] == WP && w + 8 < 64 && m_arBoard[w + 8] ? 3 : 1;
        }
        // The diagonal that covers both exits of a cornered white knight (the corners are
        // looked at one by one only when one of them holds a white knight), at every level.
        const bool corneredKnight =
            m_arBoard[0] == WN || m_arBoard[7] == WN || m_arBoard[56] == WN || m_arBoard[63] == WN;
        if (corneredKnight) {
            static constexpr unsigned char corners[4] = {0, 7, 56, 63};
            static constexpr unsigned char exits[4][2] = {{24, 3}, {31, 4}, {32, 59}, {39, 60}};
            for (int k = 0; k < 4; ++k) {
                if (m_arBoard[corners[k]] != WN) continue;
                if (to == exits[k][0] || to == exits[k][1]) M -= 2;
                if (from == exits[k][0] || from == exits[k][1]) M += 2;
            }
        }
        // The bishop's hold on the kings' fields.
        if (!reduced) {
            const bool passive = IsBlackBishopVeryPassive<true>((char)from);
            if (passive || SideMaterial(*this, 0) < SideMaterial(*this, 1)) {
                const int d = KingFieldGrip(call, *this, child, from, to, passive || s.m_nWhiteLineFigures >= 3);
                m -= (short)(passive ? d : d / 2);
            }
        }
    }
    if (movedType == PT_ROOK && !nullMove) {
        // A rook that White wins in an exchange on its target; otherwise the rook's lines and
        // mobility.
        bool done = false;
        if (!protectedTarget && !minimal) {
            const int bm = SideMaterial(child, 1), wm = SideMaterial(child, 0);
            const bool bigCapture = capturedType == PT_ROOK || capturedType == PT_QUEEN || capturedType == PT_KNIGHT;
            bool safe = bigCapture && wm <= bm - 5;
            if (!safe && figureCaptured) {
                const unsigned char only = IsWhitePieceTheOnlyDefender((char)to);
                safe = only < 64 && (m_arBoard[only] & WHITE) && (m_arBoard[only] & PT_MASK) != PT_KING &&
                       (m_arBoard[only] & PT_MASK) != PT_PAWN;
            }
            // A figure taken unsafely; next to the white king it may draw the king out to a check.
            const bool unsafeCapture = figureCaptured && !safe;
            bool lure = false;
            const unsigned char wk = child.WhiteKingSquare();
            if (unsafeCapture && !reduced && KingDistance(to, wk) == 1 &&
                !child.IsSquareAttackedByBlack<true>(F(to), R(to)) && !child.IsSquareAttackedByWhite<false>(F(to), R(to)))
                lure = child.CanBlackAttackIfMove<ANSWER_ONLY, 0, false, true, true, false>(
                           to, (signed char)wk, (signed char)to, nullptr) != 0;
            bool exchange;  // else straight to the rook's lines
            bool defenderCheck = false;
            if (unsafeCapture && Figures(child, 1) >= 3) {
                const int L = bm - 5 + (lure ? 2 : 0);
                defenderCheck =
                    L >= wm || (lure && whiteInCheck &&
                                wm <= L + 4 * child.CanBlackAttackIfMove<ANSWER_ONLY, 0, false, true, true, true>(
                                                  to, (signed char)wk, (signed char)to, nullptr));
            }
            if (defenderCheck) {
                unsigned char bearing[16];
                const int k = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                    F(to), R(to), bearing);
                int cheapest = 100;
                for (int i = 0; i < k; ++i)
                    if (bearing[i] < 64) cheapest = std::min<int>(cheapest, s_arFigureValues[m_arBoard[bearing[i]] & PT_MASK]);
                exchange = !(cheapest > 4 || CouldWhiteCapture(F(from), R(from)) || safe);
            } else {
                exchange = !safe;
            }
            if (exchange) {
                unsigned char list[16];
                const int n = child.IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                    F(to), R(to), list);
                const bool kingTakesForAPromotion = n == 1 && (list[0] & 63) == wk && capture && s.m_bSurePromotion &&
                                                    whiteInCheck &&
                                                    child.CanThisMoveEnableBlackPromotionWithTempo((char)s.m_cSurePromotion);
                if (n > 0 && !kingTakesForAPromotion) {
                    unsigned char defenders[16];
                    const int k = child.IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                                 INCL_BATTERIES>(F(to), R(to), defenders);
                    if (k < n) {
                        // The rook is lost.
                        M += (short)(bigCapture && bm >= wm && bm > 14 ? 2 : 3);
                        if (whiteInCheck) M += plies >= 12 ? 3 : 2;
                        done = true;
                    } else {
                        // What the cheapest attacker gives for the rook.
                        int cheapest = 100;
                        unsigned char piece = 0;
                        for (int i = 0; i < n; ++i)
                            if (list[i] < 64 && s_arFigureValues[child.m_arBoard[list[i]] & PT_MASK] < cheapest) {
                                cheapest = s_arFigureValues[child.m_arBoard[list[i]] & PT_MASK];
                                piece = child.m_arBoard[list[i]] & PT_MASK;
                            }
                        if (piece == PT_PAWN) {
                            M += 3;
                            done = true;
                        } else if (piece == PT_KNIGHT || piece == PT_BISHOP) {
                            if (k == 0) {
                                ++M;
                            } else {
                                if (!capture) m += 2;
                                else if (KingDistance(to, nodeBK) <= 1) --m;
                            }
                            if (word & SH_DONTLETFIGUREUNBLOCK) {
                                bool guarded = false;
                                for (unsigned char sq : m_arDLFUSquares) guarded |= sq == from;
                                if (guarded) ++M;
                            }
                            done = true;
                        }
                    }
                }
            }
        }
        if (!done) {
            if (m_wState & 0x2) {
                const int da = std::min(3, KingDistance(from, nodeBK));
                const int db = std::min(3, KingDistance(to, nodeBK));
                if (db > da) ++M;
                else if (db < da) --M;
            } else if ((word & SH_KEYLINE) && m_pProblem && FileOf(to) == m_pProblem->m_nKeyLine) {
                M -= 3;
            } else {
                if (call.rookRoomFrom != from) {
                    call.rookRoomFrom = from;
                    call.rookRoom = FreeAroundBlackRook(from);
                }
                const unsigned lines = child.BlackRookRoomAndLooseMinor(to);
                const int d = (int)(lines & 0xFF) - call.rookRoom;
                m -= (short)(d / 4);
                const unsigned char wk = nodeWK;
                if (FileOf(from) == FileOf(wk) || RankOf(from) == RankOf(wk)) ++m;
                if (FileOf(to) == FileOf(child.WhiteKingSquare()) || RankOf(to) == RankOf(child.WhiteKingSquare()))
                    --m;
                if (lines & 0x100) --m;
                // Beside a black queen, the rook's grip on the kings' fields.
                if (nc[PC_BQ]) {
                    const int grip = KingFieldGrip(call, *this, child, from, to, s.m_nWhiteLineFigures >= 3);
                    if (grip >= 0 || reduced || ffm || !child.CanLastWhiteFigureOrLastMajorFigureBeCaptured())
                        m -= (short)grip;
                }
            }
        }
    }

    // --- Queen and knight answers, major captures, checks by the moved piece, blocks ----------
    if (movedType == PT_QUEEN && !nullMove && !reduced) {
        // The queen that lets Black take White's last figure or major figure, and the queen's
        // walk towards or away from the white king.
        if (!ffm && child.CanLastWhiteFigureOrLastMajorFigureBeCaptured()) M -= 3;
        const int before = KingDistance(from, nodeWK), after = KingDistance(to, child.WhiteKingSquare());
        if (after < before) --M;
        else if (after > before) ++M;
        // The exchange on the queen's target: lost to more attackers than defenders; a pawn's
        // cover is worth little when White's capture there leaves White a free pawn.
        unsigned char list[16];
        const int n = child.IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
            F(to), R(to), list);
        if (n > 0) {
            const int k = child.IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                F(to), R(to), list);
            if (k < n) M += 2;
            else if (child.BlackPawnAttacks(F(to), R(to)) && child.WhiteHaveFreePawnAfterWhiteCaptureOn<true>((char)to))
                ++M;
        }
    }
    if constexpr (light) {
        // Of the queen's criteria the light ordering keeps its grip on the kings' fields, as
        // for a rook beside a black queen (the other levels rank a queen by the tests above).
        if (movedType == PT_QUEEN && !nullMove)
            m -= (short)KingFieldGrip(call, *this, child, from, to, s.m_nWhiteLineFigures >= 3);
    }
    if (movedType == PT_KNIGHT && !nullMove && !minimal && !child.IsEnPrise<-1>())
        // A knight White cannot win, by the white figures it attacks.
        m -= (short)child.HowManyWhiteFiguresInKnightDiff<true>((char)to);
    if ((movedType == PT_ROOK || movedType == PT_QUEEN) && cs >= 2 && !reduced && child.IsPureEnPrise() &&
        (s_arFigureValues[movedType] > s_arFigureValues[capturedType] || capturedType == PT_QUEEN)) {
        // A rook or queen that takes a lesser figure and is lost for it, or a queen traded for
        // White's queen.
        if (whiteInCheck) {
            if (m_wState & 0x2) M += 4;
            else m += 6;
        } else if (cc[PC_BQ] + cc[PC_BR] >= 2 && Figures(child, 1) >= 3) {
            m += 6;
        } else if (capturedType == PT_QUEEN) {
            M += ffm ? 1 : 4;
        } else {
            M += 5;
        }
    }
    if (!nullMove && !kingAnswer && !pawnAnswer && (!reduced || light)) {
        // A safe check for the moved piece: one it did not have counts in the major term, one
        // it kept in the minor; what the answer wins or leaves en prise counts with it (in the
        // major term when either side is low on material). Far from the leaves and in the light
        // ordering; the full ordering near the leaves spares itself the look-ahead.
        const bool now = child.CanBlackPieceCheck<false, true>((char)to);
        if (now) {
            if (call.checkFrom != from) {
                call.checkFrom = from;
                call.checkBefore = CanBlackPieceCheck<false, true>((char)from);
            }
            if (call.checkBefore) --m;
            else --M;
            const int balance = (capture ? s_arFigureValues[capturedType] : 0) -
                                (child.IsEnPrise<-1>() ? s_arFigureValues[movedType] : 0);
            if (SideMaterial(child, 0) < 11 || SideMaterial(child, 1) < 11) M -= (short)balance;
            else m -= (short)balance;
        }
    }
    if (blackInCheck && !kingAnswer && !nullMove && to != m_chBlackKingChecker && !light) {
        // A block of the check; a pawn that blocks on its second rank, covered together with
        // its promotion square, holds White up.
        m -= 3;
        if (pawnAnswer && from - to == 16) --m;
        if (pawnAnswer && R(to) == 1) {
            m -= 2;
            if (child.IsSquareAttackedByBlack<true>(F(to), R(to)) && child.IsSquareAttackedByBlack<true>(F(to), 0))
                M -= 4;
        }
    }

    // --- White's queen and promotions ---------------------------------------------------------
    {
        // White's queen, with no rook and at most one minor figure beside it, trapped with
        // nowhere to go: by a discovered attack; outside minimal mode also by a pin the moved
        // piece lays on it, or by the moved piece's attack that no other white piece can
        // answer by taking the attacker with gain.
        const unsigned char wq = cc[PC_WQ] && !cc[PC_WR] && cc[PC_WB] + cc[PC_WN] < 2
                                     ? ChildFirstSquareOf(child, WQ, call.firstWhiteQueen, to)
                                     : 255;
        const unsigned char pinned = wq < 64 && !nullMove ? PinOnWhiteQueen(child, to, wq) : 255;
        if (wq < 64) {
            bool trapped =
                (unsigned char)child.IsDiscoveredAttack_Internal<(EInclPinned)0, (EExclUndefended)1>(
                    (signed char)F(wq), (signed char)R(wq)) < 64;
            if (!trapped && !minimal && !nullMove)
                trapped = pinned < 64 ||
                          (child.IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(wq, to) &&
                           child.CanWhiteAdvantageouslyCaptureExcl(F(to), R(to), (char)wq) < 0);
            if (trapped && !child.CanWhiteQueenEscape<true>((char)wq) && !child.IsWhitePromotionSure_Internal<false>())
                M -= 7;
        }
        if (s.m_cPromotingWhitePawn == 0) {
            // The pin on the queen is worth more the more Black covers the pinning piece.
            if (pinned < 64) {
                unsigned char list[16];
                const int x = child.IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                    F(to), R(to), list);
                if (x == 0) {
                    m -= 2;
                    if (m_wState & 0x2) --M;
                } else {
                    m -= (short)((m_wState & 0x2) ? 2 + 2 * x : 1 + x);
                }
            }
            // White's last or advanced pawn held: the single pawn taken, or the piece put on
            // the promotion square of the pawn on the seventh rank where White cannot take it.
            if (nc[PC_WP] == 1 && capture && capturedType == PT_PAWN) {
                M -= 10;
            } else if (s.m_cAdvancedWhitePawn < 64 && R(s.m_cAdvancedWhitePawn) == 6 && !nullMove &&
                       to == s.m_cAdvancedWhitePawn + 8 && !child.IsSquareAttackedByWhite<true>(F(to), R(to))) {
                M -= 5;
            }
        }
        // White promotes at once after the answer.
        if (!minimal) {
            for (int sq = 48; sq < 56; ++sq) {
                if (child.m_arBoard[sq] != WP || !child.CanWhitePromoteImmediately<true, false, false>((char)sq))
                    continue;
                ++M;
                if (!protectedTarget) ++M;
                if (childFlight() > 2) ++M;
                if (child.IsBlackKingNeighborhoodAttackedAfterSafePromoBy((char)sq)) ++M;
                break;
            }
        }
    }

    // A lost checker opens White's promotion.
    if (!reduced && whiteInCheck && child.m_chWhiteKingChecker == to && child.IsPureEnPrise() &&
        child.CanWhiteCaptureWithCheck<false>((signed char)to, nullptr)) {
        bool promotesNow = false;
        for (int sq = 48; sq < 56 && !promotesNow; ++sq)
            promotesNow = child.m_arBoard[sq] == WP && child.CanWhitePromoteImmediately<true, false, false>((char)sq);
        bool afterTake = false;
        for (int sq = 48; sq < 56 && !afterTake && !promotesNow; ++sq)
            afterTake = child.m_arBoard[sq] == WP && child.CanWhitePromoteImmediately<true, false, true>((char)sq);
        if (!promotesNow && afterTake) ++M;
    }

    // --- Undefended figures, mate threats, short mates ----------------------------------------
    if (!reduced && !ffm && !light) {
        // An attack on a pinned white piece next to its king.
        if (child.IsItAttackOnPinnedUndefendableWhiteKingAdjacentPiece<(EOnlyWhenCaptureWithCheck)0,
                                                                         (EOnlyWhenWhiteCannotCheck)2,
                                                                         (EReturnStrength)1>()) {
            const int st = child.IsItAttackOnPinnedUndefendableWhiteKingAdjacentPiece<
                (EOnlyWhenCaptureWithCheck)1, (EOnlyWhenWhiteCannotCheck)2, (EReturnStrength)1>();
            if (st < 2) {
                if (st == 1) --M;
                m -= 2;
            } else {
                M -= 2;
            }
        }
    }
    if (!light && ffm && !reduced) {
        // White has no check at all.
        if (!child.CanWhiteCheck()) --M;
        if (plies >= 16 && !child.FindMoveThatMates<0, 0, true>() && !child.CanWhiteThreatMate<0, false, false>()) {
            TMove candidates[kSideMoves];
            const bool longRepetition = forced_mate::IsLongRepetition(child);
            if (!child.FindMovesForFindForcedMate<true>(candidates, longRepetition)) M -= 3;
        }
        // The attack on a pinned white piece next to its king holds the forced mate up.
        if (child.IsItAttackOnPinnedUndefendableWhiteKingAdjacentPiece<(EOnlyWhenCaptureWithCheck)0,
                                                                         (EOnlyWhenWhiteCannotCheck)2,
                                                                         (EReturnStrength)1>())
            M += 6;
    }
    // No safe check and no safe capture of the moved piece, far from the leaves (the nested
    // calls included).
    if (!light && ffm && plies > 19 && !kingAnswer && !nullMove &&
        !child.CanWhiteSafelyCheck<false, true, false, 1, false, true, false>(255, nullptr) &&
        !child.CanWhiteCaptureSafely<false>(F(to), R(to)))
        m -= 14;
    // An answer of the quicker capture the node summary found.
    if (!light && s.m_cQuickerCapture) {
        for (int i = 0; i < s.m_cQuickerCapture; ++i)
            if (s.m_arQuickerCaptures[i].from == from && s.m_arQuickerCaptures[i].to == to) {
                M -= 5;
                break;
            }
    }
    // A discovered attack on the black king appears or disappears (in reduced mode the node's
    // fact is not known and counts as absent).
    if (!light) {
        const bool now = child.IsDiscoveredAttackByWhiteOnPosPossible<true, false>((char)child.BlackKingSquare());
        if (!s.m_bDiscoveredAttack && now) {
            ++M;
        } else if (s.m_bDiscoveredAttack && !now) {
            const bool pure = child.IsPureEnPrise();
            if (!pure) --M;
            if (pure || s.m_nFreeSquares < 2) --m;
        }
    }
    // The safe fork of the node summary.
    if (!light && plies >= 19 && !nullMove && s.m_arSafeForks[from] == to) M -= 2;
    // With no heuristic, taking a rook or queen.
    if (word == 0 && capture && (capturedType == PT_ROOK || capturedType == PT_QUEEN)) {
        M -= 2;
        if (!reduced && WhiteFigureAttacksBlackKingsNeighborhood<false, false, false, false, false>(F(to), R(to)) &&
            (!blackInCheck || !child.CanWhiteSafelyCheck<true, false, false, 1, false, false, false>(255, nullptr)))
            m -= 3;
    }
    // Figures that hung before the answer and still hang after it, with the figures the moved
    // piece stops defending; an answer that gives up a promotion square's guard comes later.
    if (!minimal && !light && !nullMove) {
        unsigned char squares[32], capturers[32];
        bool flags[32];
        unsigned char n = std::min<unsigned char>(s.m_nUndefended, 16);
        for (int i = 0; i < n; ++i) {
            squares[i] = s.m_arUndefended[i];
            flags[i] = s.m_arUndefendedFlags[i] != 0;
        }
        const unsigned char listed = n;
        child.AddBlackFiguresLeftUndefended<true>(squares, capturers, n);
        for (int i = listed; i < n; ++i) flags[i] = false;
        if (n > 0) {
            // The penalty is the price of the dearest figure still hanging, its black defenders
            // already counted against White's attackers there; it goes to the major term a
            // quarter at a time, with no second count of defenders here. An answer that leaves
            // none of the figures that hung before it hanging (nor any it stops defending) saves
            // them all and comes a step earlier.
            const unsigned char penalty =
                child.UpdateRankingByStillUndefendedFigures(n, squares, flags, s.m_bSurePromotion, lead, false);
            if (penalty > 0) M += (short)((penalty + 3) / 4);
            else if (listed > 0) --M;
        }
        if (child.BlackPieceNeglectedDefensiveTasks<true>()) ++M;

        // What the answer leaves behind and threatens, while White is not in check (in check White
        // has no time for any of it). The tests of a few answers run outside the minimal ordering,
        // those that every answer pays for outside the reduced one.
        if (!whiteInCheck) {
            // The answer opens a white bishop's, rook's or queen's line through its from-square
            // onto a black figure White then wins: priced like a figure left hanging, unless the
            // answer took at least as much. A figure that hung before the answer is priced above
            // already. It asks every answer, and near the leaves it costs more than the order it
            // improves saves: outside the reduced ordering, when White has a line piece and Black a
            // figure besides the moved one.
            if (!reduced && nc[PC_WQ] + nc[PC_WR] + nc[PC_WB] > 0 &&
                bFig > (moved >= 0x84 && movedType != PT_PAWN ? 1 : 0)) {
                unsigned char targets[16], attackers[16];
                const unsigned char uncovered = child.GetUncoveredFigures<true>(from, targets, attackers);
                // The most valuable newly hanging figure other than the moved piece.
                int worst = -1;
                for (int i = 0; i < uncovered; ++i) {
                    bool hung = targets[i] == to;
                    for (int k = 0; k < std::min<int>(s.m_nUndefended, 16) && !hung; ++k)
                        hung = (s.m_arUndefended[k] & 63) == targets[i];
                    if (hung) continue;
                    if (worst < 0 ||
                        ValueOf(child.m_arBoard[targets[i]]) > ValueOf(child.m_arBoard[worst]))
                        worst = targets[i];
                }
                if (worst >= 0 && ValueOf(child.m_arBoard[worst]) > ValueOf(captured)) {
                    const int st = Strength(child, child.m_arBoard[worst], s.m_bSurePromotion);
                    M += (short)((BlackCapturePrice(st, lead) + 3) / 4);
                }
            }
            // The answer makes a new threat to win a white figure (worth more than anything Black
            // could win before it): White has to spend its move on it, so the answer comes earlier.
            // It weighs the attackers of every white figure: outside the reduced ordering, and not
            // for a checking answer, which the checks already rank.
            if (!reduced && !ffm) {
                if (call.nodeWinnable == -2)
                    call.nodeWinnable = GetMostValuableCapturableWhiteFigure<false, false>(nullptr);
                const signed char t =
                    child.GetMostValuableCapturableWhiteFigure<false, false>(nullptr);
                if (t >= 0 && (call.nodeWinnable < 0 ||
                               ValueOf(child.m_arBoard[(unsigned char)t]) >
                                   ValueOf(m_arBoard[(unsigned char)call.nodeWinnable])))
                    m -= 3;
            }
            // A defended figure put where a white piece of its own kind attacks it: White can trade
            // the defender off at once, so the answer comes later. Only for quiet answers outside
            // the reduced ordering (a loose figure, and a capture White takes back, are priced
            // elsewhere).
            if (!reduced && !ffm && !capture && moved >= 0x84 && movedType != PT_PAWN &&
                child.IsSquareAttackedByBlack<true>(F(to), R(to))) {
                unsigned char list[32];
                const int attackerCount = child.IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                             EXCL_BATTERIES>(F(to), R(to), list);
                const bool minor = movedType == PT_BISHOP || movedType == PT_KNIGHT;
                for (int i = 0; i < attackerCount; ++i) {
                    if (list[i] >= 64) continue;
                    const unsigned char t = child.m_arBoard[list[i]] & PT_MASK;
                    if ((minor ? t == PT_BISHOP || t == PT_KNIGHT : t == movedType) &&
                        child.CanWhitePieceCaptureEqual((char)list[i])) {
                        m += 2;
                        break;
                    }
                }
            }
            // After the answer a black rook or queen threatens to take, with check and for nothing,
            // the white piece standing first on a line from White's king, a threat the node did not
            // have: White must answer it, so the answer comes earlier. A few line walks from the
            // white king, asked of the rook and queen answers only (they make nearly all such
            // threats; asking every answer cost more than it saved).
            if (newSquare == BR || newSquare == BQ) {
                if (call.nodeMajorCheckCapture < 0)
                    call.nodeMajorCheckCapture = CanBlackMajorFigureCaptureSafelyWithCheck<true>();
                if (!call.nodeMajorCheckCapture &&
                    child.CanBlackMajorFigureCaptureSafelyWithCheck<true>())
                    --M;
            }
            // White takes the moved piece with check and does not lose the capturer by it (it is
            // worth no more, or nothing but the black king defends the square): Black loses the
            // piece with tempo, so the answer comes later, unless the black king then takes
            // something; later still when the capturer then wins more. Outside the reduced ordering
            // (it lists White's moves onto the square).
            if (!reduced && !ffm && !kingAnswer) {
                const TMove take = child.FindMove4WhiteThatCapturesWithCheck<true>((signed char)to);
                if (take.from != take.to && !child.CanBlackKingCaptureIfMove<true>(take) &&
                    (ValueOf(child.m_arBoard[take.from]) <= ValueOf(newSquare) ||
                     !child.IsSquareAttackedByBlack<false>(F(to), R(to)))) {
                    m += 2;
                    if (child.CanWhitePieceCaptureAdvantageouslyIfMove<false>((char)to, take)) ++M;
                }
            }
            // A black rook or queen that goes to the eighth rank to attack a white pawn's promotion
            // square from two or more files away holds it only if White cannot interpose next to
            // the square: when White can, the answer comes later. Only such answers pay for the
            // test.
            if ((moved == BR || moved == BQ) && to >= 56) {
                for (int p = 56; p < 64; ++p) {
                    const int step = (p & 7) > (to & 7) ? -1 : 1;
                    if (child.m_arBoard[p - 8] != WP || child.m_arBoard[p] ||
                        std::abs((p & 7) - (to & 7)) < 2)
                        continue;
                    int sq = p + step;
                    while (sq != to && !child.m_arBoard[sq]) sq += step;
                    if (sq == to && child.CanWhiteBlockAttackOnPromoSquare((char)p)) {
                        m += 3;
                        break;
                    }
                }
            }
        }
    }
    // Checks White's pieces near its king cannot meet: a double check, or a checker beside the
    // king that no other white piece can take and Black covers, so that the king cannot take it
    // either. More when the black king had little room, the kings stand close and the white
    // king is drawn to a loose figure of its own.
    const unsigned char checker = child.m_chWhiteKingChecker;
    if (whiteInCheck && (checker == 64 || (KingDistance(checker, child.WhiteKingSquare()) == 1 &&
                                           !child.IsSquareAttackedByWhite<false>(F(checker), R(checker)) &&
                                           child.IsSquareAttackedByBlack<true>(F(checker), R(checker))))) {
        m -= 6;
        if (!reduced && s.m_nFreeSquares < 2 && KingDistance(child.BlackKingSquare(), child.WhiteKingSquare()) < 4 &&
            child.CanWhiteKingDefendCapturableFigure<true>())
            m -= 3;
    }
    // A safe black check to come from a piece White can neither win nor chase off with a
    // check, when White cannot answer with a capture that checks.
    // The same piece pinning or skewering a white figure adds to that: a held figure that
    // falls counts in the major term, a skewer the figure can step out of in the minor one.
    if (!reduced && !ffm && !light && !whiteInCheck && !kingAnswer && !nullMove &&
        child.CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1) && !child.IsEnPrise<-1>() &&
        child.__CanWhiteAdvantageouslyCapture<false>(F(to), R(to), NO_SQUARE) < 0 &&
        !child.CanWhiteCheckOutAdvantageously<true, false>((char)to, nullptr)) {
        if (!child.CanWhiteCaptureWithCheck<true, false, false, true>(-1, false)) m -= 3;
        const int line = BlackLineThroughWhiteFigure(child);
        if (line == 2)
            M -= 3;
        else if (line == 1)
            m -= 3;
    }
    // A pawn promotes while White's last major figure can be taken.
    if (!light && s.m_bLoneMajorCapturable && capturedType != PT_ROOK && capturedType != PT_QUEEN &&
        pawnAnswer && to < 16)
        ++M;
    // A queen check after which Black mates whatever White does (an answer that mates
    // at once is left to the search's own verdict).
    if (!reduced && whiteInCheck && child.ShouldVerifyShortMateForBlack() &&
        child.FindOneValidMove4WhiteWhenChecked<true>() && child.CanBlackMateAfterAnyResponse())
        return -2;
    return kBlackAnswerRanked;
}

template int TChessboard::RankBlackAnswer<kBlackLevelFull>(TBlackCriteriaCall&, TBlackAnswerTerms&);
template int TChessboard::RankBlackAnswer<kBlackLevelReduced>(TBlackCriteriaCall&, TBlackAnswerTerms&);
template int TChessboard::RankBlackAnswer<kBlackLevelMinimal>(TBlackCriteriaCall&, TBlackAnswerTerms&);
template int TChessboard::RankBlackAnswer<kBlackLevelLight>(TBlackCriteriaCall&, TBlackAnswerTerms&);
template int TChessboard::RankBlackAnswer<kBlackLevelReduced, false>(TBlackCriteriaCall&, TBlackAnswerTerms&);
template int TChessboard::RankBlackAnswer<kBlackLevelMinimal, false>(TBlackCriteriaCall&, TBlackAnswerTerms&);
template int TChessboard::RankBlackAnswer<kBlackLevelLight, false>(TBlackCriteriaCall&, TBlackAnswerTerms&);
