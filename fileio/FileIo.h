// Small POSIX helpers shared by every file Tarlo reads and writes: a descriptor closed on every
// way out, opening a regular file for reading, whole reads and writes that retry after signals,
// and the words for a file that is not a regular one. Standard library and POSIX only.
#pragma once

#include "fileio/FileFailure.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tarlo::fileio {

// Closes its descriptor on every path out of a scope; -1 holds none.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd = -1) : m_fd(fd) {}
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }
    void Reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now and reports the result, which matters after writing. Not retried on EINTR:
    // on Linux the descriptor is gone whatever close returns.
    int Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd);
    }

private:
    int m_fd;
};

// Opens the file at path for reading, without blocking on a FIFO and without making a terminal
// the controlling one, and fills info. False, with file holding nothing, when open or fstat fails
// (failure: System, its call and errno) or when the file is no regular file (failure:
// NotRegularFile, directory set; info still tells its kind).
bool OpenRegularFile(const char* path, CFileDescriptor& file, struct stat& info, CFileFailure& failure);

// What is at path, a symbolic link followed (stat): false, with failure System ("stat", errno),
// when nothing is there or it cannot be looked at.
bool Examine(const char* path, struct stat& info, CFileFailure& failure);
// Whether a and b are one file (the same device and inode); false when either cannot be examined.
bool SameFile(const char* a, const char* b);
// Whether anything is at path, a dangling symbolic link included: true unless lstat finds nothing
// there (ENOENT), so that a path that cannot be looked at counts as taken.
bool PathIsTaken(const char* path);
// Opens the file at path for reading as a C stream; null, with failure System ("fopen", errno),
// when it cannot be.
std::FILE* OpenStream(const char* path, CFileFailure& failure);

// Appends what remains of fd to text until the file ends or text holds more than limit bytes
// (it may then hold up to 64 KiB more; the caller refuses it). False with failure System ("read")
// when a read fails.
bool ReadToEnd(int fd, std::size_t limit, std::string& text, CFileFailure& failure);

// Reads exactly size bytes unless the file ends first; returns the count read, or -1 (errno set).
inline ssize_t ReadFully(int fd, unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Writes all size bytes; false with errno set otherwise (EIO for a write that made no progress).
inline bool WriteFully(int fd, const unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, buffer + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Why a file of this kind is no weights or examples file, or "" for a regular file.
inline const char* FileKindProblem(mode_t mode)
{
    if (S_ISREG(mode))
        return "";
    if (S_ISDIR(mode))
        return "a directory, not a regular file";
    if (S_ISFIFO(mode))
        return "a FIFO, not a regular file";
    if (S_ISSOCK(mode))
        return "a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, not a regular file";
    return "not a regular file";
}

} // namespace tarlo::fileio
