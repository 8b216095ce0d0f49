#pragma once
// The process locale the program runs in: a UTF-8 one, so that texts outside ASCII (problem
// descriptions, tags) convert and are written back whole.

#include <initializer_list>
#include <string>

// Sets the first of the locales that exists and uses UTF-8 for every category; returns its
// name, or an empty text (and the "C" locale) when none does.
std::string SelectUtf8Locale(std::initializer_list<const char*> names = {"en_US.UTF-8", "C.UTF-8"});
