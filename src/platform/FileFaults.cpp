/*
 * Fault injection for tests: file changes are checked against one process-wide plan that
 * ArmFileFaults sets, also zeroing the counters. A change is counted only when the plan names no
 * file or names this one; a refused change sets errno and records the hit.
 */
#include "platform/FileFaults.h"

#include <cerrno>

namespace corvane {
namespace {

struct FaultState {
    FilePlan plan;
    int seen = 0;
    std::uint64_t written = 0;
    bool hit = false;
};

FaultState& State() {
    static FaultState state;
    return state;
}

}  // namespace

void ArmFileFaults(const FilePlan& plan) {
    State() = FaultState{plan};
}

void DisarmFileFaults() {
    State() = FaultState{};
}

int FileChangesSeen() {
    return State().seen;
}

bool FileFaultHit() {
    return State().hit;
}

bool FileChangeAllowed(const std::filesystem::path& path, std::uint64_t bytes) {
    FaultState& state = State();
    if (state.plan.kind == FilePlan::Kind::None) return true;
    if (!state.plan.file.empty() && path.filename() != state.plan.file) return true;
    ++state.seen;
    switch (state.plan.kind) {
        // Fail refuses only the at-th counted change; Crash refuses that change and every later
        // one.
        case FilePlan::Kind::Fail:
            if (state.seen != state.plan.at) return true;
            break;
        case FilePlan::Kind::Crash:
            if (state.seen < state.plan.at) return true;
            break;
        case FilePlan::Kind::DiskFull:
            // Changes pass while their bytes fit: with 100 allowed, writes of 60 then 50 bytes
            // refuse the second with ENOSPC, and refused bytes are not added.
            if (state.written + bytes <= state.plan.bytes) {
                state.written += bytes;
                return true;
            }
            state.hit = true;
            errno = ENOSPC;
            return false;
        case FilePlan::Kind::None:
            return true;
    }
    state.hit = true;
    errno = EIO;
    return false;
}

}  // namespace corvane
