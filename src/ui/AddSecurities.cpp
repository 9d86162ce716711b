/*
 * Adds a request's securities to one store directory, one security at a time. FitNames checks the
 * request before any writing: it refuses long symbols and shortens long names once the user
 * agrees. AddSecurities walks the symbols and hands each one to AddOne. AddOne opens the writer
 * for that one security and closes it on every path, deleting an existing copy first when
 * overwriting. A Step value tells the loop whether to go on, stop quietly or report a cancel. Rows
 * of the optional list are updated only after the store has changed.
 */
#include "ui/AddSecurities.h"

#include "store/StoreMessages.h"
#include "store/StoreReader.h"
#include "store/StoreWriter.h"

namespace corvane {
namespace {

// FitNames checks this before anything else, and one symbol over the limit refuses the whole
// request.
constexpr std::size_t kMaxSymbol = 14;
// An entry whose position in the directory is below kLowEntries gets the 16-character name field;
// later entries get 29.
constexpr std::size_t kLowNameField = 16;
constexpr std::size_t kExtendedNameField = 29;
constexpr int kLowEntries = 255;

// Next moves to the following symbol, Stop ends the loop with Finished, and Abort makes
// AddSecurities return Cancelled.
enum class Step { Next, Stop, Abort };

void Tell(Prompt& prompt, const std::string& text) {
    (void)prompt.Show(text, kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
}

// Returns 0 when the directory cannot be opened, so every name in a new directory is measured
// against the low field width.
int EntryCount(Prompt& prompt, const std::filesystem::path& directory) {
    StoreReader reader(prompt);
    if (reader.Open(directory) != Result::Ok) return 0;
    const int count = reader.GetRemainingSecurities();
    reader.Close();
    return count;
}

// A folder in use or damaged is left alone; OpenFailureMessage says why.
bool OpenOrCreate(StoreWriter& writer, const std::filesystem::path& directory) {
    // Only a NotDataDirectory failure leads to creating the index files and one retry; any other
    // failure returns false and leaves the reason in the writer.
    if (writer.Open(directory) == Result::Ok) return true;
    return writer.GetOpenFailure() == StoreWriter::OpenFailure::NotDataDirectory &&
           writer.CreateDirectory(directory) == Result::Ok &&
           (writer.Open(directory) == Result::Ok);
}

// A failed write goes on with the next security; the writer's own refusals
// it has shown already.
Step TellFailure(Prompt& prompt, const StoreWriter& writer, const std::string& what) {
    // Builds text such as "Security X was not added: " plus the writer's reason, and shows it only
    // when the writer has not shown its own message.
    if (!writer.LastFailureShown()) Tell(prompt, what + ": " + writer.LastFailure() + ".");
    return Step::Next;
}

void ShowAddedRow(Prompt& prompt, const std::filesystem::path& directory, const std::string& symbol,
                  PasteListener& list) {
    // Reads the new security back through a separate reader after the writer is closed, so the row
    // holds what the store kept; if the symbol is not found, no row is added.
    StoreReader reader(prompt);
    if (reader.Open(directory) != Result::Ok) return;
    if (reader.SeekSymbol(symbol)) list.AddRow(reader.CurrentSecurity());
    reader.Close();
}

Step AddOne(Prompt& prompt, StoreWriter& writer, const AddRequest& request,
            const std::string& symbol, const std::string& name, PasteListener* list) {
    if (writer.Open(request.directory) != Result::Ok) {
        Tell(prompt, writer.OpenFailureMessage());
        return Step::Stop;
    }
    // Whether the security exists is judged by whether its price file opens by symbol.
    const bool exists = (writer.OpenPriceFileBySymbol(symbol) == Result::Ok);
    (void)writer.ClosePriceFile();  // only looked for; nothing was written
    if (exists) {
        // When askBeforeOverwrite is false, an existing security is replaced without asking.
        const PromptAnswer answer =
            request.askBeforeOverwrite
                ? prompt.Show(
                      "Security " + symbol + " already exists. Do you want to overwrite it?",
                      kAppCaption, PromptIcon::Question, PromptButtons::YesNoCancel)
                : PromptAnswer::Yes;
        if (answer != PromptAnswer::Yes) {
            writer.Close();
            // No skips this symbol and keeps the rest going; Cancel abandons the whole request.
            return answer == PromptAnswer::Cancel ? Step::Abort : Step::Next;
        }
        // The old security is deleted and the writer closed before the new one is added, so a
        // replacement is a delete followed by a fresh add.
        const Result deleted = writer.DeleteSecurity(symbol);
        writer.Close();
        // If the delete fails, the old security and its row stay as they were and the loop moves
        // on.
        if (deleted != Result::Ok)
            return TellFailure(prompt, writer, "Security " + symbol + " was not replaced");
        if (list != nullptr) list->RemoveRow(symbol);
        // Deleting the last security removes the index files.
        if (!OpenOrCreate(writer, request.directory)) {
            // A directory that cannot be reopened here ends the loop for every remaining symbol.
            Tell(prompt, writer.OpenFailureMessage());
            return Step::Stop;
        }
    }
    // Every security is added with periodicity 'D', daily.
    const Result added = writer.AddSecurity(symbol, name, 'D');
    writer.Close();
    if (added != Result::Ok)
        return TellFailure(prompt, writer, "Security " + symbol + " was not added");
    if (list != nullptr) ShowAddedRow(prompt, request.directory, symbol, *list);
    return Step::Next;
}

}  // namespace

bool FitNames(Prompt& prompt, AddRequest& request) {
    std::vector<std::string>& names = request.names;
    for (const std::string& symbol : request.symbols)
        if (symbol.size() > kMaxSymbol) {
            Tell(prompt, "The symbol " + symbol + " is longer than " + std::to_string(kMaxSymbol) +
                             " characters. Nothing was added.");
            return false;
        }
    // Names from the lists may be longer than the entry's field: cut them
    // only when the user agrees.
    const int existing = EntryCount(prompt, request.directory);
    std::vector<std::size_t> fields;
    std::string firstLong;
    std::size_t firstField = 0;
    // The bound is the shorter of the two lists, so extra names are ignored. Example: with 250
    // existing entries and 10 requested, entries 0 to 4 get 16-character fields and 5 to 9 get 29.
    for (std::size_t i = 0; i < names.size() && i < request.symbols.size(); ++i) {
        const std::size_t field =
            existing + static_cast<int>(i) < kLowEntries ? kLowNameField : kExtendedNameField;
        fields.push_back(field);
        if (names[i].size() > field && firstLong.empty()) {
            firstLong = names[i];
            firstField = field;
        }
    }
    if (firstLong.empty()) return true;
    // Only the first over-long name appears in the question, as an example; agreeing shortens
    // every over-long name.
    const std::string cut = firstLong.substr(0, firstField);
    if (prompt.Show("The name " + firstLong + " is longer than " + std::to_string(firstField) +
                        " characters and would be stored as " + cut +
                        ". Add the securities with their names shortened?",
                    kAppCaption, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;
    // Each name is cut to the field of its own position, and names within their field are left
    // untouched.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (names[i].size() > fields[i]) names[i].resize(fields[i]);
    return true;
}

// The writer is opened only to make sure the index files exist, then closed at once; the adding
// itself opens it again.
bool OpenForAdding(Prompt& prompt, const Clock& clock, const std::filesystem::path& directory) {
    StoreWriter writer(prompt, clock);
    const bool opened = OpenOrCreate(writer, directory);
    writer.Close();
    if (!opened) Tell(prompt, writer.OpenFailureMessage());
    return opened;
}

AddOutcome AddSecurities(Prompt& prompt, const Clock& clock, const AddRequest& request,
                         PasteListener* list,
                         const std::function<bool(std::size_t index)>& afterEach) {
    StoreWriter writer(prompt, clock);
    for (std::size_t i = 0; i < request.symbols.size(); ++i) {
        const std::string& symbol = request.symbols[i];
        // A missing or empty name falls back to the symbol itself.
        const std::string& name =
            i < request.names.size() && !request.names[i].empty() ? request.names[i] : symbol;
        const Step step = AddOne(prompt, writer, request, symbol, name, list);
        if (step == Step::Abort) return AddOutcome::Cancelled;
        // afterEach is not called after a Stop; when it returns false, the adding ends with
        // Finished, not Cancelled.
        if (step == Step::Stop || !afterEach(i)) break;
    }
    return AddOutcome::Finished;
}

}  // namespace corvane
