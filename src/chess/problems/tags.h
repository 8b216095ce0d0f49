#pragma once
// Known theme tags in Polish, English and Ukrainian, and the per-language sets of them.

#include <array>
#include <set>
#include <string>
#include <vector>

extern std::vector<std::array<std::wstring, 3>> g_vecTagTranslation;
extern std::set<std::wstring> g_setsTags[3];

// Fills the Ukrainian column from the English one and builds the three tag sets; called once
// at start-up before the first problem file is read.
void InitializeSetsTags();
