/*
 * Keeps each test in its own fresh temporary directory, which is removed with everything in it
 * when the TempDir goes. Also offers whole-file byte reading and writing, plus a flat directory
 * copy for test data.
 */
#include "support/TempDir.h"

#include <fstream>
#include <iterator>
#include <random>

namespace corvane::test {

TempDir::TempDir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name is taken, so a clash just draws another random
    // name.
    do {
        path_ = base / ("corvane-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
}

TempDir::~TempDir() {
    // Every call below takes an error_code, so a failure leaves files behind instead of throwing
    // from the destructor.
    std::error_code error;
    // Tests make files read-only; give write permission back so removal works.
    // A link is left as it is: its target may be anything, even a source file.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, error))
        if (!entry.is_symlink(error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void CopyDirectory(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const auto target = to / entry.path().filename();
        // Only entries directly in from are copied. Each copy is left readable and writable by its
        // owner alone, so tests may change copies of read-only data.
        std::filesystem::copy_file(entry.path(), target,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(
            target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

std::filesystem::path TestDataDir() {
    return CORVANE_TEST_DATA_DIR;
}

}  // namespace corvane::test
