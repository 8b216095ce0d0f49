// The scores of a white move when Black has only king and pawns: how Black's pawn weaknesses
// change with the move (pawns White attacks and can win, the white king's way to undefended
// pawns, pawns Black can no longer protect), with the change damped when the move stops a
// promotion or drives the black king back.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/white_ordering/criteria_support.h"


namespace {

// The first white knight, bishop, rook or queen in square order; 255 when there is none.
unsigned char FirstWhiteFigure(const TChessboard& node)
{
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char piece = node.m_arBoard[sq];
        if (piece == WN || piece == WB || piece == WR || piece == WQ) return (unsigned char)sq;
    }
    return 255;
}

int WhiteFigures(const TChessboard& node)
{
    const unsigned char* c = node.m_arPieceCount;
    return c[TChessboard::PC_WQ] + c[TChessboard::PC_WR] + c[TChessboard::PC_WB] +
           c[TChessboard::PC_WN];
}

// Whether a pawn of the set stands on a lower rank than `square`.
bool AnyPawnBelow(const TCustomSetOfSquares<23>& pawns, int square)
{
    for (int i = 0; i < pawns.Size(); ++i)
        if ((pawns[i] >> 3) < (square >> 3)) return true;
    return false;
}

}  // namespace

void TChessboard::SortWhiteMoves_CaptureBlackPawnsPosType(
    TChessboard* child, signed char& coarse, signed char& fine, const TMove& move,
    const TCustomSetOfSquares<23>& freePawns, const TCustomSetOfSquares<23>& nearlyFreePawns,
    const TCustomSetOfSquares<23>& listedPawns, const TCustomSetOfSquares<23>& advancedPawns,
    unsigned char attackers, const unsigned char& attacked, unsigned char capturable,
    const unsigned char& nearDistance, const unsigned char& anyDistance,
    const unsigned char& lowAttacked, const unsigned char& lowCapturable,
    const unsigned char& unprotectable, const bool& twoPawnsType, const bool& figuresTakeCare,
    bool* sureCapture, const bool& queenRule, char p, char k) const
{
    (void)attacked;
    // No black pawn is left: the move is good whatever else holds. A pawn held by the
    // no-advance mark, which the piece counts leave out, is a pawn still left.
    if (!child->HasAnyBlackPawn()) {
        coarse = (signed char)(coarse - 4);
        return;
    }
    const TChessboard& C = *child;
    const int from = move.from, to = move.to;
    const int toFile = to & 7, toRank = to >> 3;
    const bool capture = m_arBoard[to] != 0 && from != to;
    const bool kingMove = m_arBoard[from] == WK;
    const int whiteKing = WhiteKingSquare();
    const int blackKing = BlackKingSquare();

    // The same analysis after the move.
    unsigned char cAttacked = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0, c6 = 0, c7 = 0;
    const bool restricted = nearlyFreePawns.Size() > 0 && m_arPieceCount[PC_WQ] > 0;
    int a1 = C.AreBlackPawnsAttackedAndCapturable(cAttacked, c2, c3, c4, c5, c6, c7,
                                                  restricted ? &listedPawns : nullptr, 0);
    int cap1 = c2, near1 = c3, any1 = c4;

    // A king step next to an advanced pawn that White's only figure surely wins counts that
    // pawn as won already, and the king's distances as not shortened by it.
    if (advancedPawns.Size() > 0 && kingMove) {
        const unsigned char figure = FirstWhiteFigure(*this);
        for (int i = 0; i < advancedPawns.Size(); ++i) {
            const int s = advancedPawns[i];
            if (KingDistance(C.WhiteKingSquare(), s) != 1 || !sureCapture || !sureCapture[s])
                continue;
            if (p >= 0 && s != p && figure != 255 && p >= 8 &&
                IsSquareAttackedBy<EXCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
                    (unsigned char)(p - 8), figure))
                continue;
            if (figure != 255 && C.IsBlackPawnSureToBeCapturedBy((char)s, (char)figure, 2)) {
                cap1 -= 1;
                a1 -= 1;
                near1 = std::max<int>(near1, nearDistance);
                any1 = std::max<int>(any1, anyDistance);
                break;
            }
        }
    }

    // The caps; D is -1 when the move took a black pawn. Pawns of both kinds are counted: a
    // pawn held by the no-advance mark is out of the piece counts, and taking it takes a pawn.
    const int D = (signed char)(white_criteria::BlackPawnsOnBoard(C) - white_criteria::BlackPawnsOnBoard(*this));
    const int a0c = std::min<int>(attackers, 3 - D);
    const int a1c = std::min(a1, 3);
    const int b2c = std::min<int>(capturable, 2 - D);
    const int c2c = std::min(cap1, 2);

    // The capture term: coarse part W, start of the fine part V.
    signed char W = 0, V = 0;
    const bool listedTarget =
        freePawns.Contains((unsigned char)to) || nearlyFreePawns.Contains((unsigned char)to);
    if (capture && toRank <= 4 && (listedTarget || toRank <= 1)) {
        W = (signed char)(4 * D);
        bool pathEmpty = true;
        for (int r = 0; r < toRank && pathEmpty; ++r) pathEmpty = m_arBoard[r * 8 + toFile] == 0;
        if (C.m_chBlackKingChecker == NO_SQUARE && pathEmpty) {
            TLiftedByte pawn(*this, to);
            bool guarded = false;
            for (int r = 0; r < toRank && !guarded; ++r)
                guarded = IsSquareAttackedByWhite_DontUsePositions<true>((char)toFile, (char)r);
            if (!guarded) W = (signed char)(AnyPawnBelow(listedPawns, to) ? 4 * D - 1 : 4 * D - 2);
        }
    } else if (to == whiteKing + 8 &&
               (AnyPawnBelow(freePawns, to) || AnyPawnBelow(nearlyFreePawns, to))) {
        V = (signed char)(6 * D);
    } else {
        W = (signed char)(3 * D);
    }

    // The fine part: attackers, winnable pawns and the king's two distances.
    V = (signed char)(V - 3 * (a1c - D - a0c) - 5 * (c2c - b2c - D));
    const int targetDistance = KingDistance(to, whiteKing);
    if (p >= 0) {
        if (nearDistance > near1) V = (signed char)(V - 2 * (nearDistance - near1));
        V = (signed char)(V + KingDistance(p, C.WhiteKingSquare()) - KingDistance(p, whiteKing));
    } else if (!(capture && targetDistance == nearDistance)) {
        V = (signed char)(V - 2 * (nearDistance - near1));
    }
    if (!(capture && targetDistance == anyDistance)) V = (signed char)(V + any1 - anyDistance);

    // Pawns on the three lowest ranks.
    if (!twoPawnsType) {
        const int x = capture && toRank <= 2 && listedPawns.Contains((unsigned char)to) ? 1 : 0;
        V = (signed char)(V - (x + (c5 - lowAttacked) + 2 * (c6 + x - lowCapturable) +
                               8 * (c7 + x - unprotectable)));
    }

    // White's only figure and Black's free pawns.
    const bool only = WhiteFigures(*this) == 1 && white_criteria::BlackPawnsOnBoard(C) >= 2 &&
                      C.EveryWhiteFigureTakesCareAboutFreeBlackPawn(advancedPawns);
    const int e = only ? 1 : figuresTakeCare ? (capture ? 1 : 0) : 0;
    W = (signed char)(W - 4 * (e - (figuresTakeCare ? 1 : 0)));

    // The total, damped in strong cases.
    const int T = (signed char)(V + 4 * W);
    int divisor = 1;
    if (std::abs(T) >= 4) {
        const bool notInCheck = C.m_chBlackKingChecker == NO_SQUARE;
        // A gain that leaves the black king no way but back.
        const auto drivesBack = [&] {
            return notInCheck && C.BlackKingMustRecede<false>() ? 2 : 1;
        };
        // A queen move in a pawnless White's race against the black king's pawn.
        const auto queenRace = [&] {
            return queenRule && !m_arPieceCount[PC_WP] && C.m_arBoard[to] == WQ &&
                           (BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, true, true,
                                                                                  0, false>() ||
                            BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<
                                false, false, false, 0, false>())
                       ? 2
                       : 1;
        };
        if (p >= 8 && p <= 15) {
            const int q = p - 8;
            const int qf = q & 7, qr = q >> 3;
            if (T >= 4) {
                if (!m_arBoard[q] && notInCheck &&
                    !C.IsSquareAttackedByBlack<true>((char)qf, (char)qr) && toRank == 0 &&
                    !C.CouldBlackCapture<false, 0, false>((char)toFile, (char)toRank) &&
                    (to == q || C.BlackKingMustRecede<true>()))
                    divisor = 3;
                else
                    divisor = drivesBack();
            } else {
                bool halve = k == 1;
                if (!halve && to == q)
                    halve = KingDistance(blackKing, q) >= 3 &&
                            !IsSquareAttackedByBlack<true>((char)(from & 7), (char)(from >> 3));
                if (!halve && to != q && !m_arBoard[q]) {
                    const int reach = C.IsSquareAttackedByWhite<true>((char)qf, (char)qr) ? 2 : 3;
                    halve = KingDistance(blackKing, q) <= reach ||
                            C.CanWhiteQueensAttackOnBeBlocked((signed char)q);
                }
                if (!halve && to == p && notInCheck && white_criteria::KingsAcrossPawnChain(C))
                    halve = white_criteria::AnyWhiteQueen(*this, [&](int queen) {
                        return CanWhiteQueenSafelyAttackKeepingAttackOn(
                            (signed char)queen, (signed char)blackKing, (signed char)q);
                    });
                divisor = halve ? 2 : queenRace();
            }
        } else {
            divisor = T <= -4 ? queenRace() : drivesBack();
        }
    }
    if (divisor == 1) {
        coarse = (signed char)(coarse + W);
        fine = (signed char)(fine + V);
    } else {
        const int t = T / divisor;
        coarse = (signed char)(coarse + t / 4);
        fine = (signed char)(fine + (t - 4 * (t / 4)));
    }
}
