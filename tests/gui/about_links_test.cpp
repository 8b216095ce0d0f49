// The about text is split into plain parts and web addresses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/gui/about_dialog.h"

namespace {

// Joined in order, each case's parts give back its whole text, blanks and newlines included.
TEST(AboutLinks, SplitsTheTextIntoPlainPartsAndAddresses)
{
    using TParts = std::vector<std::wstring>;
    // Empty text still yields one empty part, but a leading address gets none before it; the
    // scheme matches in capitals too.
    const std::pair<std::wstring, TParts> cases[] = {
        {L"", {L""}},
        {L"no address\nhere\n", {L"no address\nhere\n"}},
        {L"UI with https://www.wxwidgets.org", {L"UI with ", L"https://www.wxwidgets.org"}},
        {L"see HTTP://a.b/c now", {L"see ", L"HTTP://a.b/c", L" now"}},
        {L"http://x.y\nnext line", {L"http://x.y", L"\nnext line"}},
        {L"https://one https://two", {L"https://one", L" ", L"https://two"}},
    };
    // Narrowing each wchar_t to char keeps the failure label readable only for ASCII cases.
    for (const auto& [text, parts] : cases) EXPECT_EQ(FindLinks(text), parts) << std::string(text.begin(), text.end());
}

}  // namespace
