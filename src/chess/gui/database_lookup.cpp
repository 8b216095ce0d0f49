/*
 * Writes the pieces of a board into a problem database's search address and has the desktop open
 * it. FindPosInDatabase copies the shown board, GetDatabaseSearchAddress writes the copy in the
 * chosen database's notation, and OpenLink receives the result. What differs between the
 * databases, separators and piece letters, sits in one notation value, so the loop over the
 * squares is the same for both.
 */
#include "chess/gui/database_lookup.h"

#include <memory>

#include "chess/board/core/chessboard.h"
#include "chess/control/engine_jobs.h"
#include "chess/problems/problem.h"
#include "chess/gui/description_links.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/ui_texts.h"


namespace {

// The letters are picked by position, so their order must match the cases of PieceLetter.
struct TDatabaseNotation {
    std::string start, separator, end;
    char white, black;
    const char* letters;  // king, queen, rook, bishop, knight, pawn
};

char PieceLetter(unsigned char code, const char* letters)
{
    switch (code & PT_MASK) {
        case PT_KING: return letters[0];
        case PT_QUEEN: return letters[1];
        case PT_ROOK: return letters[2];
        case PT_BISHOP: return letters[3];
        case PT_KNIGHT: return letters[4];
        default: return letters[5];
    }
}

// Square 28 gives 28 % 8 = 4, file e, and 28 / 8 = 3, rank 4: "e4".
std::string SquareText(int square) { return {char('a' + square % 8), char('1' + square / 8)}; }

}  // namespace

std::string GetDatabaseSearchAddress(const TChessboard& board, char database)
{
    const TDescriptionLinkHosts& hosts = g_descriptionLinkHosts;
    const TDatabaseNotation notation =
        database == 'P'
            ? TDatabaseNotation{"https://" + hosts.m_sPdb + "/search.jsp?expression=POSITION%3D%27", "%20", "%27", 'w',
                                's', "KDTLSB"}
            : TDatabaseNotation{"https://" + hosts.m_sMeson + "/meson/matsearch.pl?pattern=", "%3B", "%3B%3A", 'w',
                                'b', "kqrbnp"};
    std::string address = notation.start;
    // The king leads its colour, so the white king follows the start directly and needs no
    // separator. White Ke1 and Qd1 against a king on e8 give wKe1%20wDd1%20sKe8 for 'P'.
    const auto colour = [&](bool white, int kingSquare) {
        if (!white) address += notation.separator;
        const char letter = white ? notation.white : notation.black;
        address += std::string{letter, notation.letters[0]} + SquareText(kingSquare);
        for (int square = 0; square < 64; ++square) {
            const unsigned char code = board.m_arBoard[square];
            if (code == 0 || ((code & WHITE) != 0) != white || (code & PT_MASK) == PT_KING) continue;
            address += notation.separator + std::string{letter, PieceLetter(code, notation.letters)} + SquareText(square);
        }
    };
    colour(true, board.WhiteKingSquare());
    colour(false, board.BlackKingSquare());
    return address + notation.end;
}

void FindPosInDatabase(char database)
{
    const TChessboard* shown = g_pCurrentChessboard.load();
    if (!shown) return;
    std::string address;
    try {
        // Copied inside the try block, so a failing copy is reported like a failing address.
        const TChessboard board = *shown;
        address = GetDatabaseSearchAddress(board, database);
    } catch (...) {
        MessageBoxWxW(hMainWindow, L"An error occurred.", LangErrorCaption(), 16);
        return;
    }
    OpenLink(address);
}
