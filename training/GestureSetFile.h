// The gesture set file, gestures.txt: the gestures the next training run gives the network, one
// name per line in output order (the text form of gesture/GestureSet.h). A missing file is the
// default set. Every change rewrites the whole file through ReplaceFileContents, so a kill or a
// full disk leaves the old file or the new one, whole.
#pragma once

#include "fileio/FileReplace.h"
#include "gesture/GestureSet.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tarlo {

// The gesture set file of the desktop program, relative to the working directory.
inline constexpr const char* kGestureSetFileName = "gestures.txt";
// 256 names of 40 bytes leave ample room for comments within this.
inline constexpr std::size_t kMaxGestureSetFileBytes = 1u << 20;

// Why a gesture set file could not be read or changed, for callers that word their own message.
struct CGestureSetFailure {
    enum class EKind {
        None,
        File,         // reading or replacing the file failed: see file
        TooLarge,     // the file holds size bytes, more than kMaxGestureSetFileBytes
        Parse,        // a line is wrong, or the set too small: see parse
        NotInSet,     // removing: name is in no line of the set
        LastGestures, // removing name would leave fewer than kMinGestureCount gestures
    };
    EKind kind = EKind::None;
    CFileFailure file;
    CGestureSetError parse; // adding a name: its problem, with the line it would take
    unsigned long long size = 0;
    std::string name;
};

// Reads the set from the file at path. A missing file is the default set (true, *missing true).
// Anything else that is not a readable regular file of a valid set is refused, with *error
// naming the file ("gestures.txt: line 3, column 7: ..."), and set is left as it was.
bool ReadGestureSetFile(const char* path, CGestureSet& set, bool* missing = nullptr, std::string* error = nullptr,
                        CGestureSetFailure* failure = nullptr);

// Makes the file hold exactly set, one name per line.
bool WriteGestureSetFile(const char* path, const CGestureSet& set, std::string* error = nullptr,
                         CGestureSetFailure* failure = nullptr);

// Appends the line `name` to the file: the name must follow the naming rule and be in no line
// yet. A missing file is first given the 29 built-ins in class order, so that nothing else
// changes. The lines already there stay byte for byte. *result: the set afterwards.
bool AddGestureToFile(const char* path, std::string_view name, CGestureSet* result = nullptr,
                      std::string* error = nullptr, CGestureSetFailure* failure = nullptr);

// Removes the line naming `name` (a built-in is then out of the set, a new gesture forgotten:
// its examples are the caller's to remove). A missing file counts as the 29 built-ins. Refused,
// the file unchanged, when no line names it or when fewer than 2 gestures would be left.
bool RemoveGestureFromFile(const char* path, std::string_view name, CGestureSet* result = nullptr,
                           std::string* error = nullptr, CGestureSetFailure* failure = nullptr);

} // namespace tarlo
