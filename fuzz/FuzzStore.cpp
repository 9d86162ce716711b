// Builds a data directory from fuzzed index and price-file bytes, then reads
// and changes it the way the program does.
#include <fuzzer/FuzzedDataProvider.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Clock.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"

namespace {

using namespace corvane;

// Answers every prompt with Ok, so no run waits on a person to answer.
class SilentPrompt : public Prompt {
public:
    PromptAnswer Show(const std::string&, const std::string&, PromptIcon, PromptButtons) override {
        return PromptAnswer::Ok;
    }
};

// A fixed time keeps every clock reading the same from run to run.
class FixedClock : public Clock {
public:
    LocalDateTime Now() const override { return {2024, 2, 29, 12, 0, 0, 4}; }
};

// One directory per process, computed once, in the memory-backed /dev/shm when it exists, so
// parallel fuzzing processes never share files.
const std::filesystem::path& WorkDir() {
    static const std::filesystem::path dir = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        return base / ("corvane-fuzz-" + std::to_string(::getpid()));
    }();
    return dir;
}

void Write(const std::string& name, const std::string& bytes) {
    // Writes the bytes raw, replacing any earlier file of that name.
    std::ofstream(WorkDir() / name, std::ios::binary) << bytes;
}

// Two passes: the first lists each security's symbol from the index; the second reopens the store
// and reads each price file bar by bar, stopping at the first that will not open.
std::vector<std::string> ReadEverything(SilentPrompt& prompt) {
    std::vector<std::string> symbols;
    StoreReader reader(prompt);
    if (reader.Open(WorkDir()) != Result::Ok) return symbols;
    while (reader.GetRemainingSecurities() > 0) {
        reader.NextSecurity();
        symbols.push_back(reader.GetSymbol());
    }
    reader.Close();
    if (reader.Open(WorkDir()) != Result::Ok) return symbols;
    for (const auto& symbol : symbols) {
        if (reader.OpenPriceFileBySymbol(symbol) != Result::Ok) break;
        while (reader.GetRemainingBars() > 0) reader.ReadNextBar();
        reader.ClosePriceFile();
    }
    reader.Close();
    return symbols;
}

void ChangeEverything(const std::vector<std::string>& symbols, FuzzedDataProvider& data,
                      SilentPrompt& prompt) {
    FixedClock clock;
    StoreWriter writer(prompt, clock);
    if (writer.Open(WorkDir()) != Result::Ok) return;
    // An empty store still runs every call below, on the name NONE.
    const std::string symbol = symbols.empty() ? "NONE" : symbols.front();
    (void)writer.RenameSecurity(symbol, data.ConsumeRandomLengthString(40), "RENAMED");
    // The bar calls run only when the renamed security's price file opens; the overwrite replaces
    // whatever bar is last at that point.
    if (writer.OpenPriceFileForWrite("RENAMED", false) == Result::Ok) {
        (void)writer.GetLastBarDate();
        (void)writer.AppendBar({data.ConsumeIntegral<int>(), data.ConsumeFloatingPoint<float>(), 1,
                                1, 1, data.ConsumeFloatingPoint<float>(), 0});
        (void)writer.OverwriteLastBar({1050315, 1, 1, 1, 1, 1, 0});
        (void)writer.ClosePriceFile();
    }
    (void)writer.UpdateSecurityInfo("RENAMED", data.ConsumeIntegral<int>(), 1050315, 'w');
    (void)writer.DeleteSecurity(symbols.size() > 1 ? symbols[1] : "RENAMED");
    (void)writer.AddSecurity(data.ConsumeRandomLengthString(20), "NEW", 'D');
    writer.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    // Each input starts from an empty directory, so no file from an earlier input carries over.
    std::filesystem::remove_all(WorkDir());
    std::filesystem::create_directories(WorkDir());
    // One fuzzed bool decides whether each of the six files exists, holding up to 2000 fuzzed
    // bytes.
    for (const char* name : {"MASTER", "EMASTER", "XMASTER", "F1.DAT", "F2.DAT", "F256.MWD"}) {
        if (data.ConsumeBool()) Write(name, data.ConsumeRandomLengthString(2000));
    }
    SilentPrompt prompt;
    const std::vector<std::string> symbols = ReadEverything(prompt);
    ChangeEverything(symbols, data, prompt);
    // The second read walks the store as the writer left it.
    ReadEverything(prompt);
    return 0;
}
