// libFuzzer target for the sort-indication reader: the input is the text of a
// "//@SortIndications: " line. Every list the reader accepts must read back from its written
// form to the same list, and mirroring twice must give it back.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "chess/search/white_ordering/sort_indications.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TSortIndications list;
    try {
        list.FromString(text);
    } catch (const std::string&) {
        return 0;
    }
    const std::string written = list.ToString();
    TSortIndications again;
    try {
        again.FromString(written);
    } catch (const std::string&) {
        std::abort();  // the writer wrote what its reader refuses
    }
    if (again != list || again.ToString() != written) std::abort();
    again.MakeMirror();
    again.MakeMirror();
    if (again != list) std::abort();
    return 0;
}
