#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane {

// The bundled quote gateway run as a child of this program. It is stopped
// when the object goes, and ends by itself when this program dies, even
// after a crash, so no gateway outlives the program that started it.
class BundledGateway {
public:
    BundledGateway() = default;
    ~BundledGateway();
    BundledGateway(const BundledGateway&) = delete;
    BundledGateway& operator=(const BundledGateway&) = delete;

    // Starts `program` with `arguments` and waits up to `bound` for the line
    // it prints once it listens. Returns why it could not start (the program
    // missing, ended before it listened, silent for too long), empty when it
    // runs.
    [[nodiscard]] std::string Start(const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments,
                                    std::chrono::milliseconds bound);
    bool Running() const { return pid_ > 0; }
    // Ends the gateway and waits for it.
    void Stop();

private:
    int pid_ = -1;
};

}  // namespace corvane
