/*
 * Reads one regular file into a string under a byte limit and sorts the outcome into read,
 * missing, failed or too large. The size known at opening decides whether reading starts at all,
 * and the length actually read is then held to the same limit.
 */
#include "fileio/TextFile.h"

#include "fileio/FileIo.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tarlo {

CTextFileResult ReadTextFile(const char* path, std::size_t maxBytes, std::string& text)
{
    using EKind = CTextFileResult::EKind;
    text.clear();
    CTextFileResult result;
    fileio::CFileDescriptor file;
    struct stat info {};
    if (!fileio::OpenRegularFile(path, file, info, result.file)) {
        // Only ENOENT counts as missing, and it is returned with no failure details; other errors,
        // such as EACCES, are reported as Failed.
        if (result.file.kind == CFileFailure::EKind::System && result.file.systemError == ENOENT)
            return CTextFileResult{EKind::Missing, {}, {}, 0};
        result.kind = EKind::Failed;
        // The kind, as for the weights: "a FIFO, not a regular file", "a device, ...".
        result.reason = result.file.kind == CFileFailure::EKind::NotRegularFile
                            ? fileio::FileKindProblem(info.st_mode)
                            : std::strerror(result.file.systemError);
        return result;
    }
    result.size = static_cast<unsigned long long>(info.st_size);
    if (result.size <= maxBytes) {
        if (!fileio::ReadToEnd(file.Get(), maxBytes, text, result.file)) {
            result.kind = EKind::Failed;
            result.reason = std::strerror(result.file.systemError);
            return result;
        }
        result.size = text.size(); // it may have grown meanwhile
    }
    if (result.size > maxBytes) {
        // Drops whatever was read, so a caller never gets part of an oversized file.
        text.clear();
        result.kind = EKind::TooLarge;
        return result;
    }
    return CTextFileResult{};
}

} // namespace tarlo
