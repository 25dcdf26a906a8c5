// The self-describing network file, and loading and saving a gesture network in either form.
// Decoding checks the size the layout announces against the bytes there before reserving
// anything, so that no file can make it allocate more than it holds.
#include "training/NetworkFile.h"

#include "fileio/FileIo.h"
#include "gesture/GestureConstants.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tarlo {

namespace {

using EKind = CNetworkFileFailure::EKind;

constexpr std::uint32_t kLayerCount = 3;
constexpr std::size_t kChecksumBytes = 4;

// Both the encoder and the decoder call this on all the bytes before the stored checksum, the
// magic included.
std::uint32_t Checksum(std::string_view bytes)
{
    // zlib's length is 32 bits wide; the file's bound keeps it well inside.
    return static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Writes the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutU16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

// Reads little-endian fields from the front of the bytes; every read after the end fails.
class CReader {
public:
    // The reader keeps a view, not a copy, so the bytes must outlive it.
    explicit CReader(std::string_view bytes) : m_bytes(bytes) {}
    bool U32(std::uint32_t& value) { return Get(4, value); }
    bool U16(std::uint16_t& value)
    {
        std::uint32_t wide = 0;
        const bool got = Get(2, wide);
        value = static_cast<std::uint16_t>(wide);
        return got;
    }
    bool U8(std::uint8_t& value)
    {
        std::uint32_t wide = 0;
        const bool got = Get(1, wide);
        value = static_cast<std::uint8_t>(wide);
        return got;
    }
    // The length is compared with what is left before anything moves, so m_at never passes the end
    // and Left cannot wrap around.
    bool Text(std::size_t length, std::string& text)
    {
        if (Left() < length)
            return false;
        text.assign(m_bytes.substr(m_at, length));
        m_at += length;
        return true;
    }
    std::size_t Left() const { return m_bytes.size() - m_at; }
    std::size_t At() const { return m_at; }

private:
    // Takes a whole field or nothing: on failure neither the position nor value changes. count is
    // at most 4, the width of value. Each byte goes through unsigned char, or one of 0x80 and
    // above could be sign-extended over the higher bits. The bytes 2C 01 give 0x2C + 0x01 * 256 =
    // 300.
    bool Get(std::size_t count, std::uint32_t& value)
    {
        if (Left() < count)
            return false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_at + i])) << (8 * i);
        m_at += count;
        return true;
    }

    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// Returns false in every case, so that a refusal is one return statement, and accepts a null out.
bool Fail(CNetworkFileFailure* out, CNetworkFileFailure failure)
{
    if (out != nullptr)
        *out = std::move(failure);
    return false;
}

// An expected size of 0 means that the full size is not known; the text for Truncated then leaves
// it out.
CNetworkFileFailure Failure(EKind kind, unsigned long long size = 0, unsigned long long expected = 0)
{
    CNetworkFileFailure failure;
    failure.kind = kind;
    failure.size = size;
    failure.expected = expected;
    return failure;
}

// Each unit after the input layer has one weight for each unit of the layer before, plus one more.
// For 32-32-29 that is 32 * 33 + 29 * 33 = 2013.
std::size_t WeightCount(const std::vector<unsigned>& sizes)
{
    std::size_t count = 0;
    for (std::size_t l = 1; l < sizes.size(); ++l)
        count += static_cast<std::size_t>(sizes[l]) * (sizes[l - 1] + 1u);
    return count;
}

std::string LoadError(const char* path, const std::string& reason)
{
    return std::string("cannot load weights from ") + path + ": " + reason;
}

} // namespace

std::string NetworkFileFailureText(const CNetworkFileFailure& failure)
{
    switch (failure.kind) {
    // A File failure has no text here, because ReadNetworkFile and WriteNetworkFile word it from
    // the reason they get with it.
    case EKind::None:
    case EKind::File:
        return "";
    case EKind::TooLarge:
        return std::to_string(failure.size) + " bytes, more than the " + std::to_string(kMaxNetworkFileBytes) +
               " a network file may hold";
    case EKind::Truncated:
        return failure.expected != 0 ? std::to_string(failure.size) + " bytes, expected " +
                                           std::to_string(failure.expected) + ": the file is cut short"
                                     : std::to_string(failure.size) + " bytes: the file is cut short";
    case EKind::TooLong:
        return std::to_string(failure.size) + " bytes, expected " + std::to_string(failure.expected) +
               ": bytes follow its end";
    case EKind::Damaged:
        return "its checksum does not match its contents: the file is damaged";
    case EKind::Version:
        return "version " + std::to_string(failure.version) + ", this program reads versions " +
               std::to_string(kNetworkFileVersion) + " and " + std::to_string(kMultistrokeNetworkFileVersion);
    case EKind::BadLayers:
        return "its layer sizes are no gesture network's (32 inputs, hidden units, 2 to 256 outputs, at most 65535 "
               "weights)";
    // Here names.line is used as the output's number. A failure other than BadName is worded as a
    // repeated name, since the decoder has already bounded the number of names by the layer sizes.
    case EKind::BadNames:
        return "output " + std::to_string(failure.names.line) + ": " +
               (failure.names.kind == CGestureSetError::EKind::BadName
                    ? "'" + failure.names.text + "': " + failure.names.name.reason
                    : "'" + failure.names.text + "' names another output already");
    case EKind::BadStroke:
        return "taught stroke " + std::to_string(failure.index) +
               " names no output or has a wrong point count or wrong stroke breaks";
    case EKind::TooManyStrokes:
        return "it declares " + std::to_string(failure.index) + " taught strokes, more than the " +
               std::to_string(kMaxExamples) + " a file may hold";
    case EKind::StrokesCut:
        return "it declares " + std::to_string(failure.expected) +
               " taught strokes, and the file ends inside taught stroke " + std::to_string(failure.index);
    }
    return "";
}

// Bytes shorter than the magic give a shorter view, which compares unequal, so a tiny or empty
// file needs no test of its own.
bool IsSelfDescribingNetwork(std::string_view bytes)
{
    return bytes.substr(0, kNetworkFileMagicBytes) == std::string_view(kNetworkFileMagic, kNetworkFileMagicBytes);
}

// Writes the fields in the order DecodeNetworkFile reads them: magic, version, layers, names,
// strokes, weights, checksum. Values are narrowed to their field's width without a test, so the
// contents must already fit: a name's length in one byte, a point count in two.
std::string EncodeNetworkFile(const CNetworkFileContents& contents)
{
    std::string out(kNetworkFileMagic, kNetworkFileMagicBytes);
    // One example with breaks puts the whole file in the multistroke form, where every example,
    // even one of a single stroke, carries a stroke count. Without any, the plain version is
    // written and that byte is absent.
    const bool multistroke = std::any_of(contents.strokes.begin(), contents.strokes.end(),
                                         [](const CExample& stroke) { return !stroke.breaks.empty(); });
    PutU32(out, multistroke ? kMultistrokeNetworkFileVersion : kNetworkFileVersion);
    PutU32(out, static_cast<std::uint32_t>(contents.layerSizes.size()));
    for (const unsigned size : contents.layerSizes)
        PutU32(out, size);
    for (const std::string& name : contents.set.Names()) {
        out.push_back(static_cast<char>(name.size()));
        out += name;
    }
    PutU32(out, static_cast<std::uint32_t>(contents.strokes.size()));
    for (const CExample& stroke : contents.strokes) {
        PutU16(out, static_cast<std::uint16_t>(stroke.gestureClass));
        PutU16(out, static_cast<std::uint16_t>(stroke.points.size()));
        if (multistroke) {
            // The count is of strokes, not breaks: two breaks make three strokes. The decoder
            // therefore reads one break fewer than the count.
            out.push_back(static_cast<char>(stroke.breaks.size() + 1));
            for (const std::uint32_t at : stroke.breaks)
                PutU16(out, static_cast<std::uint16_t>(at));
        }
        // Negative coordinates go out as their 32-bit pattern, -1 as FF FF FF FF, and the
        // decoder's cast turns them back.
        for (const CPoint& point : stroke.points) {
            PutU32(out, static_cast<std::uint32_t>(point.x));
            PutU32(out, static_cast<std::uint32_t>(point.y));
        }
    }
    for (const float weight : contents.weights) {
        // The float's bits are copied, not converted, so that a weight comes back exactly as it
        // was.
        std::uint32_t bits = 0;
        std::memcpy(&bits, &weight, sizeof bits);
        PutU32(out, bits);
    }
    // The checksum is worked out before PutU32 appends it, so it does not cover itself.
    PutU32(out, Checksum(out));
    return out;
}

// Builds everything in locals and moves it into contents at the very end, so a refusal leaves
// contents untouched. The layout is walked before the checksum is compared, because the walk tells
// where the file should end. Damage that breaks the layout is thus reported as a layout problem,
// not as Damaged.
bool DecodeNetworkFile(std::string_view bytes, CNetworkFileContents& contents, CNetworkFileFailure* failure)
{
    const unsigned long long size = bytes.size();
    if (size > kMaxNetworkFileBytes)
        return Fail(failure, Failure(EKind::TooLarge, size));
    if (!IsSelfDescribingNetwork(bytes))
        return Fail(failure, Failure(EKind::BadLayers, size)); // callers test the magic first
    CReader reader(bytes.substr(kNetworkFileMagicBytes));
    // Carries no expected size, since the total is not known until the names and strokes have been
    // walked.
    const CNetworkFileFailure truncated = Failure(EKind::Truncated, size);
    std::uint32_t version = 0;
    std::uint32_t layerCount = 0;
    if (!reader.U32(version))
        return Fail(failure, truncated);
    if (version != kNetworkFileVersion && version != kMultistrokeNetworkFileVersion) {
        CNetworkFileFailure wrong = Failure(EKind::Version, size);
        wrong.version = version;
        return Fail(failure, wrong);
    }
    if (!reader.U32(layerCount))
        return Fail(failure, truncated);
    if (layerCount != kLayerCount)
        return Fail(failure, Failure(EKind::BadLayers, size));
    std::vector<unsigned> sizes(kLayerCount);
    for (unsigned& layer : sizes) {
        std::uint32_t value = 0;
        if (!reader.U32(value))
            return Fail(failure, truncated);
        layer = value;
    }
    // These bounds come before the names are reserved, so at most kMaxGestureCount strings are
    // made. They do not bound the weights tightly: 32-65535-2 passes here and is refused further
    // down by its weight count.
    if (sizes[0] != kFeatureCount || sizes[1] < 1 || sizes[1] > 65535 || sizes[2] < kMinGestureCount ||
        sizes[2] > kMaxGestureCount)
        return Fail(failure, Failure(EKind::BadLayers, size));

    std::vector<std::string> names(sizes[2]);
    for (std::string& name : names) {
        std::uint8_t length = 0;
        if (!reader.U8(length) || !reader.Text(length, name))
            return Fail(failure, truncated);
    }
    CGestureSet set;
    CNetworkFileFailure badNames = Failure(EKind::BadNames, size);
    if (!CGestureSet::FromNames(std::move(names), set, &badNames.names))
        return Fail(failure, badNames);

    std::uint32_t strokeCount = 0;
    if (!reader.U32(strokeCount))
        return Fail(failure, truncated);
    if (strokeCount > kMaxExamples) {
        CNetworkFileFailure bad = Failure(EKind::TooManyStrokes, size);
        bad.index = static_cast<long>(strokeCount);
        return Fail(failure, bad);
    }
    // What follows the strokes: the weights and the checksum. A stroke that would start in them,
    // or whose header reaches into them, is one the file declares but does not hold.
    const unsigned long long weightsAndChecksum = 4ull * WeightCount(sizes) + kChecksumBytes;
    // Strokes are numbered from one in messages, so index s is reported as s + 1, beside the
    // declared number of strokes.
    const auto cut = [&](std::uint32_t s) {
        CNetworkFileFailure bad = Failure(EKind::StrokesCut, size, strokeCount);
        bad.index = static_cast<long>(s) + 1;
        return Fail(failure, bad);
    };
    std::vector<CExample> strokes;
    for (std::uint32_t s = 0; s < strokeCount; ++s) {
        // Equality counts as cut too, for then nothing is left but the weights and checksum. For
        // 32-32-29 these take 4 * 2013 + 4 = 8056 bytes, so a stroke may start only with 8057 or
        // more left.
        if (reader.Left() <= weightsAndChecksum)
            return cut(s);
        std::uint16_t output = 0;
        std::uint16_t points = 0;
        if (!reader.U16(output) || !reader.U16(points))
            return Fail(failure, truncated);
        // A wrong header may really be bytes of the weights. With 8058 bytes left in the example
        // above the stroke may start, but its 4-byte header leaves 8054, fewer than 8056, so the
        // file is reported as cut and not the stroke as bad.
        if (output >= sizes[2] || points < 2 || points > kMaxExamplePoints) {
            if (reader.Left() < weightsAndChecksum)
                return cut(s);
            CNetworkFileFailure bad = Failure(EKind::BadStroke, size);
            bad.index = static_cast<long>(s) + 1;
            return Fail(failure, bad);
        }
        CExample stroke;
        if (version == kMultistrokeNetworkFileVersion) {
            std::uint8_t count = 0;
            if (!reader.U8(count))
                return Fail(failure, truncated);
            // A count of 0 is refused and a count of 1 has no breaks to read. The loop stops at
            // the first break out of order, as nothing after it matters.
            bool rising = count >= 1 && count <= kMaxGestureStrokes;
            for (std::uint8_t b = 1; rising && b < count; ++b) {
                std::uint16_t at = 0;
                if (!reader.U16(at))
                    return Fail(failure, truncated);
                // Each break is the index of a stroke's first point, so it must lie after the one
                // before and inside the points; then no stroke is empty. With 10 points, breaks 4
                // and 7 give points 0 to 3, 4 to 6 and 7 to 9, while 4 and 4 are refused.
                rising = at > (stroke.breaks.empty() ? 0u : stroke.breaks.back()) && at < points;
                stroke.breaks.push_back(at);
            }
            if (!rising) {
                CNetworkFileFailure bad = Failure(EKind::BadStroke, size);
                bad.index = static_cast<long>(s) + 1;
                return Fail(failure, bad);
            }
        }
        // A point takes 8 bytes. Testing for all of them at once keeps resize within what the file
        // holds and lets the reads below go without checks. The points may still run into the
        // weights; the exact size test after the loop catches that.
        if (reader.Left() < std::size_t{points} * 8)
            return Fail(failure, truncated);
        stroke.gestureClass = output;
        stroke.points.resize(points);
        for (CPoint& point : stroke.points) {
            std::uint32_t x = 0, y = 0;
            reader.U32(x);
            reader.U32(y);
            point = CPoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        }
        strokes.push_back(std::move(stroke));
    }

    const std::size_t weightCount = WeightCount(sizes);
    if (weightCount > kMaxNetworkWeights) // the network's weight cursor is 16 bits wide
        return Fail(failure, Failure(EKind::BadLayers, size));
    // The reader started after the magic, so its length is added back to the position. Once size
    // equals expected, the weights and checksum are known to be there in full, and the reads below
    // cannot fail.
    const unsigned long long expected = kNetworkFileMagicBytes + reader.At() + 4ull * weightCount + kChecksumBytes;
    if (size < expected)
        return Fail(failure, Failure(EKind::Truncated, size, expected));
    if (size > expected)
        return Fail(failure, Failure(EKind::TooLong, size, expected));
    std::uint32_t stored = 0;
    // A second reader takes the checksum from the end, which leaves the first one standing at the
    // weights.
    CReader tail(bytes.substr(bytes.size() - kChecksumBytes));
    tail.U32(stored);
    if (stored != Checksum(bytes.substr(0, bytes.size() - kChecksumBytes)))
        return Fail(failure, Failure(EKind::Damaged, size));

    CFloatArray weights(weightCount);
    for (float& weight : weights) {
        std::uint32_t bits = 0;
        reader.U32(bits);
        std::memcpy(&weight, &bits, sizeof weight);
    }
    // Every test has passed by now; this is the first change to contents.
    contents.layerSizes = std::move(sizes);
    contents.set = std::move(set);
    contents.strokes = std::move(strokes);
    contents.weights = std::move(weights);
    return true;
}

// The first bytes decide the form: with the magic the file is decoded here, without it CPerceptron
// loads it as plain weights. Either way contents is filled completely, and format is set on
// success only.
bool ReadNetworkFile(const char* path, CNetworkFileContents& contents, ENetworkFormat& format, std::string* error,
                     CNetworkFileFailure* failure)
{
    // For failures of the file itself, whose reason comes from the system or the file's kind. The
    // lambda named fail further down serves problems with the contents, which
    // NetworkFileFailureText words.
    const auto fileFailure = [&](const CFileFailure& file, const std::string& reason) {
        CNetworkFileFailure why;
        why.kind = EKind::File;
        why.file = file;
        if (error != nullptr)
            *error = LoadError(path, reason);
        return Fail(failure, why);
    };
    fileio::CFileDescriptor file;
    struct stat info {};
    CFileFailure opened;
    if (!fileio::OpenRegularFile(path, file, info, opened)) // the call that failed is named
        return fileFailure(opened, opened.kind == CFileFailure::EKind::System ? std::strerror(opened.systemError)
                                                                              : fileio::FileKindProblem(info.st_mode));
    const auto readFailure = [&](int code) {
        CFileFailure read;
        read.kind = CFileFailure::EKind::System;
        read.call = "read";
        read.systemError = code;
        return fileFailure(read, std::strerror(code));
    };
    unsigned char magic[kNetworkFileMagicBytes] = {};
    // A file shorter than the magic is no error here: got is then smaller, start cannot match, and
    // the file is tried as plain weights.
    const ssize_t got = fileio::ReadFully(file.Get(), magic, sizeof magic);
    if (got < 0)
        return readFailure(errno);
    const std::string_view start(reinterpret_cast<const char*>(magic), static_cast<std::size_t>(got));

    if (!IsSelfDescribingNetwork(start)) {
        // The weights alone: the default set's 32-32-29 network, read as it always was.
        file.Reset(-1);
        // The kind is set ahead of Load, which fills in the file part and writes the message
        // itself.
        CNetworkFileFailure why;
        why.kind = EKind::File;
        CPerceptron defaults({kFeatureCount, kHiddenCount, kClassCount});
        if (!defaults.Load(path, error, &why.file)) // its message names the file and says why
            return Fail(failure, why);
        // Plain weights carry no sizes, names or strokes, so these are set to the defaults and
        // anything left from an earlier use of contents is dropped.
        contents.layerSizes = {kFeatureCount, kHiddenCount, kClassCount};
        contents.set = CGestureSet();
        contents.strokes.clear();
        contents.weights = defaults.Weights();
        format = ENetworkFormat::Headerless;
        return true;
    }

    const auto fail = [&](const CNetworkFileFailure& why) {
        if (error != nullptr)
            *error = LoadError(path, NetworkFileFailureText(why));
        return Fail(failure, why);
    };
    // Tested before the buffer is made, so the file's size cannot force an allocation beyond the
    // limit.
    if (static_cast<unsigned long long>(info.st_size) > kMaxNetworkFileBytes)
        return fail(Failure(EKind::TooLarge, static_cast<unsigned long long>(info.st_size)));
    // The descriptor already stands past the magic, so those bytes are copied in and reading goes
    // on from there.
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::memcpy(bytes.data(), magic, sizeof magic);
    const ssize_t rest = fileio::ReadFully(file.Get(), reinterpret_cast<unsigned char*>(bytes.data()) + sizeof magic,
                                           bytes.size() - sizeof magic);
    if (rest < 0)
        return readFailure(errno);
    bytes.resize(sizeof magic + static_cast<std::size_t>(rest)); // it may have shrunk since fstat
    // Decoded into its own failure and not the caller's, which may be null, because the message
    // needs it.
    CNetworkFileFailure why;
    if (!DecodeNetworkFile(bytes, contents, &why))
        return fail(why);
    format = ENetworkFormat::SelfDescribing;
    return true;
}

bool WriteNetworkFile(const char* path, const CNetworkFileContents& contents, std::string* error,
                      CNetworkFileFailure* failure)
{
    std::string reason;
    CNetworkFileFailure why;
    // The file is encoded in memory before the path is touched. On failure the replacing call
    // fills why.file, and the kind is added afterwards.
    if (ReplaceFileContents(path, EncodeNetworkFile(contents), &reason, &why.file))
        return true;
    why.kind = EKind::File;
    if (error != nullptr)
        *error = std::string("cannot save weights to ") + path + ": " + reason;
    return Fail(failure, why);
}

} // namespace tarlo
