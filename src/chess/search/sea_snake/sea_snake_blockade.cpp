// The sea-snake blockade as the blocked-figure rule asks for it. The analysis of Black's
// blocked pieces and of White's merely blocking pieces is not built yet: it reports that the
// position shows no blockade, so everything that would act on one leaves the position alone.
// Tests install their own answer to reach what acts on a blockade.
#include "chess/board/core/chessboard.h"

#include <atomic>

#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/heuristics/special_heuristics.h"

namespace {

bool NoBlockade(const TChessboard&)
{
    return false;
}

std::atomic<TBlockadeAnswer> s_blockadeAnswer{&NoBlockade};

}  // namespace

void SetBlockadeAnswer(TBlockadeAnswer answer)
{
    s_blockadeAnswer = answer ? answer : &NoBlockade;
}

TChessboard::TSeaSnakeInfo TChessboard::__AreBlackPiecesBlockedForSeaSnake(
    unsigned char, TCustomSetOfSquares<23>&, TCustomSetOfSquares<23>&, TCustomSetOfSquares<23>&,
    TCustomSetOfSquares<23>&, TCustomSetOfSquares<23>&, TCustomSetOfSquares<23>&,
    TCustomSetOfSquares<23>&, signed char&) const
{
    return TSeaSnakeInfo::None();
}

bool TChessboard::AllWhitePiecesButKingSeemToBeBlocking(
    TSeaSnakeInfo&, TCustomSetOfSquares<23>&, TCustomSetOfSquares<23>&, TCustomSetOfSquares<23>&,
    TCustomSetOfSquares<23>&,
    std::map<unsigned char, std::map<unsigned char, TCustomSetOfSquares<23>>>&,
    std::vector<std::pair<unsigned char, TCustomSetOfSquares<23>>>&) const
{
    return s_blockadeAnswer.load()(*this);
}
