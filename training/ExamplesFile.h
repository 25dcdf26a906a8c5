// The examples file, examples.txt: strokes a user taught, one per line, as the gesture name, a
// tab, then the stroke's points "x,y x,y ..." (client pixels, y downwards, 32-bit integers,
// separated by spaces or tabs), the form tarlo-cli reads. A gesture of several strokes is one
// line too, its strokes separated by " | " (gesture/Strokes.h): at most 16 strokes, each of at
// least one point, at most kMaxExamplePoints points in all. Empty lines and lines starting with
// '#' are skipped. Plain text, so a user may edit it; reading it checks every line.
#pragma once

#include "fileio/FileFailure.h"
#include "gesture/GestureSet.h"
#include "gesture/Point.h"
#include "gesture/Strokes.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarlo {

// The examples file of the desktop program, relative to the working directory (beside test.dat).
inline constexpr const char* kExamplesFileName = "examples.txt";
// Points per example line: the window stores at most this many per stroke.
inline constexpr std::size_t kMaxExamplePoints = 1000;
// Bounds on what is read, so that a wrong file cannot take all memory: about 250 taught strokes
// per gesture of the 29, and a file that holds them all even at the most points a stroke keeps:
// 10,000 lines of 1000 window-sized points ("1234,567 ", 10 bytes each) are about 100 MB, under
// the 128 MiB. Teaching refuses to pass either bound, so a file it wrote always trains.
inline constexpr std::size_t kMaxExamples = 10000;
inline constexpr std::size_t kMaxExamplesFileBytes = 128u << 20;
// Forgetting reads a file up to twice the bound, so that one made larger by hand can be brought
// back under it from the window.
inline constexpr std::size_t kMaxForgettableFileBytes = 2 * kMaxExamplesFileBytes;

struct CExample {
    CExample() = default;
    CExample(int gesture, CPointArray stroke, std::string gestureName = {}, long lineNumber = 0)
        : gestureClass(gesture), points(std::move(stroke)), name(std::move(gestureName)), line(lineNumber)
    {
    }
    CExample(int gesture, CPointArray allPoints, CStrokeBreaks strokeBreaks)
        : gestureClass(gesture), points(std::move(allPoints)), breaks(std::move(strokeBreaks))
    {
    }
    CStrokesView Strokes() const { return CStrokesView{points, breaks}; }

    int gestureClass = 0; // the gesture's index in the set the file was read with: for the
                          // default set, 0..28, the class order of the gesture tables
    CPointArray points;   // as the window stored them, before resampling; 2 to 1000 of them,
                          // every stroke's in drawing order for a gesture of several strokes
    CStrokeBreaks breaks; // where each stroke after the first begins in points; empty for one stroke
    std::string name;     // the gesture's name as the line writes it
    long line = 0;        // the line of the file, 1-based
};

// Why an examples file could not be read or changed, field by field, for callers that word their
// own message (the desktop program's is French); the English text of the functions says the same.
struct CExamplesFailure {
    enum class EKind {
        None,
        File,            // reading or replacing the file failed: see file
        TooLarge,        // the file holds more than kMaxExamplesFileBytes bytes (size; when
                         // forgetting, more than kMaxForgettableFileBytes)
        Full,            // appending: the file already holds kMaxExamples examples
        WouldBeTooLarge, // appending: the new line would bring the file to size bytes, past
                         // kMaxExamplesFileBytes
        TooManyExamples, // line holds example number kMaxExamples + 1
        UnknownName,     // line, column 1: name (its first 40 bytes, then "...") is no gesture name
        NoPoints,        // line, column: the name is not followed by a tab and points
        BadPoint,        // line, column: not a point "x,y" of whole numbers
        OutOfRange,      // line, column: a coordinate beyond 32 bits
        TooFewPoints,    // line, column: fewer than 2 points
        TooManyPoints,   // line, column: point number kMaxExamplePoints + 1
        TooManyStrokes,  // line, column: stroke number kMaxGestureStrokes + 1
        EmptyStroke,     // line, column: a stroke between separators without a point
        NoExample,       // removing: the file holds no example
        Changed,         // removing line `line`: it is no longer an example of `name`
    };
    EKind kind = EKind::None;
    CFileFailure file;
    long line = 0;   // 1-based
    long column = 0; // 1-based, in bytes
    std::string name;
    unsigned long long size = 0;
};

// Parses the text of an examples file whose lines may name the gestures of set (the default
// set: the 29 built-ins). True with every example in order; false at the first bad line with
// *error ("line 3, column 7: ...") and *failure, examples then holding the lines before. A line
// naming a built-in gesture that set leaves out is skipped: it stays an example of that gesture
// for when it is put back. Any other name outside the set is refused, so a typo never makes a gesture.
bool ParseExamples(std::string_view text, std::vector<CExample>& examples, std::string* error = nullptr,
                   CExamplesFailure* failure = nullptr);
bool ParseExamples(std::string_view text, const CGestureSet& set, std::vector<CExample>& examples,
                   std::string* error = nullptr, CExamplesFailure* failure = nullptr);

// Reads and parses the file at path. A missing file holds no examples (true, none). Anything else
// that is not a readable regular file, or a bad line, is refused; *error then names the file.
bool ReadExamplesFile(const char* path, std::vector<CExample>& examples, std::string* error = nullptr,
                      CExamplesFailure* failure = nullptr);
bool ReadExamplesFile(const char* path, const CGestureSet& set, std::vector<CExample>& examples,
                      std::string* error = nullptr, CExamplesFailure* failure = nullptr);

// One example as its line, line feed included: "circle\t10,20 11,24 ...\n".
std::string ExampleLine(int gestureClass, std::span<const CPoint> points);
std::string ExampleLine(std::string_view name, std::span<const CPoint> points);
// A gesture of several strokes as its line, the strokes separated by " | " (one stroke: as above).
std::string ExampleLine(std::string_view name, const CStrokesView& gesture);

// The examples of gestureClass (or name) in text that training takes: the lines naming it before
// their tab whose points read. What the window shows after teaching or forgetting.
std::size_t CountExamples(std::string_view text, int gestureClass);
std::size_t CountExamples(std::string_view text, std::string_view name);

// Appends one example line to the file at path (created if missing), unless the file then holds
// more than kMaxExamples examples (Full) or kMaxExamplesFileBytes bytes (WouldBeTooLarge), which
// training would refuse. The file is replaced whole
// (ReplaceFileContents): killed or failing at any moment, it holds either its old lines or the old
// lines and the new one. The lines already there are kept byte for byte, even ones that do not
// parse. *count: that gesture's examples afterwards (CountExamples). points: 2 to kMaxExamplePoints.
bool AppendExample(const char* path, int gestureClass, std::span<const CPoint> points, std::size_t* count,
                   std::string* error = nullptr, CExamplesFailure* failure = nullptr);
// The same under any name (the caller checks it belongs to the gesture set).
// *unreadable: the lines of that name whose points do not read, afterwards (a hand edit gone
// wrong: training refuses the file until they are mended).
bool AppendExample(const char* path, std::string_view name, std::span<const CPoint> points, std::size_t* count,
                   std::string* error = nullptr, CExamplesFailure* failure = nullptr,
                   std::size_t* unreadable = nullptr);
// The same for a gesture of one or more strokes (its line: ExampleLine).
bool AppendExample(const char* path, std::string_view name, const CStrokesView& gesture, std::size_t* count,
                   std::string* error = nullptr, CExamplesFailure* failure = nullptr,
                   std::size_t* unreadable = nullptr);

// Removes the last example line of the file (the last one appended), with the same care. False
// with kind NoExample when there is none (a missing file included). *gestureClass: the class named
// by the removed line, or -1 when its name is no gesture's; *count: that name's examples afterwards.
bool RemoveLastExample(const char* path, int* gestureClass, std::size_t* count, std::string* error = nullptr,
                       CExamplesFailure* failure = nullptr);
// The same, giving the removed line's name in *name (whatever it is) and its examples afterwards in *count.
bool RemoveLastExample(const char* path, std::string* name, std::size_t* count, std::string* error = nullptr,
                       CExamplesFailure* failure = nullptr, std::size_t* unreadable = nullptr);

// Removes exactly line `line` (1-based, as CExample::line), which must still be an example line
// naming `name`; otherwise (the file changed since it was read) kind Changed and nothing is
// removed. The other lines stay byte for byte. *count: the examples of name afterwards.
bool RemoveExampleLine(const char* path, long line, std::string_view name, std::size_t* count = nullptr,
                       std::string* error = nullptr, CExamplesFailure* failure = nullptr);

// Removes every example line naming `name` (a missing file: none, true). *removed: how many.
bool RemoveExamplesOf(const char* path, std::string_view name, std::size_t* removed = nullptr,
                      std::string* error = nullptr, CExamplesFailure* failure = nullptr);

// The class whose name is name, or -1.
int GestureClassOf(std::string_view name);

} // namespace tarlo
