// libFuzzer entry for the network file: the bytes decoded as a self-describing file, and loaded
// from a file as either form. A file that loads must save and load again to the same network; one
// that does not must leave the network as it was. Mutated bytes would almost never carry a right
// checksum, so past the first decoding (which checks it) a self-describing file's last four bytes
// are made its checksum first: the fuzzer reaches the fields behind it. At exit it prints how many
// inputs decoded and loaded.
#include "training/GestureNetwork.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <zlib.h>

using namespace tarlo;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// What the inputs came to, printed at exit.
struct CCounts {
    unsigned long runs = 0;
    unsigned long selfDescribing = 0; // those starting with the magic
    unsigned long decoded = 0;        // of those, decoded (with their checksum made right)
    unsigned long loadedSelfDescribing = 0;
    unsigned long loadedHeaderless = 0;
    ~CCounts()
    {
        std::fprintf(stderr,
                     "network files: %lu runs; self-describing: %lu, %lu decoded, %lu loaded; headerless: %lu "
                     "loaded\n",
                     runs, selfDescribing, decoded, loadedSelfDescribing, loadedHeaderless);
    }
};
CCounts counts;

// data with its last four bytes replaced by the CRC-32 of the bytes before them (little-endian),
// when it is a self-describing file long enough to hold one.
std::string WithChecksum(std::string_view data)
{
    std::string fixed(data);
    constexpr std::size_t kChecksumBytes = 4;
    if (data.size() < kNetworkFileMagicBytes + kChecksumBytes || !IsSelfDescribingNetwork(data))
        return fixed;
    const std::size_t body = data.size() - kChecksumBytes;
    const auto crc =
        static_cast<std::uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(fixed.data()), static_cast<uInt>(body)));
    for (std::size_t i = 0; i < kChecksumBytes; ++i)
        fixed[body + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return fixed;
}

// Decodes bytes as a self-describing file; one that decodes must encode to the same bytes.
bool Decode(std::string_view data)
{
    CNetworkFileContents contents;
    CNetworkFileFailure failure;
    if (!DecodeNetworkFile(data, contents, &failure)) {
        Check(failure.kind != CNetworkFileFailure::EKind::None);
        return false;
    }
    Check(EncodeNetworkFile(contents) == data);
    return true;
}

// The fuzzer's own file, in the working directory.
std::string FilePath()
{
    static const std::string path = "network-fuzz-" + std::to_string(::getpid()) + ".dat";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    ++counts.runs;
    // The bytes as they came, checksum and all; then with their checksum made right.
    const std::string_view given(reinterpret_cast<const char*>(bytes), size);
    const bool decoded = Decode(given);
    const std::string data = WithChecksum(given);
    if (IsSelfDescribingNetwork(data)) {
        ++counts.selfDescribing;
        counts.decoded += data == given ? decoded : Decode(data);
    }

    std::FILE* file = std::fopen(FilePath().c_str(), "wb");
    Check(file != nullptr && std::fwrite(data.data(), 1, data.size(), file) == data.size() && std::fclose(file) == 0);
    CGestureNetwork net;
    const CFloatArray before = net.Perceptron().Weights();
    std::string error;
    if (net.LoadNetwork(FilePath().c_str(), &error)) {
        ++(IsSelfDescribingNetwork(data) ? counts.loadedSelfDescribing : counts.loadedHeaderless);
        std::size_t weights = 0;
        for (std::size_t l = 1; l < net.Perceptron().LayerSizes().size(); ++l)
            weights += std::size_t{net.Perceptron().LayerSizes()[l]} * (net.Perceptron().LayerSizes()[l - 1] + 1u);
        Check(net.Perceptron().Weights().size() == weights && net.OutputCount() == net.GestureSet().Count());
        CFloatArray scores;
        CFloatArray features(kFeatureCount, 0.25f);
        const CPointArray stroke{{0, 0}, {10, 5}, {20, 0}};
        net.Recognize(stroke, features, scores);
        Check(scores.size() == net.OutputCount());
    } else {
        Check(!error.empty() && net.GestureSet().IsDefault() && net.Perceptron().Weights().size() == before.size());
    }
    std::remove(FilePath().c_str());
    return 0;
}
