/*
 * Implements NativeFile and the file helpers on POSIX calls. Open picks open(2) flags by mode,
 * then uses fstat to turn away anything that is not a regular file before clearing O_NONBLOCK.
 * Reads and writes use pread and pwrite at explicit offsets, looping over partial transfers and
 * EINTR. Each operation that changes something asks FileChangeAllowed first and fails when it
 * refuses. Failures store an errno-style code in a per-thread variable, which LastFileError turns
 * into text.
 */
#include "platform/NativeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/FileFaults.h"

namespace corvane {
namespace {

// errno codes are positive, so -1 cannot collide with one; LastFileError tests for it before
// calling strerror.
constexpr int kNotRegular = -1;  // a FIFO, a device: not an errno of its own

// Each thread sees only its own failures. Success never resets it, so it holds the last failure
// rather than the last operation; 0 means none was recorded yet.
thread_local int lastError = 0;

// Copies errno right after the failing call, before later calls can overwrite it, and returns
// false so callers can write `return call() == 0 || Fail();`.
bool Fail() {
    lastError = errno;
    return false;
}

bool Failed(int error) {
    lastError = error;
    return false;
}

}  // namespace

NativeFile::~NativeFile() {
    Close();
}

// The moved-from object is left at -1, so its destructor closes nothing.
NativeFile::NativeFile(NativeFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
    if (this != &other) {
        // Closes the descriptor this object held before taking over the other's, so it is not
        // leaked.
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

bool NativeFile::Open(const std::filesystem::path& path, Mode mode) {
    // Closing first means a failed reopen leaves the object closed, not still on the old file.
    Close();
    const bool reading = mode == Mode::Read || mode == Mode::ReadHere;
    // Only the two read modes skip the change check; Update, CreateNew and OwnFile must pass it.
    if (!reading && !FileChangeAllowed(path)) return Fail();
    // O_NONBLOCK keeps the open itself from waiting on a FIFO with no writer.
    // A file created exclusively is a new regular file: nothing to wait on or check.
    const bool created = mode == Mode::CreateNew;
    int flags = O_CLOEXEC | (created ? 0 : O_NONBLOCK);
    if (mode == Mode::Read) flags |= O_RDONLY;
    if (mode == Mode::ReadHere) flags |= O_RDONLY | O_NOFOLLOW;
    // Writes never go through a symbolic link to a file elsewhere.
    if (mode == Mode::Update) flags |= O_RDWR | O_NOFOLLOW;
    if (mode == Mode::CreateNew) flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    if (mode == Mode::OwnFile) flags |= O_RDWR | O_CREAT | O_NOFOLLOW;
    // The 0666 mode matters only with O_CREAT, and the process umask reduces it: umask 022 gives
    // 0644.
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return Fail();
    // O_EXCL guarantees a fresh regular file, so there is no type check and no O_NONBLOCK flag to
    // clear.
    if (created) {
        fd_ = fd;
        path_ = path;
        return true;
    }
    struct stat status {};
    int refusal = 0;
    // fstat on the descriptor, not the path, checks the very file that was opened.
    if (::fstat(fd, &status) != 0)
        refusal = errno;
    else if (!S_ISREG(status.st_mode))
        refusal = S_ISDIR(status.st_mode) ? EISDIR : kNotRegular;
    if (refusal != 0) {
        ::close(fd);
        return Failed(refusal);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    path_ = path;
    return true;
}

void NativeFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

std::optional<std::uint64_t> NativeFile::Size() const {
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
        // A closed file reports EBADF.
        lastError = fd_ < 0 ? EBADF : errno;
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::size_t NativeFile::ReadSome(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t got = 0;
    // pread may return fewer bytes than asked, so the loop advances the offset by `got`. Asking
    // for 100 bytes from a 60-byte file reads 60, then pread returns 0 and 60 is returned.
    while (fd_ >= 0 && got < out.size()) {
        const ssize_t n =
            ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Reaching the end of the file records no error.
            if (n < 0) lastError = errno;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

bool NativeFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (ReadSome(offset, out) == out.size()) return true;
    // A short read at the end of the file sets no errno; EIO is stored only when lastError is
    // still 0.
    if (lastError == 0) lastError = EIO;
    return false;
}

bool NativeFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) return Failed(EBADF);
    if (!FileChangeAllowed(path_, bytes.size())) return Fail();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // pwrite returning 0 makes no progress; it is reported as ENOSPC so the loop cannot spin.
        if (n <= 0) return n < 0 ? Fail() : Failed(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool NativeFile::Truncate(std::uint64_t size) {
    if (fd_ < 0) return Failed(EBADF);
    if (!FileChangeAllowed(path_)) return Fail();
    // True on success; otherwise Fail records errno and gives false.
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 || Fail();
}

bool NativeFile::Sync() {
    if (fd_ < 0) return Failed(EBADF);
    if (!FileChangeAllowed(path_)) return Fail();
    return ::fsync(fd_) == 0 || Fail();
}

bool NativeFile::CopyPermissionsFrom(const std::filesystem::path& other) {
    struct stat status {};
    // A closed file or an unreadable source counts as success with nothing copied; stat follows
    // links.
    if (fd_ < 0 || ::stat(other.c_str(), &status) != 0) return true;  // nothing to copy
    if (!FileChangeAllowed(path_)) return Fail();
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return ::fchmod(fd_, status.st_mode & 07777) == 0 || Fail();
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path) {
    NativeFile file;
    // Size is asked only when Open succeeded; Read mode follows links but refuses non-regular
    // files.
    const auto size = file.Open(path, NativeFile::Mode::Read) ? file.Size() : std::nullopt;
    if (!size) return std::nullopt;
    // An empty file gives an empty vector: ReadSome's loop does not run, so 0 equals out.size()
    // and ReadAt returns true.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    if (!file.ReadAt(0, bytes)) return std::nullopt;
    return bytes;
}

bool RenameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Only the destination is checked, since that is the name being replaced.
    if (!FileChangeAllowed(to)) return Fail();
    return ::rename(from.c_str(), to.c_str()) == 0 || Fail();
}

bool RemoveFile(const std::filesystem::path& path) {
    if (!FileChangeAllowed(path)) return Fail();
    // ENOENT counts as success: the file is gone either way.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT || Fail();
}

bool SyncDirectory(const std::filesystem::path& directory) {
    if (!FileChangeAllowed(directory)) return Fail();
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail();
    // fsync on a directory fails with EINVAL on some file systems, and that is accepted as synced.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
    if (!synced) lastError = errno;
    ::close(fd);
    return synced;
}

bool SyncFileSystemOf(const std::filesystem::path& directory) {
    if (!FileChangeAllowed(directory)) return Fail();
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail();
    const bool synced = ::syncfs(fd) == 0;
    if (!synced) lastError = errno;
    ::close(fd);
    return synced;
}

bool MakeDirectories(const std::filesystem::path& directory) {
    std::error_code error;
    // An existing directory returns true without consulting FileChangeAllowed.
    if (std::filesystem::is_directory(directory, error)) return true;
    if (!FileChangeAllowed(directory)) return Fail();
    std::filesystem::create_directories(directory, error);
    if (!error) return true;
    return Failed(error.value());
}

bool PathExists(const std::filesystem::path& path) {
    struct stat status {};
    // lstat does not follow links, so a dangling symbolic link still exists.
    return ::lstat(path.c_str(), &status) == 0;
}

bool IsRegularFile(const std::filesystem::path& path) {
    struct stat status {};
    // stat follows links, so a link to a regular file counts as one.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

FileKind KindOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return FileKind::Missing;
    if (S_ISLNK(status.st_mode)) return FileKind::SymbolicLink;
    if (!S_ISREG(status.st_mode)) return FileKind::Other;
    // A regular file with more than one name is reported as HardLinked.
    return status.st_nlink > 1 ? FileKind::HardLinked : FileKind::Regular;
}

std::string LastFileError() {
    if (lastError == kNotRegular) return "not a regular file";
    return lastError == 0 ? std::string("unknown error") : std::string(std::strerror(lastError));
}

}  // namespace corvane
