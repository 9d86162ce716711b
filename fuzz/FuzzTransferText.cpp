// Pastes fuzzed clipboard text between two real data directories. "@SRC@" in
// the input stands for the source directory, so that the fuzzer reaches lines
// that name real price files. Whatever the text, the source's securities
// must never be lost unless a well-formed cut line moved them.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "store/StoreReader.h"
#include "store/StoreWriter.h"
#include "ui/SecurityTransfer.h"
#include "ui/TransferText.h"

namespace {

namespace fs = std::filesystem;
using namespace corvane;

// Cycles Yes, No and Cancel on three-way prompts by a count that includes every prompt, so the
// first prompt, if three-way, gets Yes; any other kind of prompt gets Ok.
class AnsweringPrompt : public Prompt {
public:
    PromptAnswer Show(const std::string&, const std::string&, PromptIcon,
                      PromptButtons buttons) override {
        ++count_;
        if (buttons != PromptButtons::YesNoCancel) return PromptAnswer::Ok;
        return count_ % 3 == 0   ? PromptAnswer::Cancel
               : count_ % 3 == 1 ? PromptAnswer::Yes
                                 : PromptAnswer::No;
    }

private:
    int count_ = 0;
};

class FixedClock : public Clock {
public:
    LocalDateTime Now() const override { return {2005, 3, 15, 12, 0, 0, 2}; }
};

// Drops the row updates that the paste reports, since there is no list view here.
class NoList : public PasteListener {
public:
    void RemoveRow(const std::string&) override {}
    void AddRow(const SecurityRecord&) override {}
};

const fs::path kRoot =
    fs::temp_directory_path() / ("corvane-fuzz-transfer-" + std::to_string(::getpid()));

// Builds the source store holding IBM and MSFT; a setup failure aborts, so it shows up as a crash.
void MakeSource(Prompt& prompt, const Clock& clock) {
    StoreWriter writer(prompt, clock);
    if (writer.CreateDirectory(kRoot / "src") != Result::Ok ||
        writer.Open(kRoot / "src") != Result::Ok)
        std::abort();
    for (const char* symbol : {"IBM", "MSFT"}) (void)writer.AddSecurity(symbol, symbol, 'D');
    writer.Close();
}

// Replaces each @SRC@ with the source path, for example "@SRC@/x" becomes the path followed by
// "/x"; the next search starts after the inserted path, so a path holding the token is not
// expanded again.
std::string Expand(std::string text) {
    const std::string token = "@SRC@";
    const std::string source = (kRoot / "src").string();
    for (std::size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + source.size()))
        text.replace(at, token.size(), source);
    return text;
}

// Whether the store in `directory` holds `symbol`; a store that will not open counts as not
// holding it.
bool Holds(const fs::path& directory, const std::string& symbol) {
    AnsweringPrompt silent;
    StoreReader reader(silent);
    if (reader.Open(directory) != Result::Ok) return false;
    const bool found = reader.SeekSymbol(symbol);
    reader.Close();
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const bool cleanupRegistered = [] {
        return std::atexit([] {
                   std::error_code ignored;
                   fs::remove_all(kRoot, ignored);
               }) == 0;
    }();
    (void)cleanupRegistered;
    std::error_code error;
    // Every input starts from a fresh source store and no destination folder.
    fs::remove_all(kRoot, error);
    AnsweringPrompt prompt;
    FixedClock clock;
    MakeSource(prompt, clock);
    const std::string text = Expand(std::string(reinterpret_cast<const char*>(bytes), size));
    // Each line is parsed on its own, including the empty piece after a final newline; for the
    // last line end is the text size, so start passes the size and the loop stops.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        (void)ParseTransferLine(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    NoList list;
    (void)PasteTransferText(prompt, clock, kRoot / "dst", text, list);
    (void)PasteTransferText(prompt, clock, kRoot / "src", text, list);
    // Each security must remain in at least one of the two stores after both pastes; otherwise the
    // run aborts, so the fuzzer reports it.
    for (const char* symbol : {"IBM", "MSFT"})
        if (!Holds(kRoot / "src", symbol) && !Holds(kRoot / "dst", symbol)) std::abort();
    return 0;
}
