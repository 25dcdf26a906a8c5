// The weights file: exact bytes, round trips, refusal of anything but a complete regular file,
// and saves that never damage the previous file.
#include "net/Perceptron.h"

#include "tests/net/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace tarlo {
namespace {

namespace fs = std::filesystem;
using test::SameBits;

constexpr std::size_t kFileSize = 8052;

// Each test runs in a fresh directory of its own, which is also the working directory, so that
// the file is called test.dat as the program calls it.
class WeightsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tarlo-weights-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_previousDir = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        fs::current_path(m_previousDir);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    static std::vector<unsigned char> ReadBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Only `expected` in the directory: no temporary file left behind.
    void ExpectDirectoryHolds(const std::vector<std::string>& expected) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected);
    }

    fs::path m_dir;
    fs::path m_previousDir;
};

CPerceptron NetworkWithWeights(unsigned seed)
{
    CPerceptron net({32, 32, 29});
    net.m_weights = test::RandomFloats(net.m_weights.size(), -3.0f, 3.0f, seed);
    return net;
}

TEST_F(WeightsFile, BytesAreLittleEndianFloatsInWeightOrder)
{
    CPerceptron net({32, 32, 29});
    net.m_weights.front() = 1.0f;
    net.m_weights[1056] = 0.5f; // bias of output neuron 0
    net.m_weights.back() = -2.0f;
    ASSERT_TRUE(net.Save("test.dat"));

    const std::vector<unsigned char> bytes = ReadBytes("test.dat");
    ASSERT_EQ(bytes.size(), kFileSize);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4), (std::vector<unsigned char>{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 4224, bytes.begin() + 4228), (std::vector<unsigned char>{0x00, 0x00, 0x00, 0x3F}));
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 4, bytes.end()), (std::vector<unsigned char>{0x00, 0x00, 0x00, 0xC0}));
    EXPECT_EQ(std::count(bytes.begin() + 4, bytes.begin() + 4224, 0), 4220);
    ExpectDirectoryHolds({"test.dat"});
}

TEST_F(WeightsFile, RoundTripIsBitForBit)
{
    CPerceptron saved = NetworkWithWeights(1);
    // Values whose bits a conversion would change: signed zero, a subnormal, infinity, a NaN payload.
    saved.m_weights[0] = -0.0f;
    saved.m_weights[1] = std::numeric_limits<float>::denorm_min();
    saved.m_weights[2] = -std::numeric_limits<float>::infinity();
    const std::uint32_t nanBits = 0x7FC01234u;
    std::memcpy(&saved.m_weights[3], &nanBits, 4);
    ASSERT_TRUE(saved.Save("test.dat"));

    CPerceptron loaded({32, 32, 29});
    std::string error;
    ASSERT_TRUE(loaded.Load("test.dat", &error)) << error;
    EXPECT_TRUE(SameBits(loaded.m_weights, saved.m_weights));
    EXPECT_EQ(loaded.m_layerSizes, saved.m_layerSizes);
}

TEST_F(WeightsFile, SavingOverALongerFileLeavesExactlyTheWeights)
{
    WriteBytes("test.dat", std::vector<unsigned char>(20000, 0xAB));
    ASSERT_TRUE(NetworkWithWeights(2).Save("test.dat"));
    EXPECT_EQ(fs::file_size("test.dat"), kFileSize);
    ExpectDirectoryHolds({"test.dat"});
}

TEST_F(WeightsFile, BytesBeyondTheWeightsAreIgnored)
{
    const CPerceptron saved = NetworkWithWeights(3);
    ASSERT_TRUE(saved.Save("test.dat"));
    std::vector<unsigned char> bytes = ReadBytes("test.dat");
    bytes.push_back(0x42);
    WriteBytes("test.dat", bytes);

    CPerceptron loaded({32, 32, 29});
    ASSERT_TRUE(loaded.Load("test.dat"));
    EXPECT_TRUE(SameBits(loaded.m_weights, saved.m_weights));
    EXPECT_EQ(loaded.m_weights.size(), 2013u);
}

// A complete file comes from a trained network: loading it installs the logistic activation,
// so the loaded network computes what the saved one did. Nothing else changes.
TEST_F(WeightsFile, LoadingInstallsTheActivationAndKeepsTheMomentum)
{
    CPerceptron trained = NetworkWithWeights(4);
    trained.m_activation = Sigmoid;
    ASSERT_TRUE(trained.Save("test.dat"));

    CPerceptron loaded({32, 32, 29});
    loaded.m_weightChanges = CFloatArray(2013, 0.125f);
    ASSERT_TRUE(loaded.Load("test.dat"));
    EXPECT_EQ(loaded.m_activation, &Sigmoid);
    EXPECT_EQ(loaded.m_activationDerivative, &SigmoidDerivative);
    EXPECT_EQ(loaded.m_weightChanges, CFloatArray(2013, 0.125f));

    const CFloatArray features = test::RandomFloats(32, -1.0f, 1.0f, 5);
    CFloatArray in1 = features;
    CFloatArray in2 = features;
    CFloatArray out1;
    CFloatArray out2;
    trained.Forward(in1, out1);
    loaded.Forward(in2, out2);
    EXPECT_TRUE(SameBits(out1, out2));
}

TEST_F(WeightsFile, AnythingButACompleteRegularFileIsRefusedWithoutChange)
{
    const auto makeFile = [](std::size_t size) {
        return [size] { WriteBytes("test.dat", std::vector<unsigned char>(size, 0x3F)); };
    };
    const struct {
        const char* why;
        std::function<void()> make;
        std::string message;
    } rows[] = {
        {"empty file", makeFile(0), "cannot load weights from test.dat: 0 bytes, expected 8052"},
        {"one byte short", makeFile(8051), "cannot load weights from test.dat: 8051 bytes, expected 8052"},
        {"a few bytes", makeFile(120), "cannot load weights from test.dat: 120 bytes, expected 8052"},
        {"missing file", [] {}, "cannot load weights from test.dat: No such file or directory"},
        {"a directory", [] { fs::create_directory("test.dat"); },
         "cannot load weights from test.dat: a directory, not a regular file"},
        {"a FIFO with no writer (reading it would block for ever)", [] { ASSERT_EQ(::mkfifo("test.dat", 0600), 0); },
         "cannot load weights from test.dat: a FIFO, not a regular file"},
        {"a dangling symbolic link", [] { fs::create_symlink("nowhere.dat", "test.dat"); },
         "cannot load weights from test.dat: No such file or directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::error_code ignored;
        fs::remove_all("test.dat", ignored);
        row.make();

        CPerceptron net = NetworkWithWeights(6);
        const CFloatArray before = net.m_weights;
        std::string error;
        ::alarm(10); // a hang becomes a failure
        EXPECT_FALSE(net.Load("test.dat", &error));
        ::alarm(0);
        EXPECT_EQ(error, row.message);
        EXPECT_TRUE(SameBits(net.m_weights, before));
        EXPECT_EQ(net.m_activation, nullptr);
    }
}

TEST_F(WeightsFile, AFileForALargerNetworkFillsASmallerOne)
{
    const CPerceptron saved = NetworkWithWeights(7);
    ASSERT_TRUE(saved.Save("test.dat"));
    CPerceptron small({2, 1}); // 3 weights: the first 12 bytes
    ASSERT_TRUE(small.Load("test.dat"));
    EXPECT_TRUE(SameBits(small.m_weights, CFloatArray(saved.m_weights.begin(), saved.m_weights.begin() + 3)));
}

TEST_F(WeightsFile, FailedSaveReportsAndLeavesThePreviousFile)
{
    WriteBytes("file", {1, 2, 3});
    const CPerceptron net = NetworkWithWeights(8);
    std::string error;

    // A parent that is a regular file fails for root too.
    EXPECT_FALSE(net.Save("file/test.dat", &error));
    EXPECT_EQ(error, "cannot save weights to file/test.dat: Not a directory");

    fs::create_directory("test.dat");
    EXPECT_FALSE(net.Save("test.dat", &error));
    EXPECT_EQ(error.rfind("cannot save weights to test.dat: ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory("test.dat"));
    ExpectDirectoryHolds({"file", "test.dat"});
}

// A write that fails half-way (here: the file-size limit, which binds root too) must not cost
// the previous file anything.
TEST_F(WeightsFile, WriteFailureHalfWayKeepsThePreviousFile)
{
    const CPerceptron previous = NetworkWithWeights(9);
    ASSERT_TRUE(previous.Save("test.dat"));
    const std::vector<unsigned char> before = ReadBytes("test.dat");

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4000;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string error;
    const bool saved4000 = NetworkWithWeights(10).Save("test.dat", &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved4000);
    EXPECT_EQ(error, "cannot save weights to test.dat: File too large");
    EXPECT_EQ(ReadBytes("test.dat"), before);
    ExpectDirectoryHolds({"test.dat"});
}

} // namespace
} // namespace tarlo
