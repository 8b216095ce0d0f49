#pragma once
// Ready-made settings for known compositions, keyed by the piece-placement field of the FEN
// code of the problem's starting position (ranks 8 to 1 separated by "/", no other fields).

#include <map>
#include <set>
#include <string>

// Heuristics texts, additional-heuristics tokens, move-sequence sort indications, and the
// per-position sort indications (position placement -> move text), per starting position.
extern std::map<std::string, std::set<std::string>> g_mapPredefinedHeuristics;
extern std::map<std::string, std::set<std::string>> g_mapPredefinedAdditionalHeuristics;
extern std::map<std::string, std::set<std::string>> g_mapPredefinedSortInd;
extern std::map<std::string, std::map<std::string, std::string>> g_mapPredefinedSortIndExt;

// Whether the placement is a key of any of the four maps.
bool HasAnyPredefinedSettings(const char* placement);
