// Mate in one without generating White's moves: the moves that can give check are derived
// from the geometry between each white piece and the black king, only those are made, and a
// move mates when Black has no legal reply. Quiet rook, bishop and knight checks are tested in
// place on the node and undone (outside the one-colour modes, whose restrictions only the move
// maker knows); every other candidate is made on a copy.
#include "chess/board/core/chessboard.h"

#include <cstdlib>
#include <cstring>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/board_masks.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/queen_mate_lookup.h"
#include "chess/search/threads/thread_info.h"

namespace {

using namespace board_lines;

constexpr unsigned char QUEEN_PROMOTION = PT_QUEEN, ROOK_PROMOTION = PT_ROOK,
                        BISHOP_PROMOTION = PT_BISHOP, KNIGHT_PROMOTION = PT_KNIGHT;

// The pin pre-test: asks the pin walk only when the piece shares a line with the white king,
// the move leaves that line, and the line can go on beyond the piece (a piece on the edge is
// pinned only along an edge line it shares with its king). True when the piece is pinned.
bool PinnedForMove(const TChessboard& node, int from, int to)
{
    const int f = from & 7, r = from >> 3, tf = to & 7, tr = to >> 3;
    const int wkf = node.m_posWhiteKing.x, wkr = node.m_posWhiteKing.y;
    if (!AreAligned(f, r, wkf, wkr)) return false;
    if ((r - wkr) * (f - tf) == (f - wkf) * (r - tr)) return false;
    if (OnEdge(from) && !ShareEdgeLine(from, Sq(wkf, wkr))) return false;
    return node.InternalIsWhitePinned((char)f, (char)r, (char)tf, (char)tr);
}

// The slot of the white figure list that the move maker moves with the white piece on
// `from`, or -1 for a pawn or king: the queen's slot, else the first slot of the piece's kind
// unless that holds another square. The slot of a captured piece keeps its square, so another
// kind's slot may also hold `from`; moving that one would leave the piece listed on `from`.
int MovedFigureSlot(const TChessboard& node, int from)
{
    const unsigned char code = node.m_arBoard[from], type = code & PT_MASK;
    if (code == WQ) return TChessboard::WFS_QUEEN;
    if (type != PT_ROOK && type != PT_BISHOP && type != PT_KNIGHT) return -1;
    const int slot = type == PT_ROOK     ? TChessboard::WFS_ROOK
                     : type == PT_BISHOP ? TChessboard::WFS_BISHOP
                                         : TChessboard::WFS_KNIGHT;
    return node.m_arWhiteFigureSquares[slot] == from ? slot : slot + 1;
}

// The candidate test: the move made on a copy (the light move maker in the plain mode) gives
// check and leaves Black without a legal reply. In the extended modes a check with replies
// still counts when every defence allows a mate in one: in mode 1 when the checker also looks
// out of Black's reach, in mode 3 only at the candidates marked `extended` (promotions,
// castling, discovered checks, en passant checking with the capturing pawn). The extension
// needs a reply and a mate after it, so a node with a single ply left never uses it. With
// `noKingStep` the black king is known to have no legal step after the move, and only Black's
// other answers are asked.
template <signed char Ext>
bool CandidateMates(const TChessboard& node, const TMove& move, bool extended = true,
                    bool noKingStep = false)
{
    TChessboard local;
    TChessboard* child = MakeChildCopyInline(node, local);
    TMove made = move;
    if (!child->MakeWhiteMove<0, false, Ext == 0>(made)) return false;
    if (child->m_chBlackKingChecker == NO_SQUARE) return false;
    if (noKingStep) return !child->FindOneValidNonKingMove4BlackWhenChecked();
    if (!child->FindOneValidMove4BlackWhenChecked()) return true;
    if constexpr (Ext == 1)
        return node.m_nPliesLeft >= 2 && child->IsCheckAndCheckerLooksUnapproachable<true>() &&
               child->IsImmediateMateAfterAnyDefence();
    else if constexpr (Ext == 3)
        return extended && node.m_nPliesLeft >= 2 && child->IsImmediateMateAfterAnyDefence();
    else
        return false;
}

// The capture extension of mode 3: a legal white capture that does not mate at once still
// counts when every black answer allows a mate in one and the capturing piece either now
// stands in front of a white line piece aimed at the black king, or is a line piece that pins
// an undefended black piece; with `nextToKing` a capture next to the black king needs
// neither.
bool CaptureMatesAfterAnyAnswer(const TChessboard& node, const TMove& move, bool nextToKing)
{
    // The capture, Black's answer and the mate take three plies. With one ply left, whether
    // White answers a check or not, the mate after every answer lies beyond the task and would
    // be claimed as a mate in one.
    if (node.m_nPliesLeft < 2) return false;
    TChessboard local;
    TChessboard* child = node.MakeChildCopy(local);
    TMove made = move;
    if (!child->MakeWhiteMove<0, false, false>(made)) return false;
    const int to = move.to;
    const unsigned char kind = child->m_arBoard[to] & PT_MASK;
    const bool lineCapture = kind == PT_BISHOP || kind == PT_ROOK || kind == PT_QUEEN;
    const bool placed =
        (nextToKing && KingDistance(to, child->BlackKingSquare()) <= 1) ||
        child->DoesItBlockWhiteAttacker((char)to) ||
        (lineCapture && child->DoesItPinUndefendedBlackPiece_Internal<true, false>((char)to));
    return placed && child->IsImmediateMateAfterAnyAnswer();
}

// Stores a mating move in the thread record's mating-move slot (record modes 1 and 2).
template <signed char Record>
void RecordMate(const TChessboard& node, const TMove& move)
{
    if constexpr (Record == 1 || Record == 2)
        if (node.m_pStack) node.GetThreadInfo().m_quickMateMove = move;
}

// The square of the black pawn on the fifth rank that has just made its double step (at the
// root: the one on the problem's en-passant square), or -1: the one square for which the
// line history's test can say yes.
int EnPassantVictimSquare(const TChessboard& node)
{
    const unsigned char square = node.m_pParent    ? node.m_lastMove.to
                                 : node.m_pProblem ? node.m_pProblem->m_nEnPassantSquare
                                                   : NO_SQUARE;
    return square >= 32 && square < 40 && node.HasBlackPawnJustDoubleStepped(square) ? square : -1;
}

// The material prefilter's verdict.
enum class EScan { NoMate, PawnsAndDiscoveredOnly, Full };

// One call of the finder: the scan over White's pieces with its candidate steps.
template <signed char Record, signed char Ext>
class TMateInOne {
public:
    explicit TMateInOne(const TChessboard& node)
        : m_node(node),
          m_b(node.m_arBoard),
          m_kf(node.m_posBlackKing.x),
          m_kr(node.m_posBlackKing.y),
          m_ks(Sq(m_kf, m_kr))
    {
        if constexpr (Record == 2) {
            m_list = node.m_pStack ? node.GetThreadInfo().m_pMateInOneList : nullptr;
            if (!m_list) m_list = m_ownList;
        }
    }

    unsigned char Run()
    {
        // White in check: the evasions are the only candidates; those that promote, uncover a
        // line or take en passant with a checking pawn keep mode 3's extension, as they have it
        // out of check. At the first move of a line in the third one-colour mode the move maker
        // lifts the cut-off black bishop before it makes the move, so this board shows neither
        // the checks nor the flights of the position the move reaches: every move is made,
        // without the flight test. Mode 3's extended candidates are told there from the move
        // itself and from the lines onto the black king with the bishop lifted, as the move
        // maker will have them.
        const bool inCheck = m_node.m_chWhiteKingChecker != NO_SQUARE;
        const bool everyMove =
            (m_node.m_byFlags & 3) == 3 && m_node.m_nPliesLeft == m_node.m_nTaskPlies;
        if (inCheck || everyMove) {
            unsigned char lifted[64];
            const unsigned char* lines = m_b;
            if (Ext == 3 && everyMove) lines = WithCutOffBishopLifted(lifted);
            // In the third one-colour mode the moves are listed, as the search's white level
            // lists them, from the board with the cut-off bishop still on it, though the move
            // maker lifts it before it makes the move: no line move passes through the
            // bishop's square, no pawn steps onto it, and captures of the bishop are listed.
            // None of this changes the answer: the bishop's square is the first square of its
            // cut-off area, and the move maker refuses every move onto an area square and,
            // but for a king's or a knight's, every move through one.
            TMove moves[256];
            const unsigned char n = mate_search::GenerateWhiteMoves(m_node, moves);
            for (unsigned char i = 0; i < n; ++i) {
                TMove move = moves[i];
                if (everyMove) {
                    move.promotion &= 0x1F;
                    move.ranking = 0;
                }
                const bool extended = ExtendedCandidate(move, lines);
                if (everyMove ? Made(move, extended)
                              : !KingStepCannotCheck(move) && Try(move, extended))
                    return 1;
                if constexpr (Ext == 3)
                    if (inCheck && QuietCaptureMates(move)) return 1;
            }
            if constexpr (Ext == 3)
                if (!inCheck && m_node.m_nPliesLeft >= 2 && CaptureExtension()) return 1;
            return Result();
        }
        // The material prefilter.
        EScan scan = EScan::Full;
        if constexpr (Ext == 0) scan = Prefilter();
        if (scan == EScan::NoMate) return 0;
        const bool direct = scan == EScan::Full;
        // Every white piece: its direct checks, then its discovered checks.
        if constexpr (Record <= 0 && Ext == 0) {
            if (ScanByKind(direct)) return 1;
            return Result();
        }
        for (uint64_t white = SquaresWithAnyBit(m_b, WHITE); white;) {
            const int s = PopLowestSquare(white);
            const unsigned char piece = m_b[s];
            bool done = false;
            switch (piece & PT_MASK) {
                case PT_KING: done = direct && KingChecks(s); break;
                case PT_PAWN: done = PawnChecks(s); break;
                case PT_BISHOP: done = direct && BishopChecks(s); break;
                case PT_ROOK: done = direct && RookChecks(s); break;
                case PT_QUEEN: done = direct && QueenChecks(s); break;
                case PT_KNIGHT: done = direct && KnightChecks(s); break;
                default: break;
            }
            if (done || DiscoveredChecks(s, piece)) return 1;
        }
        // Mode 3: the captures after which every answer allows a mate in one.
        if constexpr (Ext == 3)
            if (m_node.m_nPliesLeft >= 2 && CaptureExtension()) return 1;
        return Result();
    }

private:
    unsigned char Result() const { return Record == 2 ? m_count : 0; }

    // The scan over White's pieces for their direct and discovered checks, used when no move
    // is recorded and no candidate is extended, so that the order of the candidates does not
    // change the answer: the pieces kind by kind, from masks of the board, and only the pieces
    // on a line with the black king asked for discovered checks (no other piece can uncover
    // one).
    bool ScanByKind(bool direct)
    {
        constexpr unsigned char KIND = WHITE | PT_MASK;
        const uint64_t queens = SquaresWithCode(m_b, KIND, WQ);
        const uint64_t rooks = SquaresWithCode(m_b, KIND, WR);
        const uint64_t bishops = SquaresWithCode(m_b, KIND, WB);
        if (direct) {
            for (uint64_t q = queens; q;)
                if (QueenChecks(PopLowestSquare(q))) return true;
            for (uint64_t r = rooks; r;)
                if (RookChecks(PopLowestSquare(r))) return true;
            for (uint64_t b = bishops; b;)
                if (BishopChecks(PopLowestSquare(b))) return true;
            for (uint64_t n = SquaresWithCode(m_b, KIND, WN); n;)
                if (KnightChecks(PopLowestSquare(n))) return true;
            if ((m_b[4] & KIND) == WK && KingChecks(4)) return true;
        }
        const uint64_t pawns = SquaresWithCode(m_b, KIND, WP);
        for (uint64_t p = pawns & PawnCheckRanks(pawns); p;)
            if (PawnChecks(PopLowestSquare(p))) return true;
        // The pieces of DiscoveredChecks, its tests of the piece's kind and of White's line
        // pieces of the line's kind asked on masks: on a diagonal with the king a piece that
        // is not a bishop or queen, on a file or rank one that is not a rook or queen, and
        // beyond it on the ray from the king a white piece that could be the line piece.
        const uint64_t diagonalMovers = queens | bishops, straightMovers = queens | rooks;
        const unsigned char* count = m_node.m_arPieceCount;
        const uint64_t white = SquaresWithAnyBit(m_b, WHITE);
        uint64_t lined = 0;
        if (count[TChessboard::PC_WQ] || count[TChessboard::PC_WB])
            lined |= white & kLinesThrough.diagonal[m_ks] & ~diagonalMovers;
        if (count[TChessboard::PC_WQ] || count[TChessboard::PC_WR])
            lined |= white & kLinesThrough.straight[m_ks] & ~straightMovers;
        while (lined) {
            const int s = PopLowestSquare(lined);
            const uint64_t movers = OnDiagonal(s, m_ks) ? diagonalMovers : straightMovers;
            if ((movers & kRays.ray[s][kRayOfStep[LineStep(m_ks, s) + 9]]) &&
                DiscoveredChecksOnLine(s, m_b[s] & PT_MASK))
                return true;
        }
        return false;
    }

    // Whether the piece on s stands between the black king and a white line piece of the
    // line's kind with nothing between it and the king, so that a move off the line checks;
    // the lines are read on `board` (this node's, or a copy of it).
    bool MasksLine(int s, const unsigned char* board = nullptr) const
    {
        if (!board) board = m_b;
        return Aligned(s, m_ks) && EmptyBetween(board, s, m_ks) &&
               LinePieceBeyond(board, m_ks, s, WHITE) >= 0;
    }

    // This node's board with the cut-off bishop of the third one-colour mode lifted, as the
    // move maker lifts it at the first move of a line: the first black bishop in square order.
    const unsigned char* WithCutOffBishopLifted(unsigned char* copy) const
    {
        std::memcpy(copy, m_b, 64);
        for (int s = 0; s < 64; ++s) {
            if (copy[s] != BB) continue;
            copy[s] = 0;
            break;
        }
        return copy;
    }

    // A step of the white king checks only by uncovering a line onto the black king: a step
    // that uncovers none, or that stays on the line it masks, never checks, and the move maker
    // would only refuse it or find Black out of check.
    bool KingStepCannotCheck(const TMove& move) const
    {
        if (m_b[move.from] != WK || KingDistance(move.from, move.to) != 1) return false;
        return !MasksLine(move.from) || StaysOnLine(move.from, move.to, m_ks);
    }

    // Mode 3, candidates that come from White's generated moves (White in check, or the first
    // move of the third one-colour mode): whether the move is of the kinds the geometric scan
    // extends, so that these paths do not lose the extension: a promotion, castling, a move of
    // a piece that masks a white line piece's line onto the black king on `lines` (it uncovers
    // a check as it leaves), or an en-passant capture whose pawn lands next to the black king
    // diagonally below it (the capturing pawn checks).
    bool ExtendedCandidate(const TMove& move, const unsigned char* lines) const
    {
        if constexpr (Ext != 3) {
            return false;
        } else {
            if (move.promotion & 0x1F) return true;
            if (m_b[move.from] == WK && std::abs(move.to - move.from) == 2) return true;
            if (MasksLine(move.from, lines)) return true;
            const bool enPassant = (m_b[move.from] & PT_MASK) == PT_PAWN && !m_b[move.to] &&
                                   ((move.from ^ move.to) & 7);
            return enPassant && (move.to >> 3) + 1 == m_kr && std::abs((move.to & 7) - m_kf) == 1;
        }
    }

    // A mate was found: true ends the search; the listing mode notes the move and goes on.
    bool Found(const TMove& move)
    {
        if constexpr (Record == 2) {
            for (unsigned char i = 0; i < m_count; ++i)
                if (m_list[i] == move) return false;
            if (m_count < 255) m_list[m_count++] = move;
            return false;
        }
        return true;
    }

    // A candidate; `extended` marks those at which mode 3 applies its extension.
    bool Try(const TMove& move, bool extended = false)
    {
        if (KeepsFlight(move.from, move.to)) return false;
        return Made(move, extended);
    }
    // The candidate made on a copy, after the flight test or without it. The recording finder
    // with the first extension tests a move without promotion by the full test of one move, the
    // moving piece left open.
    bool Made(const TMove& move, bool extended = false)
    {
        if constexpr (Record == 1 && Ext == 1)
            if (!(move.promotion & 0x1F)) return FullTest<0>(move);
        if (!CandidateMates<Ext>(m_node, move, extended, m_noKingStep)) return false;
        RecordMate<Record>(m_node, move);
        return Found(move);
    }
    // The full test of one move by the recording finder with the first extension (`Piece` the
    // mover's code, 0 for any piece); a success is noted like any mate found.
    template <unsigned char Piece>
    bool FullTest(const TMove& move)
    {
        return m_node.__ReturnIfMates2<1, 1, Piece>((char)(move.from & 7), (char)(move.from >> 3),
                                                    (char)(move.to & 7), (char)(move.to >> 3)) &&
               Found(move);
    }
    bool Try(int from, int to, unsigned char promotion = 0, bool extended = false)
    {
        return Try(TMove{(unsigned char)from, (unsigned char)to, promotion, 0}, extended);
    }

    // Mode 3, White in check: an evasion that captured without giving check, by the capture
    // extension (a capture next to the black king counts without further condition).
    bool QuietCaptureMates(const TMove& move)
    {
        if (move.from == move.to || !m_b[move.to]) return false;
        TChessboard local;
        TChessboard* child = m_node.MakeChildCopy(local);
        TMove made = move;
        if (!child->MakeWhiteMove<0, false, false>(made) ||
            child->m_chBlackKingChecker != NO_SQUARE)
            return false;
        if (!CaptureMatesAfterAnyAnswer(m_node, move, true)) return false;
        RecordMate<Record>(m_node, move);
        return Found(move);
    }

    // Mode 3: every legal capture of every white piece, squares ascending.
    bool CaptureExtension()
    {
        for (unsigned char s = 0; s < 64; ++s) {
            if (!(m_b[s] & WHITE)) continue;
            TMove moves[32];
            const unsigned char n = m_node.FindMoves4WhiteByIndex<true, false>(s, moves);
            for (unsigned char i = 0; i < n; ++i) {
                TMove move = moves[i];
                move.promotion &= 0x1F;
                move.ranking = 0;
                if (!CaptureMatesAfterAnyAnswer(m_node, move, false)) continue;
                RecordMate<Record>(m_node, move);
                if (Found(move)) return true;
            }
        }
        return false;
    }

    // A rook, bishop or knight check: the quick test in the plain mode.
    template <unsigned char Piece>
    bool TryFigure(int from, int to)
    {
        if constexpr (Ext == 0) {
            // A quiet move is tested in place below, where the king's steps come first: the
            // flight test leaves them to it.
            if (KeepsFlight(from, to, !m_b[to])) return false;
            if (!m_node.__ReturnIfMates2<0, Record, Piece>((char)(from & 7), (char)(from >> 3),
                                                           (char)(to & 7), (char)(to >> 3)))
                return false;
            return Found(TMove{(unsigned char)from, (unsigned char)to, 0, 0});
        } else if constexpr (Record == 1 && Ext == 1) {
            return FullTest<Piece>(TMove{(unsigned char)from, (unsigned char)to, 0, 0});
        } else {
            return Try(from, to);
        }
    }

    // --- The flight test (plain mode) ---

    // Whether the black king keeps a square to step to after the move from-to, found without
    // making it: a square next to the king that no white piece attacks now (the king lifted, as
    // the reply test lifts it) can be attacked after the move only by the moved piece from its
    // new square or by a line piece whose line through the vacated square opens. A square
    // outside both stays free, so the move does not mate. When every such square is taken, the
    // king's steps are tested on the board with the move set down (KingStepsAfter), unless the
    // move is `testedInPlace`, whose full test makes the same steps first. King
    // moves, promotions and en passant, which change more squares, are left to the full test;
    // so are the extended modes, whose candidates count also when Black has replies.
    bool KeepsFlight(int from, int to, bool testedInPlace = false)
    {
        if constexpr (Ext != 0) {
            return false;
        } else {
            m_noKingStep = false;
            const unsigned char type = m_b[from] & PT_MASK;
            if (type == PT_KING) return false;
            if (type == PT_PAWN && (to >= 56 || (((from ^ to) & 7) && !m_b[to]))) return false;
            if (!m_neighboursListed) ListNeighbours();
            if (m_flights && FlightStaysFree(type, from, to)) return true;
            return !testedInPlace && KingStepsAfter(from, to);
        }
    }

    // Whether a flight lies out of the moved piece's reach and off every line through the
    // vacated square: it stays free after the move, found without a walk.
    bool FlightOutOfReach(uint64_t reach, int from) const
    {
        return (m_flights & ~reach & ~kLinesThrough.lines[from]) != 0;
    }
    // Whether a square of m_flights stays free after the move from-to: one that the moved
    // piece does not see from `to` and that no line through the vacated square reaches, the
    // king lifted.
    bool FlightStaysFree(unsigned char type, int from, int to) const
    {
        const uint64_t reach = MovedPieceReach(type, to);
        if (FlightOutOfReach(reach, from)) return true;
        const TClearedSquare king(m_b, m_ks);
        for (uint64_t bits = m_flights; bits;) {
            const int q = PopLowestSquare(bits);
            if (!MovedPieceSees(type, reach, to, q) && !OpensLineOnto(from, q)) return true;
        }
        return false;
    }

    // Whether the black king has a legal step once the ordinary move from-to is made: the
    // moved piece is set down on `to` in place (the piece counts untouched, as no promotion or
    // en passant comes here), the king is lifted, and each square next to it without a black
    // piece is asked whether White attacks it, the square of the moved piece first (the king
    // taking an unguarded checker is the commonest answer). A step found means the move
    // cannot mate; none found leaves the move to the full test, which also asks Black's other
    // answers. The white figure list follows the piece as the move maker moves it (the slot of
    // the piece's kind: a slot of a piece no longer on the board may hold the same square), so
    // that the full test on the copy sees the same list.
    bool KingStepsAfter(int from, int to)
    {
        // Neither a square next to the king without a black piece nor the moved piece next to
        // it: no step to ask, nothing to set down.
        const bool next = KingDistance(to, m_ks) == 1;
        if (!m_neighbours && !next) {
            m_noKingStep = true;
            return false;
        }
        TChessboard& node = const_cast<TChessboard&>(m_node);
        unsigned char* board = node.m_arBoard;
        const unsigned char code = board[from], captured = board[to], king = board[m_ks];
        unsigned char* slots = node.m_arWhiteFigureSquares;
        const int slot = MovedFigureSlot(m_node, from);
        const unsigned char slotSquare = slot >= 0 ? slots[slot] : 0;
        if (slot >= 0) slots[slot] = (unsigned char)to;
        board[from] = 0;
        board[to] = code;
        board[m_ks] = 0;
        const auto free = [&](int q) {
            return !node.IsSquareAttackedByWhite<true>((char)(q & 7), (char)(q >> 3));
        };
        // A square that the moved piece now takes needs no attack test: the board with the move
        // set down shows it.
        const unsigned char type = code & PT_MASK;
        bool step = next && free(to);
        if (const uint64_t near = m_neighbours & ~(1ull << to); near && !step) {
            const uint64_t reach = MovedPieceReach(type, to);
            for (uint64_t bits = near; bits && !step;) {
                const int q = PopLowestSquare(bits);
                if (MovedPieceSees(type, reach, to, q)) continue;
                step = free(q);
            }
        }
        board[m_ks] = king;
        board[to] = captured;
        board[from] = code;
        if (slot >= 0) slots[slot] = slotSquare;
        m_noKingStep = !step;
        return step;
    }

    // The squares a white piece of the given type on `to` reaches over an empty board, `to`
    // left out: its attacks for a pawn or a knight, its lines for a line piece, every other
    // square for a king. The kind is switched on once per move, not per square.
    static uint64_t MovedPieceReach(unsigned char type, int to)
    {
        switch (type) {
            case PT_PAWN: return PawnAttacksFrom(to);
            case PT_KNIGHT: return kKnightJumps.squares[to];
            case PT_BISHOP: return kLinesThrough.diagonal[to];
            case PT_ROOK: return kLinesThrough.straight[to];
            case PT_QUEEN: return kLinesThrough.lines[to];
            default: return ~(1ull << to);
        }
    }
    // The two squares a white pawn on s attacks, those off the board left out.
    static uint64_t PawnAttacksFrom(int s)
    {
        if (s >= 56) return 0;
        const uint64_t ahead = 1ull << (s + 8);
        return ((s & 7) > 0 ? ahead >> 1 : 0) | ((s & 7) < 7 ? ahead << 1 : 0);
    }

    // Whether the white piece of the given type, with its reach from `to`, attacks q from
    // there: exact on the board with the move set down, and on the board before the move for a
    // q that no white piece attacks now. There the vacated square is read as it stands: a line
    // from `to` through it would have reached q from there before the move. Only a line piece
    // walks.
    bool MovedPieceSees(unsigned char type, uint64_t reach, int to, int q) const
    {
        if (!((reach >> q) & 1)) return false;
        return !(type & (PT_BISHOP | PT_ROOK)) || EmptyBetween(m_b, to, q);
    }

    // Whether a white line piece stands beyond the vacated square on a clear line from q.
    bool OpensLineOnto(int from, int q) const
    {
        if (!Aligned(q, from) || !EmptyBetween(m_b, q, from)) return false;
        const int x = FirstPieceBeyond(m_b, q, from);
        return x >= 0 && HasMask(m_b[x], LineMask(WHITE, q, from));
    }

    // The squares next to the black king without a black piece, and of these those that no
    // white piece attacks now with the king lifted, all asked as one mask (none when the king
    // has no such square).
    void ListNeighbours()
    {
        m_neighbours = kKingStepMasks.squares[m_ks] & ~SquaresWithAnyBit(m_b, BLACK);
        m_neighboursListed = true;
        if (!m_neighbours) return;
        const TClearedSquare king(m_b, m_ks);
        m_flights = m_neighbours & ~m_node.SquaresAttackedByWhite(m_neighbours);
    }

    // --- The material prefilter (White not in check) ---

    EScan Prefilter() const
    {
        const TChessboard& n = m_node;
        const unsigned rooks = n.m_arPieceCount[TChessboard::PC_WR];
        const unsigned bishops = n.m_arPieceCount[TChessboard::PC_WB];
        const unsigned knights = n.m_arPieceCount[TChessboard::PC_WN];
        if (n.m_arPieceCount[TChessboard::PC_WQ] || (n.m_wState & 0x20) ||
            !n.m_bWhiteFigureSquaresValid || rooks + bishops + knights > 1 || OnEdge(m_ks))
            return EScan::Full;
        for (int s = 48; s < 56; ++s)
            if (m_b[s] == WP) return EScan::Full;
        bool twoOnDiagonal = false, threeInLine = false;
        const unsigned free = n._HowManyFreeAroundBlackKing(twoOnDiagonal, threeInLine);
        if (bishops) {
            if (free >= 3) return EScan::NoMate;
            return free == 2 && !twoOnDiagonal ? EScan::PawnsAndDiscoveredOnly : EScan::Full;
        }
        if (knights) {
            if (free >= 4 || (free == 3 && !threeInLine)) return EScan::NoMate;
            return free == 3 ? EScan::PawnsAndDiscoveredOnly : EScan::Full;
        }
        if (rooks) {
            int rs = 0;
            while (m_b[rs] != WR) ++rs;
            return free >= RookLimit(rs) ? EScan::NoMate : EScan::Full;
        }
        return free >= 1 ? EScan::NoMate : EScan::Full;
    }

    // The rook's limit: 4 when it stands next to the black king, or on its file or rank with
    // exactly one piece between them; else 3.
    unsigned RookLimit(int rs) const
    {
        if (KingDistance(rs, m_ks) <= 1) return 4;
        const int rf = rs & 7, rr = rs >> 3;
        if (rf != m_kf && rr != m_kr) return 3;
        int between = 0;
        const int step = StepTowards(rs, m_ks);
        for (int s = rs + step; s != m_ks; s += step) between += m_b[s] != 0;
        return between == 1 ? 4 : 3;
    }

    // --- Direct checks ---

    // Castling that checks with the rook: the king and the rook on their squares since the
    // root, the squares between empty, the king's passage safe, and the black king on the
    // rook's new file with the way to it clear.
    bool KingChecks(int s)
    {
        if (s != 4) return false;
        if (m_b[7] == WR && !m_b[5] && !m_b[6] && m_kf == 5 && CastlingKept(7) &&
            EmptyBetween(m_b, 5, m_ks) && !m_node.IsSquareAttackedByBlack<true>(6, 0) &&
            !m_node.IsSquareAttackedByBlack<true>(5, 0) && Try(4, 6, 0, true))
            return true;
        if (m_b[0] == WR && !m_b[1] && !m_b[2] && !m_b[3] && m_kf == 3 && CastlingKept(0) &&
            EmptyBetween(m_b, 3, m_ks) && !m_node.IsSquareAttackedByBlack<true>(3, 0) &&
            !m_node.IsSquareAttackedByBlack<true>(2, 0) && Try(4, 2, 0, true))
            return true;
        return false;
    }
    bool CastlingKept(int rook) const
    {
        return m_node.HasKeptCastlingRight(4) && m_node.HasKeptCastlingRight((unsigned char)rook);
    }

    // Whether the black pawn on the square beside a white pawn on the fifth rank has just made
    // its double step (at the root: it stands on the problem's en-passant square).
    bool EnPassantVictim(int f, int file)
    {
        return file >= 0 && file < 8 && file != f && Sq(file, 4) == EpVictim();
    }
    // EnPassantVictimSquare, found when first asked: only a white pawn on the fifth rank asks.
    int EpVictim()
    {
        if (m_epVictim == EP_UNASKED) m_epVictim = EnPassantVictimSquare(m_node);
        return m_epVictim;
    }

    // The ranks from which a white pawn can have a candidate of PawnChecks: the fifth with an
    // en-passant victim, two ranks below the black king, the second with the king on the fifth,
    // and the seventh (promotions). A pawn elsewhere has none. The fifth rank is asked only
    // when one of White's `pawns` stands there.
    uint64_t PawnCheckRanks(uint64_t pawns)
    {
        constexpr uint64_t RANK = 0xFFull;
        uint64_t ranks = RANK << 48;
        if ((pawns & (RANK << 32)) && EpVictim() >= 0) ranks |= RANK << 32;
        if (m_kr >= 2) ranks |= RANK << (8 * (m_kr - 2));
        if (m_kr == 4) ranks |= RANK << 8;
        return ranks;
    }

    bool PawnChecks(int s)
    {
        const int f = s & 7, r = s >> 3, d = m_kr - r;
        // En passant that opens a diagonal or the rank onto the black king.
        if (r == 4 && EpVictim() >= 0) {
            for (int vf = f - 1; vf <= f + 1; vf += 2) {
                if (!EnPassantVictim(f, vf)) continue;
                const int victim = Sq(vf, 4);
                if ((OnDiagonal(victim, m_ks) || m_kr == 4) && Try(s, victim + 8)) return true;
            }
        }
        // The black king two ranks ahead.
        if (d == 2) {
            const int af = std::abs(m_kf - f);
            if (af == 2) {
                const int t = Sq((f + m_kf) / 2, r + 1);
                if ((m_b[t] & BLACK) && Try(s, t)) return true;
            } else if (af == 1) {
                if (!m_b[s + 8] && Try(s, s + 8)) return true;
            } else if (af == 0) {
                if (f > 0 && (m_b[s + 7] & BLACK) && Try(s, s + 7)) return true;
                if (f < 7 && (m_b[s + 9] & BLACK) && Try(s, s + 9)) return true;
            }
            if (r == 4 && EpVictim() >= 0) {
                if (EnPassantVictim(f, f + 1) && (m_kf == f || m_kf == f + 2) &&
                    Try(s, s + 9, 0, true))
                    return true;
                if (EnPassantVictim(f, f - 1) && (m_kf == f || m_kf == f - 2) &&
                    Try(s, s + 7, 0, true))
                    return true;
            }
        }
        // The double step from the second rank.
        if (d == 3 && r == 1 && std::abs(m_kf - f) == 1 && !m_b[s + 8] && !m_b[s + 16] &&
            Try(s, s + 16))
            return true;
        // Promotions: the push, then the captures to the left and to the right.
        if (r == 6 && d != 2 && d != 3) {
            if (!m_b[s + 8] && !PinnedForMove(m_node, s, s + 8) && Promotions(s, s + 8))
                return true;
            if (f > 0 && (m_b[s + 7] & BLACK) && !PinnedForMove(m_node, s, s + 7) &&
                Promotions(s, s + 7))
                return true;
            if (f < 7 && (m_b[s + 9] & BLACK) && !PinnedForMove(m_node, s, s + 9) &&
                Promotions(s, s + 9))
                return true;
        }
        return false;
    }

    // The promotions on p that can check: queen and rook along a clear rank or file, queen
    // and bishop along a clear diagonal (the pawn's own square counts as empty), knight by a
    // jump.
    bool Promotions(int s, int p)
    {
        if (Aligned(p, m_ks) && ClearBut(p, m_ks, s)) {
            const bool diagonal = OnDiagonal(p, m_ks);
            if (Try(s, p, QUEEN_PROMOTION, true)) return true;
            if (Try(s, p, diagonal ? BISHOP_PROMOTION : ROOK_PROMOTION, true)) return true;
        }
        return KnightDistance(p, m_ks) && Try(s, p, KNIGHT_PROMOTION, true);
    }
    bool ClearBut(int a, int b, int skip) const
    {
        const int step = StepTowards(a, b);
        for (int x = a + step; x != b; x += step)
            if (x != skip && m_b[x]) return false;
        return true;
    }

    bool BishopChecks(int s)
    {
        const int f = s & 7, r = s >> 3;
        // A bishop on the other colour never checks directly.
        if (((f + r) & 1) != ((m_kf + m_kr) & 1)) return false;
        // On a diagonal with the king: only the capture of a black blocker.
        if (OnDiagonal(s, m_ks)) return CaptureTowardsKing<WB>(s);
        // The two diagonals heading towards the king's rank (or file when it is nearer),
        // each up to its crossing with a diagonal of the king.
        const bool towardsRank = std::abs(f - m_kf) <= std::abs(r - m_kr);
        for (int side = -1; side <= 1; side += 2) {
            const int df = towardsRank ? side : Sgn(m_kf - f);
            const int dr = towardsRank ? Sgn(m_kr - r) : side;
            for (int x = f + df, y = r + dr; OnBoard(x, y); x += df, y += dr) {
                const int t = Sq(x, y);
                const bool crossing = OnDiagonal(t, m_ks);
                if (!crossing && !m_b[t]) continue;
                if (crossing && !(m_b[t] & WHITE) && EmptyBetween(m_b, t, m_ks) &&
                    TryFigure<WB>(s, t))
                    return true;
                break;
            }
        }
        return false;
    }

    bool RookChecks(int s)
    {
        const int f = s & 7, r = s >> 3;
        // On the king's file or rank: only the capture of a black blocker.
        if (f == m_kf || r == m_kr) return CaptureTowardsKing<WR>(s);
        // The corner squares of the rectangle: along the file, then along the rank.
        const int corners[2] = {Sq(f, m_kr), Sq(m_kf, r)};
        for (int t : corners)
            if (!(m_b[t] & WHITE) && EmptyBetween(m_b, s, t) && EmptyBetween(m_b, t, m_ks) &&
                TryFigure<WR>(s, t))
                return true;
        return false;
    }

    // A line piece on a line with the king: the capture of the first piece towards the king
    // when it is black and the way on from it is clear.
    template <unsigned char Piece>
    bool CaptureTowardsKing(int s)
    {
        const int step = StepTowards(s, m_ks);
        int t = s + step;
        while (t != m_ks && !m_b[t]) t += step;
        if (t == m_ks || !(m_b[t] & BLACK) || !EmptyBetween(m_b, t, m_ks)) return false;
        if constexpr (Piece == WQ)
            return !PinnedForMove(m_node, s, t) && Try(s, t);
        else
            return TryFigure<Piece>(s, t);
    }

    bool QueenChecks(int s)
    {
        uint16_t entry = g_arMateWithQueenLookupIdx[m_ks * 64 + s];
        if (entry == QUEEN_LOOKUP_NONE) return false;
        // On a line with the king: the capture of a lone black blocker.
        if (entry & QUEEN_LOOKUP_ALIGNED) {
            if (CaptureTowardsKing<WQ>(s)) return true;
            entry &= ~QUEEN_LOOKUP_ALIGNED;
        }
        // The listed squares, ray by ray, while the way along the ray stays open.
        const unsigned char* record = g_arMateWithQueenLookup + entry;
        const unsigned char n = record[0];
        int from = s;
        bool rayOpen = true;
        for (unsigned char i = 1; i <= n; ++i) {
            int t = record[i];
            if (t >= QUEEN_LOOKUP_RAY_START) {
                t -= QUEEN_LOOKUP_RAY_START;
                from = s;
                rayOpen = true;
            }
            if (!rayOpen) continue;
            if ((m_b[t] & WHITE) || !EmptyBetween(m_b, from, t)) {
                rayOpen = false;
                continue;
            }
            if (EmptyBetween(m_b, t, m_ks) && Try(s, t)) return true;
            if (m_b[t]) rayOpen = false;
            from = t;
        }
        return false;
    }

    bool KnightChecks(int s)
    {
        const int a = std::abs((s & 7) - m_kf), b = std::abs((s >> 3) - m_kr);
        // Two jumps can join the squares only at an even distance of at most four.
        if (((a + b) & 1) || a > 4 || b > 4 || (a == 2 && b == 2)) return false;
        const signed char* jumps = KnightDiffs(m_ks);
        const int count = KnightJumpCount(m_ks);
        for (int i = 0; i < count; ++i) {
            const int t = m_ks + jumps[i];
            if (KnightDistance(s, t) && !(m_b[t] & WHITE) && TryFigure<WN>(s, t)) return true;
        }
        return false;
    }

    // --- Discovered checks ---

    // The piece stands between the black king and a white line piece of the line's kind with
    // the way to the king clear: every move of the piece is a candidate.
    bool DiscoveredChecks(int s, unsigned char piece)
    {
        if (!Aligned(s, m_ks)) return false;
        const unsigned char kind = piece & PT_MASK;
        const TChessboard& n = m_node;
        if (OnDiagonal(s, m_ks)) {
            if (kind == PT_BISHOP || kind == PT_QUEEN) return false;
            if (!n.m_arPieceCount[TChessboard::PC_WQ] && !n.m_arPieceCount[TChessboard::PC_WB])
                return false;
        } else {
            if (kind == PT_ROOK || kind == PT_QUEEN) return false;
            if (!n.m_arPieceCount[TChessboard::PC_WQ] && !n.m_arPieceCount[TChessboard::PC_WR])
                return false;
        }
        return DiscoveredChecksOnLine(s, kind);
    }
    // DiscoveredChecks once the piece's kind fits the line and White has a line piece of its
    // kind: the way to the king clear and the line piece behind the piece.
    bool DiscoveredChecksOnLine(int s, unsigned char kind)
    {
        if (!EmptyBetween(m_b, s, m_ks) || LinePieceBeyond(m_b, m_ks, s, WHITE) < 0) return false;
        const TChessboard& n = m_node;
        TMove moves[32];
        unsigned char count = 0;
        const char f = (char)(s & 7), r = (char)(s >> 3);
        switch (kind) {
            case PT_KING: count = n.FindMovesWhiteKing<false, false>(f, r, moves); break;
            // Every move of the pawn, not the generator's list of check candidates: for a pawn
            // on the black king's rank that list keeps only targets off both the king's file
            // and its rank, and so drops the capture onto the king's file from the square
            // beside the king (black king e5, pawn d5, rook a5, a black man on e6: dxe6 opens
            // the rank), a real discovered check whose mate would be missed. The full list
            // adds only such captures, pushes along the king's file (which never check and
            // fail the mate test) and a capture en passant onto the masked diagonal, which
            // checks at most directly, from the square next to the king, a check the extended
            // test takes as well. No other capture stays on a masked diagonal: the way to the
            // king is empty and White's line piece stands beyond. The moves of the narrower
            // list come in the same order within the full one.
            case PT_PAWN: count = n.FindMovesWhitePawn<false, false, false>(f, r, moves); break;
            case PT_BISHOP: count = n.FindMovesWhiteBishop<false, false>((unsigned char)s, moves); break;
            case PT_ROOK: count = n.FindMovesWhiteRook<false, false>((unsigned char)s, moves); break;
            case PT_KNIGHT: count = n.FindMovesWhiteKnight<false, false>(f, r, moves); break;
            default: break;
        }
        for (unsigned char i = 0; i < count; ++i) {
            // The king's steps along the line keep it masked (castling moves the rook too).
            if (kind == PT_KING && KingDistance(s, moves[i].to) == 1 &&
                StaysOnLine(s, moves[i].to, m_ks))
                continue;
            moves[i].promotion &= 0x1F;
            moves[i].ranking = 0;
            if (Try(moves[i], true)) return true;
        }
        return false;
    }

    const TChessboard& m_node;
    const unsigned char* m_b;
    const int m_kf, m_kr, m_ks;
    static constexpr int EP_UNASKED = -2;
    int m_epVictim = EP_UNASKED;  // EnPassantVictimSquare, once asked
    unsigned char m_count = 0;
    // The squares next to the black king that it could step to (listed on the first flight
    // test), and of these those that no white piece attacks now.
    uint64_t m_neighbours = 0, m_flights = 0;
    bool m_neighboursListed = false;
    // Set by the flight test when the last candidate it judged leaves the king no legal step.
    bool m_noKingStep = false;
    TMove* m_list = nullptr;
    TMove m_ownList[Record == 2 ? 256 : 1];
};

}  // namespace

template <signed char recordMode, signed char extensionMode, bool Reserved>
unsigned char TChessboard::FindMoveThatMates() const
{
    static_assert(extensionMode == 0 || extensionMode == 1 || extensionMode == 3);
    static_assert(extensionMode == 0 || recordMode == 0 || recordMode == 1);
    return TMateInOne<recordMode, extensionMode>(*this).Run();
}

template <unsigned char full, signed char recordMode, unsigned char piece>
bool TChessboard::__ReturnIfMates2(char fromFile, char fromRank, char toFile, char toRank) const
{
    const int from = Sq(fromFile, fromRank), to = Sq(toFile, toRank);
    const TMove move{(unsigned char)from, (unsigned char)to, 0, 0};
    if constexpr (full == 1) {
        // The full test of the recording finder with the first extension: the move made on a
        // copy by the full move maker, a check that leaves replies counting when the extension
        // holds; a success is left in the mating-move slot.
        static_assert(recordMode == 1, "the full test serves the recording finder");
        if (!CandidateMates<1>(*this, move)) return false;
        RecordMate<1>(*this, move);
        return true;
    }
    // The quick test. The moving piece's code is not read: the uncovered line piece is found on
    // the board whatever moved, and no rook or bishop of White stands on an open line with the
    // black king before the move (it would be giving check).
    // A capture is made on a copy, and so is every move in a one-colour mode, whose
    // restrictions of White's moves only the move maker knows.
    if (m_arBoard[to] || (m_byFlags & 3)) {
        if (!CandidateMates<0>(*this, move)) return false;
        RecordMate<recordMode>(*this, move);
        return true;
    }
    // A piece pinned against its king may not leave the line.
    if (PinnedForMove(*this, from, to)) return false;
    // The move in place: board, the figure list slot the move maker moves, last move.
    TChessboard& self = const_cast<TChessboard&>(*this);
    const unsigned char code = m_arBoard[from];
    const TMove lastMove = m_lastMove;
    const int slot = MovedFigureSlot(*this, from);
    const unsigned char slotSquare = slot >= 0 ? m_arWhiteFigureSquares[slot] : 0;
    self.m_arBoard[from] = 0;
    self.m_arBoard[to] = code;
    if (slot >= 0) self.m_arWhiteFigureSquares[slot] = (unsigned char)to;
    self.m_lastMove = move;
    // The check: double when the vacated square uncovers a white line piece on the king.
    const int king = BlackKingSquare();
    const bool uncovered = Aligned(from, king) && EmptyBetween(m_arBoard, king, from) &&
                           LinePieceBeyond(m_arBoard, king, from, WHITE) >= 0;
    self.m_chBlackKingChecker = uncovered ? 64 : (unsigned char)to;
    // Black's reply, then everything back.
    const bool reply = FindOneValidMove4BlackWhenChecked();
    self.m_chBlackKingChecker = NO_SQUARE;
    self.m_lastMove = lastMove;
    if (slot >= 0) self.m_arWhiteFigureSquares[slot] = slotSquare;
    self.m_arBoard[to] = 0;
    self.m_arBoard[from] = code;
    if (reply) return false;
    RecordMate<recordMode>(*this, move);
    return true;
}

template unsigned char TChessboard::FindMoveThatMates<0, 0, true>() const;
template unsigned char TChessboard::FindMoveThatMates<-1, 0, true>() const;
template unsigned char TChessboard::FindMoveThatMates<1, 0, true>() const;
template unsigned char TChessboard::FindMoveThatMates<2, 0, true>() const;
template unsigned char TChessboard::FindMoveThatMates<0, 1, true>() const;
template unsigned char TChessboard::FindMoveThatMates<1, 1, true>() const;
template unsigned char TChessboard::FindMoveThatMates<0, 3, true>() const;
