/*
 * Lets the problem module show messages, convert text and prepare boards through a few free
 * functions. A message goes to the installed hook, else to the window, else to the standard error
 * stream with a fixed answer. Decoding UTF-8 is strict and throws on bad input, while encoding
 * replaces a character it cannot represent. The board functions work directly on the caller's
 * board.
 */
#include "chess/problems/problem_services.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "chess/board/core/chessboard.h"
#include "chess/board/notation/letters.h"
#include "chess/util/gui_service.h"

TProblemMessages g_problemMessages;

int ProblemMessageBox(unsigned long owner, const std::wstring& text, const std::wstring& caption,
                      unsigned int type)
{
    if (g_problemMessages.m_pfnMessageBox)
        return g_problemMessages.m_pfnMessageBox(owner, text, caption, type);
    // Only std::runtime_error leads to the stream output below; an exception of another type
    // passes through to the caller.
    try {
        return MessageBoxWxW(owner, text.c_str(), caption.c_str(), static_cast<int>(type));
    } catch (const std::runtime_error&) {
        // No window to show it in (start-up before the canvas, tests, batch runs).
    }
    std::fprintf(stderr, "%s: %s\n", problem_text::ToUtf8(caption).c_str(),
                 problem_text::ToUtf8(text).c_str());
    // The low three bits of the type select the buttons: 36 & 7 is 4, a question, which gets 7
    // (No); 48 & 7 is 0, which gets 1.
    return (type & 7) == 4 || (type & 7) == 3 ? 7 : 1;
}

namespace problem_text {

std::wstring FromUtf8(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        unsigned char c = *p++;
        if (c < 0x80) {
            out.push_back(c);
            continue;
        }
        int extra;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
        else throw std::range_error("invalid UTF-8 text");
        // This check must come before the loop, which reads p[0] to p[extra - 1] and would run
        // past the end of a cut-off sequence.
        if (end - p < extra) throw std::range_error("invalid UTF-8 text");
        for (int i = 0; i < extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) throw std::range_error("invalid UTF-8 text");
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends
            // as 0x20AC.
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        p += extra;
        // Indexed by the number of continuation bytes. A value below its entry was written longer
        // than necessary: C0 80 decodes to 0, below 0x80, and is rejected.
        static const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            throw std::range_error("invalid UTF-8 text");
        out.push_back(static_cast<wchar_t>(cp));
    }
    return out;
}

std::string ToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        // Surrogates and values beyond Unicode have no valid UTF-8 form, so U+FFFD is written and
        // the output stays decodable by FromUtf8.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::wstring FromLatin1(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    // Without the cast a signed char would be sign-extended, and byte E9 would not become
    // character 0xE9.
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
    return out;
}

unsigned long Language()
{
    int64_t l = g_lCurrentLanguage;
    return l < 0 || l > 2 ? 1 : static_cast<unsigned long>(l);
}

}  // namespace problem_text

namespace problem_board {

void InitNode(TChessboard& board)
{
    // Must come first, since it wipes the whole object, including the fields set to non-zero
    // values below.
    std::memset(static_cast<void*>(&board), 0, sizeof(TChessboard));
    std::memset(board.m_arDLFUSquares, 255, sizeof(board.m_arDLFUSquares));
    board.m_posWhiteKing = TPos{-1, -1};
    board.m_posBlackKing = TPos{-1, -1};
    board.m_chWhiteKingChecker = board.m_chBlackKingChecker = 255;
    // A new problem board carries the single-reply mark and starts in the first pass.
    board.m_wState = 0;
    board.m_wState2 = TChessboard::SINGLE_REPLY_MARK;
    board.m_byMode = 1;
}

bool SetPlacement(TChessboard& board, const std::string& fen)
{
    return board.FromFEN(fen.c_str(), nullptr, nullptr, true);
}

std::string GetPlacement(const unsigned char* squares)
{
    char buf[128];
    // The result serves as the text length. 64 pieces and 7 slashes make 71 characters at most, so
    // the buffer suffices.
    int n = TChessboard::GetFENCodeFromBoard(buf, squares);
    return std::string(buf, static_cast<size_t>(n));
}

bool FillKingInfo(TChessboard& board, bool throwing)
{
    // The throwing choice is a template argument, so the run-time flag has to pick one of two
    // instantiations.
    if (throwing) return board.FillKingInfo<true, true>(false);
    return board.FillKingInfo<false, true>(false);
}

}  // namespace problem_board
