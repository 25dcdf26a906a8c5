// CFileFailure: why a file could not be read or replaced, field by field, for callers that word
// their own message (the desktop program's is French). It names the system call that failed as
// well as its errno. Standard library only.
#pragma once

#include <string>

namespace tarlo {

struct CFileFailure {
    enum class EKind {
        None,           // nothing failed
        System,         // a system call failed: call names it, systemError holds its errno
        NotRegularFile, // the path names no regular file: a directory (directory is true), a
                        // device, a FIFO, a socket; a symbolic link counts as what it points to
        TooShort,       // load: the file holds size bytes, fewer than the expected ones
        NotWritable,    // save: the file's owner may not write it (permissions holds its mode
                        // bits, e.g. 0444); refused for root too, who could
    };
    EKind kind = EKind::None;
    const char* call = ""; // System: the call that failed, as "open", "write", "fsync", "rename"
    int systemError = 0;
    bool directory = false;
    unsigned long long size = 0;
    unsigned long long expected = 0;
    unsigned permissions = 0;
};

// A System failure as "<call>: <system reason>", e.g. "rename: No space left on device"; for
// any other kind, "".
std::string SystemCallFailure(const CFileFailure& failure);

} // namespace tarlo
