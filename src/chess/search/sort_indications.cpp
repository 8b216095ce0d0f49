#include "chess/search/sort_indications.h"

#include <utility>

namespace {

char MirrorFile(char c)
{
    if (c >= 'a' && c <= 'h') return static_cast<char>('a' + 'h' - c);
    return static_cast<char>('A' + 'H' - c);
}

bool IsFileLetter(char c)
{
    return (c >= 'a' && c <= 'h') || (c >= 'A' && c <= 'H');
}

// One indication mirrored. A letter followed by a rank digit is always a square there: a piece
// or promotion letter is never followed by a digit.
std::string MirrorIndication(std::string item)
{
    for (size_t i = 0; i + 1 < item.size(); ++i)
        if (IsFileLetter(item[i]) && item[i + 1] >= '1' && item[i + 1] <= '8')
            item[i] = MirrorFile(item[i]);

    // Castling: the part behind the negation, the move number and blanks starts with "0".
    size_t pos = item.find_first_not_of(' ');
    if (pos == std::string::npos) return item;
    if (item[pos] == '~') ++pos;
    const size_t dot = item.find('.', pos);
    if (dot != std::string::npos) pos = dot + 1;
    pos = item.find_first_not_of(' ', pos);
    if (pos == std::string::npos || item[pos] != '0') return item;
    if (item.compare(pos, 5, "0-0-0") == 0)
        item.replace(pos, 5, "d1>f1");
    else if (item.compare(pos, 3, "0-0") == 0)
        item.replace(pos, 3, "d1>b1");
    return item;
}

}  // namespace

void TSortIndications::FromString(const std::string& text)
{
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    m_strText = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

void TSortIndications::MakeMirror()
{
    // Items are separated by "," when the text holds one, else by ";", as FromString reads
    // them; the separators stay where they are.
    const char separator = m_strText.find(',') != std::string::npos ? ',' : ';';
    std::string mirrored;
    size_t begin = 0;
    for (;;) {
        const size_t end = m_strText.find(separator, begin);
        mirrored += MirrorIndication(m_strText.substr(begin, end - begin));
        if (end == std::string::npos) break;
        mirrored += separator;
        begin = end + 1;
    }
    m_strText = std::move(mirrored);
}
