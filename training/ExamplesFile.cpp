// Reading, checking and changing the examples file. Reading takes the whole file (bounded) and
// checks it line by line; every change rewrites the whole file through ReplaceFileContents, so a
// kill or a full disk leaves the old lines in place.
#include "training/ExamplesFile.h"

#include "fileio/FileIo.h"
#include "fileio/FileReplace.h"
#include "fileio/TextFile.h"
#include "gesture/GestureTables.h"
#include "gesture/PointText.h"
#include "gesture/TextLines.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

namespace tarlo {

namespace {

using EKind = CExamplesFailure::EKind;

// An example line is anything but a blank line or a comment.
bool IsExampleLine(std::string_view line) { return IsContentLine(line); }

// The gesture name of a line: the text before its first tab.
std::string_view NameOf(std::string_view line) { return line.substr(0, line.find('\t')); }

// Takes one line apart and stops at its first problem, which goes into the caller's failure
// record; a line that passes leaves the record untouched. The parser holds only a view of the line
// and a reference to the record, so both must outlive it. Parse needs a gesture set to resolve the
// name, while CountNamedLines calls ParsePoints alone and needs none.
class CLineParser {
public:
    CLineParser(std::string_view line, long lineNumber, CExamplesFailure& failure)
        : m_line(line), m_lineNumber(lineNumber), m_failure(failure)
    {
    }

    // *skipped: the line names a built-in gesture that set leaves out (example left unfilled).
    bool Parse(const CGestureSet& set, CExample& example, bool* skipped)
    {
        // Without a tab the whole line is taken as the name, so the name is judged first: a lone
        // unknown word is reported as UnknownName, and only a known name alone gets as far as
        // NoPoints.
        const std::size_t tab = m_line.find('\t');
        const std::string_view name = m_line.substr(0, tab);
        example.gestureClass = set.IndexOf(name);
        *skipped = example.gestureClass < 0 && GestureClassOf(name) >= 0;
        // The points of a skipped line are not looked at, so a bad point there does not fail the
        // read.
        if (*skipped)
            return true;
        // A copy, because the example lives on after the text that the line views is gone.
        example.name = std::string(name);
        example.line = m_lineNumber;
        if (example.gestureClass < 0) {
            // Quoted in the message: a whole line's worth would drown it.
            constexpr std::size_t kQuoted = 40;
            m_failure.name = name.size() <= kQuoted ? std::string(name) : std::string(name.substr(0, kQuoted)) + "...";
            return Fail(EKind::UnknownName, 0);
        }
        return ParsePoints(tab, example);
    }

    // The points after the name, which ends at tab (npos: the line has none), stroke by stroke.
    bool ParsePoints(std::size_t tab, CExample& example)
    {
        // The column reported is one past the line's last character, where the tab was expected: a
        // line of 5 bytes gives column 6.
        if (tab == std::string_view::npos)
            return Fail(EKind::NoPoints, m_line.size());
        example.points.clear();
        example.breaks.clear();
        const std::size_t first = tab + 1;
        // Set to false by each failure below and never back to true, so it still tells the outcome
        // after the walk over the strokes has ended.
        bool good = true;
        std::size_t strokes = 0;
        ForEachStrokeText(m_line.substr(first), [&](std::string_view text, std::size_t offset) {
            // The walk sees only the part after the tab, so its offsets are moved by first to
            // become offsets in the whole line, which Fail turns into columns.
            const std::size_t at = first + offset;
            if (++strokes > kMaxGestureStrokes)
                return good = Fail(EKind::TooManyStrokes, at - 1); // at the separator
            // Each stroke after the first records the index of its first point: strokes of 3, 2
            // and 4 points give breaks 3 and 5. It must run before this stroke's points are added.
            if (strokes > 1)
                example.breaks.push_back(static_cast<std::uint32_t>(example.points.size()));
            const std::size_t before = example.points.size();
            CTextSource points(text);
            // The limit passed is what the earlier strokes left over, so kMaxExamplePoints bounds
            // the whole gesture and not each stroke.
            const CPointTextResult read = ReadPoints(
                points, [&](CPoint point) { example.points.push_back(point); }, kMaxExamplePoints - before);
            switch (read.result) {
            case EPointText::Ok:
                break;
            case EPointText::BadPoint:
                return good = Fail(EKind::BadPoint, at + read.offset);
            case EPointText::OutOfRange:
                return good = Fail(EKind::OutOfRange, at + read.offset);
            case EPointText::TooManyPoints:
                return good = Fail(EKind::TooManyPoints, at + read.offset);
            }
            // Text shorter than everything after the tab means that a separator follows or
            // precedes it. An empty stroke next to a '|' is therefore refused here, even as the
            // first one, while a line with no separator and no points falls through to
            // TooFewPoints.
            if (example.points.size() == before && (strokes > 1 || text.size() < m_line.size() - first))
                return good = Fail(EKind::EmptyStroke, at + text.size());
            return true;
        });
        if (!good)
            return false;
        // The minimum counts the points of all strokes together, so two strokes of one point each
        // are enough.
        if (example.points.size() < 2)
            return Fail(EKind::TooFewPoints, m_line.size());
        return true;
    }

private:
    // offset: 0-based in the line; the failure holds its 1-based column.
    bool Fail(EKind kind, std::size_t offset)
    {
        m_failure.kind = kind;
        m_failure.line = m_lineNumber;
        m_failure.column = static_cast<long>(offset) + 1;
        return false;
    }

    std::string_view m_line;
    long m_lineNumber;
    CExamplesFailure& m_failure;
};

// Builds the reason without the path, which Report puts in front. Only the kinds tied to a place
// in a line use the line and column prefix; fileReason matters for File alone, whose wording comes
// from the file functions.
std::string Describe(const CExamplesFailure& failure, const std::string& fileReason)
{
    const std::string where =
        "line " + std::to_string(failure.line) + ", column " + std::to_string(failure.column) + ": ";
    // There is no default label, so compilers that check enum switches can point out a new kind
    // that has no text yet.
    switch (failure.kind) {
    case EKind::None:
        return "";
    case EKind::File:
        return fileReason;
    case EKind::TooLarge:
        return std::to_string(failure.size) + " bytes, more than the " + std::to_string(kMaxExamplesFileBytes) +
               " an examples file may hold";
    case EKind::Full:
        return "it already holds the " + std::to_string(kMaxExamples) +
               " examples a file may hold; forget some to make room";
    case EKind::WouldBeTooLarge:
        return "the example would bring it to " + std::to_string(failure.size) + " bytes, more than the " +
               std::to_string(kMaxExamplesFileBytes) + " an examples file may hold; forget some to make room";
    case EKind::TooManyExamples:
        return "line " + std::to_string(failure.line) + ": more than " + std::to_string(kMaxExamples) + " examples";
    case EKind::UnknownName:
        return where + "unknown gesture name '" + failure.name + "'";
    case EKind::NoPoints:
        return where + "expected a tab and the points after the gesture name";
    case EKind::BadPoint:
        return where + PointTextProblem(EPointText::BadPoint);
    case EKind::OutOfRange:
        return where + PointTextProblem(EPointText::OutOfRange);
    case EKind::TooFewPoints:
        return where + "an example needs at least 2 points";
    case EKind::TooManyPoints:
        return where + "more than " + std::to_string(kMaxExamplePoints) + " points";
    case EKind::TooManyStrokes:
        return where + "more than " + std::to_string(kMaxGestureStrokes) + " strokes";
    case EKind::EmptyStroke:
        return where + "a stroke between '|' needs at least 1 point";
    case EKind::NoExample:
        return "it holds no example";
    case EKind::Changed:
        return "line " + std::to_string(failure.line) + " is no longer an example of '" + failure.name + "'";
    }
    return "";
}

// Fills the caller's error and failure (either may be null) and returns false.
bool Report(const CExamplesFailure& failure, const std::string& fileReason, const char* path, std::string* error,
            CExamplesFailure* out)
{
    // A null path leaves the reason bare. ParseExamples uses this because it knows only text;
    // ReadExamplesFile then adds the path itself, so it appears once.
    if (error != nullptr) {
        const std::string reason = Describe(failure, fileReason);
        *error = path != nullptr ? std::string(path) + ": " + reason : reason;
    }
    if (out != nullptr)
        *out = failure;
    return false;
}

// The whole file at path into text, at most maxBytes of it. A missing file gives *missing = true
// and an empty text.
bool ReadText(const char* path, std::string& text, bool* missing, std::string* error, CExamplesFailure* out,
              std::size_t maxBytes = kMaxExamplesFileBytes)
{
    const CTextFileResult read = ReadTextFile(path, maxBytes, text);
    *missing = read.kind == CTextFileResult::EKind::Missing;
    // A missing file is a success, and callers go on with no lines: adding starts from an empty
    // text, removing the last example reports NoExample, and removing all examples of a name drops
    // none.
    if (read.kind == CTextFileResult::EKind::Read || *missing)
        return true;
    CExamplesFailure failure;
    failure.kind = read.kind == CTextFileResult::EKind::TooLarge ? EKind::TooLarge : EKind::File;
    failure.file = read.file;
    failure.size = read.size;
    return Report(failure, read.reason, path, error, out);
}

// The examples a file holds by count: its lines that are neither blank nor comments.
std::size_t ExampleLineCount(std::string_view text)
{
    // Lines of any gesture count, unreadable ones too. ParseExamples leaves skipped lines out of
    // its own count, so AppendExample can find a file full that ParseExamples would still accept.
    std::size_t count = 0;
    ForEachTextLine(text, [&](const CTextLine& line) {
        count += IsExampleLine(line.text);
        return true;
    });
    return count;
}

// Turns a failed write into a File failure. The functions that change the file fill their name and
// count outputs only after this returns true, so those outputs describe what was saved.
bool Replace(const char* path, std::string_view text, std::string* error, CExamplesFailure* out)
{
    CExamplesFailure failure;
    std::string reason;
    if (ReplaceFileContents(path, text, &reason, &failure.file))
        return true;
    failure.kind = EKind::File;
    return Report(failure, reason, path, error, out);
}

} // namespace

// The match is exact, including case, and the result is the index in GestureNames. CLineParser
// uses the -1 to tell an unknown name from a built-in one that the set leaves out.
int GestureClassOf(std::string_view name)
{
    for (int c = 0; c < kClassCount; ++c) {
        if (name == GestureNames[c])
            return c;
    }
    return -1;
}

bool ParseExamples(std::string_view text, std::vector<CExample>& examples, std::string* error,
                   CExamplesFailure* failure)
{
    return ParseExamples(text, CGestureSet(), examples, error, failure);
}

// Stops at the first bad line. The examples read before it stay in the vector on failure, so
// callers must go by the return value and not by whether the vector is empty.
bool ParseExamples(std::string_view text, const CGestureSet& set, std::vector<CExample>& examples, std::string* error,
                   CExamplesFailure* failure)
{
    examples.clear();
    CExamplesFailure found;
    long lineNumber = 0;
    ForEachTextLine(text, [&](const CTextLine& line) {
        // Blank lines and comments are counted too, so the number matches the line in the file and
        // can later be handed to RemoveExampleLine.
        ++lineNumber;
        if (!IsExampleLine(line.text))
            return true;
        // Tested before the line is parsed: exactly kMaxExamples examples pass, and the next
        // example line fails whatever it holds, even one that would be skipped.
        if (examples.size() == kMaxExamples) {
            found.kind = EKind::TooManyExamples;
            found.line = lineNumber;
            return false;
        }
        CExample example;
        bool skipped = false;
        if (!CLineParser(line.text, lineNumber, found).Parse(set, example, &skipped))
            return false;
        if (!skipped)
            examples.push_back(std::move(example));
        return true;
    });
    // Failures inside the walk, whether from the parser or from the limit, show only as a kind set
    // in found.
    if (found.kind != EKind::None)
        return Report(found, "", nullptr, error, failure);
    return true;
}

bool ReadExamplesFile(const char* path, std::vector<CExample>& examples, std::string* error, CExamplesFailure* failure)
{
    return ReadExamplesFile(path, CGestureSet(), examples, error, failure);
}

bool ReadExamplesFile(const char* path, const CGestureSet& set, std::vector<CExample>& examples, std::string* error,
                      CExamplesFailure* failure)
{
    examples.clear();
    std::string text;
    bool missing = false;
    if (!ReadText(path, text, &missing, error, failure))
        return false;
    std::string reason;
    if (!ParseExamples(text, set, examples, &reason, failure)) {
        if (error != nullptr)
            *error = std::string(path) + ": " + reason;
        return false;
    }
    return true;
}

// The class indexes GestureNames unchecked, so it must be a built-in one, from 0 to kClassCount -
// 1; a new gesture goes through the overloads that take a name.
std::string ExampleLine(int gestureClass, std::span<const CPoint> points)
{
    return ExampleLine(GestureNames[gestureClass], points);
}

std::string ExampleLine(std::string_view name, std::span<const CPoint> points)
{
    return ExampleLine(name, CStrokesView{points, {}});
}

// Writes the form that CLineParser reads: name, tab, strokes joined by a '|', line end. The name
// goes in as it is, so it must hold no tab or line end, since NameOf cuts at the first tab.
std::string ExampleLine(std::string_view name, const CStrokesView& gesture)
{
    std::string line(name);
    line += '\t';
    for (std::size_t i = 0; i < gesture.Count(); ++i) {
        if (i != 0)
            line += " | ";
        AppendPointText(line, gesture.Stroke(i));
    }
    line += '\n';
    return line;
}

std::size_t CountExamples(std::string_view text, int gestureClass)
{
    return CountExamples(text, GestureNames[gestureClass]);
}

namespace {

// The lines naming name, by whether their points read: what training takes, and what not.
struct CNamedLines {
    std::size_t usable = 0;
    std::size_t unreadable = 0;
};

// Compares the name as text and uses no set, so gestures outside the built-in ones are counted as
// well. A line that is the bare name without a tab counts as unreadable.
CNamedLines CountNamedLines(std::string_view text, std::string_view name)
{
    CNamedLines lines;
    long lineNumber = 0;
    ForEachTextLine(text, [&](const CTextLine& line) {
        ++lineNumber;
        if (!IsExampleLine(line.text) || NameOf(line.text) != name)
            return true;
        // Only the yes or no matters here; the details of the failure are dropped.
        CExamplesFailure ignored;
        CExample example;
        if (CLineParser(line.text, lineNumber, ignored).ParsePoints(line.text.find('\t'), example))
            ++lines.usable;
        else
            ++lines.unreadable;
        return true;
    });
    return lines;
}

// The examples of name left in text and its unreadable lines, for the callers that asked (either
// may be null).
void SetCounts(std::string_view text, std::string_view name, std::size_t* count, std::size_t* unreadable)
{
    const CNamedLines lines = CountNamedLines(text, name);
    if (count != nullptr)
        *count = lines.usable;
    if (unreadable != nullptr)
        *unreadable = lines.unreadable;
}

} // namespace

std::size_t CountExamples(std::string_view text, std::string_view name) { return CountNamedLines(text, name).usable; }

bool AppendExample(const char* path, int gestureClass, std::span<const CPoint> points, std::size_t* count,
                   std::string* error, CExamplesFailure* failure)
{
    return AppendExample(path, GestureNames[gestureClass], points, count, error, failure);
}

bool AppendExample(const char* path, std::string_view name, std::span<const CPoint> points, std::size_t* count,
                   std::string* error, CExamplesFailure* failure, std::size_t* unreadable)
{
    return AppendExample(path, name, CStrokesView{points, {}}, count, error, failure, unreadable);
}

// Works on the whole text in memory and writes once at the end, so a refusal for either limit
// leaves the file untouched. The gesture's own point and stroke counts are not tested here; the
// caller must keep them within what ParsePoints accepts.
bool AppendExample(const char* path, std::string_view name, const CStrokesView& gesture, std::size_t* count,
                   std::string* error, CExamplesFailure* failure, std::size_t* unreadable)
{
    std::string text;
    bool missing = false;
    if (!ReadText(path, text, &missing, error, failure))
        return false;
    CExamplesFailure full;
    // Counted before the new line is added, so a file that holds exactly kMaxExamples has no room
    // left.
    if (ExampleLineCount(text) >= kMaxExamples) {
        full.kind = EKind::Full;
        return Report(full, "", path, error, failure);
    }
    // Without a line end the new name would run on into the last line's points and spoil both
    // examples. The test for an empty text comes first because back() needs at least one
    // character.
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        text += '\n'; // the last line keeps its own, unended, text
    text += ExampleLine(name, gesture);
    // The same bound that ReadText applies by default, so a file saved here can be read again;
    // exactly kMaxExamplesFileBytes still passes.
    if (text.size() > kMaxExamplesFileBytes) {
        full.kind = EKind::WouldBeTooLarge;
        full.size = text.size();
        return Report(full, "", path, error, failure);
    }
    if (!Replace(path, text, error, failure))
        return false;
    // Counts in the text just written, which saves reading the file again and includes the new
    // example.
    SetCounts(text, name, count, unreadable);
    return true;
}

bool RemoveLastExample(const char* path, int* gestureClass, std::size_t* count, std::string* error,
                       CExamplesFailure* failure)
{
    std::string name;
    if (!RemoveLastExample(path, &name, count, error, failure))
        return false;
    const int removedClass = GestureClassOf(name);
    if (gestureClass != nullptr)
        *gestureClass = removedClass;
    // The call above counted what is left under the removed name, but this overload can only
    // report a class. For a gesture that is not built in, the caller gets class -1 and count 0,
    // although the line has been removed.
    if (count != nullptr && removedClass < 0)
        *count = 0;
    return true;
}

bool RemoveLastExample(const char* path, std::string* name, std::size_t* count, std::string* error,
                       CExamplesFailure* failure, std::size_t* unreadable)
{
    std::string text;
    bool missing = false;
    // Removal reads under a size bound of its own and does not check points, so an example that
    // training would refuse can still be taken out.
    if (!ReadText(path, text, &missing, error, failure, kMaxForgettableFileBytes))
        return false;
    CTextLine last;
    bool found = false;
    // Runs to the end of the text, so the last match wins; comments and blank lines after it are
    // passed over.
    ForEachTextLine(text, [&](const CTextLine& line) {
        if (IsExampleLine(line.text)) {
            last = line;
            found = true;
        }
        return true;
    });
    if (!found) {
        CExamplesFailure none;
        none.kind = EKind::NoExample;
        return Report(none, "", path, error, failure);
    }
    // Copied before the erase, which moves the bytes that last.text looks at.
    const std::string removed(NameOf(last.text));
    // Removes the same span that RemoveExamplesOf copies for a line it keeps; everything around
    // it, comments included, stays byte for byte.
    text.erase(last.begin, last.end - last.begin);
    if (!Replace(path, text, error, failure))
        return false;
    if (name != nullptr)
        *name = removed;
    SetCounts(text, removed, count, unreadable);
    return true;
}

// The line number and name come from an earlier reading, and the file may have changed since. The
// line goes only if it is still an example of that name; otherwise the result is Changed and
// nothing is written.
bool RemoveExampleLine(const char* path, long line, std::string_view name, std::size_t* count, std::string* error,
                       CExamplesFailure* failure)
{
    std::string text;
    bool missing = false;
    if (!ReadText(path, text, &missing, error, failure, kMaxForgettableFileBytes))
        return false;
    CTextLine found;
    long lineNumber = 0;
    ForEachTextLine(text, [&](const CTextLine& each) {
        if (++lineNumber != line)
            return true;
        found = each;
        return false;
    });
    if (lineNumber != line || !IsExampleLine(found.text) || NameOf(found.text) != name) {
        CExamplesFailure changed;
        changed.kind = EKind::Changed;
        changed.line = line;
        changed.name = std::string(name);
        return Report(changed, "", path, error, failure);
    }
    text.erase(found.begin, found.end - found.begin);
    if (!Replace(path, text, error, failure))
        return false;
    if (count != nullptr)
        *count = CountExamples(text, name);
    return true;
}

// Builds a second text from the lines to keep, in their order, instead of erasing from the first,
// so the spans found by the walk stay valid throughout.
bool RemoveExamplesOf(const char* path, std::string_view name, std::size_t* removed, std::string* error,
                      CExamplesFailure* failure)
{
    std::string text;
    bool missing = false;
    if (!ReadText(path, text, &missing, error, failure, kMaxForgettableFileBytes))
        return false;
    // The walk over the lines does not hand out this leading part, so it must be copied first or
    // the rewrite would lose it.
    std::string kept(TextPreamble(text));
    std::size_t dropped = 0;
    ForEachTextLine(text, [&](const CTextLine& line) {
        // Only the name decides, so lines of this gesture with unreadable points go too and are
        // included in the number dropped.
        if (IsExampleLine(line.text) && NameOf(line.text) == name)
            ++dropped;
        else
            kept.append(text, line.begin, line.end - line.begin);
        return true;
    });
    // With no match the file is not rewritten, and the call still succeeds with 0 removed.
    if (dropped != 0 && !Replace(path, kept, error, failure))
        return false;
    if (removed != nullptr)
        *removed = dropped;
    return true;
}

} // namespace tarlo
