/*
 * Shared groundwork of the commands: error lines, number parsing, the stroke reader and path
 * naming. ForEachStroke opens the input and pulls lines through CStrokeReader::Next, which parses
 * one line per call into a point array. It hands each stroke to the callback and stops at the end
 * or at the first bad line. Read failures and syntax errors both come back as Malformed with the
 * message already written, so callers have one failure path.
 */
#include "CliCommon.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

namespace tarlo::cli {

// Returns the status it was given, so a caller can report and leave in one statement.
int Fail(const char* command, int status, const std::string& message)
{
    std::fprintf(stderr, "tarlo-cli %s: %s\n", command, message.c_str());
    return status;
}

NumberParse ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& value)
{
    const char* const first = text.data();
    const char* const last = first + text.size();
    std::int64_t parsed = 0;
    const auto [end, status] = std::from_chars(first, last, parsed);
    // On overflow from_chars still consumes the digits and leaves parsed at 0. Checking end first
    // makes "99999999999999999999" OutOfRange but "12a" NotANumber.
    if (text.empty() || end != last || (status != std::errc() && status != std::errc::result_out_of_range))
        return NumberParse::NotANumber;
    // The status is tested before parsed, whose leftover 0 could lie within the range. On either
    // failure value keeps what it held.
    if (status == std::errc::result_out_of_range || parsed < min || parsed > max)
        return NumberParse::OutOfRange;
    value = parsed;
    return NumberParse::Ok;
}

CStrokeReader::CStrokeReader(std::FILE* in, std::string inputName) : m_in(in), m_inputName(std::move(inputName)) {}

int CStrokeReader::Get()
{
    ++m_column; // the end of the input counts as one place past the last character
    return std::getc(m_in);
}

CStrokeReader::Result CStrokeReader::ReadError(std::string& error)
{
    // Reads errno, so nothing that may change it can come between the failed read and this call.
    error = "cannot read strokes from " + m_inputName + ": " + std::strerror(errno);
    return Result::Malformed;
}

CStrokeReader::Result CStrokeReader::Malformed(std::string& error, long column, const char* why)
{
    if (std::ferror(m_in)) // the input failed, it was not malformed
        return ReadError(error);
    error = m_inputName + ": line " + std::to_string(m_line) + ", column " + std::to_string(column) + ": " + why;
    return Result::Malformed;
}

namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
// A line ends with LF, CRLF or a lone CR; EOF ends the last one.
bool EndsLine(int c) { return c == '\n' || c == '\r' || c == EOF; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

} // namespace

CStrokeReader::Result CStrokeReader::Next(CPointArray& points, std::int32_t& nPoints, std::string& error)
{
    points.clear();
    nPoints = 0;
    m_store.Clear();
    int c = Get();
    // Only an input that ends before any character of a line is the End; a last line without a
    // newline is still a stroke.
    if (c == EOF)
        return std::ferror(m_in) ? ReadError(error) : Result::End;
    ++m_line;
    m_column = 1;

    const char* const expected = "malformed stroke: expected points as x,y (whole numbers) separated by spaces";
    for (;;) {
        while (IsBlank(c))
            c = Get();
        // A blank line breaks out here at once and counts as a stroke of zero points.
        if (EndsLine(c))
            break;

        // One point: x ',' y, each an optional '-' and at least one digit, within 32 bits.
        std::int64_t coordinates[2] = {0, 0};
        for (int axis = 0; axis < 2; ++axis) {
            if (axis == 1) {
                // No blank may stand before the comma: "1 ,2" is refused at column 2.
                if (c != ',')
                    return Malformed(error, m_column, expected);
                c = Get();
            }
            // Kept so that a range error points at the coordinate's first character, its sign
            // included, not at its end.
            const long start = m_column;
            const bool negative = c == '-';
            if (negative)
                c = Get();
            if (!IsDigit(c))
                return Malformed(error, m_column, expected);
            std::int64_t magnitude = 0;
            while (IsDigit(c)) {
                // The digits go on being consumed, but magnitude stops growing: 99999999999 stays
                // at 9999999999 after ten digits. The 64-bit value therefore cannot overflow,
                // however long the number.
                if (magnitude <= std::int64_t{1} << 31) // beyond 2^31 it is out of range already
                    magnitude = magnitude * 10 + (c - '0');
                c = Get();
            }
            // The sign is applied in 64 bits, so -2147483648 passes while 2147483648 is refused.
            const std::int64_t coordinate = negative ? -magnitude : magnitude;
            if (coordinate > INT32_MAX || coordinate < INT32_MIN)
                return Malformed(error, start, "coordinate out of the 32-bit range");
            coordinates[axis] = coordinate;
        }
        // A point must end at a blank or the line's end, which refuses "1,2,3".
        if (!IsBlank(c) && !EndsLine(c))
            return Malformed(error, m_column, expected);
        m_store.Add(CPoint{static_cast<std::int32_t>(coordinates[0]), static_cast<std::int32_t>(coordinates[1])});
    }
    if (c == '\r') { // CRLF is one line end
        // Looks one character past the CR; anything but LF is pushed back as the start of the next
        // line.
        c = std::getc(m_in);
        if (c != '\n' && c != EOF)
            std::ungetc(c, m_in);
    }
    if (c == EOF && std::ferror(m_in))
        return ReadError(error);
    // Filled only once the whole line has parsed, so a malformed line leaves points empty and
    // nPoints 0.
    m_store.CopyTo(points, nPoints);
    return Result::Stroke;
}

int ForEachStroke(const char* command, const std::string& inputPath,
                  const std::function<void(CPointArray& points, std::int32_t& nPoints)>& onStroke)
{
    const bool fromStdin = inputPath.empty() || inputPath == "-";
    const std::string inputName = fromStdin ? "stdin" : FullPath(inputPath);
    std::FILE* in = fromStdin ? stdin : std::fopen(inputName.c_str(), "r");
    if (in == nullptr)
        return Fail(command, kExitFailure, "cannot read strokes from " + inputName + ": " + std::strerror(errno));

    CStrokeReader reader(in, inputName);
    CPointArray points;
    std::int32_t nPoints = 0;
    std::string error;
    int status = 0;
    for (;;) {
        const CStrokeReader::Result result = reader.Next(points, nPoints, error);
        if (result == CStrokeReader::Result::End)
            break;
        if (result == CStrokeReader::Result::Malformed) {
            std::fflush(stdout); // the answers so far come before the complaint
            status = Fail(command, kExitFailure, error);
            break;
        }
        onStroke(points, nPoints);
        // Flushed per stroke, so a program feeding lines through a pipe gets each answer before
        // sending the next.
        std::fflush(stdout);
    }
    if (!fromStdin)
        std::fclose(in);
    // Also catches an earlier failed flush; a lost result outranks the status of the reading.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Fail(command, kExitFailure, "cannot write the results to stdout");
    return status;
}

std::string FullPath(const std::string& path)
{
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    // An empty path comes back unchanged, as does one that cannot be made absolute; the error_code
    // overload reports that without throwing.
    if (failed || path.empty())
        return path;
    // Only "." steps go: a ".." after a symbolic link leads elsewhere than its lexical parent.
    std::filesystem::path cleaned;
    // For example /a/./b/../c becomes /a/b/../c.
    for (const std::filesystem::path& step : absolute) {
        if (step != ".")
            cleaned /= step;
    }
    return cleaned.string();
}

std::string FloatBits(float value)
{
    // Eight hex digits and the terminator: 1.0f gives 3f800000.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(std::bit_cast<std::uint32_t>(value)));
    return text;
}

} // namespace tarlo::cli
