// Filling a sea-snake king record for the white king's square: the region the king reaches
// from there joins the record's range, every square of it gets its distance from the approach
// square and the first step of the way, and the tempo-losing triangles are marked.

#include <cstring>

#include "chess/search/sea_snake/sea_snake_squares.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"

using namespace sea_snake;

// Depth-first flood fill: a call records its own square in range, then recurses into the
// neighbours not yet there. chain holds the way walked, chain[0] being the start and chain[depth]
// the current square. Each call adds a new square, so depth cannot pass 63 and a chain of 64
// entries is enough. The start square goes in without a look at available.
void TChessboard::FillWhiteKingAvailableRange(TCustomSetOfSquares<64>& range, signed char file, signed char rank,
                                              const signed char* available, signed char* chain,
                                              signed char depth) const
{
    const int square = rank * 8 + file;
    range.Insert(static_cast<unsigned char>(square));
    chain[static_cast<unsigned char>(depth)] = static_cast<signed char>(square);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            const int nf = file + df, nr = rank + dr;
            if (!OnBoard(nf, nr)) continue;
            const int next = nr * 8 + nf;
            if (range.Contains(static_cast<unsigned char>(next))) continue;
            // A square marked -1 depends on the way taken: it is entered when PawnAttackersPassed
            // accepts the depth + 1 squares walked so far. A refused square is not put in range,
            // so another chain may still get in.
            const bool enter = available[next] > 0 ||
                               (available[next] == -1 &&
                                PawnAttackersPassed(m_arBoard, next, chain, static_cast<unsigned char>(depth) + 1));
            if (enter)
                FillWhiteKingAvailableRange(range, static_cast<signed char>(nf), static_cast<signed char>(nr), available,
                                            chain, static_cast<signed char>(depth + 1));
        }
}

// Returns false when at least one distance stayed at -1 because the path walk was cut, so the
// caller can tell an unfinished table from a finished one. With an approach square off the board
// no distance is written, but the triangle pass still runs on what the record holds.
bool TChessboard::FillTurnBackSquaresAndDistances(TSeaSnakeAvailableSquares& record, signed char approach) const
{
    bool complete = true;
    // The king's region, added to the range in the order found.
    TCustomSetOfSquares<64> region;
    region.Clear();
    signed char chain[64];
    FillWhiteKingAvailableRange(region, m_posWhiteKing.x, m_posWhiteKing.y, record.m_arAvailable, chain, 0);
    for (int i = 0; i < region.m_nCount; ++i) record.m_setWhiteKingRange.Insert(region[i]);
    // Distances and first steps towards the approach square.
    if (approach >= 0 && approach < 64) {
        for (int i = 0; i < region.m_nCount; ++i) {
            const int d = region[i];
            signed char path[64];
            const signed char length = FindSeaSnakeShortestPathToTarget<true>(
                static_cast<unsigned char>(d & 7), static_cast<unsigned char>(d >> 3),
                static_cast<unsigned char>(approach & 7), static_cast<unsigned char>(approach >> 3), record.m_arAvailable,
                path, 0, &record.m_mapForcedDirections, static_cast<signed char>(255));
            record.m_arDistance[d] = length;
            if (length == -1 && complete && IsSeaSnakeWalkCut()) complete = false;
            // For a walk of one step the approach square is itself the next square; longer walks
            // take path[1]. With length 0 or -1 the entry keeps its old value.
            if (length > 0) record.m_arNextSquare[d] = length == 1 ? approach : path[1];
        }
    }
    // The triangles, squares taken file by file.
    signed char* avail = record.m_arAvailable;
    const signed char* distance = record.m_arDistance;
    for (int sf = 0; sf < 8; ++sf)
        for (int sr = 0; sr < 8; ++sr) {
            const int s = sr * 8 + sf;
            if (avail[s] <= 0) continue;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    if ((df == 0 && dr == 0) || !OnBoard(sf + df, sr + dr)) continue;
                    const int pf = sf + df, pr = sr + dr, p = pr * 8 + pf;
                    if (avail[p] != 1) continue;
                    // The third square of the triangle.
                    int thirds[4][2];
                    // The candidates touch both s and p. For a diagonal pair they are the other
                    // two corners of the 2x2 block: e4 and f5 give e5 and f4. For a straight pair
                    // they lie on the neighbouring lines, up to four of them.
                    int count = 0;
                    if (df != 0 && dr != 0) {
                        thirds[count][0] = sf, thirds[count++][1] = pr;
                        thirds[count][0] = pf, thirds[count++][1] = sr;
                    } else if (df == 0) {
                        for (int side : {-1, 1}) {
                            if (!OnBoard(sf + side, sr)) continue;
                            thirds[count][0] = sf + side, thirds[count++][1] = sr;
                            thirds[count][0] = sf + side, thirds[count++][1] = pr;
                        }
                    } else {
                        for (int side : {-1, 1}) {
                            if (!OnBoard(sf, sr + side)) continue;
                            thirds[count][0] = sf, thirds[count++][1] = sr + side;
                            thirds[count][0] = pf, thirds[count++][1] = sr + side;
                        }
                    }
                    int t = -1;
                    // The first candidate with a positive mark wins, so one pair yields at most
                    // one triangle.
                    for (int k = 0; k < count && t < 0; ++k)
                        if (avail[thirds[k][1] * 8 + thirds[k][0]] > 0) t = thirds[k][1] * 8 + thirds[k][0];
                    if (t < 0) continue;
                    // The squares nearer the approach square stay; the others become turn-back
                    // squares (all three when they are equally far).
                    const int corners[3] = {s, p, t};
                    signed char nearest = distance[s];
                    for (int c : corners) nearest = distance[c] < nearest ? distance[c] : nearest;
                    const bool equal = distance[s] == distance[p] && distance[p] == distance[t];
                    // Distances 2, 3, 3 keep the first corner and mark the other two with 2;
                    // distances 2, 2, 3 mark just the last; 3, 3, 3 mark all. The marks are
                    // written into the array being scanned, and since p must still be 1, a marked
                    // square no longer serves as p but can still be s or t.
                    for (int c : corners)
                        if (equal || distance[c] != nearest) avail[c] = 2;
                }
        }
    return complete;
}
