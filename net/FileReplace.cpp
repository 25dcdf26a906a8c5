// A replacement: the new contents go to a temporary file beside the target, are flushed, and
// the temporary file is renamed over the target; then the directory is flushed.
#include "net/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tarlo {

namespace {

// Takes the code as a value, so callers can save errno before their cleanup calls change it.
bool Fail(int code, std::string* error, CFileFailure* failure)
{
    if (error != nullptr)
        *error = std::strerror(code);
    if (failure != nullptr) {
        *failure = CFileFailure{};
        failure->kind = CFileFailure::EKind::System;
        failure->systemError = code;
    }
    return false;
}

bool WriteAll(int fd, std::string_view contents)
{
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done; an interrupted call is
    // simply repeated.
    while (done < contents.size()) {
        const ssize_t put = ::write(fd, contents.data() + done, contents.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write of 0 bytes sets no errno, so EIO is supplied for the caller to report.
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

bool ReplaceFileContents(const char* path, std::string_view contents, std::string* error, CFileFailure* failure)
{
    struct stat info {};
    mode_t mode = 0666;
    if (::stat(path, &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            if (error != nullptr)
                *error = S_ISDIR(info.st_mode) ? "a directory, not a regular file" : "not a regular file";
            if (failure != nullptr) {
                *failure = CFileFailure{};
                failure->kind = CFileFailure::EKind::NotRegularFile;
                failure->directory = S_ISDIR(info.st_mode);
            }
            return false;
        }
        // An existing target hands its permission bits on to the new file.
        mode = info.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once; a mask of 022 gives
        // mode 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // Same directory, hence same file system, as rename requires. mkstemp creates the file with
    // owner access only, so the mode is set afterwards.
    std::string temporary = std::string(path) + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return Fail(errno, error, failure);
    ::fchmod(fd, mode);
    // Flushed before the rename, so that the target's name does not reach the disk ahead of its
    // contents.
    if (!WriteAll(fd, contents) || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return Fail(code, error, failure);
    }
    // A failed close skips the rename and leaves the old target in place.
    if (::close(fd) != 0 || std::rename(temporary.c_str(), path) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return Fail(code, error, failure);
    }
    std::string directory = path;
    const std::size_t slash = directory.rfind('/');
    // "a/b" gives "a", "/b" gives "/" and "b" gives ".".
    directory = slash == std::string::npos ? "." : directory.substr(0, slash == 0 ? 1 : slash);
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    // The target is already replaced here, so a failed directory flush does not change the result.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void UseUnnamedTemporaryFiles(bool enabled)
{
    (void)enabled;
}

} // namespace tarlo
