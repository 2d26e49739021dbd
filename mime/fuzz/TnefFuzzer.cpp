// libFuzzer target: the TNEF reader over any bytes, its files written into a
// scratch folder.

#include "ScratchFolder.h"
#include "tnef/TnefReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char pattern[] = "/tmp/quarlen-tnef-fuzz-XXXXXX";
    const char *made = ::mkdtemp(pattern);
    if (!made)
        std::abort();
    g_folder = std::string(made) + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tnef::TnefReader reader;
    reader.parse(data, size);
    std::vector<tnef::TnefFile> files;
    reader.writeFiles(g_folder, files);
    ClearScratchFolder(g_folder);
    return 0;
}
