#include "chess/search/sort_indications.h"

void TSortIndications::FromString(const std::string& text)
{
    size_t b = text.find_first_not_of(' ');
    size_t e = text.find_last_not_of(' ');
    m_strText = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}
