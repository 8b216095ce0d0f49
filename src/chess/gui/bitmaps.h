#pragma once
// The pictures of the board canvas: the 26 board squares by piece code, on a light and on a
// dark square, and the interface pictures (buttons, labels, panel headers, marks). MyApp loads
// them once at start-up (MyApp::LoadImages) and frees them at exit (MyApp::DeleteBitmaps).

#include <cstddef>
#include <map>
#include <vector>

class wxBitmap;

// Square pictures by piece code (0 the empty square), on a light and on a dark square.
extern std::map<unsigned char, wxBitmap*> whiteSquareBitmaps;
extern std::map<unsigned char, wxBitmap*> blackSquareBitmaps;

extern wxBitmap* g_pBmpColumnLabels;
extern wxBitmap* g_pBmpRowLabels;
extern wxBitmap* g_pBmpArrowNext;
extern wxBitmap* g_pBmpArrowPrev;
extern wxBitmap* g_pBmpUpDown;
extern wxBitmap* g_pBmpUpDownGray;
extern wxBitmap* g_pBmpHand;
extern wxBitmap* g_pBmpHandGray;
extern wxBitmap* g_pBmpStart;
extern wxBitmap* g_pBmpStop;
extern wxBitmap* g_pBmpStopContinue;
extern wxBitmap* g_pBmpAllPieces;
extern wxBitmap* g_pBmpAllPiecesGray;
extern wxBitmap* g_pBmpWhitePromotion;
extern wxBitmap* g_pBmpBlackPromotion;
extern wxBitmap* g_pBmpBack;
extern wxBitmap* g_pBmpRedo;
extern wxBitmap* g_pBmpTags;
extern wxBitmap* g_pBmpOptions;
extern wxBitmap* g_pBmpThreads;
extern wxBitmap* g_pBmpThreadsGray;
extern wxBitmap* g_pBmpSave;
extern wxBitmap* g_pBmpSaveGray;
extern wxBitmap* g_pBmpPositionSettingMode;
extern wxBitmap* g_pBmpPositionDetails;
extern wxBitmap* g_pBmpMovesMadeSoFar;
extern wxBitmap* g_pBmpCommentSmall;
extern wxBitmap* g_pBmpBranchSmall;
extern wxBitmap* g_pBmpMainVariant;
extern wxBitmap* g_pBmpSaveVariant;
extern wxBitmap* g_pBmpSaveVariantGray;
extern wxBitmap* g_pBmpInfo;

// The width of the position-setting picture, which also sizes the tags and variants combos. A
// picture that did not load (start-up has said so) counts at the width of the program's own
// picture: the combos keep their size, and no picture that is not there is read.
int PositionSettingPictureWidth();

// The interface pictures in their loading order: the global and its file name.
struct TInterfaceBitmap {
    wxBitmap** m_ppBitmap;
    const char* m_szFileName;
};
extern const TInterfaceBitmap g_arInterfaceBitmaps[32];

// The piece codes of the square pictures with their names on a light and on a dark square.
struct TSquareBitmapName {
    unsigned char m_nCode;
    const char* m_szLight;
    const char* m_szDark;
};
extern const TSquareBitmapName g_arSquareBitmapNames[13];

// Decodes the text form of an image: each pair of characters gives a byte, the first character
// the low four bits and the second the high four bits (hexadecimal digits of either case).
// False when there is nothing to decode.
bool DecodeImageText(const char* const* chunks, std::size_t chunkCount, std::vector<unsigned char>& bytes);
