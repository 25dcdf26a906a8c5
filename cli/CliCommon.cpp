#include "CliCommon.h"

#include "bus/BusAddress.h"
#include "cmdline/HomeDirectory.h"
#include "fileio/FileIo.h"
#include "gesture/PointText.h"
#include "training/TrainingDefaults.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <utility>

namespace tarlo::cli {

std::string VisibleControls(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    char code[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F; // U+0080..U+009F in UTF-8
        if ((c < 0x20 && c != '\n') || c == 0x7F || c1) {
            std::snprintf(code, sizeof code, "U+%04X", c1 ? static_cast<unsigned char>(text[++i]) : c);
            shown += code;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

int Fail(const char* command, int status, const std::string& message)
{
    // Messages quote file text and bus text: a control byte is shown, never sent to the terminal.
    std::fprintf(stderr, "tarlo-cli %s: %s\n", command, VisibleControls(message).c_str());
    return status;
}

NumberParse ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& value)
{
    const char* const first = text.data();
    const char* const last = first + text.size();
    std::int64_t parsed = 0;
    const auto [end, status] = std::from_chars(first, last, parsed);
    if (text.empty() || end != last || (status != std::errc() && status != std::errc::result_out_of_range))
        return NumberParse::NotANumber;
    if (status == std::errc::result_out_of_range || parsed < min || parsed > max)
        return NumberParse::OutOfRange;
    value = parsed;
    return NumberParse::Ok;
}

CStrokeReader::CStrokeReader(std::FILE* in, std::string inputName) : m_in(in), m_inputName(std::move(inputName)) {}

CStrokeReader::Result CStrokeReader::ReadError(std::string& error)
{
    error = "cannot read strokes from " + m_inputName + ": " + std::strerror(errno);
    return Result::Malformed;
}

CStrokeReader::Result CStrokeReader::Malformed(std::string& error, long column, const std::string& why)
{
    if (std::ferror(m_in)) // the input failed, it was not malformed
        return ReadError(error);
    error = m_inputName + ": line " + std::to_string(m_line) + ", column " + std::to_string(column) + ": " + why;
    return Result::Malformed;
}

namespace {

// ReadPoints' source: the stream itself, one byte at a time; for a gesture, a '|' ends a stroke
// as a line end does.
class CStreamSource {
public:
    CStreamSource(std::FILE* in, bool strokes) : m_in(in), m_strokes(strokes) {}
    int Get()
    {
        const int c = std::getc(m_in);
        m_read += c != EOF;
        if (c == kStrokeSeparator) {
            m_bar = true;
            if (m_strokes)
                return '\n';
        }
        return c;
    }
    void Unget(int c)
    {
        std::ungetc(c, m_in);
        --m_read;
    }
    // Whether the stroke just read ended at a '|' (for a single stroke: met one, which is no point).
    bool TakeBar() { return std::exchange(m_bar, false); }
    // Bytes of the line read so far.
    long Read() const { return m_read; }

private:
    std::FILE* m_in;
    bool m_strokes;
    bool m_bar = false;
    long m_read = 0;
};
static_assert(EOF == kEndOfText);

} // namespace

CStrokeReader::Result CStrokeReader::Next(CPointArray& points, std::int32_t& nPoints, std::string& error)
{
    CStrokeBreaks none;
    const Result result = Read(false, points, none, error);
    nPoints = static_cast<std::int32_t>(points.size());
    return result;
}

CStrokeReader::Result CStrokeReader::NextGesture(CPointArray& points, CStrokeBreaks& breaks, std::string& error)
{
    return Read(true, points, breaks, error);
}

CStrokeReader::Result CStrokeReader::Read(bool strokes, CPointArray& points, CStrokeBreaks& breaks, std::string& error)
{
    points.clear();
    breaks.clear();
    const int c = std::getc(m_in);
    if (c == EOF)
        return std::ferror(m_in) ? ReadError(error) : Result::End;
    std::ungetc(c, m_in);
    ++m_line;

    CStreamSource source(m_in, strokes);
    for (;;) {
        m_store.Clear();
        const long start = source.Read();
        const CPointTextResult read = ReadPoints(source, [&](CPoint point) { m_store.Add(point); });
        // Columns are 1-based; the end of the input counts as one place past the last character.
        const long column = start + static_cast<long>(read.offset) + 1;
        if (read.result == EPointText::BadPoint && !strokes && source.TakeBar())
            return Malformed(error, column,
                             "one stroke a line here: '|' joins the strokes of a gesture, which recognize takes");
        if (read.result == EPointText::BadPoint)
            return Malformed(error, column, std::string("malformed stroke: ") + PointTextProblem(read.result));
        if (read.result != EPointText::Ok)
            return Malformed(error, column, PointTextProblem(read.result));
        if (std::ferror(m_in)) // the input failed before its end, which ended the line
            return ReadError(error);
        const bool more = source.TakeBar() && strokes;
        if (m_store.Count() == 0 && (more || !breaks.empty()))
            return Malformed(error, column, "a stroke between '|' needs at least 1 point");
        CPointArray stroke;
        std::int32_t count = 0;
        m_store.CopyTo(stroke, count);
        points.insert(points.end(), stroke.begin(), stroke.end());
        if (!more)
            return Result::Stroke;
        if (breaks.size() + 1 == kMaxGestureStrokes)
            return Malformed(error, column, "more than " + std::to_string(kMaxGestureStrokes) + " strokes");
        breaks.push_back(static_cast<std::uint32_t>(points.size()));
    }
}

namespace {

// The lines of inputPath, each read and handed on by readOne(reader, error).
int ForEachLine(const char* command, const std::string& inputPath,
                const std::function<CStrokeReader::Result(CStrokeReader& reader, std::string& error)>& readOne)
{
    const bool fromStdin = inputPath.empty() || inputPath == "-";
    const std::string inputName = fromStdin ? "stdin" : FullPath(inputPath);
    CFileFailure failure;
    std::FILE* in = fromStdin ? stdin : fileio::OpenStream(inputName.c_str(), failure);
    if (in == nullptr)
        return Fail(command, kExitFailure,
                    "cannot read strokes from " + inputName + ": " + std::strerror(failure.systemError));

    CStrokeReader reader(in, inputName);
    std::string error;
    int status = 0;
    for (;;) {
        const CStrokeReader::Result result = readOne(reader, error);
        if (result == CStrokeReader::Result::End)
            break;
        if (result == CStrokeReader::Result::Malformed) {
            std::fflush(stdout); // the answers so far come before the complaint
            status = Fail(command, kExitFailure, error);
            break;
        }
        std::fflush(stdout);
    }
    if (!fromStdin)
        std::fclose(in);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Fail(command, kExitFailure, "cannot write the results to stdout");
    return status;
}

} // namespace

int ForEachStroke(const char* command, const std::string& inputPath,
                  const std::function<void(CPointArray& points, std::int32_t& nPoints)>& onStroke)
{
    CPointArray points;
    return ForEachLine(command, inputPath, [&](CStrokeReader& reader, std::string& error) {
        std::int32_t nPoints = 0;
        const CStrokeReader::Result result = reader.Next(points, nPoints, error);
        if (result == CStrokeReader::Result::Stroke)
            onStroke(points, nPoints);
        return result;
    });
}

int ForEachGesture(const char* command, const std::string& inputPath,
                   const std::function<void(const CPointArray& points, const CStrokeBreaks& breaks)>& onGesture)
{
    return ForEachLine(command, inputPath, [&](CStrokeReader& reader, std::string& error) {
        CPointArray points;
        CStrokeBreaks breaks;
        const CStrokeReader::Result result = reader.NextGesture(points, breaks, error);
        if (result == CStrokeReader::Result::Stroke)
            onGesture(points, breaks);
        return result;
    });
}

std::string FullPath(const std::string& path)
{
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    if (failed || path.empty())
        return path;
    // Only "." steps go: a ".." after a symbolic link leads elsewhere than its lexical parent.
    std::filesystem::path cleaned;
    for (const std::filesystem::path& step : absolute) {
        if (step != ".")
            cleaned /= step;
    }
    return cleaned.string();
}

const char* const kHomeHelp = "use Tarlo's own directory, as tarlo --home does: $TARLO_HOME, else\n"
                              "$XDG_DATA_HOME/tarlo, else ~/.local/share/tarlo";

bool FindHome(const char* command, std::string* dir)
{
    *dir = HomeDirectory();
    if (dir->empty()) {
        Fail(command, kExitFailure, "--home: none of TARLO_HOME, XDG_DATA_HOME and HOME is set");
        return false;
    }
    *dir = FullPath(*dir);
    return true;
}

bool WeightsInHome(const char* command, std::string& weightsPath)
{
    if (weightsPath != kWeightsFileName) {
        Fail(command, kExitUsage, "--home and --weights both name the network: give one of them");
        return false;
    }
    std::string dir;
    if (!FindHome(command, &dir)) {
        weightsPath.clear();
        return false;
    }
    weightsPath = dir + "/" + kWeightsFileName;
    return true;
}

const char* BusOptionHelp()
{
    static const std::string help =
        std::string("the bus, DOMAIN[,DOMAIN...]:PORT (default $IVYBUS, else ") + kIvyDefaultBus + ")";
    return help.c_str();
}

std::string FloatBits(float value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(std::bit_cast<std::uint32_t>(value)));
    return text;
}

} // namespace tarlo::cli
