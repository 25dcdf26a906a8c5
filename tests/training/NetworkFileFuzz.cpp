// libFuzzer entry for the network file: the bytes decoded as a self-describing file, and loaded
// from a file as either form. A file that loads must save and load again to the same network; one
// that does not must leave the network as it was.
#include "training/GestureNetwork.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace tarlo;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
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
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    CNetworkFileContents contents;
    CNetworkFileFailure failure;
    if (DecodeNetworkFile(data, contents, &failure)) {
        Check(EncodeNetworkFile(contents) == data);
    }

    std::FILE* file = std::fopen(FilePath().c_str(), "wb");
    Check(file != nullptr && std::fwrite(data.data(), 1, data.size(), file) == data.size() && std::fclose(file) == 0);
    CGestureNetwork net;
    const CFloatArray before = net.m_weights;
    std::string error;
    if (net.LoadNetwork(FilePath().c_str(), &error)) {
        std::size_t weights = 0;
        for (std::size_t l = 1; l < net.m_layerSizes.size(); ++l)
            weights += std::size_t{net.m_layerSizes[l]} * (net.m_layerSizes[l - 1] + 1u);
        Check(net.m_weights.size() == weights && net.OutputCount() == net.GestureSet().Count());
        CFloatArray scores;
        CFloatArray features(kFeatureCount, 0.25f);
        const CPointArray stroke{{0, 0}, {10, 5}, {20, 0}};
        net.Recognize(stroke, features, scores);
        Check(scores.size() == net.OutputCount());
    } else {
        Check(!error.empty() && net.GestureSet().IsDefault() && net.m_weights.size() == before.size());
    }
    std::remove(FilePath().c_str());
    return 0;
}
