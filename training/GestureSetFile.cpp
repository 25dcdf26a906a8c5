/*
 * Loads, rewrites and edits a gesture set kept as lines of text. Adding and removing work on the
 * text rather than on the parsed set, so that the other lines keep their bytes: ReadSet gives both
 * forms, the edit changes the text, a second parse gives the set that text now holds, and Replace
 * writes it. The checks come before Replace, so a refused edit leaves the file alone. Refusals end
 * in Report, which fills the caller's optional outputs.
 */
#include "training/GestureSetFile.h"

#include "fileio/TextFile.h"
#include "gesture/TextLines.h"

namespace tarlo {

namespace {

using EKind = CGestureSetFailure::EKind;

// fileReason is used for the File kind alone. The other kinds are worded from the failure's own
// fields, so those must be filled before the call.
std::string Describe(const CGestureSetFailure& failure, const std::string& fileReason)
{
    switch (failure.kind) {
    case EKind::None:
        return "";
    case EKind::File:
        return fileReason;
    case EKind::TooLarge:
        return std::to_string(failure.size) + " bytes, more than the " + std::to_string(kMaxGestureSetFileBytes) +
               " a gesture set file may hold";
    case EKind::Parse:
        return GestureSetErrorText(failure.parse);
    case EKind::NotInSet:
        return "no line names the gesture '" + failure.name + "'";
    case EKind::LastGestures:
        return "the set needs at least " + std::to_string(kMinGestureCount) + " gestures, '" + failure.name +
               "' cannot go";
    }
    return "";
}

// Returns false in every case, so that a caller can refuse with a single return statement. Either
// output may be null.
bool Report(const CGestureSetFailure& failure, const std::string& fileReason, const char* path, std::string* error,
            CGestureSetFailure* out)
{
    if (error != nullptr)
        *error = std::string(path) + ": " + Describe(failure, fileReason);
    if (out != nullptr)
        *out = failure;
    return false;
}

// The file's text and the set it holds; a missing file gives the default set's text.
bool ReadSet(const char* path, std::string& text, CGestureSet& set, bool* missing, std::string* error,
             CGestureSetFailure* out)
{
    const CTextFileResult read = ReadTextFile(path, kMaxGestureSetFileBytes, text);
    if (missing != nullptr)
        *missing = read.kind == CTextFileResult::EKind::Missing;
    CGestureSetFailure failure;
    switch (read.kind) {
    // The text is filled as well as the set, because an edit works on the text. Left empty, adding
    // one name to a missing file would write a file of that name alone.
    case CTextFileResult::EKind::Missing:
        set = CGestureSet();
        text = GestureSetText(set);
        return true;
    case CTextFileResult::EKind::Failed:
        failure.kind = EKind::File;
        failure.file = read.file;
        return Report(failure, read.reason, path, error, out);
    case CTextFileResult::EKind::TooLarge:
        failure.kind = EKind::TooLarge;
        failure.size = read.size;
        return Report(failure, "", path, error, out);
    case CTextFileResult::EKind::Read:
        break;
    }
    // Parsed into a local first, so that a faulty file leaves the caller's set as it was.
    CGestureSet parsed;
    if (!ParseGestureSet(text, parsed, nullptr, &failure.parse)) {
        failure.kind = EKind::Parse;
        return Report(failure, "", path, error, out);
    }
    set = std::move(parsed);
    return true;
}

// Replaces the file with text, which holds result.
bool Replace(const char* path, const std::string& text, const CGestureSet& set, CGestureSet* result, std::string* error,
             CGestureSetFailure* out)
{
    CGestureSetFailure failure;
    std::string reason;
    if (!ReplaceFileContents(path, text, &reason, &failure.file)) {
        failure.kind = EKind::File;
        return Report(failure, reason, path, error, out);
    }
    // Set only once the file is replaced, so the caller never takes over a set that was not
    // written.
    if (result != nullptr)
        *result = set;
    return true;
}

long LineCount(std::string_view text)
{
    long lines = 0;
    ForEachTextLine(text, [&](const CTextLine&) {
        ++lines;
        return true;
    });
    return lines;
}

} // namespace

bool ReadGestureSetFile(const char* path, CGestureSet& set, bool* missing, std::string* error,
                        CGestureSetFailure* failure)
{
    std::string text;
    return ReadSet(path, text, set, missing, error, failure);
}

bool WriteGestureSetFile(const char* path, const CGestureSet& set, std::string* error, CGestureSetFailure* failure)
{
    return Replace(path, GestureSetText(set), set, nullptr, error, failure);
}

bool AddGestureToFile(const char* path, std::string_view name, CGestureSet* result, std::string* error,
                      CGestureSetFailure* failure)
{
    std::string text;
    CGestureSet set;
    if (!ReadSet(path, text, set, nullptr, error, failure))
        return false;
    // Without this, adding "wave" after an unended last line "circle" would give the single line
    // "circlewave".
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        text += '\n'; // the last line keeps its own, unended, text
    // Checked alone first: a line feed or a leading '#' would make other lines than this one.
    CGestureSetFailure refused;
    // The kind is set once for both refusals below, the bad name and the failed parse.
    refused.kind = EKind::Parse;
    refused.parse.name = CheckGestureName(name);
    if (!refused.parse.name.ok) {
        refused.parse.kind = CGestureSetError::EKind::BadName;
        refused.parse.line = LineCount(text) + 1;
        refused.parse.column = static_cast<long>(refused.parse.name.at) + 1;
        // Cut to the longest allowed name, so that an overlong argument does not swell the
        // message.
        refused.parse.text = std::string(name.substr(0, kMaxGestureNameBytes));
        return Report(refused, "", path, error, failure);
    }
    text.append(name).append(1, '\n');
    CGestureSet grown;
    // The whole text is parsed again, since the name check above knows nothing of the other lines.
    // It also makes grown the set of exactly the text about to be written.
    if (!ParseGestureSet(text, grown, nullptr, &refused.parse)) // a duplicate, or the 257th
        return Report(refused, "", path, error, failure);
    return Replace(path, text, grown, result, error, failure);
}

bool RemoveGestureFromFile(const char* path, std::string_view name, CGestureSet* result, std::string* error,
                           CGestureSetFailure* failure)
{
    std::string text;
    CGestureSet set;
    if (!ReadSet(path, text, set, nullptr, error, failure))
        return false;
    CGestureSetFailure refused;
    refused.name = std::string(name);
    // Tested before the count, so an unknown name is reported as such even when the set is already
    // at its minimum.
    if (set.IndexOf(name) < 0) {
        refused.kind = EKind::NotInSet;
        return Report(refused, "", path, error, failure);
    }
    // At the minimum of 2 nothing may go; a set of 3 may shrink to 2.
    if (set.Count() <= kMinGestureCount) {
        refused.kind = EKind::LastGestures;
        return Report(refused, "", path, error, failure);
    }
    // Rebuilds the text from its preamble and the lines that stay. Each is copied by its range in
    // the original text, not from line.text, so its bytes do not change. A line that is not
    // content is kept whatever it says.
    std::string kept(TextPreamble(text));
    ForEachTextLine(text, [&](const CTextLine& line) {
        if (!(IsContentLine(line.text) && line.text == name))
            kept.append(text, line.begin, line.end - line.begin);
        return true;
    });
    CGestureSet shrunk;
    const bool parsed = ParseGestureSet(kept, shrunk);
    (void)parsed; // a valid set less one of its names, still 2 or more
    return Replace(path, kept, shrunk, result, error, failure);
}

} // namespace tarlo
