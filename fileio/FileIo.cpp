/*
 * Opens, examines and reads files through POSIX calls, recording a failed call's name and errno in
 * a CFileFailure that SystemCallFailure can later put into words. SameFile and PathIsTaken record
 * no failure and fold it into their answer instead.
 */
#include "fileio/FileIo.h"

#include <cstring>
#include <fcntl.h>

namespace tarlo {

std::string SystemCallFailure(const CFileFailure& failure)
{
    if (failure.kind != CFileFailure::EKind::System)
        return "";
    return std::string(failure.call) + ": " + std::strerror(failure.systemError);
}

namespace fileio {

namespace {

// Returns false in every case, so a caller can record the failure and return in one statement.
bool SystemFailure(CFileFailure& failure, const char* call, int code)
{
    failure.kind = CFileFailure::EKind::System;
    failure.call = call;
    failure.systemError = code;
    return false;
}

} // namespace

bool OpenRegularFile(const char* path, CFileDescriptor& file, struct stat& info, CFileFailure& failure)
{
    // Non-blocking, so that opening a FIFO returns at once; it is refused just below.
    file.Reset(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return SystemFailure(failure, "open", errno);
    // Examining the open descriptor rather than the path ties the check to the very file that will
    // be read, even if the path is renamed meanwhile.
    if (::fstat(file.Get(), &info) != 0) {
        // Saved first, because the close inside Reset may change errno.
        const int code = errno;
        file.Reset(-1);
        return SystemFailure(failure, "fstat", code);
    }
    if (!S_ISREG(info.st_mode)) {
        file.Reset(-1);
        failure.kind = CFileFailure::EKind::NotRegularFile;
        failure.directory = S_ISDIR(info.st_mode);
        return false;
    }
    return true;
}

bool Examine(const char* path, struct stat& info, CFileFailure& failure)
{
    return ::stat(path, &info) == 0 || SystemFailure(failure, "stat", errno);
}

bool SameFile(const char* a, const char* b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool PathIsTaken(const char* path)
{
    struct stat info {};
    return ::lstat(path, &info) == 0 || errno != ENOENT;
}

std::FILE* OpenStream(const char* path, CFileFailure& failure)
{
    std::FILE* stream = std::fopen(path, "r");
    if (stream == nullptr)
        SystemFailure(failure, "fopen", errno);
    return stream;
}

bool ReadToEnd(int fd, std::size_t limit, std::string& text, CFileFailure& failure)
{
    char buffer[1 << 16];
    // A text of exactly limit bytes gets one more read: starting empty with limit 10, a 10-byte
    // file ends on a read of 0, while an 11-byte file leaves 11 bytes, which shows the caller it
    // is too long.
    while (text.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SystemFailure(failure, "read", errno);
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

} // namespace fileio

} // namespace tarlo
