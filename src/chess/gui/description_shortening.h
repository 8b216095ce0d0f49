#pragma once
// Shortening of a problem description that does not fit the canvas's description row: the
// author list at its start is abbreviated (given names to initials, four or more authors to
// the first followed by " et al."), links may be reduced to their first character, and the
// segments are kept in line with a text the fitting routine cut. Pure text operations.

#include <string>
#include <vector>

template <class A, class B, class C>
struct Three;

// Abbreviates the plain segments before the first link (their old text kept in the third value);
// without keepLinks every link's text becomes its first character and "..."; text becomes
// the segments joined.
void ShortenLinks(std::vector<Three<std::wstring, std::string, std::wstring>>& segments, std::wstring& text, bool keepLinks);
// The abbreviated form of a comma-separated author list; a part with a digit and everything
// after it stay as they are.
std::wstring ShortenNames(const std::wstring& part, bool firstOnly);
// One personal name with the given names before the surname as initials ("J. W. Mayer").
std::wstring ShortenName(const std::wstring& name);
// Cuts the segments to the text `cut` that the fitting routine made of the full text; false
// (nothing changed) when the cut falls before a link that was not shortened yet. Reserved (the
// full text) is not read.
bool UpdateLinks(std::vector<Three<std::wstring, std::string, std::wstring>>& segments, const std::wstring& Reserved, const std::wstring& cut,
                 bool linksShortened);
