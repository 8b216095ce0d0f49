// The text form of the compiled-in pictures and the pictures it carries.

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <cstring>
#include <string>
#include <vector>

#include "chess/gui/bitmaps.h"
#include "chess/gui/embedded_images.h"

namespace {

TEST(ImageText, PairsGiveTheLowFourBitsFirst)
{
    struct Case {
        const char* text;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"0A", {0xA0}}, {"A0", {0x0A}}, {"1F", {0xF1}}, {"a0", {0x0A}}, {"fF42", {0xFF, 0x24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* chunks[] = {c.text};
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(DecodeImageText(chunks, 1, bytes));
        EXPECT_EQ(bytes, c.bytes);
    }
    // Chunks join in order; nothing to decode is a failure.
    const char* split[] = {"2", "14", "3"};
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(DecodeImageText(split, 3, bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x12, 0x34}));
    const char* empty[] = {""};
    EXPECT_FALSE(DecodeImageText(empty, 1, bytes));
    EXPECT_FALSE(DecodeImageText(nullptr, 0, bytes));
}

// Every picture the canvas names is compiled in and decodes as an image; the board squares
// are 50 x 50 in chunks of at most 512 characters.
TEST(ImageText, EveryPictureOfTheCanvasDecodes)
{
    std::vector<std::pair<std::string, bool>> names;  // file name, a board square
    for (const TSquareBitmapName& square : g_arSquareBitmapNames) {
        names.emplace_back(std::string(square.m_szLight) + ".bmp", true);
        names.emplace_back(std::string(square.m_szDark) + ".bmp", true);
    }
    for (const TInterfaceBitmap& entry : g_arInterfaceBitmaps) names.emplace_back(entry.m_szFileName, false);
    names.emplace_back("Tarnwick_sand_blue_small.bmp", false);
    ASSERT_EQ(names.size(), 26u + 32u + 1u);
    for (const auto& [name, square] : names) {
        SCOPED_TRACE(name);
        const TEmbeddedImage* image = FindEmbeddedImage(name.c_str());
        ASSERT_NE(image, nullptr);
        for (std::size_t i = 0; i < image->m_nChunks; ++i) EXPECT_LE(std::strlen(image->m_pChunks[i]), 512u);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(DecodeImageText(image->m_pChunks, image->m_nChunks, bytes));
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        wxImage picture(stream, wxBITMAP_TYPE_BMP);
        ASSERT_TRUE(picture.IsOk());
        if (square) {
            EXPECT_EQ(picture.GetWidth(), 50);
            EXPECT_EQ(picture.GetHeight(), 50);
        }
    }
    EXPECT_EQ(FindEmbeddedImage("missing.bmp"), nullptr);
}

}  // namespace
