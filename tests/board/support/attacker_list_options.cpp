/*
 * Lets a caller choose at run time among attacker list functions whose options are template
 * arguments. A table pairs option sets with one member function per side, and a linear search
 * finds the matching row and calls it. The bytes that call writes can then go to the formatter,
 * which needs no board.
 */
#include "board/support/attacker_list_options.h"

#include <stdexcept>

namespace {

using TListFn = unsigned char (TChessboard::*)(char, char, unsigned char*) const;

template <int K, int P, int O, int B>
constexpr TListFn kWhite =
    &TChessboard::IsSquareAttackedByWhite3<TChessboard::EInclKing(K), TChessboard::EInclPinned(P),
                                           TChessboard::EOneIsEnough(O),
                                           TChessboard::EInclBatteries(B)>;
template <int K, int P, int O, int B>
constexpr TListFn kBlack =
    &TChessboard::IsSquareAttackedByBlack3<TChessboard::EInclKing(K), TChessboard::EInclPinned(P),
                                           TChessboard::EOneIsEnough(O),
                                           TChessboard::EInclBatteries(B)>;

// Every option set the system instantiates, for both sides.
struct TInstance {
    int k, p, o, b;
    TListFn white, black;
};
#define INSTANCE(K, P, O, B)                               \
    {                                                      \
        K, P, O, B, kWhite<K, P, O, B>, kBlack<K, P, O, B> \
    }
// Batteries combined with one-is-enough appear only with the king left out and pinned pieces
// included; the other three such combinations have no row, so asking for them throws.
const TInstance kInstances[] = {
    INSTANCE(1, 1, 0, 1), INSTANCE(1, 1, 0, 0), INSTANCE(1, 1, 1, 0), INSTANCE(1, 0, 0, 1),
    INSTANCE(1, 0, 0, 0), INSTANCE(1, 0, 1, 0), INSTANCE(0, 1, 0, 1), INSTANCE(0, 1, 0, 0),
    INSTANCE(0, 1, 1, 0), INSTANCE(0, 1, 1, 1), INSTANCE(0, 0, 0, 1), INSTANCE(0, 0, 0, 0),
    INSTANCE(0, 0, 1, 0),
};
#undef INSTANCE

}  // namespace

unsigned char AttackerList(const TChessboard& b, unsigned char side, TListOptions options,
                           unsigned char square, unsigned char* out)
{
    for (const auto& i : kInstances) {
        if (i.k != options.king || i.p != options.pinned || i.o != options.oneIsEnough ||
            i.b != options.batteries)
            continue;
        // The square splits into file and rank: 12 (e2) gives 4 and 1. A side other than WHITE
        // selects the black function.
        return (b.*(side == WHITE ? i.white : i.black))((char)(square & 7), (char)(square >> 3),
                                                        out);
    }
    throw std::invalid_argument("no attacker list instance for these options");
}

std::string ListText(const unsigned char* list, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const unsigned char e = list[i];
        if (!text.empty()) text += ' ';
        text += (char)('a' + (e & 7));
        // Masking with 63 keeps the flag bits out of the rank: 237 is 128 + 64 + 45, which prints
        // as "f6/pb".
        text += (char)('1' + ((e & 63) >> 3));
        if (e & 192) text += '/';
        if (e & 64) text += 'p';
        if (e & 128) text += 'b';
    }
    return text;
}
