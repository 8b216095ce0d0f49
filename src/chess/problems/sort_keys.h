#pragma once
// Sort keys of texts: accented letters of the Polish alphabet (and a few of other European
// alphabets) become their Latin base letter followed by "zzz", so that keys compared by
// character code sort a word with the accented letter right after those with the plain letter
// at that place (a, ą, b), and a word starting with one keeps an ASCII first letter of its case.

#include <string>

std::wstring ConvertForWStringSort(const std::wstring& text);

// One author name written surname first ("Surname, First") as first names, one blank and the
// surname; only the first comma counts, and only blanks (not tabs) are trimmed at the ends.
std::wstring AuthorNameFirst(const std::wstring& name);
