#pragma once
// Square geometry of the whole engine: file and rank of a square, the on-board test, king
// distance, edges and corners. Squares are ints rank * 8 + file with a1 = 0; files and ranks
// run 0..7. The tests on (file, rank) accept any ints, so a walk may ask before it checks.

#include "chess/board/core/chess_types.h"

inline constexpr int FileOf(int sq)
{
    return sq & 7;
}
inline constexpr int RankOf(int sq)
{
    return sq >> 3;
}
inline constexpr int Sq(int file, int rank)
{
    return rank * 8 + file;
}
// 0 for the dark squares (a1), 1 for the light ones.
inline constexpr int SquareColor(int sq)
{
    return ((sq >> 3) + sq) & 1;
}

inline constexpr bool OnBoard(int file, int rank)
{
    return (unsigned)file < 8 && (unsigned)rank < 8;
}

// King distance (the number of king steps between two points, whatever stands between).
inline constexpr int KingDistance(int file1, int rank1, int file2, int rank2)
{
    const int df = file1 > file2 ? file1 - file2 : file2 - file1;
    const int dr = rank1 > rank2 ? rank1 - rank2 : rank2 - rank1;
    return df > dr ? df : dr;
}
inline constexpr int KingDistance(int a, int b)
{
    return KingDistance(FileOf(a), RankOf(a), FileOf(b), RankOf(b));
}
inline constexpr int KingDistance(const TPos& a, const TPos& b)
{
    return KingDistance(a.x, a.y, b.x, b.y);
}
inline constexpr int KingDistance(const TPos& k, int sq)
{
    return KingDistance(k.ToSquare(), sq);
}

// A sort key that orders squares by king distance from a square, then by the sum of the file
// and rank distances: 16 * king distance + file distance + rank distance, 0..126.
inline constexpr int KingDistanceKey(int a, int b)
{
    const int df = FileOf(a) > FileOf(b) ? FileOf(a) - FileOf(b) : FileOf(b) - FileOf(a);
    const int dr = RankOf(a) > RankOf(b) ? RankOf(a) - RankOf(b) : RankOf(b) - RankOf(a);
    return 16 * (df > dr ? df : dr) + df + dr;
}

// Distance of a file or a rank from the nearer edge line: 0 for a, h, 1 and 8, 3 in the middle.
inline constexpr int LineDistanceFromEdge(int fileOrRank)
{
    return fileOrRank < 4 ? fileOrRank : 7 - fileOrRank;
}

// Distance of a square from the nearest edge: 0 on the outer ring, 3 in the centre.
inline constexpr int DistanceFromEdge(int sq)
{
    const int df = LineDistanceFromEdge(FileOf(sq)), dr = LineDistanceFromEdge(RankOf(sq));
    return df < dr ? df : dr;
}

// King distance of a square from the nearest corner: 0 in a corner, 3 in the centre.
inline constexpr int DistanceFromCorner(int file, int rank)
{
    const int df = LineDistanceFromEdge(file), dr = LineDistanceFromEdge(rank);
    return df > dr ? df : dr;
}
inline constexpr int DistanceFromCorner(int sq)
{
    return DistanceFromCorner(FileOf(sq), RankOf(sq));
}

// On the outer ring: the a- or h-file, the first or eighth rank.
inline constexpr bool OnEdge(int file, int rank)
{
    return file == 0 || file == 7 || rank == 0 || rank == 7;
}
inline constexpr bool OnEdge(int sq)
{
    return OnEdge(FileOf(sq), RankOf(sq));
}

// Whether two points share an edge line: both on the a-file, the h-file, the first rank or the
// eighth rank.
inline constexpr bool ShareEdgeLine(int file1, int rank1, int file2, int rank2)
{
    return (file1 == file2 && (file1 == 0 || file1 == 7)) ||
           (rank1 == rank2 && (rank1 == 0 || rank1 == 7));
}
inline constexpr bool ShareEdgeLine(int a, int b)
{
    return ShareEdgeLine(FileOf(a), RankOf(a), FileOf(b), RankOf(b));
}

// One of the four corner squares a1, h1, a8, h8.
inline constexpr bool InCorner(int file, int rank)
{
    return (file == 0 || file == 7) && (rank == 0 || rank == 7);
}
inline constexpr bool InCorner(int sq)
{
    return InCorner(FileOf(sq), RankOf(sq));
}
