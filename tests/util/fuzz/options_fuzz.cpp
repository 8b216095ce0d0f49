// libFuzzer target for the options reader: the input is options.ini. The options are read,
// written back and read again; the warnings they queue are taken each time.

#include <cstdint>
#include <string>

#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/options.h"
#include "util/support/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::EnterWorkDir();
    fuzz_support::WriteInputFile("options.ini", data, size);
    (void)GetIniFileName();
    GetOptionsFromIni();
    (void)TakeQueuedStartupMessages();
    WriteOptionsToIni();
    GetOptionsFromIni();
    (void)TakeQueuedStartupMessages();
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)GetKeyAndValueFromIniLine(text);
    return 0;
}
