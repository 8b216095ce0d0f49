#include "chess/online/lichess_client.h"

#include "chess/online/online_settings.h"

// Constructed during start-up with the tablebase host; it makes no request until asked.
TChessboard::CLiChess TChessboard::s_liChess(TABLEBASE_HOST);

// Until the tablebase client is built, no lookup is ever started and no cache exists: the
// callers see a position that is not eligible and go on without the tablebase.
bool TChessboard::CLiChess::ReadLichessCache(unsigned long, const TChessboard*, bool) { return false; }

template <bool bAsync>
signed char TChessboard::CheckPositionInLichessDatabase(void (*)(const char*, char)) const
{
    return 0;
}

template signed char TChessboard::CheckPositionInLichessDatabase<true>(void (*)(const char*, char)) const;
template signed char TChessboard::CheckPositionInLichessDatabase<false>(void (*)(const char*, char)) const;

std::map<std::string, std::shared_ptr<const TChessboard::CLiChess::CLiChessPosDetails>> g_mapLiChessPosDetails;
std::mutex g_csMapLiChessPosDetails;

namespace {

// The cache key of a position: its FEN text with blanks written as '_'.
std::string FENKey(const TChessboard* board)
{
    std::string fen = board->GetFENCode(false);
    for (char& c : fen)
        if (c == ' ') c = '_';
    return fen;
}

// The key cut before the full-move number, so that the same position found at another move
// matches.
std::string PositionKey(const TChessboard* board)
{
    std::string fen = FENKey(board);
    const size_t last = fen.rfind('_');
    return last == std::string::npos ? fen : fen.substr(0, last + 1);
}

// The key in White's view of a move's verdict (dtm and result after the move, for the side
// then to move).
unsigned short WhiteViewKey(bool whiteToMove, signed char result, int16_t dtm)
{
    const signed char win = whiteToMove ? -1 : 1;  // the result after the move that means White wins
    if (dtm == -32768 || dtm == 0) {
        if (result == win) return 0x7FFF;
        if (result == -win) return 0x8001;
        return dtm == -32768 && result == -2 ? 0x8000 : 0;
    }
    if (!whiteToMove) return (unsigned short)dtm;
    unsigned short key = (unsigned short)(-dtm);
    if (key >= 1 && key <= 0x7FFE && !(key & 1)) ++key;
    return key;
}

}  // namespace

std::shared_ptr<const TChessboard::CLiChess::CLiChessPosDetails>
TChessboard::CLiChess::TryGetLichessPosDetails(const TChessboard* board)
{
    const std::string key = PositionKey(board);
    std::lock_guard<std::mutex> lock(g_csMapLiChessPosDetails);
    const auto it = g_mapLiChessPosDetails.lower_bound(key);
    if (it == g_mapLiChessPosDetails.end() || it->first.compare(0, key.size(), key) != 0) return nullptr;
    return it->second;
}

void TChessboard::CLiChess::StoreLichessPosDetails(const TChessboard* board, const CLiChessPosDetails& details)
{
    std::string key = FENKey(board);
    auto stored = std::make_shared<const CLiChessPosDetails>(details);
    std::lock_guard<std::mutex> lock(g_csMapLiChessPosDetails);
    g_mapLiChessPosDetails[key] = std::move(stored);
}

void TChessboard::CLiChess::ClearLichessCache()
{
    std::lock_guard<std::mutex> lock(g_csMapLiChessPosDetails);
    g_mapLiChessPosDetails.clear();
}

bool TChessboard::CLiChess::TranslateLiChessPosDetails(const CLiChessPosDetails* details,
                                                       TChessboard::TLiChessMoveMap& verdicts,
                                                       const TChessboard* board)
{
    if (!details || details->moveCount < 0) return false;
    const bool whiteToMove = board->m_nPliesLeft & 1;
    for (const TLiChessMove& m : details->moves) {
        const unsigned short key = WhiteViewKey(whiteToMove, m.result, m.dtm);
        verdicts[key].emplace(TMove{m.from, m.to, m.promotion, 0}, m.dtz);
    }
    if (board->m_pParent) board->TryAddEnPassantToMapPosDetails(verdicts);
    return true;
}
