/*
 * Reads a whole regular file into a string, up to a byte limit, and returns the outcome as data
 * rather than throwing its own errors. The path is opened once, and type, size and contents are
 * all taken from that one descriptor, so a rename in between cannot swap the file. The limit is
 * tested against the reported size first, then again on each chunk.
 */
#include "training/TextFile.h"

#include "net/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarlo {

namespace {

using EKind = CTextFileResult::EKind;

CTextFileResult SystemFailure(int code)
{
    CTextFileResult result;
    result.kind = EKind::Failed;
    result.file.kind = CFileFailure::EKind::System;
    result.file.systemError = code;
    result.reason = std::strerror(code);
    return result;
}

CTextFileResult TooLarge(unsigned long long size)
{
    CTextFileResult result;
    result.kind = EKind::TooLarge;
    result.size = size;
    return result;
}

} // namespace

CTextFileResult ReadTextFile(const char* path, std::size_t maxBytes, std::string& text)
{
    // Failures before the first read leave text empty; a later one leaves the chunks already
    // appended, so go by the result's kind.
    text.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer before fstat can refuse it.
    fileio::CFileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) {
        // A missing file gets its own kind, so callers can tell it from an unreadable one.
        if (errno == ENOENT)
            return CTextFileResult{EKind::Missing, {}, {}, 0};
        return SystemFailure(errno);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return SystemFailure(errno);
    if (!S_ISREG(info.st_mode)) {
        CTextFileResult result;
        result.kind = EKind::Failed;
        result.file.kind = CFileFailure::EKind::NotRegularFile;
        result.file.directory = S_ISDIR(info.st_mode);
        result.reason = S_ISDIR(info.st_mode) ? "a directory, not a regular file" : "not a regular file";
        return result;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        return TooLarge(static_cast<unsigned long long>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SystemFailure(errno);
        if (got == 0)
            break;
        // With maxBytes 100, 90 bytes held and 20 more read, this reports 110: the size reached,
        // not necessarily the file's full size.
        if (text.size() + static_cast<std::size_t>(got) > maxBytes) // it grew meanwhile
            return TooLarge(text.size() + static_cast<std::size_t>(got));
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return CTextFileResult{};
}

} // namespace tarlo
