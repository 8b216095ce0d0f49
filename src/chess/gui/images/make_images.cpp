// Build-time tool: draws every picture of the board canvas (the 26 board squares, the buttons,
// labels and panel headers, the start-up picture) and writes them as 24-bit BMP files encoded
// in text chunks into a C++ source file, which the GUI library compiles in.
//
// The pieces and symbols are glyphs of a free font rendered with FreeType onto shapes drawn
// here; nothing is taken from any other image. Usage: make_images <font.ttf> <output.cpp>
//
// Text encoding of an image: two characters per byte, the first the low four bits, the second
// the high four bits, in upper-case hexadecimal digits; chunks of at most 512 characters.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct TRgb {
    uint8_t r, g, b;
};

constexpr TRgb kWhite{255, 255, 255};
constexpr TRgb kBlack{0, 0, 0};
constexpr TRgb kLight{240, 217, 181};
constexpr TRgb kDark{181, 136, 99};
constexpr TRgb kGrey{150, 150, 150};
constexpr TRgb kButton{228, 232, 240};
constexpr TRgb kFrame{90, 100, 120};

FT_Library s_library;
FT_Face s_face;

// An RGB picture with the drawing operations the pictures need.
class CPicture {
public:
    CPicture(int width, int height, TRgb fill) : m_nWidth(width), m_nHeight(height), m_vPixels(width * height, fill) {}

    int Width() const { return m_nWidth; }

    void Blend(int x, int y, TRgb colour, int alpha)
    {
        if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || alpha <= 0) return;
        alpha = std::min(alpha, 255);
        TRgb& p = m_vPixels[y * m_nWidth + x];
        p.r = static_cast<uint8_t>((colour.r * alpha + p.r * (255 - alpha)) / 255);
        p.g = static_cast<uint8_t>((colour.g * alpha + p.g * (255 - alpha)) / 255);
        p.b = static_cast<uint8_t>((colour.b * alpha + p.b * (255 - alpha)) / 255);
    }

    void FillRect(int x, int y, int w, int h, TRgb colour)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Blend(i, j, colour, 255);
    }

    void FrameRect(int x, int y, int w, int h, TRgb colour)
    {
        FillRect(x, y, w, 1, colour);
        FillRect(x, y + h - 1, w, 1, colour);
        FillRect(x, y, 1, h, colour);
        FillRect(x + w - 1, y, 1, h, colour);
    }

    // Fills the disc of centre (cx, cy) and radius r, with an antialiased rim.
    void FillCircle(double cx, double cy, double r, TRgb colour)
    {
        for (int y = static_cast<int>(cy - r - 1); y <= cy + r + 1; ++y)
            for (int x = static_cast<int>(cx - r - 1); x <= cx + r + 1; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                Blend(x, y, colour, static_cast<int>(std::clamp(r - d + 0.5, 0.0, 1.0) * 255));
            }
    }

    // Fills a convex or concave polygon by 4 x 4 supersampling (even-odd rule).
    void FillPolygon(const std::vector<std::pair<double, double>>& points, TRgb colour)
    {
        double minY = 1e9, maxY = -1e9, minX = 1e9, maxX = -1e9;
        for (const auto& [px, py] : points) {
            minX = std::min(minX, px), maxX = std::max(maxX, px);
            minY = std::min(minY, py), maxY = std::max(maxY, py);
        }
        for (int y = static_cast<int>(minY); y <= maxY; ++y)
            for (int x = static_cast<int>(minX); x <= maxX; ++x) {
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        inside += Contains(points, x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
                Blend(x, y, colour, inside * 255 / 16);
            }
    }

    // Draws a glyph of the font with its rendered box centred on (cx, cy).
    void DrawGlyph(char32_t code, int pixelSize, double cx, double cy, TRgb colour)
    {
        FT_Set_Pixel_Sizes(s_face, 0, pixelSize);
        if (FT_Load_Char(s_face, code, FT_LOAD_RENDER) != 0) return;
        const FT_GlyphSlot slot = s_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int left = static_cast<int>(std::lround(cx - bitmap.width / 2.0));
        const int top = static_cast<int>(std::lround(cy - bitmap.rows / 2.0));
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col)
                Blend(left + static_cast<int>(col), top + static_cast<int>(row), colour,
                      bitmap.buffer[row * bitmap.pitch + col]);
    }

    // Draws a text line with its baseline at y, starting at x; returns the end x.
    int DrawText(const std::u32string& text, int pixelSize, int x, int baseline, TRgb colour)
    {
        FT_Set_Pixel_Sizes(s_face, 0, pixelSize);
        for (char32_t code : text) {
            if (FT_Load_Char(s_face, code, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot slot = s_face->glyph;
            for (unsigned row = 0; row < slot->bitmap.rows; ++row)
                for (unsigned col = 0; col < slot->bitmap.width; ++col)
                    Blend(x + slot->bitmap_left + static_cast<int>(col),
                          baseline - slot->bitmap_top + static_cast<int>(row), colour,
                          slot->bitmap.buffer[row * slot->bitmap.pitch + col]);
            x += static_cast<int>(slot->advance.x >> 6);
        }
        return x;
    }

    int TextWidth(const std::u32string& text, int pixelSize)
    {
        FT_Set_Pixel_Sizes(s_face, 0, pixelSize);
        int width = 0;
        for (char32_t code : text)
            if (FT_Load_Char(s_face, code, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(s_face->glyph->advance.x >> 6);
        return width;
    }

    // Lightens every pixel towards grey (the inactive form of a button).
    void Grey()
    {
        for (TRgb& p : m_vPixels) {
            const int v = (p.r * 30 + p.g * 59 + p.b * 11) / 100;
            p.r = p.g = p.b = static_cast<uint8_t>(160 + v * 95 / 255);
        }
    }

    // The picture as a BMP file: 24 bits per pixel, rows bottom-up padded to 4 bytes.
    std::vector<uint8_t> ToBmp() const
    {
        const int rowBytes = (m_nWidth * 3 + 3) & ~3;
        const uint32_t dataSize = static_cast<uint32_t>(rowBytes * m_nHeight);
        std::vector<uint8_t> out;
        auto put16 = [&out](uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); };
        auto put32 = [&put16](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
        out.push_back('B'), out.push_back('M');
        put32(54 + dataSize), put32(0), put32(54);
        put32(40), put32(static_cast<uint32_t>(m_nWidth)), put32(static_cast<uint32_t>(m_nHeight));
        put16(1), put16(24), put32(0), put32(dataSize), put32(2835), put32(2835), put32(0), put32(0);
        for (int y = m_nHeight - 1; y >= 0; --y) {
            for (int x = 0; x < m_nWidth; ++x) {
                const TRgb& p = m_vPixels[y * m_nWidth + x];
                out.push_back(p.b), out.push_back(p.g), out.push_back(p.r);
            }
            for (int pad = m_nWidth * 3; pad < rowBytes; ++pad) out.push_back(0);
        }
        return out;
    }

private:
    static bool Contains(const std::vector<std::pair<double, double>>& points, double x, double y)
    {
        bool inside = false;
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto& [xi, yi] = points[i];
            const auto& [xj, yj] = points[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
        return inside;
    }

    int m_nWidth, m_nHeight;
    std::vector<TRgb> m_vPixels;
};

// The font's chess glyphs: the filled (black) forms from U+265A, the outlined (white) forms
// from U+2654, in the order king, queen, rook, bishop, knight, pawn.
enum EPiece { KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN };
constexpr char32_t kFilledGlyph[] = {0x265A, 0x265B, 0x265C, 0x265D, 0x265E, 0x265F};
constexpr char32_t kOutlineGlyph[] = {0x2654, 0x2655, 0x2656, 0x2657, 0x2658, 0x2659};

// A white piece is the filled glyph painted white under the outlined glyph; a black piece is
// the filled glyph alone.
void DrawPiece(CPicture& picture, EPiece piece, bool white, int pixelSize, double cx, double cy)
{
    if (white) {
        picture.DrawGlyph(kFilledGlyph[piece], pixelSize, cx, cy, kWhite);
        picture.DrawGlyph(kOutlineGlyph[piece], pixelSize, cx, cy, kBlack);
    } else {
        picture.DrawGlyph(kFilledGlyph[piece], pixelSize, cx, cy, kBlack);
    }
}

struct TImage {
    std::string name;  // file name without ".bmp"
    CPicture picture;
};

CPicture Square(bool light, int piece, bool white)
{
    CPicture picture(50, 50, light ? kLight : kDark);
    if (piece >= 0) DrawPiece(picture, static_cast<EPiece>(piece), white, 52, 25, 25);
    return picture;
}

CPicture Button(int width, int height)
{
    CPicture picture(width, height, kButton);
    picture.FrameRect(0, 0, width, height, kFrame);
    return picture;
}

CPicture GlyphButton(int width, int height, char32_t code, int size, TRgb colour)
{
    CPicture picture = Button(width, height);
    picture.DrawGlyph(code, size, width / 2.0, height / 2.0, colour);
    return picture;
}

// Start: a green disc with a white triangle. Stop: a red disc with a white square. Stop or
// continue: the stop square on the left half, the start triangle on the right.
CPicture StartStop(int kind)
{
    CPicture picture(40, 40, kWhite);
    if (kind == 0) {
        picture.FillCircle(20, 20, 18, TRgb{40, 160, 60});
        picture.FillPolygon({{14, 10}, {31, 20}, {14, 30}}, kWhite);
    } else if (kind == 1) {
        picture.FillCircle(20, 20, 18, TRgb{200, 40, 40});
        picture.FillRect(12, 12, 16, 16, kWhite);
    } else {
        picture.FillCircle(20, 20, 18, TRgb{220, 150, 30});
        picture.FillRect(8, 13, 8, 14, kWhite);
        picture.FillPolygon({{20, 12}, {32, 20}, {20, 28}}, kWhite);
    }
    return picture;
}

CPicture Palette(bool grey)
{
    CPicture picture(192, 56, kWhite);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 6; ++col) {
            picture.FillRect(col * 32 + 1, row * 28 + 1, 30, 26, (col + row) % 2 ? kDark : kLight);
            DrawPiece(picture, static_cast<EPiece>(col), row == 0, 25, col * 32 + 16, row * 28 + 14);
        }
    if (grey) picture.Grey();
    return picture;
}

// The four promotion pieces in the quarters of a square: queen upper left, rook upper right,
// bishop lower left, knight lower right.
CPicture Promotion(bool white)
{
    CPicture picture(50, 50, TRgb{250, 240, 200});
    picture.FrameRect(0, 0, 50, 50, TRgb{34, 204, 34});
    DrawPiece(picture, QUEEN, white, 22, 12.5, 12.5);
    DrawPiece(picture, ROOK, white, 22, 37.5, 12.5);
    DrawPiece(picture, BISHOP, white, 22, 12.5, 37.5);
    DrawPiece(picture, KNIGHT, white, 22, 37.5, 37.5);
    return picture;
}

CPicture Threads(bool grey)
{
    CPicture picture(26, 30, kWhite);
    picture.FillRect(3, 3, 20, 24, grey ? TRgb{200, 200, 200} : TRgb{60, 70, 90});
    for (int pin = 0; pin < 4; ++pin) {
        picture.FillRect(0, 6 + pin * 5, 3, 2, kFrame);
        picture.FillRect(23, 6 + pin * 5, 3, 2, kFrame);
    }
    return picture;
}

CPicture Save(bool grey)
{
    CPicture picture(30, 30, kWhite);
    const TRgb body = grey ? TRgb{190, 190, 190} : TRgb{40, 80, 170};
    picture.FillRect(3, 3, 24, 24, body);
    picture.FillRect(8, 3, 14, 9, kWhite);
    picture.FillRect(17, 4, 3, 7, body);
    picture.FillRect(7, 16, 16, 11, TRgb{235, 235, 235});
    return picture;
}

CPicture UpDown(bool grey)
{
    CPicture picture(16, 34, kWhite);
    const TRgb colour = grey ? TRgb{190, 190, 190} : TRgb{40, 80, 170};
    picture.FillPolygon({{8, 2}, {15, 14}, {1, 14}}, colour);
    picture.FillPolygon({{1, 20}, {15, 20}, {8, 32}}, colour);
    return picture;
}

CPicture Hand(bool grey)
{
    CPicture picture(29, 30, kWhite);
    const TRgb colour = grey ? TRgb{190, 190, 190} : TRgb{190, 120, 60};
    for (int finger = 0; finger < 4; ++finger) picture.FillRect(6 + finger * 5, 3 + (finger == 0 || finger == 3 ? 3 : 0), 4, 14, colour);
    picture.FillRect(6, 14, 19, 12, colour);
    picture.FillPolygon({{2, 13}, {6, 14}, {6, 22}}, colour);
    return picture;
}

CPicture Startup()
{
    CPicture picture(340, 360, TRgb{195, 227, 235});
    picture.FillRect(20, 20, 300, 300, TRgb{225, 205, 160});
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if ((i + j) % 2) picture.FillRect(20 + i * 75, 20 + j * 75, 75, 75, TRgb{70, 110, 160});
    DrawPiece(picture, KNIGHT, true, 180, 170, 170);
    const std::u32string title = U"Tarnwick";
    picture.DrawText(title, 36, (340 - picture.TextWidth(title, 36)) / 2, 350, TRgb{40, 60, 100});
    return picture;
}

CPicture Comment()
{
    CPicture picture(14, 14, kWhite);
    picture.FillRect(1, 1, 12, 8, TRgb{230, 190, 40});
    picture.FillPolygon({{3, 9}, {7, 9}, {3, 13}}, TRgb{230, 190, 40});
    return picture;
}

CPicture Branch()
{
    CPicture picture(12, 12, kWhite);
    picture.FillRect(2, 1, 2, 10, TRgb{40, 120, 40});
    picture.FillPolygon({{3, 7}, {10, 1}, {11, 3}, {4, 9}}, TRgb{40, 120, 40});
    return picture;
}

std::vector<TImage> MakeImages()
{
    std::vector<TImage> images;
    // The board squares: the empty square and every piece, on a light and on a dark square.
    const char* pieceNames[] = {"K", "Q", "R", "B", "N", "P"};
    images.push_back({"WF", Square(true, -1, false)});
    images.push_back({"BF", Square(false, -1, false)});
    for (int piece = 0; piece < 6; ++piece)
        for (int colour = 0; colour < 2; ++colour)
            for (int light = 0; light < 2; ++light) {
                const std::string name = std::string(colour == 0 ? "W" : "B") + pieceNames[piece] + "o" + (light ? "W" : "B");
                images.push_back({name, Square(light != 0, piece, colour == 0)});
            }

    CPicture columns(400, 20, kWhite);
    for (int file = 0; file < 8; ++file)
        columns.DrawText(std::u32string(1, U'a' + file), 13, file * 50 + 21, 15, kBlack);
    images.push_back({"columnLabels", columns});
    CPicture rows(28, 400, kWhite);
    for (int rank = 0; rank < 8; ++rank)
        rows.DrawText(std::u32string(1, U'8' - rank), 13, 10, rank * 50 + 30, kBlack);
    images.push_back({"rowLabels", rows});

    images.push_back({"Next", GlyphButton(30, 30, 0x25B6, 18, TRgb{40, 80, 170})});
    images.push_back({"Prev", GlyphButton(30, 30, 0x25C0, 18, TRgb{40, 80, 170})});
    images.push_back({"updown", UpDown(false)});
    images.push_back({"updownGray", UpDown(true)});
    images.push_back({"hand", Hand(false)});
    images.push_back({"handGray", Hand(true)});
    images.push_back({"Start", StartStop(0)});
    images.push_back({"Stop", StartStop(1)});
    images.push_back({"StopContinue", StartStop(2)});
    images.push_back({"AllPieces", Palette(false)});
    images.push_back({"AllPiecesGray", Palette(true)});
    images.push_back({"whitePromotion", Promotion(true)});
    images.push_back({"blackPromotion", Promotion(false)});
    images.push_back({"back", GlyphButton(30, 30, 0x21B6, 22, TRgb{40, 80, 170})});
    images.push_back({"redo", GlyphButton(30, 30, 0x21B7, 22, TRgb{40, 80, 170})});
    images.push_back({"tags", GlyphButton(30, 30, U'#', 18, TRgb{120, 60, 140})});
    images.push_back({"options", GlyphButton(28, 28, 0x2699, 22, TRgb{70, 70, 70})});
    images.push_back({"Threads", Threads(false)});
    images.push_back({"ThreadsGray", Threads(true)});
    images.push_back({"Save", Save(false)});
    images.push_back({"saveGray", Save(true)});
    // Its width is also the one the window's combos take when this picture did not load
    // (PositionSettingPictureWidth, bitmaps.cpp).
    CPicture setting(190, 250, kWhite);
    setting.DrawText(U"Position setting", 16, 20, 30, TRgb{40, 80, 170});
    setting.DrawText(U"Drag pieces from the palette,", 11, 5, 60, kBlack);
    setting.DrawText(U"right-click a piece to remove it.", 11, 5, 78, kBlack);
    setting.DrawText(U"Click the hand to finish.", 11, 5, 96, kBlack);
    images.push_back({"PositionSettingMode", setting});
    CPicture details(194, 40, kWhite);
    details.FillRect(97, 0, 97, 40, TRgb{200, 220, 250});
    details.DrawText(U"Moves", 13, 25, 25, kGrey);
    details.DrawText(U"Details", 13, 120, 25, kBlack);
    images.push_back({"PositionDetails", details});
    CPicture moves(194, 40, kWhite);
    moves.FillRect(0, 0, 97, 40, TRgb{200, 220, 250});
    moves.DrawText(U"Moves", 13, 25, 25, kBlack);
    moves.DrawText(U"Details", 13, 120, 25, kGrey);
    images.push_back({"MovesMadeSoFar", moves});
    images.push_back({"CommentSmall", Comment()});
    images.push_back({"branchSmall", Branch()});
    images.push_back({"MainVariant", GlyphButton(24, 24, 0x2605, 18, TRgb{200, 150, 0})});
    images.push_back({"SaveVariant", GlyphButton(24, 24, 0x2606, 18, TRgb{200, 150, 0})});
    CPicture saveVariantGray = GlyphButton(24, 24, 0x2606, 18, TRgb{200, 150, 0});
    saveVariantGray.Grey();
    images.push_back({"SaveVariantGray", saveVariantGray});
    images.push_back({"info", GlyphButton(24, 24, U'i', 16, TRgb{40, 80, 170})});
    images.push_back({"Tarnwick_sand_blue_small", Startup()});
    return images;
}

// The identifier of an image's chunk array: the file name without its dot.
std::string ArrayName(const std::string& name) { return name + "bmp"; }

void WriteSource(const std::vector<TImage>& images, std::ostream& out)
{
    static const char digits[] = "0123456789ABCDEF";
    out << "// Generated by make_images: the canvas pictures as BMP files in text form.\n"
           "#include \"chess/gui/embedded_images.h\"\n\n";
    for (const TImage& image : images) {
        const std::vector<uint8_t> bytes = image.picture.ToBmp();
        std::string text;
        for (uint8_t byte : bytes) text += digits[byte & 15], text += digits[byte >> 4];
        out << "const char* " << ArrayName(image.name) << "[] = {\n";
        std::size_t count = 0;
        for (std::size_t at = 0; at < text.size(); at += 512, ++count)
            out << "    \"" << text.substr(at, 512) << "\",\n";
        out << "};\nconst std::size_t " << ArrayName(image.name) << "Count = " << count << ";\n\n";
    }
    out << "const TEmbeddedImage g_arEmbeddedImages[] = {\n";
    for (const TImage& image : images)
        out << "    {\"" << image.name << ".bmp\", " << ArrayName(image.name) << ", "
            << ArrayName(image.name) << "Count},\n";
    out << "};\nconst std::size_t g_nEmbeddedImages = " << images.size() << ";\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_images <font.ttf> <output.cpp>\n");
        return 2;
    }
    if (FT_Init_FreeType(&s_library) != 0 || FT_New_Face(s_library, argv[1], 0, &s_face) != 0) {
        std::fprintf(stderr, "make_images: cannot load the font %s\n", argv[1]);
        return 1;
    }
    const std::vector<TImage> images = MakeImages();
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        WriteSource(images, out);
        if (!out) {
            std::fprintf(stderr, "make_images: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "make_images: cannot write %s\n", argv[2]);
        return 1;
    }
    FT_Done_Face(s_face);
    FT_Done_FreeType(s_library);
    return 0;
}
