#pragma once
// The canvas pictures compiled into the program: each a BMP file in text form (two characters
// per byte, the first the low four bits), split into chunks; generated at build time.

#include <cstddef>

struct TEmbeddedImage {
    const char* m_szFileName;  // e.g. "WF.bmp"
    const char** m_pChunks;
    std::size_t m_nChunks;
};

extern const TEmbeddedImage g_arEmbeddedImages[];
extern const std::size_t g_nEmbeddedImages;

// The embedded image of the file name, or null.
const TEmbeddedImage* FindEmbeddedImage(const char* fileName);
