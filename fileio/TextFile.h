// Reading a whole plain-text file of bounded size (the gesture set, the examples), so that a
// wrong file can neither take all memory nor block: only a regular file is read.
#pragma once

#include "fileio/FileFailure.h"

#include <cstddef>
#include <string>

namespace tarlo {

struct CTextFileResult {
    enum class EKind {
        Read,     // text holds the whole file
        Missing,  // no such file: text empty
        Failed,   // file and reason say why (not a regular file, a system error)
        TooLarge, // size bytes, more than the bound
    };
    EKind kind = EKind::Read;
    CFileFailure file;
    std::string reason; // English, without the path
    unsigned long long size = 0;
};

// Reads the file at path into text, at most maxBytes of it.
CTextFileResult ReadTextFile(const char* path, std::size_t maxBytes, std::string& text);

} // namespace tarlo
