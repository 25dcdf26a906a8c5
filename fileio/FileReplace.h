// Replacing a file's whole contents so that, whatever happens (a failed write, a full disk, a
// kill at any moment, a power cut after success), the file holds either its old contents or the
// new ones, never a mixture, and nothing else of it changes. Used for every file Tarlo rewrites:
// the weights file and the examples file. Standard library and POSIX (Linux) only.
#pragma once

#include "fileio/FileFailure.h"

#include <string>
#include <string_view>

namespace tarlo {

// Makes the file at path hold exactly `contents`. Returns true once the new contents are in
// place and flushed to the disk, the directory entry included; false with the reason in *error
// (English, without the path: "a device, not a regular file", "Permission denied") and in
// *failure (which names the failing call too), and then the file is exactly as it was, except after a failure to flush
// the directory itself: the new contents are then in place but might not survive a power cut.
//
// - Only a regular file, or a name that does not exist yet (its directory must), is replaced.
//   Anything else (directory, device, FIFO, socket) is refused and left untouched.
// - A symbolic link is followed, link after link: the file it leads to gets the contents and
//   the links stay. A link that leads to nothing creates the file it names.
// - A file whose owner may not write it (no owner write bit, as in 0444) is refused, even for
//   root; other users' files are refused when this process may not write them.
// - The new file keeps the old one's permission bits and, where this process may set them (root),
//   its owner and group; a new file gets 0666 less the umask. Extended attributes and ACLs are
//   not carried over.
// - The new contents go to a new file in the same directory, which is renamed over the old one
//   once written and flushed, so other hard links to the old file keep the old contents: a
//   replacement breaks hard links.
// - The new file is created without a name (O_TMPFILE) and named only for the instant before
//   the rename; where the file system cannot do that, it is written under a temporary name.
//   Either way its name is ".<start of the file name>.<16 hex digits>.<pid>-<n>.tmp", under 70
//   bytes whatever the file name's length, and each replacement first removes those left in
//   that directory for the same file by processes that no longer run (killed mid-save).
// - Safe against other processes saving the same file at once (the last rename wins); calls
//   from several threads of one process are serialised.
bool ReplaceFileContents(const char* path, std::string_view contents, std::string* error = nullptr,
                         CFileFailure* failure = nullptr);

// Whether ReplaceFileContents(path, ...) would get as far as writing: the same checks of the
// links, of the file's kind and mode, of this process's permission on the file and its
// directory, with the same reasons, and nothing changed. For a caller replacing two files that
// must not be left one new and one old by a refusal. True promises nothing about the write itself
// (the disk may fill up).
bool CanReplaceFile(const char* path, std::string* error = nullptr, CFileFailure* failure = nullptr);

// For tests: false makes replacements write under a temporary name, as on a file system without
// O_TMPFILE; true (the default) tries O_TMPFILE first.
void UseUnnamedTemporaryFiles(bool enabled);

} // namespace tarlo
