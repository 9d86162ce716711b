// Reads fuzzed bytes as the symbol database and as a customized list, and
// asks for every list the lists dialog can show.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/SymbolDatabase.h"

namespace {

namespace fs = std::filesystem;

// One file per process in the system temporary folder, rewritten by each input.
const fs::path kFile =
    fs::temp_directory_path() / ("corvane-fuzz-symbols-" + std::to_string(::getpid()) + ".dta");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace corvane;
    // Registers the file's removal at exit once per process; errors while removing it are ignored.
    static const bool cleanupRegistered = [] {
        return std::atexit([] {
                   std::error_code ignored;
                   fs::remove(kFile, ignored);
               }) == 0;
    }();
    (void)cleanupRegistered;
    {
        // The scope closes the stream, flushing the bytes, before the readers open the file.
        std::ofstream out(kFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    }
    (void)ReadCustomList(kFile);
    const std::optional<SymbolDatabase> database = SymbolDatabase::Load(kFile);
    // Input that Load rejects stops here; only a loaded database is queried.
    if (!database) return 0;
    (void)database->Exchanges();
    (void)database->UsIndexGroups();
    (void)database->WorldIndexGroups();
    (void)database->UsEtfGroups();
    (void)database->WorldEtfGroups();
    (void)database->Section("[FOREX]");
    // Asks at 0 and at kSectorCount + 1 as well as between them, so numbers at and past each end
    // are exercised.
    for (int sector = 0; sector <= kSectorCount + 1; ++sector) {
        (void)database->Industries(sector);
        (void)database->SectorEntries(sector);
    }
    // Market sections are numbered from 1, one per listed exchange, with at most 64 lookups.
    for (std::size_t i = 0; i < database->Exchanges().size() && i < 64; ++i)
        (void)database->Section("[Market" + std::to_string(i + 1) + "]");
    for (int j = 1; j <= 12; ++j) {
        (void)database->Section("[Index" + std::to_string(j) + "]");
        (void)database->Section("[ETF" + std::to_string(j) + "]");
    }
    return 0;
}
