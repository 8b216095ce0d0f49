#pragma once
// Links in a problem description: references to problem databases in their short form (a
// database letter and the problem's number, such as "P1234567", "Y123" or "YACPDB=123") and
// web addresses. The description is split into segments, each reference becoming a link
// segment that carries the address of the database's page for that problem; and a link is
// opened in the desktop's browser. Text operations only, apart from OpenLink.

#include <cstddef>
#include <string>
#include <vector>

template <class A, class B, class C>
struct Three;

// The hosts of the databases a reference may name are the options' g_descriptionLinkHosts
// (chess/util/options.h).

// Appends the segments of the text (plain and link segments, which joined give the text back)
// and returns true when the text holds at least one reference or web address; otherwise
// appends nothing and returns false.
bool IdentifyYACPDBLink(const std::wstring& text, std::vector<Three<std::wstring, std::string, std::wstring>>& segments);
// Splits the text at its first web address found anywhere, even inside a word ("http://"
// before "https://"); the address runs to the next blank. False and nothing appended when
// there is none.
bool IdentifyLink(const std::wstring& text, std::vector<Three<std::wstring, std::string, std::wstring>>& segments);

// Position in `upper` (the searched text in upper case) of the earliest reference at or after
// `from`; npos when none. `text` is the same text in its own letter case.
std::size_t GetNextPosThatLooksLikeProblemId(const std::wstring& upper, std::size_t from,
                                             const std::wstring& text);
// The end of the reference starting at `pos` of the text, and its number (empty for a web
// address).
std::size_t GetLinkEnd(const std::wstring& text, std::size_t pos, std::string& id);
// The end of the web address starting at `pos`: past "http://" or "https://" and then every
// letter, digit and ! # $ % & ' ( ) * + - . / = ? _ .
std::size_t GetHttpLinkEnd(const std::wstring& text, std::size_t pos);

// Whether the address may be handed to the desktop's opener: an http or https address,
// whatever characters follow (it is the opener's one argument, read by no shell). A problem
// description pasted from anywhere carries
// these links, and xdg-open hands any other scheme (file://, a scheme a desktop program
// registered) to whatever program claims it: only a web page is opened from a click.
bool IsOpenableLink(const std::string& address);
// Opens an openable address in the desktop's default browser by starting xdg-open with the
// address as its one argument, without a shell; anything else is ignored. An opener that cannot
// be started is told in the status bar (OpenInDesktop). Returns whether it was started.
bool OpenLink(const std::string& address);
