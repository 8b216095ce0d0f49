#pragma once
// Sort indications: a problem's hints for the order in which the search tries White's moves
// ("at White's 5th move play the bishop from c5 to b4", "never 2.Rh4-f4").
//
// A list keeps its indications grouped by move number; it is read from and written to the text
// of the "//@SortIndications: " line, copied, compared, mirrored, and consulted by the white-move
// orderings while a search runs (the list is then frozen, so matching takes no lock).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chess/board/core/move.h"
#include "chess/problems/variant.h"

class TChessboard;

// One indication. Fields that the text does not name keep the values that mean "no condition".
struct TSortIndication {
    unsigned char m_cPiece = 0;        // white piece code (0x40 | type); 0 any piece
    unsigned char m_cFrom = 255;       // from square; 255 any
    unsigned char m_cTo = 0;           // to square
    signed char m_cCapture = -1;       // -1 either; 0 must not capture; 1 must capture
    unsigned char m_cCheck = 0;        // least check: 0 none, 1 check, 2 double check
    unsigned char m_cPromotion = 0;    // promotion piece type; 0 no condition
    int16_t m_shMoveNumber = 0;        // White's move number, 1 the key move; 0 every move
    bool m_bNot = false;               // a matching move is one not to favour
    bool m_bSafe = false;              // holds only when Black cannot take the moved piece
    const TVariant* m_pVariant = nullptr;  // the list's copy of the variant it was made from
    bool m_bCheckPreviousMoves = true;     // White's earlier moves must follow their indications
    std::string m_strPosition;         // FEN board pattern the position before the move matches

    // Reads one indication ("5.Bc5-b4", "~2.Rh4-f4", ":e4", "e7-e8Q++", "3.0-0-0*+").
    // m_pVariant, m_bCheckPreviousMoves and m_strPosition stay as the caller set them. Throws a
    // narrow string naming the fault.
    void FromString(const char* text);
    // The indication of the variant's last move (which must exist), bound to the variant.
    void FromVariant(const TVariant& variant);
    std::string ToString() const;
};

bool operator!=(const TSortIndication& a, const TSortIndication& b);

// A problem's list of indications.
class TSortIndications {
public:
    std::map<int16_t, std::vector<TSortIndication>> m_mapIndications;  // by move number
    std::set<TVariant> m_setVariants;   // the variants indications were made from
    bool m_bHasUnnumbered = false;      // an indication without move number was added
    unsigned char m_cMaxPositionPieces = 0;  // most letters in a member's position pattern

    TSortIndications() = default;
    TSortIndications(const TSortIndications& other) { *this = other; }
    TSortIndications& operator=(const TSortIndications& other);

    bool empty() const { return m_mapIndications.empty(); }
    void clear();

    // Appends a copy to the group of its move number.
    void Add(const TSortIndication& indication);
    // Keeps a copy of the variant and adds one indication for each of White's moves in it, with
    // its move number, bound to that copy and not to White's earlier indicated moves.
    void AddFromVariant(const TVariant& variant);

    // Replaces the list by the indications of a text separated by commas (when it has one) or
    // semicolons. On a malformed item the list keeps its content and the message passes on.
    void FromString(const std::string& text);
    // The indications, groups in ascending move number, separated by "; ".
    std::string ToString() const;
    // Mirrors the indications with the board (files a and h exchanged).
    void MakeMirror();

    // Whether White's move `move`, which led to `child`, is indicated at move number n: 0 not,
    // 1 indicated, the letters of a matching position pattern, -1 negatively indicated.
    signed char IsIndicated(int16_t n, const TMove& move, const TChessboard* child) const;
    // The same with the moving piece, the capture flag and the check level given by the caller;
    // the earlier moves are checked only when a child is given.
    signed char IsIndicated(int16_t n, const TMove& move, unsigned char piece,
                            unsigned char capture, unsigned char check,
                            const TChessboard* child) const;
    // Whether White's moves before move n, on the line that led to `child`, followed the
    // indications of their own move numbers.
    bool AllPreviousMovesMatch(int16_t n, const TChessboard* child) const;
    // The move indicated at a node with White to move (all zero when none): at the root the
    // first indication of the node's move number, below it only variant-made indications whose
    // variant was followed to the node.
    TMove GetIndicated(const TChessboard* node) const;

    // The highest move number with a group (0 when empty).
    int16_t MaxMoveNumber() const { return empty() ? 0 : m_mapIndications.rbegin()->first; }
    // Whether the orderings consult the list at a node of move number n.
    bool AppliesAt(int16_t n) const { return !empty() && (m_bHasUnnumbered || n <= MaxMoveNumber()); }

private:
    void Rebind(const std::set<TVariant>& variants);
    template <bool givenFacts>
    signed char Match(int16_t n, const TMove& move, unsigned char piece, unsigned char capture,
                      unsigned char check, const TChessboard* child) const;
};

bool operator!=(const TSortIndications& a, const TSortIndications& b);

// White's move number at a node: the root is move 1.
int16_t WhiteMoveNumber(const TChessboard& node);
