#pragma once
// Keys and values of the temporary registers: a board of 64 square bytes maps to two depths.

#include <cstdint>
#include <cstring>
#include <string>

// A register key: the 64 square bytes of a position (a1 = 0 ... h8 = 63). Nothing else of the
// position is in it; the register's users decide which positions may share an entry.
// The bool only tells the two uses apart (hash tables, ordered sets and file loading).
template <bool bOrdered>
struct TChessboardRegisterItem__ {
    unsigned char m_arBoard[64];

    uint64_t Word(int i) const
    {
        uint64_t w;
        std::memcpy(&w, m_arBoard + 8 * i, 8);
        return w;
    }
    bool operator==(const TChessboardRegisterItem__& o) const
    {
        return std::memcmp(m_arBoard, o.m_arBoard, 64) == 0;
    }
    // Key order: eight little-endian 64-bit words compared from the first.
    bool operator<(const TChessboardRegisterItem__& o) const
    {
        for (int i = 0; i < 8; ++i) {
            uint64_t a = Word(i), b = o.Word(i);
            if (a != b) return a < b;
        }
        return false;
    }

    // Fills the key from the text form of a compact position id and returns it; throws the
    // narrow string "Wrong chessboard id" for a text that is no id.
    TChessboardRegisterItem__& FromString6(const char* text);

    // The hash functor of standard unordered maps keyed by boards (the same sum as GetHash).
    struct TChessboardRegisterItemHashFunction {
        size_t operator()(const TChessboardRegisterItem__& key) const;
    };
};
static_assert(sizeof(TChessboardRegisterItem__<false>) == 64);

// Value of an entry. Main table: shortest known mate and deepest proven no-mate, in plies.
// Doubtful sub-register: deepest not-doubtful and deepest doubtful depth.
struct TChessboardRegisterItemData {
    uint16_t MovesMate;
    uint16_t MovesNoMate;
};

#pragma pack(push, 1)
struct TChessboardRegisterItemAndData {
    TChessboardRegisterItem__<false> m_key;
    TChessboardRegisterItemData m_data;
};
#pragma pack(pop)
static_assert(sizeof(TChessboardRegisterItemAndData) == 68);

// A fixed array of nCapacity entries and the count in use; entries 0 .. count-1 are valid.
template <typename TElement, unsigned long nCapacity, bool bReserved3>
struct ArrayWithSize {
    TElement m_arItems[nCapacity];
    uint64_t m_nSize;
};

// The deepest depth a register file may name: the stipulation's limit in plies.
constexpr uint16_t MAX_REGISTER_DEPTH = 599;

// Whether 64 square bytes taken from a file can be a position: every byte empty or one colour
// bit (0x40 White, 0x80 Black) with a king, pawn, bishop, rook, queen or knight, and exactly
// one king of each colour.
bool IsValidRegisterBoard(const unsigned char* board);

// Sum over the 64 bytes of byte * (index + 1)^2, bytes taken unsigned.
inline uint32_t RegisterKeyHash(const unsigned char* board)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 64; ++i) sum += board[i] * (i + 1) * (i + 1);
    return sum;
}

template <bool bOrdered>
size_t TChessboardRegisterItem__<bOrdered>::TChessboardRegisterItemHashFunction::operator()(
    const TChessboardRegisterItem__& key) const
{
    return RegisterKeyHash(key.m_arBoard);
}
