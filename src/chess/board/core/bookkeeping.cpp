// Board bookkeeping: counts, king squares and the white figure list.
//
// The white figure list (two rook, two bishop and two knight slots and one queen slot) lets
// the attack tests find White's figures without scanning the board. A kind's slots fill in
// order; a piece that does not fit (a third rook, bishop or knight, a second queen, a second
// bishop on the colour of the first) makes the list invalid, and an invalid list is only ever
// rebuilt as a whole, never repaired piece by piece.
#include "chess/board/core/chessboard.h"

#include <array>

#include "chess/board/core/static_tables.h"

namespace {

// Index into m_arPieceCount by piece code; -1 for kings and codes that are not counted.
constexpr std::array<signed char, 256> kCountIndex = [] {
    std::array<signed char, 256> table{};
    table.fill(-1);
    // The order must match EPieceCountIndex, since the position in this list becomes the count
    // index: BR is fourth, so table[0x88] is 3, which is PC_BR. A black pawn with the no-advance
    // mark (0xA2) is left out and keeps -1.
    const unsigned char counted[10] = {WQ, BQ, WR, BR, WB, BB, WN, BN, WP, BP};
    for (int i = 0; i < 10; ++i) table[counted[i]] = (signed char)i;
    return table;
}();

int CountIndex(unsigned char code)
{
    return kCountIndex[code];
}

// First slot of a white rook, bishop or knight in the figure list, -1 for other codes.
int PairSlot(unsigned char code)
{
    switch (code) {
        case WR:
            return TChessboard::WFS_ROOK;
        case WB:
            return TChessboard::WFS_BISHOP;
        case WN:
            return TChessboard::WFS_KNIGHT;
        default:
            return -1;
    }
}

// First square at or after 'from' holding code, else 255.
unsigned char FindFrom(const unsigned char* board, unsigned char code, int from)
{
    // A start of 64 reads nothing and gives NO_SQUARE, so a caller may pass the last hit plus one
    // even after a hit on square 63.
    for (int sq = from; sq < 64; ++sq)
        if (board[sq] == code) return (unsigned char)sq;
    return NO_SQUARE;
}

// Appends every square holding code, in square order; returns the new write position.
int ScanInto(const unsigned char* board, unsigned char code, char* out, int pos)
{
    for (int sq = 0; sq < 64; ++sq)
        if (board[sq] == code) out[pos++] = (char)sq;
    return pos;
}

}  // namespace

// Empties the square, then lowers the count and closes the gap in the figure list. The code comes
// from the caller and is not read from the board. Kings and uncounted codes only leave the board,
// so a king's stored position stays as it was.
void TChessboard::TakePieceOff(char square, unsigned char code)
{
    const unsigned char sq = (unsigned char)square;
    m_arBoard[sq] = 0;
    const int idx = CountIndex(code);
    if (idx < 0) return;
    const int slot = PairSlot(code);
    // The filled slots must be the first ones, as many as the count says, so when the first of two
    // pieces goes, the second moves down. With knights on 1 and 6, taking 1 off puts 6 in the
    // first slot. A piece in the second slot needs no move, because the lower count hides it. The
    // test needs the count from before the decrement.
    if (slot >= 0 && m_bWhiteFigureSquaresValid && m_arPieceCount[idx] >= 2 &&
        m_arWhiteFigureSquares[slot] == sq)
        m_arWhiteFigureSquares[slot] = m_arWhiteFigureSquares[slot + 1];
    --m_arPieceCount[idx];
}

// Undoes the board and count changes of TakePieceOff, but not always the slot order: knights
// listed as 1, 6 become 6, 1 once square 1 is emptied and refilled. A piece already on the square
// is overwritten without being uncounted, so a captured piece must be taken off first.
void TChessboard::RestorePiece(char square, unsigned char code)
{
    const unsigned char sq = (unsigned char)square;
    m_arBoard[sq] = code;
    if (code == WK) {
        m_posWhiteKing = TPos::FromSquare(sq);
        return;
    }
    if (code == BK) {
        m_posBlackKing = TPos::FromSquare(sq);
        return;
    }
    const int idx = CountIndex(code);
    if (idx < 0) return;
    if (const int slot = PairSlot(code); slot >= 0) {
        // The old count is also the offset of the free slot, 0 for the first and 1 for the second,
        // which is why the count rises only at the end of the method.
        if (m_bWhiteFigureSquaresValid && m_arPieceCount[idx] < 2)
            m_arWhiteFigureSquares[slot + m_arPieceCount[idx]] = sq;
        else
            m_bWhiteFigureSquaresValid = 0;
    } else if (code == WQ) {
        if (m_bWhiteFigureSquaresValid && m_arPieceCount[PC_WQ] == 0)
            m_arWhiteFigureSquares[WFS_QUEEN] = sq;
        else
            m_bWhiteFigureSquaresValid = 0;
    }
    ++m_arPieceCount[idx];
}

// Adjusts only the counts and the figure list for a white promotion; m_arBoard is not written
// here.
void TChessboard::UpdateWhiteFiguresOnPromotion(TMove& move)
{
    --m_arPieceCount[PC_WP];
    const unsigned char to = move.to;
    switch (move.promotion & PT_MASK) {
        case PT_ROOK:
        case PT_KNIGHT: {
            const unsigned char code = (move.promotion & PT_MASK) | WHITE;
            const int idx = CountIndex(code), slot = PairSlot(code);
            if (m_bWhiteFigureSquaresValid && m_arPieceCount[idx] < 2)
                m_arWhiteFigureSquares[slot + m_arPieceCount[idx]] = to;
            else
                m_bWhiteFigureSquaresValid = 0;
            ++m_arPieceCount[idx];
            break;
        }
        case PT_QUEEN:
            // Here the count rises before the test, so 1 means that the new queen is the only one.
            // The other cases test the count before raising it.
            ++m_arPieceCount[PC_WQ];
            if (m_bWhiteFigureSquaresValid) {
                if (m_arPieceCount[PC_WQ] == 1)
                    m_arWhiteFigureSquares[WFS_QUEEN] = to;
                else
                    m_bWhiteFigureSquaresValid = 0;
            }
            break;
        case PT_BISHOP:
            if (m_bWhiteFigureSquaresValid) {
                // With one bishop listed on square 2, a new one on 58 has the other square colour
                // and takes the second slot, while one on 57 shares the colour and invalidates the
                // list.
                if (m_arPieceCount[PC_WB] == 0)
                    m_arWhiteFigureSquares[WFS_BISHOP] = to;
                else if (m_arPieceCount[PC_WB] == 1 &&
                         SquareColor(m_arWhiteFigureSquares[WFS_BISHOP]) != SquareColor(to))
                    m_arWhiteFigureSquares[WFS_BISHOP + 1] = to;
                else
                    m_bWhiteFigureSquaresValid = 0;
            }
            ++m_arPieceCount[PC_WB];
            break;
        default:
            break;
    }
}

// Fills the list from the board, guided by the piece counts, which must be right beforehand. Slots
// of a kind with a zero count keep their old contents, so a reader has to consult the count before
// trusting a slot.
void TChessboard::InitStandard()
{
    if (m_arPieceCount[PC_WQ]) m_arWhiteFigureSquares[WFS_QUEEN] = FindFrom(m_arBoard, WQ, 0);
    for (unsigned char code : {WR, WB, WN}) {
        const int idx = CountIndex(code), slot = PairSlot(code);
        if (!m_arPieceCount[idx]) continue;
        const unsigned char first = FindFrom(m_arBoard, code, 0);
        m_arWhiteFigureSquares[slot] = first;
        if (m_arPieceCount[idx] >= 2)
            m_arWhiteFigureSquares[slot + 1] =
                first == NO_SQUARE ? NO_SQUARE : FindFrom(m_arBoard, code, first + 1);
    }
    m_bWhiteFigureSquaresValid = 1;
}

// Compares the filled slots with the board and searches again only for a kind whose slots fail.
// The valid flag is neither read nor changed.
void TChessboard::MakeSureStandardCorrect()
{
    auto holds = [this](unsigned char sq, unsigned char code) {
        // The range test comes first because a slot can hold NO_SQUARE (255), which would index
        // past the board.
        return sq < 64 && m_arBoard[sq] == code;
    };
    for (unsigned char code : {WN, WB, WR}) {
        const int idx = CountIndex(code), slot = PairSlot(code);
        if (!m_arPieceCount[idx]) continue;
        const unsigned char first = m_arWhiteFigureSquares[slot];
        const unsigned char second = m_arWhiteFigureSquares[slot + 1];
        // Two slots naming the same square would list one piece twice, so equal squares fail even
        // when the code there is right.
        if (!holds(first, code) ||
            (m_arPieceCount[idx] == 2 && (second == first || !holds(second, code)))) {
            const unsigned char found = FindFrom(m_arBoard, code, 0);
            m_arWhiteFigureSquares[slot] = found;
            if (m_arPieceCount[idx] >= 2)
                m_arWhiteFigureSquares[slot + 1] =
                    found == NO_SQUARE ? NO_SQUARE : FindFrom(m_arBoard, code, found + 1);
        }
    }
    if (m_arPieceCount[PC_WQ] && !holds(m_arWhiteFigureSquares[WFS_QUEEN], WQ))
        m_arWhiteFigureSquares[WFS_QUEEN] = FindFrom(m_arBoard, WQ, 0);
}

// Writes squares 0 to 15 and 48 to 63, the king positions and the checker fields. The middle
// ranks, the piece counts and the figure list are left untouched.
void TChessboard::Init()
{
    for (int file = 0; file < 8; ++file) {
        m_arBoard[file] = whiteFigures[file];
        m_arBoard[8 + file] = WP;
        m_arBoard[48 + file] = BP;
        m_arBoard[56 + file] = blackFigures[file];
    }
    m_posWhiteKing = TPos{4, 0};
    m_posBlackKing = TPos{4, 7};
    m_chWhiteKingChecker = NO_SQUARE;
    m_chBlackKingChecker = NO_SQUARE;
}

bool TChessboard::HasAnyBlackPawn() const
{
    // Held pawns are missing from the count, so a zero count still needs the scan for their code.
    return m_arPieceCount[PC_BP] || memchr64<false>(m_arBoard, BP | BLACK_PAWN_NO_ADVANCE);
}

unsigned char TChessboard::HeldBlackPawnCount() const
{
    unsigned char n = 0;
    for (unsigned char code : m_arBoard) n += IsHeldBlackPawnCode(code);
    return n;
}

unsigned char TChessboard::GetFirstBlackFigure() const
{
    // The black codes above the pawn's are the figures', and a pawn held by the no-advance mark
    // (0xA2), which is above them too: it is skipped, or a held pawn below Black's only figure
    // would be named in the figure's place.
    for (int sq = 0; sq < 64; ++sq)
        if (m_arBoard[sq] > 0x83 && !IsHeldBlackPawnCode(m_arBoard[sq])) return (unsigned char)sq;
    return NO_SQUARE;
}

// Gives -1, not NO_SQUARE, when there is no white queen. The scan returns the lowest square if
// there are several.
int TChessboard::WhiteQueenSquare() const
{
    if (m_bWhiteFigureSquaresValid) {
        // The slot keeps its old square after the queen is taken off, so the board has to confirm
        // it.
        const unsigned char q = m_arWhiteFigureSquares[WFS_QUEEN];
        if (q < 64 && m_arBoard[q] == WQ) return q;
    }
    for (int sq = 0; sq < 64; ++sq)
        if (m_arBoard[sq] == WQ) return sq;
    return -1;
}

template <bool bSkipEdge>
void TChessboard::AddAllBlackFigures(TCustomSetOfSquares<64>& set) const
{
    // Squares go in by kind, queens first. With bSkipEdge, figures at edge distance 0 are left
    // out.
    for (unsigned char code : {BQ, BR, BB, BN})
        for (int sq = 0; sq < 64; ++sq)
            if (m_arBoard[sq] == code && (!bSkipEdge || g_arDistFromEdge64[sq] != 0))
                set.Insert((unsigned char)sq);
}
template void TChessboard::AddAllBlackFigures<true>(TCustomSetOfSquares<64>&) const;

// Writes the figures' squares to out, queens first, and returns their number; no end mark is
// written.
template <char chReserved>
unsigned char TChessboard::GetWhiteFigures(char* out) const
{
    static_assert(chReserved == (char)-1);
    int pos = 0;
    if (m_bWhiteFigureSquaresValid) {
        out[pos] = (char)m_arWhiteFigureSquares[WFS_QUEEN];
        pos += m_arPieceCount[PC_WQ];
        // Both slots are copied whatever the count, and pos advances only by the count, so unused
        // entries are overwritten or lie past the returned length. With one queen, one rook and no
        // minor pieces the result is 2, yet out[3] is written: the buffer needs two spare entries.
        for (int slot : {WFS_ROOK, WFS_BISHOP, WFS_KNIGHT}) {
            out[pos] = (char)m_arWhiteFigureSquares[slot];
            out[pos + 1] = (char)m_arWhiteFigureSquares[slot + 1];
            pos += m_arPieceCount[slot == WFS_ROOK ? PC_WR : slot == WFS_BISHOP ? PC_WB : PC_WN];
        }
        return (unsigned char)pos;
    }
    for (unsigned char code : {WQ, WR, WB, WN}) pos = ScanInto(m_arBoard, code, out, pos);
    return (unsigned char)pos;
}
template unsigned char TChessboard::GetWhiteFigures<(char)-1>(char*) const;

void TChessboard::GetWhiteFigures(TCustomSetOfSquares<64>& set) const
{
    if (m_bWhiteFigureSquaresValid) {
        // Unlike the buffer version, an entry inserted in the set cannot be overwritten later, so
        // the count is checked first.
        if (m_arPieceCount[PC_WQ]) set.Insert(m_arWhiteFigureSquares[WFS_QUEEN]);
        const int counts[3] = {m_arPieceCount[PC_WR], m_arPieceCount[PC_WB], m_arPieceCount[PC_WN]};
        // The slot formula relies on the pairs starting at 0, 2 and 4: the second bishop is 2 * 1
        // + 1 = 3.
        for (int kind = 0; kind < 3; ++kind)
            for (int i = 0; i < counts[kind] && i < 2; ++i)
                set.Insert(m_arWhiteFigureSquares[2 * kind + i]);
        return;
    }
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char code = m_arBoard[sq];
        // A queen (12) passes through the rook and bishop bits; king (1) and pawn (2) have none of
        // the three.
        if ((code & WHITE) && (code & (PT_ROOK | PT_BISHOP | PT_KNIGHT)))
            set.Insert((unsigned char)sq);
    }
}

template <char chReserved>
unsigned char TChessboard::GetWhiteQueensAndRooks(char* out) const
{
    static_assert(chReserved == (char)-1);
    const int queens = m_arPieceCount[PC_WQ], rooks = m_arPieceCount[PC_WR];
    if (m_bWhiteFigureSquaresValid) {
        out[0] = (char)m_arWhiteFigureSquares[WFS_QUEEN];
        // Without a queen this overwrites the unused queen entry at out[0]. Both rook slots are
        // written even if no rook is left, so out needs room for queens + 2 entries.
        out[queens] = (char)m_arWhiteFigureSquares[WFS_ROOK];
        out[queens + 1] = (char)m_arWhiteFigureSquares[WFS_ROOK + 1];
        return (unsigned char)(queens + rooks);
    }
    if (queens + rooks == 0) return 0;
    // The inner scan runs first and its end position is where the rooks start.
    return (unsigned char)ScanInto(m_arBoard, WR, out, ScanInto(m_arBoard, WQ, out, 0));
}
template unsigned char TChessboard::GetWhiteQueensAndRooks<(char)-1>(char*) const;

// Names a square only when the strongest kind present has a single piece; two queens, or two rooks
// without a queen, give NO_SQUARE.
template <bool bUseList>
char TChessboard::GetPosOfMostValuableWhiteFigure() const
{
    const bool useList = bUseList && m_bWhiteFigureSquaresValid;
    if (m_arPieceCount[PC_WQ] == 1)
        return (char)(useList ? m_arWhiteFigureSquares[WFS_QUEEN] : FindFrom(m_arBoard, WQ, 0));
    if (m_arPieceCount[PC_WQ] > 1) return (char)NO_SQUARE;
    if (m_arPieceCount[PC_WR] == 1)
        return (char)(useList ? m_arWhiteFigureSquares[WFS_ROOK] : FindFrom(m_arBoard, WR, 0));
    if (m_arPieceCount[PC_WR] > 1) return (char)NO_SQUARE;
    // Bishops and knights rank equally, so one of each also gives NO_SQUARE.
    if (m_arPieceCount[PC_WB] + m_arPieceCount[PC_WN] != 1) return (char)NO_SQUARE;
    if (m_arPieceCount[PC_WB] == 1)
        return (char)(useList ? m_arWhiteFigureSquares[WFS_BISHOP] : FindFrom(m_arBoard, WB, 0));
    return (char)(useList ? m_arWhiteFigureSquares[WFS_KNIGHT] : FindFrom(m_arBoard, WN, 0));
}
template char TChessboard::GetPosOfMostValuableWhiteFigure<true>() const;

// Makes the move on the caller's board itself, despite the const reference, and the destructor
// takes it back. The board must outlive this object, and nested moves must end in reverse order.
// The saved codes and m_list are taken before the first change.
template <bool bRestoreList>
TChessboard::TMovePieceAndRestore<bRestoreList>::TMovePieceAndRestore(const TChessboard& board,
                                                                      unsigned char from,
                                                                      unsigned char to,
                                                                      unsigned char promotionType)
    : m_pBoard(const_cast<TChessboard*>(&board)),
      m_chMoved(board.m_arBoard[from]),
      m_chCaptured(board.m_arBoard[to]),
      m_chFrom(from),
      m_chTo(to),
      m_chPlaced(board.m_arBoard[from]),
      m_list(board)
{
    TChessboard& b = *m_pBoard;
    // Kings have no count or slot, so the square and the king position are written directly.
    if (m_chMoved & PT_KING) {
        b.m_arBoard[from] = 0;
        if (m_chCaptured) b.TakePieceOff((char)to, m_chCaptured);
        b.m_arBoard[to] = m_chMoved;
        (m_chMoved & WHITE ? b.m_posWhiteKing : b.m_posBlackKing) = TPos::FromSquare(to);
        return;
    }
    // Both pieces leave before the mover is placed; taking the captured one off later would empty
    // the destination again.
    b.TakePieceOff((char)from, m_chMoved);
    if (m_chCaptured) b.TakePieceOff((char)to, m_chCaptured);
    // A zero type promotes to a queen: a white pawn reaching rank 7 becomes 12 | 0x40 = WQ.
    const unsigned char type = promotionType ? promotionType : (unsigned char)PT_QUEEN;
    if (m_chMoved == WP && RankOf(to) == 7) m_chPlaced = type | WHITE;
    // A pawn held by the no-advance mark promotes by a capture as any black pawn does.
    if (IsBlackPawnCode(m_chMoved) && RankOf(to) == 0) m_chPlaced = type | BLACK;
    b.RestorePiece((char)to, m_chPlaced);
}

template <bool bRestoreList>
TChessboard::TMovePieceAndRestore<bRestoreList>::~TMovePieceAndRestore()
{
    TChessboard& b = *m_pBoard;
    if (m_chMoved & PT_KING) {
        b.m_arBoard[m_chTo] = 0;
        if (m_chCaptured) b.RestorePiece((char)m_chTo, m_chCaptured);
        b.m_arBoard[m_chFrom] = m_chMoved;
        (m_chMoved & WHITE ? b.m_posWhiteKing : b.m_posBlackKing) = TPos::FromSquare(m_chFrom);
    } else {
        // The placed code is removed, not the moved one, so that after a promotion the new
        // figure's count drops and the pawn's rises again.
        b.TakePieceOff((char)m_chTo, m_chPlaced);
        if (m_chCaptured) b.RestorePiece((char)m_chTo, m_chCaptured);
        b.RestorePiece((char)m_chFrom, m_chMoved);
    }
    // This comes last because the steps above can reorder slots or clear the valid flag, which
    // RestorePiece never sets again.
    if (bRestoreList) m_list.WriteBack(b);
}
template struct TChessboard::TMovePieceAndRestore<true>;
