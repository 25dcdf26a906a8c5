// What the subcommands share: whole-number parsing, the stroke-line reader, full paths for
// messages. Plain C++ and POSIX; the numeric core is used, never changed.
#pragma once

#include "cmdline/CommandLine.h"
#include "gesture/Strokes.h"
#include "net/Perceptron.h"
#include "stroke/StrokeFeatures.h"
#include "stroke/StrokeStore.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace tarlo::cli {

// Exit statuses: a failure while working (files, input); a command line that makes no sense is
// kExitUsage (app/CommandLine.h).
inline constexpr int kExitFailure = 1;

// The text with each control byte (C0 but LF, DEL, and C1 in UTF-8) written as its code point, "U+001B",
// as the window shows them.
std::string VisibleControls(std::string_view text);

// Prints "tarlo-cli COMMAND: MESSAGE" as one line on stderr and returns status.
int Fail(const char* command, int status, const std::string& message);

// Whole decimal numbers, optional leading '-', nothing else (no spaces, no '+').
enum class NumberParse { Ok, NotANumber, OutOfRange };
NumberParse ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& value);

// Reads strokes, one per line (ended by LF, CRLF or a lone CR): points "x,y" (32-bit integers)
// separated by spaces or tabs; an empty line is a stroke of no points. A line is stored as the desktop view stores a
// stroke (the bounded CStrokeStore), so memory stays bounded and time linear whatever the line length.
class CStrokeReader {
public:
    enum class Result { Stroke, End, Malformed };

    // in stays owned by the caller; inputName names it in messages ("stdin" or a path).
    CStrokeReader(std::FILE* in, std::string inputName);

    // Stroke: points[0 .. nPoints) hold the line's stroke (points.size() == nPoints).
    // Malformed: error says where and why ("strokes.txt: line 3, column 7: ..."), or for a read
    // error ("cannot read strokes from DIR: Is a directory") names the input; stop reading.
    Result Next(CPointArray& points, std::int32_t& nPoints, std::string& error);
    // The same for a line that may hold a gesture of several strokes, separated by '|' (at most
    // kMaxGestureStrokes, each of at least one point, each stored as a stroke is): points holds
    // every stroke's in order, breaks where each stroke after the first begins.
    Result NextGesture(CPointArray& points, CStrokeBreaks& breaks, std::string& error);

private:
    Result Read(bool strokes, CPointArray& points, CStrokeBreaks& breaks, std::string& error);
    Result Malformed(std::string& error, long column, const std::string& why);
    Result ReadError(std::string& error);

    std::FILE* m_in;
    std::string m_inputName;
    CStrokeStore m_store;
    long m_line = 0; // 1-based number of the line being read
};

// Reads the strokes of inputPath ("-" or empty: stdin; a file is named by its full path in
// messages) and calls onStroke(points, nPoints) for
// each line, in order, flushing stdout after each so that a pipe sees every answer at once.
// Returns 0, or kExitFailure after one line on stderr for an unreadable input, a malformed line
// (the lines before it have been answered) or a failed write to stdout.
int ForEachStroke(const char* command, const std::string& inputPath,
                  const std::function<void(CPointArray& points, std::int32_t& nPoints)>& onStroke);
// The same with gestures of one or more strokes (NextGesture).
int ForEachGesture(const char* command, const std::string& inputPath,
                   const std::function<void(const CPointArray& points, const CStrokeBreaks& breaks)>& onGesture);

// path made absolute against the working directory, without "." steps (".." steps stay, as a
// symbolic link before one makes it lead elsewhere than its lexical parent): the name messages
// give a file, and the one opened. path itself if the working directory cannot be had.
std::string FullPath(const std::string& path);

// --home, for the subcommands that read or write Tarlo's files: the window's own directory
// (tarlo --home: $TARLO_HOME, else $XDG_DATA_HOME/tarlo, else ~/.local/share/tarlo). The
// option's help, and the directory: false after one line on stderr when the environment names
// none.
extern const char* const kHomeHelp;
bool FindHome(const char* command, std::string* dir);

// --home with --weights (weightsPath as parsed): the home's test.dat in weightsPath. False after
// one line on stderr: weightsPath given too (left as it was), or no home (weightsPath emptied).
bool WeightsInHome(const char* command, std::string& weightsPath);

// The help of -b BUS, with the default bus.
const char* BusOptionHelp();

// A 32-bit float as the 8 lower-case hex digits of its bit pattern.
std::string FloatBits(float value);

} // namespace tarlo::cli
