// The FEN-shape scan of pasted texts: where a piece placement starts in a text.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "chess/gui/clipboard_commands.h"

namespace {

// The scan as a plain definition: the shape test from every offset in turn.
bool ShapeFrom(const std::string& text, std::size_t from)
{
    int slashes = 0, letters = 0, whiteKings = 0, blackKings = 0, digits = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/') ++slashes;
        else if (std::isalpha((unsigned char)c)) ++letters, whiteKings += c == 'K', blackKings += c == 'k';
        else if (c >= '1' && c <= '9') digits += c - '0';
        else break;
    }
    return slashes == 7 && whiteKings == 1 && blackKings == 1 && letters + digits == 64;
}

int64_t FirstShapeOffset(const std::string& text)
{
    if (ShapeFrom(text, 0)) return -1;
    for (std::size_t m = 1; text.size() > 14 && m <= text.size() - 15; ++m)
        if (ShapeFrom(text, m)) return (int64_t)m;
    return 0;
}

}  // namespace

TEST(FENScan, FindsWhereAPlacementStarts)
{
    const struct {
        std::string text;
        bool prefixMode;
        int64_t expected;
    } cases[] = {
        {"7k/6n1/7K/8/8/2R5/8/3B4", false, -1},
        {"FEN: 7k/6n1/7K/8/8/2R5/8/3B4", true, 5},
        {"FEN: 7k/6n1/7K/8/8/2R5/8/3B4", false, 5},
        {"FEN 7k/6n1/7K/8/8/2R5/8/3B4", true, 0},
        // Inside a run the first offset whose rest has the shape: the leading "2" is too many.
        {"x 27k/6n1/7K/8/8/2R5/8/3B4", false, 3},
        {"Qa7k/6n1/7K/8/8/2R5/8/3B4 w", false, 2},
        {"7k/6n1/7K/8/8/2R5/8/3B4/", false, 0},  // an eighth slash
        {"7k/6n1/7K/8/8/2R5/8/3B3", false, 0},   // 63 squares
        {"short", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DoesItSeemToContainFEN(c.text, c.prefixMode), c.expected);
    }
    // Random texts of the characters that matter agree with the plain definition.
    std::mt19937 random(68);
    const std::string alphabet = "/Kk8p1P23x ";
    for (int round = 0; round < 3000; ++round) {
        std::string text(15 + random() % 60, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        if (round % 3 == 0) text.insert(random() % text.size(), "4k3/8/8/8/8/8/8/R3K3");
        SCOPED_TRACE(text);
        ASSERT_EQ(DoesItSeemToContainFEN(text, false), FirstShapeOffset(text));
    }
}

// A bulk paste may hold megabytes without a blank: the scan reads the text once, so a run of
// four million letters, digits and slashes ends with the placement behind it found.
TEST(FENScan, ALongRunIsReadOnce)
{
    std::string text(4'000'000, 'p');
    for (std::size_t i = 0; i < text.size(); i += 3) text[i] = i % 2 ? '/' : '8';
    text += " 4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    EXPECT_EQ(DoesItSeemToContainFEN(text, false), 4'000'001);
}
