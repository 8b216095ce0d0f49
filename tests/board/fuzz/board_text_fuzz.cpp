// libFuzzer target for the board-text readers: the board text of a problem (read, then written
// again and read back), a FEN code, a placement compared with a position, and the "After n
// move(s): " prefix of a description.

#include <cstdint>
#include <string>

#include "chess/board/core/chess_exception.h"
#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "util/support/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::EnterWorkDir();
    const std::string text(reinterpret_cast<const char*>(data), size);

    TProblem problem(nullptr);
    TChessboard& board = *problem.GetChessboard();
    try {
        board.FromString(text, false);
        const std::wstring written = board.ToString(true, false, true);
        TProblem copy(nullptr);
        copy.GetChessboard()->FromString(std::string(written.begin(), written.end()), false);
    } catch (const std::string&) {
    } catch (const std::wstring&) {
    } catch (const ChessException&) {
    }

    TProblem fen(nullptr);
    bool castling = false, enPassant = false;
    fen.GetChessboard()->FromFEN(text.c_str(), &castling, &enPassant, false);

    TProblem known("4k3/8/8/3N4/8/8/8/4K3", 2);
    (void)known.GetChessboard()->GetNumOfDifferencesVsFENCode(text.c_str(), true);

    size_t position = 0;
    const int halfMoves = TChessboard::IsAlreadyAfterSomeMovesDesc(std::wstring(text.begin(), text.end()), position);
    (void)halfMoves;
    return 0;
}
