// The weights file: every weight as a little-endian IEEE-754 float32, in weight-array order,
// 4 * W bytes (8052 for 32-32-29), no header. Load is all or nothing and reads only a regular
// file; Save never leaves a half-written file in place of a good one.
#include "net/Perceptron.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarlo {

namespace {

constexpr std::size_t kBytesPerWeight = 4;

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

std::string SystemReason(int code)
{
    return std::strerror(code);
}

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Why a file of this kind cannot be loaded, or "" for a regular file.
const char* FileKindProblem(mode_t mode)
{
    if (S_ISREG(mode))
        return "";
    if (S_ISDIR(mode))
        return "a directory, not a regular file";
    if (S_ISFIFO(mode))
        return "a FIFO, not a regular file";
    if (S_ISSOCK(mode))
        return "a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, not a regular file";
    return "not a regular file";
}

// Closes fd on every path out of a scope.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }
    // Closes now and reports the result, which matters after writing.
    int Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd);
    }

private:
    int m_fd;
};

// Reads exactly size bytes unless the file ends first; returns the count read, or -1 (errno set).
ssize_t ReadFully(int fd, unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool WriteFully(int fd, const unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd, buffer + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// A name beside the target (same directory, so the final rename stays within one file system)
// that no other save of this process uses.
std::string TemporaryName(const char* path)
{
    static unsigned counter = 0;
    return std::string(path) + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
}

// Creates a temporary file beside the target, with the mode a new file would get (umask applied).
int CreateTemporary(const char* path, std::string& tempName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = TemporaryName(path);
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Reads the first `expected` bytes of the regular file at path; false with the reason otherwise.
bool ReadWeightBytes(const char* path, std::size_t expected, std::vector<unsigned char>& bytes, std::string& reason,
                     CWeightsFileFailure& failure)
{
    const auto systemFailure = [&](int code) {
        failure.kind = CWeightsFileFailure::EKind::System;
        failure.systemError = code;
        reason = SystemReason(code);
        return false;
    };
    const auto tooShort = [&](std::uintmax_t size, const char* before) {
        failure.kind = CWeightsFileFailure::EKind::TooShort;
        failure.size = size;
        failure.expected = expected;
        reason = before + std::to_string(size) + " bytes, expected " + std::to_string(expected);
        return false;
    };
    // Non-blocking, so that opening a FIFO returns at once; it is refused just below.
    CFileDescriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0)
        return systemFailure(errno);
    if (const char* problem = FileKindProblem(info.st_mode); *problem != '\0') {
        failure.kind = CWeightsFileFailure::EKind::NotRegularFile;
        failure.directory = S_ISDIR(info.st_mode);
        reason = problem;
        return false;
    }
    if (static_cast<std::uintmax_t>(info.st_size) < expected)
        return tooShort(static_cast<std::uintmax_t>(info.st_size), "");
    bytes.resize(expected);
    const ssize_t got = ReadFully(file.Get(), bytes.data(), expected);
    if (got < 0)
        return systemFailure(errno);
    if (static_cast<std::size_t>(got) < expected) // shrunk since fstat
        return tooShort(static_cast<std::uintmax_t>(got), "ended after ");
    return true;
}

// Writes bytes to a temporary file beside path, flushes it to the disk and renames it over path;
// on any failure the temporary file is removed and path is as it was.
bool ReplaceFile(const char* path, const std::vector<unsigned char>& bytes, std::string& reason,
                 CWeightsFileFailure& failure)
{
    const auto systemFailure = [&](int code) {
        failure.kind = CWeightsFileFailure::EKind::System;
        failure.systemError = code;
        reason = SystemReason(code);
        return false;
    };
    std::string tempName;
    CFileDescriptor file(CreateTemporary(path, tempName));
    if (file.Get() < 0)
        return systemFailure(errno);
    if (WriteFully(file.Get(), bytes.data(), bytes.size()) && ::fsync(file.Get()) == 0 && file.Close() == 0 &&
        ::rename(tempName.c_str(), path) == 0)
        return true;
    const int code = errno;
    ::unlink(tempName.c_str());
    return systemFailure(code);
}

} // namespace

bool CPerceptron::Load(const char* path, std::string* error, CWeightsFileFailure* failure)
{
    std::vector<unsigned char> bytes;
    std::string reason;
    CWeightsFileFailure why;
    if (!ReadWeightBytes(path, m_weights.size() * kBytesPerWeight, bytes, reason, why)) {
        if (failure != nullptr)
            *failure = why;
        SetError(error, std::string("cannot load weights from ") + path + ": " + reason);
        return false;
    }
    CFloatArray weights(m_weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const unsigned char* b = bytes.data() + i * kBytesPerWeight;
        weights[i] = BitsFloat(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    }
    m_weights.swap(weights);
    // A complete file comes from a trained network, which computed with the logistic function.
    m_activation = Sigmoid;
    m_activationDerivative = SigmoidDerivative;
    return true;
}

bool CPerceptron::Save(const char* path, std::string* error, CWeightsFileFailure* failure) const
{
    std::vector<unsigned char> bytes(m_weights.size() * kBytesPerWeight);
    for (std::size_t i = 0; i < m_weights.size(); ++i) {
        const std::uint32_t bits = FloatBits(m_weights[i]);
        unsigned char* b = bytes.data() + i * kBytesPerWeight;
        b[0] = static_cast<unsigned char>(bits);
        b[1] = static_cast<unsigned char>(bits >> 8);
        b[2] = static_cast<unsigned char>(bits >> 16);
        b[3] = static_cast<unsigned char>(bits >> 24);
    }
    std::string reason;
    CWeightsFileFailure why;
    if (!ReplaceFile(path, bytes, reason, why)) {
        if (failure != nullptr)
            *failure = why;
        SetError(error, std::string("cannot save weights to ") + path + ": " + reason);
        return false;
    }
    return true;
}

} // namespace tarlo
