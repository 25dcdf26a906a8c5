// A replacement is: follow the links to the file meant, check it may be replaced, write the new
// contents to an unnamed file in its directory with its permissions and owner, flush, name that
// file for an instant, rename it over the old one, flush the directory.
#include "fileio/FileReplace.h"

#include "fileio/FileIo.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarlo {

namespace {

using fileio::CFileDescriptor;

std::atomic<bool> g_useUnnamed{true};
// Held for a whole replacement: one thread at a time, so that a temporary file that bears this
// process's id and is not being written right now is one left by an earlier process of that id.
std::mutex g_replacing;
unsigned g_temporaryCount = 0; // under g_replacing

// The most links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinks = 40;
// Bytes of the file name kept at the start of a temporary name, for a reader of the directory.
constexpr std::size_t kNamePrefixBytes = 24;

// What went wrong, as the two forms the caller may ask for.
struct CReport {
    bool System(const char* call, int code)
    {
        failure.kind = CFileFailure::EKind::System;
        failure.call = call;
        failure.systemError = code;
        reason = std::strerror(code);
        return false;
    }
    bool NotRegular(mode_t mode)
    {
        failure.kind = CFileFailure::EKind::NotRegularFile;
        failure.directory = S_ISDIR(mode);
        reason = fileio::FileKindProblem(mode);
        return false;
    }
    bool NotWritable(mode_t mode)
    {
        failure.kind = CFileFailure::EKind::NotWritable;
        failure.permissions = static_cast<unsigned>(mode & 07777);
        char text[64];
        std::snprintf(text, sizeof text, "a read-only file (mode %04o)", failure.permissions);
        reason = text;
        return false;
    }

    CFileFailure failure;
    std::string reason;
};

// The directory of path ("." for none, "/" for the root) and its last component.
struct CSplitPath {
    std::string directory;
    std::string name;
};

CSplitPath SplitPath(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {".", std::string(path)};
    return {std::string(path.substr(0, slash == 0 ? 1 : slash)), std::string(path.substr(slash + 1))};
}

// Follows symbolic links from path, link after link, to the name that is to hold the contents:
// an existing file that is no link, or a name that does not exist yet. False with errno set and
// *call naming what failed.
bool ResolveLinks(std::string& path, const char** call)
{
    for (int links = 0;; ++links) {
        struct stat info {};
        *call = "lstat";
        if (::lstat(path.c_str(), &info) != 0)
            return errno == ENOENT; // a name to create; a missing directory shows when it is opened
        if (!S_ISLNK(info.st_mode))
            return true;
        *call = "readlink";
        if (links == kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return false;
        if (static_cast<std::size_t>(length) >= target.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.empty()) {
            errno = ENOENT;
            return false;
        }
        if (target.front() != '/') // relative to the link's own directory
            target.insert(0, SplitPath(path).directory + "/");
        path = std::move(target);
    }
}

// FNV-1a: tells apart the temporaries of names that share their first bytes.
std::uint64_t NameHash(const std::string& name)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

// ".<first bytes of name>.<hash>.": what every temporary of this name starts with. The bytes are
// cut before a UTF-8 continuation byte, so the kept part stays readable text.
std::string TemporaryStem(const std::string& name)
{
    std::size_t kept = std::min(name.size(), kNamePrefixBytes);
    while (kept > 0 && kept < name.size() && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        --kept;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NameHash(name)));
    std::string stem(1, '.');
    stem.append(name, 0, kept).append(1, '.').append(hash).append(1, '.');
    return stem;
}

std::string TemporaryName(const std::string& name)
{
    return TemporaryStem(name) + std::to_string(::getpid()) + "-" + std::to_string(++g_temporaryCount) + ".tmp";
}

// The process id in "<pid>-<n>.tmp", or 0 when the text is not of that form.
pid_t TemporaryOwner(const char* rest)
{
    long long pid = 0;
    const char* c = rest;
    for (; *c >= '0' && *c <= '9' && pid < INT_MAX; ++c)
        pid = pid * 10 + (*c - '0');
    if (c == rest || *c != '-' || pid <= 0 || pid >= INT_MAX)
        return 0;
    const char* count = ++c;
    while (*c >= '0' && *c <= '9')
        ++c;
    if (c == count || std::strcmp(c, ".tmp") != 0)
        return 0;
    return static_cast<pid_t>(pid);
}

// Removes the temporaries of name in directory left by processes that no longer run: a save
// killed between naming its new file and renaming it (or, without O_TMPFILE, while writing it).
void RemoveStaleTemporaries(int directory, const std::string& name)
{
    const int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    const std::string stem = TemporaryStem(name);
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strncmp(entry->d_name, stem.c_str(), stem.size()) != 0)
            continue;
        const pid_t owner = TemporaryOwner(entry->d_name + stem.size());
        // kill(pid, 0) probes without signalling; EPERM means the process exists.
        if (owner != 0 && (owner == self || (::kill(owner, 0) != 0 && errno == ESRCH)))
            ::unlinkat(directory, entry->d_name, 0);
    }
    ::closedir(entries);
}

// True when openat failed only because this kernel or file system has no O_TMPFILE.
bool NoUnnamedFiles(int code) { return code == EOPNOTSUPP || code == EISDIR || code == EINVAL || code == ENOTSUP; }

// Runs make(temporary name) under fresh temporary names of name while the one tried is taken.
// make returns a result >= 0, or -1 with errno set. On failure tempName is empty, errno kept.
template <class Make>
int UnderTemporaryName(const std::string& name, std::string& tempName, Make make)
{
    int result = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = TemporaryName(name);
        result = make(tempName.c_str());
        if (result >= 0 || errno != EEXIST)
            break;
    }
    if (result < 0) {
        const int code = errno;
        tempName.clear();
        errno = code;
    }
    return result;
}

// Gives the unnamed file fd a temporary name in directory; false with errno set and tempName empty.
bool NameUnnamedFile(int fd, int directory, const std::string& name, std::string& tempName)
{
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    return UnderTemporaryName(name, tempName, [&](const char* temporary) {
               const int linked = ::linkat(AT_FDCWD, byDescriptor.c_str(), directory, temporary, AT_SYMLINK_FOLLOW);
               if (linked != 0 && errno == ENOENT) // no /proc: linking the descriptor itself needs privilege
                   return ::linkat(fd, "", directory, temporary, AT_EMPTY_PATH);
               return linked;
           }) == 0;
}

// Creates a new file under a temporary name in directory; -1 with errno set and tempName empty.
int CreateNamedFile(int directory, const std::string& name, std::string& tempName)
{
    return UnderTemporaryName(name, tempName, [&](const char* temporary) {
        return ::openat(directory, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    });
}

// The file a replacement is about: its directory, open, its name there, and what it is now.
struct CTarget {
    CFileDescriptor directory;
    std::string name;
    bool exists = false;
    struct stat old {};
};

// Follows the links from path and checks that what it leads to may be replaced.
bool FindTarget(const char* path, CTarget& target, CReport& report)
{
    std::string resolved = path;
    if (resolved.empty())
        return report.System("open", ENOENT);
    const char* call = "";
    if (!ResolveLinks(resolved, &call))
        return report.System(call, errno);
    auto [directoryPath, name] = SplitPath(resolved);
    if (name.empty() || name == "." || name == "..") { // "dir/", "dir/.": a directory by its name
        struct stat info {};
        if (::stat(resolved.c_str(), &info) != 0)
            return report.System("stat", errno);
        return report.NotRegular(info.st_mode);
    }

    target.directory.Reset(::open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (target.directory.Get() < 0)
        return report.System("open", errno);
    target.name = std::move(name);
    const int directory = target.directory.Get();
    target.exists = ::fstatat(directory, target.name.c_str(), &target.old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!target.exists && errno != ENOENT)
        return report.System("stat", errno);
    if (target.exists) {
        if (!S_ISREG(target.old.st_mode))
            return report.NotRegular(target.old.st_mode);
        // The mode bits, not access(): root may write anything, yet a file made read-only by its
        // owner is not for a program to overwrite.
        if ((target.old.st_mode & S_IWUSR) == 0)
            return report.NotWritable(target.old.st_mode);
        if (::faccessat(directory, target.name.c_str(), W_OK, AT_EACCESS) != 0)
            return report.System("access", errno);
    }
    return true;
}

bool Replace(const char* path, std::string_view contents, CReport& report)
{
    const std::lock_guard<std::mutex> lock(g_replacing);
    CTarget target;
    if (!FindTarget(path, target, report))
        return false;
    const CFileDescriptor& directory = target.directory;
    const std::string& name = target.name;
    const bool exists = target.exists;
    const struct stat& old = target.old;
    RemoveStaleTemporaries(directory.Get(), name);

    std::string tempName; // set while the new file has a name of its own
    CFileDescriptor file;
    bool unnamed = false;
    if (g_useUnnamed.load()) {
        file.Reset(::openat(directory.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        unnamed = file.Get() >= 0;
        if (!unnamed && !NoUnnamedFiles(errno))
            return report.System("open", errno);
    }
    if (!unnamed) {
        file.Reset(CreateNamedFile(directory.Get(), name, tempName));
        if (file.Get() < 0)
            return report.System("open", errno);
    }
    const auto fail = [&](const char* call, int code) {
        if (!tempName.empty())
            ::unlinkat(directory.Get(), tempName.c_str(), 0);
        return report.System(call, code);
    };

    // The new file's contents, owner and mode, flushed; false with errno set and *call naming
    // what failed.
    const auto fill = [&](int fd, const char** call) {
        if (exists) {
            // The owner first (where allowed: root may give a file to anyone, others only to a
            // group of theirs), since changing it may clear set-id bits; then the mode.
            if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
                (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
            *call = "fchmod";
            if (::fchmod(fd, old.st_mode & 07777) != 0)
                return false;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(contents.data());
        *call = "write";
        if (!fileio::WriteFully(fd, bytes, contents.size()))
            return false;
        *call = "fsync";
        return ::fsync(fd) == 0;
    };
    const char* call = "";
    if (!fill(file.Get(), &call))
        return fail(call, errno);
    if (unnamed && !NameUnnamedFile(file.Get(), directory.Get(), name, tempName)) {
        // ENOENT: no /proc to name the file by, nor the privilege to link its descriptor (a
        // chroot, a sandbox): write it again, under a temporary name from the start.
        if (errno != ENOENT)
            return fail("link", errno);
        file.Reset(CreateNamedFile(directory.Get(), name, tempName));
        if (file.Get() < 0)
            return fail("open", errno);
        if (!fill(file.Get(), &call))
            return fail(call, errno);
    }
    if (file.Close() != 0)
        return fail("close", errno);
    if (::renameat(directory.Get(), tempName.c_str(), directory.Get(), name.c_str()) != 0)
        return fail("rename", errno);
    // The rename is on the disk only once the directory is; EINVAL: a file system that cannot.
    if (::fsync(directory.Get()) != 0 && errno != EINVAL)
        return report.System("fsync", errno);
    return true;
}

} // namespace

bool ReplaceFileContents(const char* path, std::string_view contents, std::string* error, CFileFailure* failure)
{
    CReport report;
    if (Replace(path, contents, report))
        return true;
    if (error != nullptr)
        *error = report.reason;
    if (failure != nullptr)
        *failure = report.failure;
    return false;
}

bool CanReplaceFile(const char* path, std::string* error, CFileFailure* failure)
{
    CReport report;
    CTarget target;
    if (FindTarget(path, target, report)) {
        // The new file is made in the directory: this process must be able to write there.
        if (::faccessat(target.directory.Get(), ".", W_OK | X_OK, AT_EACCESS) == 0)
            return true;
        report.System("access", errno);
    }
    if (error != nullptr)
        *error = report.reason;
    if (failure != nullptr)
        *failure = report.failure;
    return false;
}

void UseUnnamedTemporaryFiles(bool enabled) { g_useUnnamed.store(enabled); }

} // namespace tarlo
