// The weights file: every weight as a little-endian IEEE-754 float32, in weight-array order,
// 4 * W bytes (8052 for 32-32-29), no header. Load is all or nothing and reads only a regular
// file; Save replaces the file whole through ReplaceFileContents.
#include "net/Perceptron.h"

#include "fileio/FileIo.h"
#include "fileio/FileReplace.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarlo {

namespace {

using fileio::CFileDescriptor;

constexpr std::size_t kBytesPerWeight = 4;

// Callers may pass null when they want no text; on success nothing calls this, so their string
// keeps its old value.
void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

std::string SystemReason(int code) { return std::strerror(code); }

// Copying the bytes with memcpy is the defined way to see a float's representation, where a
// pointer cast would break the aliasing rules. 1.0f gives 0x3F800000.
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

// Reads the first `expected` bytes of the regular file at path; false with the reason otherwise.
bool ReadWeightBytes(const char* path, std::size_t expected, std::vector<unsigned char>& bytes, std::string& reason,
                     CWeightsFileFailure& failure)
{
    // The error code comes in as an argument, so errno is read at the call, before building the
    // reason could change it.
    const auto systemFailure = [&](const char* call, int code) {
        failure.kind = CWeightsFileFailure::EKind::System;
        failure.call = call;
        failure.systemError = code;
        reason = SystemReason(code);
        return false;
    };
    // `before` leads the sentence: with "ended after ", 100 bytes read of 8052 give "ended after
    // 100 bytes, expected 8052".
    const auto tooShort = [&](std::uintmax_t size, const char* before) {
        failure.kind = CWeightsFileFailure::EKind::TooShort;
        failure.size = size;
        failure.expected = expected;
        reason = before + std::to_string(size) + " bytes, expected " + std::to_string(expected);
        return false;
    };
    CFileDescriptor file;
    struct stat info {};
    // OpenRegularFile fills in `failure` itself, so only the text is made here: from the system
    // error, or else from the file mode left in `info`.
    if (!fileio::OpenRegularFile(path, file, info, failure)) {
        reason = failure.kind == CWeightsFileFailure::EKind::System ? SystemReason(failure.systemError)
                                                                    : fileio::FileKindProblem(info.st_mode);
        return false;
    }
    if (static_cast<std::uintmax_t>(info.st_size) < expected)
        return tooShort(static_cast<std::uintmax_t>(info.st_size), "");
    // Sized only after the length check, so a file that is too short costs no allocation.
    bytes.resize(expected);
    const ssize_t got = fileio::ReadFully(file.Get(), bytes.data(), expected);
    // The negative case must be tested before the cast below: -1 as size_t is the largest value
    // and would pass for a full read.
    if (got < 0)
        return systemFailure("read", errno);
    if (static_cast<std::size_t>(got) < expected) // shrunk since fstat
        return tooShort(static_cast<std::uintmax_t>(got), "ended after ");
    return true;
}

} // namespace

bool CPerceptron::Load(const char* path, std::string* error, CWeightsFileFailure* failure)
{
    std::vector<unsigned char> bytes;
    std::string reason;
    CWeightsFileFailure why;
    // The expected length comes from the network as constructed, so a load never changes its
    // shape: 32-32-29 has 1056 + 957 = 2013 weights, hence 8052 bytes.
    if (!ReadWeightBytes(path, m_weights.size() * kBytesPerWeight, bytes, reason, why)) {
        if (failure != nullptr)
            *failure = why;
        SetError(error, std::string("cannot load weights from ") + path + ": " + reason);
        return false;
    }
    CFloatArray weights(m_weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const unsigned char* b = bytes.data() + i * kBytesPerWeight;
        // Each byte is widened before its shift, since a byte of 128 or more shifted by 24 would
        // overflow int. Bytes 00 00 80 3F become 0x3F800000, which is 1.0f, whatever the host's
        // byte order.
        weights[i] = BitsFloat(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    }
    // The first change to the network, made once every weight is decoded. m_weightChanges is left
    // alone, so momentum from earlier training survives a load.
    m_weights.swap(weights);
    // A complete file comes from a trained network, which computed with the logistic function.
    UseSigmoid();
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
    // The view copies nothing, so `bytes` must outlive the call; its explicit length matters
    // because weights contain zero bytes.
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!ReplaceFileContents(path, contents, &reason, &why)) {
        if (failure != nullptr)
            *failure = why;
        SetError(error, std::string("cannot save weights to ") + path + ": " + reason);
        return false;
    }
    return true;
}

bool CPerceptron::HasNonFiniteWeights() const
{
    // Stops at the first NaN or infinity; a network without weights gives false.
    for (const float weight : m_weights) {
        if (!std::isfinite(weight))
            return true;
    }
    return false;
}

} // namespace tarlo
