/*
 * Switches the process locale candidate by candidate until one reports UTF-8.
 */
#include "chess/util/locale_setup.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

std::string SelectUtf8Locale(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name) == nullptr) continue;
        const char* codeset = nl_langinfo(CODESET);
        if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
            return name;
    }
    // A rejected candidate may still be set here, so it is undone.
    std::setlocale(LC_ALL, "C");
    return {};
}
