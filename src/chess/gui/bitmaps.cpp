/*
 * Holds the program's pictures as global bitmap pointers and fills them from two tables, one for
 * the pieces on light and dark squares and one for the interface. Each file name is looked up
 * among the embedded images first; a hit is decoded from hex text, a miss is read as a BMP from
 * the resources directory. LoadImages runs through both tables and goes on after a failure, so one
 * missing picture does not keep out the rest. The globals own their bitmaps until DeleteBitmaps
 * frees them and sets them to null, so users must be ready for null or empty pictures.
 */
#include "chess/gui/bitmaps.h"

#include <wx/mstream.h>
#include <wx/wx.h>

#include <cstring>

#include "chess/gui/app.h"
#include "chess/gui/embedded_images.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"

// Both maps are keyed by the codes of g_arSquareBitmapNames and own their bitmaps. An entry may
// hold null after a failed load or after DeleteBitmaps.
std::map<unsigned char, wxBitmap*> whiteSquareBitmaps;
std::map<unsigned char, wxBitmap*> blackSquareBitmaps;

wxBitmap* g_pBmpColumnLabels = nullptr;
wxBitmap* g_pBmpRowLabels = nullptr;
wxBitmap* g_pBmpArrowNext = nullptr;
wxBitmap* g_pBmpArrowPrev = nullptr;
wxBitmap* g_pBmpUpDown = nullptr;
wxBitmap* g_pBmpUpDownGray = nullptr;
wxBitmap* g_pBmpHand = nullptr;
wxBitmap* g_pBmpHandGray = nullptr;
wxBitmap* g_pBmpStart = nullptr;
wxBitmap* g_pBmpStop = nullptr;
wxBitmap* g_pBmpStopContinue = nullptr;
wxBitmap* g_pBmpAllPieces = nullptr;
wxBitmap* g_pBmpAllPiecesGray = nullptr;
wxBitmap* g_pBmpWhitePromotion = nullptr;
wxBitmap* g_pBmpBlackPromotion = nullptr;
wxBitmap* g_pBmpBack = nullptr;
wxBitmap* g_pBmpRedo = nullptr;
wxBitmap* g_pBmpTags = nullptr;
wxBitmap* g_pBmpOptions = nullptr;
wxBitmap* g_pBmpThreads = nullptr;
wxBitmap* g_pBmpThreadsGray = nullptr;
wxBitmap* g_pBmpSave = nullptr;
wxBitmap* g_pBmpSaveGray = nullptr;
wxBitmap* g_pBmpPositionSettingMode = nullptr;
wxBitmap* g_pBmpPositionDetails = nullptr;
wxBitmap* g_pBmpMovesMadeSoFar = nullptr;
wxBitmap* g_pBmpCommentSmall = nullptr;
wxBitmap* g_pBmpBranchSmall = nullptr;
wxBitmap* g_pBmpMainVariant = nullptr;
wxBitmap* g_pBmpSaveVariant = nullptr;
wxBitmap* g_pBmpSaveVariantGray = nullptr;
wxBitmap* g_pBmpInfo = nullptr;

// Each entry points to the global pointer itself, so one loop can fill the globals and another can
// free them. A picture left out of this table is neither loaded nor freed. The count must match
// the entries: a spare one would hold a null address that both loops dereference.
const TInterfaceBitmap g_arInterfaceBitmaps[32] = {
    {&g_pBmpColumnLabels, "columnLabels.bmp"},
    {&g_pBmpRowLabels, "rowLabels.bmp"},
    {&g_pBmpArrowNext, "Next.bmp"},
    {&g_pBmpArrowPrev, "Prev.bmp"},
    {&g_pBmpUpDown, "updown.bmp"},
    {&g_pBmpUpDownGray, "updownGray.bmp"},
    {&g_pBmpHand, "hand.bmp"},
    {&g_pBmpHandGray, "handGray.bmp"},
    {&g_pBmpStart, "Start.bmp"},
    {&g_pBmpStop, "Stop.bmp"},
    {&g_pBmpStopContinue, "StopContinue.bmp"},
    {&g_pBmpAllPieces, "AllPieces.bmp"},
    {&g_pBmpAllPiecesGray, "AllPiecesGray.bmp"},
    {&g_pBmpWhitePromotion, "whitePromotion.bmp"},
    {&g_pBmpBlackPromotion, "blackPromotion.bmp"},
    {&g_pBmpBack, "back.bmp"},
    {&g_pBmpRedo, "redo.bmp"},
    {&g_pBmpTags, "tags.bmp"},
    {&g_pBmpOptions, "options.bmp"},
    {&g_pBmpThreads, "Threads.bmp"},
    {&g_pBmpThreadsGray, "ThreadsGray.bmp"},
    {&g_pBmpSave, "Save.bmp"},
    {&g_pBmpSaveGray, "saveGray.bmp"},
    {&g_pBmpPositionSettingMode, "PositionSettingMode.bmp"},
    {&g_pBmpPositionDetails, "PositionDetails.bmp"},
    {&g_pBmpMovesMadeSoFar, "MovesMadeSoFar.bmp"},
    {&g_pBmpCommentSmall, "CommentSmall.bmp"},
    {&g_pBmpBranchSmall, "branchSmall.bmp"},
    {&g_pBmpMainVariant, "MainVariant.bmp"},
    {&g_pBmpSaveVariant, "SaveVariant.bmp"},
    {&g_pBmpSaveVariantGray, "SaveVariantGray.bmp"},
    {&g_pBmpInfo, "info.bmp"},
};

// Each row gives a code, then the picture for the light square and the one for the dark square.
// These names lack the extension, which LoadFigureBitmaps adds, while the interface table spells
// it out.
const TSquareBitmapName g_arSquareBitmapNames[13] = {
    {0x00, "WF", "BF"},       {0x42, "WPoW", "WPoB"}, {0x82, "BPoW", "BPoB"}, {0x50, "WNoW", "WNoB"},
    {0x90, "BNoW", "BNoB"},   {0x44, "WBoW", "WBoB"}, {0x84, "BBoW", "BBoB"}, {0x48, "WRoW", "WRoB"},
    {0x88, "BRoW", "BRoB"},   {0x4C, "WQoW", "WQoB"}, {0x8C, "BQoW", "BQoB"}, {0x41, "WKoW", "WKoB"},
    {0x81, "BKoW", "BKoB"},
};

int PositionSettingPictureWidth()
{
    // The width of the picture images/make_images.cpp draws for position setting.
    constexpr int OWN_PICTURE_WIDTH = 190;
    // Callers get a usable width even before the pictures are loaded or when this one failed.
    return g_pBmpPositionSettingMode && g_pBmpPositionSettingMode->IsOk() ? g_pBmpPositionSettingMode->GetWidth()
                                                                          : OWN_PICTURE_WIDTH;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Any other character counts as 0 instead of stopping the decoding.
    return 0;
}

}  // namespace

// Turns hex text spread over several chunks into bytes, with the low digit of each byte first. It
// returns false only when there is no text at all; the output is cleared beforehand, so it holds
// nothing from an earlier call.
bool DecodeImageText(const char* const* chunks, std::size_t chunkCount, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    if (!chunks || chunkCount == 0) return false;
    std::size_t total = 0;
    for (std::size_t i = 0; i < chunkCount; ++i) total += std::strlen(chunks[i]);
    if (total == 0) return false;
    bytes.reserve(total / 2);
    // A chunk of odd length carries its last character over into the next chunk's first pair.
    int low = -1;
    for (std::size_t i = 0; i < chunkCount; ++i)
        for (const char* c = chunks[i]; *c; ++c) {
            if (low < 0) {
                low = HexDigit(*c);
            } else {
                // The text "98" gives low = 9 and then 8 << 4 = 128, together 137 or 0x89.
                bytes.push_back(static_cast<unsigned char>(low | (HexDigit(*c) << 4)));
                low = -1;
            }
        }
    // A digit left without a partner at the very end is dropped: "123" yields the single byte
    // 0x21.
    return true;
}

const TEmbeddedImage* FindEmbeddedImage(const char* fileName)
{
    // The comparison is exact, including letter case and extension. The result points into the
    // table and must not be freed.
    for (std::size_t i = 0; i < g_nEmbeddedImages; ++i)
        if (std::strcmp(g_arEmbeddedImages[i].m_szFileName, fileName) == 0) return &g_arEmbeddedImages[i];
    return nullptr;
}

std::wstring MyApp::AddBmpExtension(const char* name)
{
    return string2wstring(name) + L".bmp";
}

bool MyApp::LoadBitmap(wxBitmap** target, const std::wstring& fileName, const char** chunks, unsigned long chunkCount)
{
    try {
        if (chunks) {
            std::vector<unsigned char> bytes;
            // On this failure the target is left untouched and no message is queued, so the caller
            // sees only the false result.
            if (!DecodeImageText(chunks, chunkCount, bytes)) return false;
            // The stream reads straight from the vector's memory, so `bytes` has to outlive it.
            wxMemoryInputStream stream(bytes.data(), bytes.size());
            wxImage image;
            {
                wxLogNull quiet;  // an undecodable image leaves an empty bitmap
                // The format is detected from the data, among the image handlers registered so
                // far. MyApp::OnInit therefore adds the PNG handler before it loads the pictures.
                image.LoadFile(stream, wxBITMAP_TYPE_ANY);
            }
            *target = image.IsOk() ? new wxBitmap(image) : new wxBitmap();
            return true;
        }
        *target = new wxBitmap();
        // No separator is put in between, so a non-empty directory has to end with one.
        const std::wstring path = m_sResourcesDir + fileName;
        bool loaded = false;
        {
            wxLogNull quiet;
            loaded = (*target)->LoadFile(wxString(path), wxBITMAP_TYPE_BMP);
        }
        // Only queued here; OnInit reports the whole queue once LoadImages has returned false. The
        // target keeps its empty bitmap.
        if (!loaded) g_vecPendingMsgs.push_back(L"Error loading resource: " + path);
        return loaded;
    } catch (...) {
        return false;
    }
}

// Loads one picture by file name: the embedded image when the program carries one, else the
// file of that name in the resources directory.
bool MyApp::LoadNamedBitmap(wxBitmap** target, const std::wstring& fileName)
{
    // The converted name lives until the end of this statement, which is enough because the lookup
    // keeps no pointer to it.
    const TEmbeddedImage* image = FindEmbeddedImage(wstring2string(fileName).c_str());
    return LoadBitmap(target, fileName, image ? image->m_pChunks : nullptr, image ? image->m_nChunks : 0);
}

bool MyApp::LoadFigureBitmaps()
{
    bool all = true;
    for (const TSquareBitmapName& entry : g_arSquareBitmapNames) {
        // Starting from null matters, since a load can fail before it writes its target, and the
        // pointer goes into the map either way.
        wxBitmap* light = nullptr;
        wxBitmap* dark = nullptr;
        // The load stands to the left of && so that it still runs once `all` is false; swapped
        // round, the first failure would skip every later picture.
        all = LoadNamedBitmap(&light, AddBmpExtension(entry.m_szLight)) && all;
        all = LoadNamedBitmap(&dark, AddBmpExtension(entry.m_szDark)) && all;
        whiteSquareBitmaps[entry.m_nCode] = light;
        blackSquareBitmaps[entry.m_nCode] = dark;
    }
    return all;
}

bool MyApp::LoadImages()
{
    bool all = LoadFigureBitmaps();
    for (const TInterfaceBitmap& entry : g_arInterfaceBitmaps)
        all = LoadNamedBitmap(entry.m_ppBitmap, string2wstring(entry.m_szFileName)) && all;
    return all;
}

void MyApp::DeleteBitmaps()
{
    // Deleting a null pointer does nothing, so pictures that never loaded need no test, and with
    // the pointers reset a second call is harmless.
    for (const TInterfaceBitmap& entry : g_arInterfaceBitmaps) {
        delete *entry.m_ppBitmap;
        *entry.m_ppBitmap = nullptr;
    }
    // The loop runs over the addresses of the maps and binds the entries by reference, so the null
    // is stored in the maps themselves and not in copies.
    for (auto* map : {&whiteSquareBitmaps, &blackSquareBitmaps})
        for (auto& [code, bitmap] : *map) {
            delete bitmap;
            bitmap = nullptr;
        }
}
