// The weights file: exact bytes, round trips, refusal of anything but a complete regular file,
// and saves that never damage the previous file: links followed, modes and owners kept,
// non-regular and read-only targets refused, and no torn file or stray temporary after a kill.
#include "net/Perceptron.h"

#include "fileio/FileReplace.h"
#include "tests/net/TestSupport.h"
#include "tests/support/TempWorkingDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <linux/capability.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarlo {
namespace {

namespace fs = std::filesystem;
using test::SameBits;

// 2013 weights of 4 bytes each: the hidden layer has 32 x 33 = 1056 and the output layer 29 x 33 =
// 957. There is no header, so the size follows from the layer sizes alone.
constexpr std::size_t kFileSize = 8052;

// Each test runs in a fresh directory of its own, which is also the working directory, so that
// the file is called test.dat as the program calls it.
class WeightsFile : public ::testing::Test {
protected:
    // A file that cannot be opened reads as an empty vector rather than raising an error, so a
    // missing file shows up as a size or content mismatch in the caller.
    static std::vector<unsigned char> ReadBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream closes when the function returns, so the bytes are on file before the caller goes
    // on to Load or Save.
    static void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Only `expected` in the directory: no temporary file left behind.
    void ExpectDirectoryHolds(const std::vector<std::string>& expected) const
    {
        // Whole vectors are compared, so order counts: callers list the names in ascending order.
        EXPECT_EQ(m_workdir.Names(), expected);
    }

    test::CTempWorkingDirectory m_workdir{"tarlo-weights"};
    // Must stay below m_workdir: members are initialised in declaration order, and this
    // initialiser calls m_workdir.Path().
    const fs::path& m_dir = m_workdir.Path();
};

// The same seed gives the same weights, so a test can build an equal network again instead of
// passing one around. No activation is set, which the tests of Load rely on to see whether it
// installed one.
CPerceptron NetworkWithWeights(unsigned seed)
{
    CPerceptron net({32, 32, 29});
    net.SetWeights(test::RandomFloats(net.Weights().size(), -3.0f, 3.0f, seed));
    return net;
}

TEST_F(WeightsFile, BytesAreLittleEndianFloatsInWeightOrder)
{
    CPerceptron net({32, 32, 29});
    // A new network has only zero weights, so these three assignments are the only non-zero bytes
    // to expect in the file.
    test::CPerceptronPeer::Weights(net).front() = 1.0f;
    // The hidden layer takes indices 0 to 1055 (32 neurons of a bias and 32 weights), so the
    // output layer starts at 1056.
    test::CPerceptronPeer::Weights(net)[1056] = 0.5f; // bias of output neuron 0
    test::CPerceptronPeer::Weights(net).back() = -2.0f;
    ASSERT_TRUE(net.Save("test.dat"));

    const std::vector<unsigned char> bytes = ReadBytes("test.dat");
    ASSERT_EQ(bytes.size(), kFileSize);
    // 1.0f is 0x3F800000; stored low byte first it reads 00 00 80 3F.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
              (std::vector<unsigned char>{0x00, 0x00, 0x80, 0x3F}));
    // Weight 1056 starts at byte 1056 x 4 = 4224, and 0.5f is 0x3F000000.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 4224, bytes.begin() + 4228),
              (std::vector<unsigned char>{0x00, 0x00, 0x00, 0x3F}));
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 4, bytes.end()),
              (std::vector<unsigned char>{0x00, 0x00, 0x00, 0xC0}));
    // Between the first weight and the output bias lie 1055 weights of 0.0f, that is 4224 - 4 =
    // 4220 zero bytes. A value written at a wrong place in the hidden layer would lower the count.
    EXPECT_EQ(std::count(bytes.begin() + 4, bytes.begin() + 4224, 0), 4220);
    ExpectDirectoryHolds({"test.dat"});
}

TEST_F(WeightsFile, RoundTripIsBitForBit)
{
    CPerceptron saved = NetworkWithWeights(1);
    // Values whose bits a conversion would change: signed zero, a subnormal, infinity, a NaN payload.
    test::CPerceptronPeer::Weights(saved)[0] = -0.0f;
    test::CPerceptronPeer::Weights(saved)[1] = std::numeric_limits<float>::denorm_min();
    test::CPerceptronPeer::Weights(saved)[2] = -std::numeric_limits<float>::infinity();
    // All exponent bits and the top mantissa bit are set, which makes it a quiet NaN; the low bits
    // 0x1234 are a payload that should survive the trip.
    const std::uint32_t nanBits = 0x7FC01234u;
    // Copying the bytes puts the pattern in place without any float arithmetic or conversion that
    // could change it.
    std::memcpy(&test::CPerceptronPeer::Weights(saved)[3], &nanBits, 4);
    ASSERT_TRUE(saved.Save("test.dat"));

    CPerceptron loaded({32, 32, 29});
    std::string error;
    ASSERT_TRUE(loaded.Load("test.dat", &error)) << error;
    // Comparing with == would not do: a NaN is unequal to itself, and -0.0f equals 0.0f, so a
    // correct load would fail and a lost sign would pass.
    EXPECT_TRUE(SameBits(loaded.Weights(), saved.Weights()));
    EXPECT_EQ(loaded.LayerSizes(), saved.LayerSizes());
}

TEST_F(WeightsFile, SavingOverALongerFileLeavesExactlyTheWeights)
{
    // Longer than the weights on purpose: a save that wrote over the old bytes without shortening
    // the file would leave 20000 - 8052 = 11948 of them at the end.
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
    // The file is now 8053 bytes long. Load asks for at least the bytes its layers need, not for
    // an exact size.
    bytes.push_back(0x42);
    WriteBytes("test.dat", bytes);

    CPerceptron loaded({32, 32, 29});
    ASSERT_TRUE(loaded.Load("test.dat"));
    EXPECT_TRUE(SameBits(loaded.Weights(), saved.Weights()));
    // The number of weights comes from the network's layers; a longer file must not make the array
    // grow.
    EXPECT_EQ(loaded.Weights().size(), 2013u);
}

// A complete file comes from a trained network: loading it installs the logistic activation,
// so the loaded network computes what the saved one did. Nothing else changes.
TEST_F(WeightsFile, LoadingInstallsTheActivationAndKeepsTheMomentum)
{
    CPerceptron trained = NetworkWithWeights(4);
    trained.SetActivation(Sigmoid);
    ASSERT_TRUE(trained.Save("test.dat"));

    CPerceptron loaded({32, 32, 29});
    // A new network has no weight changes, so they are put in by hand; otherwise a Load that
    // cleared them would go unnoticed.
    test::CPerceptronPeer::WeightChanges(loaded) = CFloatArray(2013, 0.125f);
    ASSERT_TRUE(loaded.Load("test.dat"));
    EXPECT_EQ(loaded.Activation(), &Sigmoid);
    EXPECT_EQ(loaded.ActivationDerivative(), &SigmoidDerivative);
    EXPECT_EQ(loaded.WeightChanges(), CFloatArray(2013, 0.125f));

    const CFloatArray features = test::RandomFloats(32, -1.0f, 1.0f, 5);
    // Forward uses its input as a buffer for the hidden outputs, so each network needs a copy of
    // its own. With a shared one the second network would start from the first one's hidden layer.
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
    // The returned function captures size by value because it runs later, in the loop below, when
    // makeFile's parameter no longer exists. The fill 0x3F makes each group of four bytes an
    // ordinary float of about 0.75, so the contents give no reason for a refusal.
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
        // remove_all takes away a symbolic link itself, not what it leads to, and handles the
        // directory and the FIFO as well, so each row starts with the name free.
        fs::remove_all("test.dat", ignored);
        row.make();

        CPerceptron net = NetworkWithWeights(6);
        // A copy, since Weights() of the same network is read again after the failed Load to show
        // that nothing was written into it part-way.
        const CFloatArray before = net.Weights();
        std::string error;
        ::alarm(10); // a hang becomes a failure
        EXPECT_FALSE(net.Load("test.dat", &error));
        ::alarm(0);
        EXPECT_EQ(error, row.message);
        EXPECT_TRUE(SameBits(net.Weights(), before));
        // Load installs Sigmoid with a complete file; after a refusal the network must still have
        // no activation, as it was built.
        EXPECT_EQ(net.Activation(), nullptr);
    }
}

TEST_F(WeightsFile, AFileForALargerNetworkFillsASmallerOne)
{
    const CPerceptron saved = NetworkWithWeights(7);
    ASSERT_TRUE(saved.Save("test.dat"));
    CPerceptron small({2, 1}); // 3 weights: the first 12 bytes
    // The file says nothing of the layers it was saved from, so Load can only check that there are
    // enough bytes: 8052 is more than the 12 needed here.
    ASSERT_TRUE(small.Load("test.dat"));
    EXPECT_TRUE(SameBits(small.Weights(), CFloatArray(saved.Weights().begin(), saved.Weights().begin() + 3)));
}

TEST_F(WeightsFile, FailedSaveReportsAndLeavesThePreviousFile)
{
    // Used below as if it were a directory, so that the path has a parent that cannot hold a file.
    WriteBytes("file", {1, 2, 3});
    const CPerceptron net = NetworkWithWeights(8);
    std::string error;

    // A parent that is a regular file fails for root too.
    EXPECT_FALSE(net.Save("file/test.dat", &error));
    EXPECT_EQ(error, "cannot save weights to file/test.dat: Not a directory");

    fs::create_directory("test.dat");
    EXPECT_FALSE(net.Save("test.dat", &error));
    // Finding the prefix at position 0 is a starts-with test; the reason that follows it is left
    // open here.
    EXPECT_EQ(error.rfind("cannot save weights to test.dat: ", 0), 0u) << error;
    EXPECT_TRUE(fs::is_directory("test.dat"));
    // Both failed saves are covered: neither may leave a temporary next to the target.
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
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise the
    // soft limit back without being root.
    rlimit limited = saved;
    // 4000 is less than the 8052 bytes of a save, so the write can get started but cannot finish.
    limited.rlim_cur = 4000;
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG
    // instead, whose text is the "File too large" expected below.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string error;
    // The result is kept and checked only after limit and handler are restored, since the limit
    // applies to every file this process writes, including a report of the test framework.
    const bool saved4000 = NetworkWithWeights(10).Save("test.dat", &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved4000);
    EXPECT_EQ(error, "cannot save weights to test.dat: File too large");
    EXPECT_EQ(ReadBytes("test.dat"), before);
    ExpectDirectoryHolds({"test.dat"});
}

// Every save target that is not a regular file (or a link to one) is refused, and replaced by
// nothing: the node stays what it was. Devices are made with mknod, which needs root (as CI runs).
TEST_F(WeightsFile, SavingOntoAnythingButARegularFileReplacesNothing)
{
    // lstat looks at the node itself, so a link put in its place would not pass for it, and a
    // missing node gives false. The kind is captured by value because the check runs long after
    // isKind has returned.
    const auto isKind = [](mode_t kind) {
        return [kind] {
            struct stat info {};
            return ::lstat("test.dat", &info) == 0 && (info.st_mode & S_IFMT) == kind;
        };
    };
    const struct {
        const char* why;
        std::function<bool()> make; // false: the fixture could not be made
        std::string message;
        std::function<bool()> unchanged;
    } rows[] = {
        {"a character device (mknod c 1 3, as /dev/null is)",
         [] { return ::mknod("test.dat", S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "cannot save weights to test.dat: a device, not a regular file", isKind(S_IFCHR)},
        {"a FIFO", [] { return ::mkfifo("test.dat", 0600) == 0; },
         "cannot save weights to test.dat: a FIFO, not a regular file", isKind(S_IFIFO)},
        {"a socket",
         [] {
             // Binding creates the node in the file system, and closing the descriptor does not
             // remove it, so the socket is still there for the save to meet.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strcpy(address.sun_path, "test.dat");
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         "cannot save weights to test.dat: a socket, not a regular file", isKind(S_IFSOCK)},
        {"a symbolic link to a directory",
         [] {
             // These fs calls have no error_code argument and throw on failure, so reaching the
             // return means that the link was made.
             fs::create_directory("dir");
             fs::create_symlink("dir", "test.dat");
             return true;
         },
         "cannot save weights to test.dat: a directory, not a regular file",
         [] { return fs::is_symlink("test.dat") && fs::is_directory("dir") && fs::is_empty("dir"); }},
        {"a read-only file (0444), refused even for root",
         [] {
             // The contents go in before the mode changes: afterwards only a privileged process
             // could open the file for writing.
             WriteBytes("test.dat", {1, 2, 3});
             fs::permissions("test.dat", fs::perms(0444));
             return true;
         },
         "cannot save weights to test.dat: a read-only file (mode 0444)",
         [] {
             return ReadBytes("test.dat") == std::vector<unsigned char>{1, 2, 3} &&
                    (fs::status("test.dat").permissions() & fs::perms::all) == fs::perms(0444);
         }},
        {"a link to a read-only file",
         [] {
             WriteBytes("kept.dat", {4, 5});
             fs::permissions("kept.dat", fs::perms(0400));
             fs::create_symlink("kept.dat", "test.dat");
             return true;
         },
         "cannot save weights to test.dat: a read-only file (mode 0400)",
         [] {
             return fs::is_symlink("test.dat") && ReadBytes("kept.dat") == std::vector<unsigned char>{4, 5};
         }},
        {"a loop of links",
         [] {
             // Each link names the other, so following them never ends at a file; the system gives
             // up with ELOOP, whose text is the expected message.
             fs::create_symlink("loop.dat", "test.dat");
             fs::create_symlink("test.dat", "loop.dat");
             return true;
         },
         "cannot save weights to test.dat: Too many levels of symbolic links",
         [] { return fs::is_symlink("test.dat") && fs::is_symlink("loop.dat"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // The rows share one directory, so what the previous row made is cleared first.
        for (const auto& entry : fs::directory_iterator(m_dir))
            fs::remove_all(entry.path());
        if (!row.make()) {
            // Without root a fixture that cannot be made skips its row; as root it counts as a
            // failure, so that rows do not drop out unnoticed.
            if (::geteuid() != 0)
                continue; // mknod needs root, as CI runs
            ADD_FAILURE() << "fixture not made: " << std::strerror(errno);
            continue;
        }
        // Listed after make(), so it includes helper nodes such as dir, kept.dat or loop.dat; the
        // refused save must leave just these names.
        std::vector<std::string> before;
        for (const auto& entry : fs::directory_iterator(m_dir))
            before.push_back(entry.path().filename().string());
        // A directory iterator gives no particular order, while ExpectDirectoryHolds compares in
        // order.
        std::sort(before.begin(), before.end());

        std::string checked;
        EXPECT_FALSE(CanReplaceFile("test.dat", &checked)) << "the check refuses it as the save does";
        // CanReplaceFile reports the bare reason, such as "a FIFO, not a regular file", and Save
        // puts its own prefix with the path in front. Joining them here shows that both refuse for
        // the same reason.
        EXPECT_EQ("cannot save weights to test.dat: " + checked, row.message);
        std::string error;
        CWeightsFileFailure failure;
        EXPECT_FALSE(NetworkWithWeights(11).Save("test.dat", &error, &failure));
        EXPECT_EQ(error, row.message);
        EXPECT_NE(failure.kind, CWeightsFileFailure::EKind::None);
        EXPECT_TRUE(row.unchanged());
        ExpectDirectoryHolds(before);
    }
}

// A save that succeeds puts the weights where the name leads and keeps what the user set up:
// links stay links, the file keeps its mode and (for root) its owner, long names work.
TEST_F(WeightsFile, SavesGoThroughLinksAndKeepModeAndOwner)
{
    // The bytes each row must end up with. The seed has to be the one used for the saves in the
    // loop below.
    const std::vector<unsigned char> weights = [] {
        std::vector<unsigned char> bytes;
        const CPerceptron net = NetworkWithWeights(12);
        EXPECT_TRUE(net.Save("reference.dat"));
        bytes = ReadBytes("reference.dat");
        fs::remove("reference.dat");
        return bytes;
    }();
    // A temporary named after the target with more than 5 characters added would pass the 255
    // bytes Linux allows for a name, and the save would fail.
    const std::string longName(250, 'w');
    // Here not even one character can be added, so a temporary name cannot simply extend the
    // target's.
    const std::string longestName(255, 'z');
    const struct {
        const char* why;
        std::string name; // what Save is given
        std::function<void()> make;
        std::function<void()> check; // beyond "the file the name leads to holds the weights"
        std::vector<std::string> entries;
    } rows[] = {
        {"a new file: 0666 less the umask (022 here)",
         "test.dat",
         [] {},
         [] { EXPECT_EQ(fs::status("test.dat").permissions() & fs::perms::all, fs::perms(0644)); },
         {"test.dat"}},
        {"a 0600 file stays 0600",
         "test.dat",
         [] {
             // Created under the umask 022 the file is 0644 at first. The change to 0600 makes it
             // differ from what a newly created file would get, so a save that forgot the old mode
             // would be seen.
             WriteBytes("test.dat", {1});
             fs::permissions("test.dat", fs::perms(0600));
         },
         [] { EXPECT_EQ(fs::status("test.dat").permissions() & fs::perms::all, fs::perms(0600)); },
         {"test.dat"}},
        {"a link to a file: the target gets the weights, the link stays",
         "test.dat",
         [] {
             fs::create_directory("data");
             WriteBytes("data/weights.dat", {1});
             fs::create_symlink("data/weights.dat", "test.dat");
         },
         [] {
             EXPECT_TRUE(fs::is_symlink("test.dat"));
             // read_symlink gives the text of the link, not the file it resolves to, so a link
             // rewritten to another path for the same file would fail here.
             EXPECT_EQ(fs::read_symlink("test.dat"), "data/weights.dat");
             EXPECT_EQ(fs::file_size("data/weights.dat"), kFileSize);
         },
         {"data", "test.dat"}},
        {"a chain of links, relative to each link's own directory",
         "test.dat",
         [] {
             fs::create_directories("a/b");
             WriteBytes("a/b/weights.dat", {1});
             // The text "b/weights.dat" counts from the link's directory a, giving
             // a/b/weights.dat. Taken from the working directory it would name b/weights.dat,
             // which does not exist.
             fs::create_symlink("b/weights.dat", "a/link.dat");
             fs::create_symlink("a/link.dat", "test.dat");
         },
         [] {
             EXPECT_TRUE(fs::is_symlink("test.dat"));
             EXPECT_TRUE(fs::is_symlink("a/link.dat"));
             EXPECT_EQ(fs::file_size("a/b/weights.dat"), kFileSize);
             // ExpectDirectoryHolds sees only the top directory; a temporary left beside the real
             // file deeper down would show up here.
             EXPECT_EQ(std::distance(fs::directory_iterator("a/b"), fs::directory_iterator()), 1);
         },
         {"a", "test.dat"}},
        {"a dangling link creates the file it names",
         "test.dat",
         [] { fs::create_symlink("made.dat", "test.dat"); },
         [] {
             EXPECT_TRUE(fs::is_symlink("test.dat"));
             EXPECT_EQ(fs::file_size("made.dat"), kFileSize);
         },
         {"made.dat", "test.dat"}},
        {"a hard link keeps the old contents (a save breaks hard links)",
         "test.dat",
         [] {
             WriteBytes("test.dat", {7, 7});
             // Both names now share one file. Saving puts a new file under test.dat, so other.dat
             // keeps the bytes 7, 7 and the new file has a link count of 1; writing in place would
             // change both.
             fs::create_hard_link("test.dat", "other.dat");
         },
         [] {
             EXPECT_EQ(ReadBytes("other.dat"), (std::vector<unsigned char>{7, 7}));
             EXPECT_EQ(fs::hard_link_count("test.dat"), 1u);
         },
         {"other.dat", "test.dat"}},
        {"a 250-byte name", longName, [] {}, [] {}, {longName}},
        {"a 250-byte name that exists", longName, [&] { WriteBytes(longName, {1}); }, [] {}, {longName}},
        {"a 255-byte name, the longest there is",
         longestName,
         [&] { WriteBytes(longestName, {1}); },
         [] {},
         {longestName}},
        {"root keeps the owner and group of someone else's 0640 file",
         "test.dat",
         [] {
             WriteBytes("test.dat", {1});
             fs::permissions("test.dat", fs::perms(0640));
             if (::geteuid() == 0) {
                 // The ids only have to differ from root's own, so that a new file left with its
                 // creator's owner and group is noticed. Without root the row checks the mode
                 // alone.
                 EXPECT_EQ(::chown("test.dat", 12345, 23456), 0);
             }
         },
         [] {
             struct stat info {};
             ASSERT_EQ(::stat("test.dat", &info), 0);
             // The mask 07777 takes in the set-id and sticky bits too, so the save must not add
             // any of them.
             EXPECT_EQ(info.st_mode & 07777, 0640u);
             if (::geteuid() == 0) {
                 EXPECT_EQ(info.st_uid, 12345u);
                 EXPECT_EQ(info.st_gid, 23456u);
             }
         },
         {"test.dat"}},
    };
    // The umask belongs to the whole process, so it is fixed for the first row, where 0666 less
    // 022 gives 0644, and put back at the end.
    const mode_t previousMask = ::umask(022);
    for (const bool unnamed : {true, false}) {
        UseUnnamedTemporaryFiles(unnamed);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.why) + (unnamed ? " (unnamed temporary)" : " (named temporary)"));
            for (const auto& entry : fs::directory_iterator(m_dir))
                fs::remove_all(entry.path());
            row.make();
            std::string error;
            // Asked before the save, while the target is as the row made it: the check must accept
            // a name that does not exist yet or a dangling link, just as the save does.
            EXPECT_TRUE(CanReplaceFile(row.name.c_str(), &error)) << error;
            EXPECT_TRUE(NetworkWithWeights(12).Save(row.name.c_str(), &error)) << error;
            // canonical follows each link to the real file and needs that file to exist, so it can
            // be called only after the save: for the dangling link there is nothing to resolve
            // before.
            EXPECT_EQ(ReadBytes(fs::canonical(row.name)), weights);
            row.check();
            ExpectDirectoryHolds(row.entries);
        }
    }
    // The last round switched the unnamed kind off, and the setting outlasts this test, so it is
    // turned on again.
    UseUnnamedTemporaryFiles(true);
    ::umask(previousMask);
}

// A save killed at any moment leaves the previous weights or the new ones, whole; a temporary
// left by a kill in the instant between naming the new file and renaming it (or, without
// O_TMPFILE, while it is written) is removed by the next save.
TEST_F(WeightsFile, AKillAtAnyMomentLeavesOldOrNewWholeAndNoTemporary)
{
    const CPerceptron first = NetworkWithWeights(13);
    const CPerceptron second = NetworkWithWeights(14);
    ASSERT_TRUE(second.Save("test.dat"));
    const std::vector<unsigned char> secondBytes = ReadBytes("test.dat");
    // Saved last, so that test.dat holds the first network's weights when the kills begin. The two
    // byte strings are the only contents accepted after a kill.
    ASSERT_TRUE(first.Save("test.dat"));
    const std::vector<unsigned char> firstBytes = ReadBytes("test.dat");

    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        int leftovers = 0;
        // The delay before each kill, in microseconds, is 200 + (kill * 997) % 6000: 200 for kill
        // 0, 1197 for kill 1 and, after wrapping, 1179 for kill 7. As 997 and 6000 have no common
        // factor, the 120 delays are all different.
        for (int kill = 0; kill < 120; ++kill) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Set after the fork, so it changes the child's copy only; the parent keeps its
                // own setting.
                UseUnnamedTemporaryFiles(unnamed);
                for (;;) {
                    // The child alternates the two networks until it is killed. It leaves the loop
                    // only when a save fails, through _exit, so it never returns into the test
                    // framework it was forked with.
                    if (!second.Save("test.dat") || !first.Save("test.dat"))
                        ::_exit(3);
                }
            }
            ::usleep(static_cast<useconds_t>(200 + (kill * 997) % 6000)); // 0.2 to 6.2 ms: every stage of a save
            // SIGKILL cannot be caught, so the child gets no chance to tidy up: whatever it had
            // made at that moment stays.
            ASSERT_EQ(::kill(child, SIGKILL), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // A child that ended through _exit(3) was not ended by a signal, so a failed save
            // shows here.
            ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed, status " << status;

            const std::vector<unsigned char> now = ReadBytes("test.dat");
            EXPECT_TRUE(now == firstBytes || now == secondBytes) << "kill " << kill << ": " << now.size() << " bytes";
            const auto entries = std::distance(fs::directory_iterator(m_dir), fs::directory_iterator());
            // The directory is not cleared between kills, so the limit of test.dat and one more
            // also shows that leftovers do not pile up over the rounds.
            EXPECT_LE(entries, 2) << "at most the temporary of the save just killed";
            leftovers += entries > 1 ? 1 : 0;
        }
        // Recorded but not checked: how many kills hit the moment when a temporary has a name
        // depends on timing.
        RecordProperty(unnamed ? "unnamedTemporariesLeftOf120Kills" : "namedTemporariesLeftOf120Kills", leftovers);
        ASSERT_TRUE(first.Save("test.dat"));
        ExpectDirectoryHolds({"test.dat"});
    }
}

// Without /proc (a chroot, a sandbox) the unnamed new file cannot be named through
// /proc/self/fd: the save links the descriptor itself, which Linux allows its opener since 6.10
// (and CAP_DAC_READ_SEARCH before), or else writes the file again under a temporary name. Set up
// in a child with a mount namespace of its own, /proc hidden under an empty tmpfs and that
// capability dropped; skipped where no mount namespace may be made.
TEST_F(WeightsFile, WithoutProcASaveStillSucceeds)
{
    // An existing file makes the save replace a name already taken, and its 3 bytes cannot be
    // mistaken for the 8052 expected at the end.
    WriteBytes("test.dat", {1, 2, 3});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child answers through its exit status: 0 for a successful save, 1 for a failed one,
        // and this value when the surroundings could not be made, which the parent turns into a
        // skip.
        constexpr int kCannotSetUp = 2;
        // The order matters. The child first gets its own mount namespace, then marks all mounts
        // private, since they may still pass changes on to the namespace they were copied from,
        // and only then covers /proc. The parent therefore keeps its /proc.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(kCannotSetUp);
        // Version 3 of the interface spreads the capability bits over two 32-bit words, hence the
        // array of two; pid 0 means the calling thread.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct capabilities[2]{};
        if (::syscall(SYS_capget, &header, capabilities) != 0)
            ::_exit(kCannotSetUp);
        // The sets are read first and one bit is cleared, so the others stay as they were. The
        // capability has number 2, so it is bit 2 of word 0. Left in place, it would let the
        // descriptor be linked on older kernels too and hide the other way of saving.
        capabilities[CAP_DAC_READ_SEARCH / 32].effective &= ~(1u << (CAP_DAC_READ_SEARCH % 32));
        if (::syscall(SYS_capset, &header, capabilities) != 0)
            ::_exit(kCannotSetUp);
        ::_exit(NetworkWithWeights(16).Save("test.dat") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no mount namespace may be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save failed";
    EXPECT_EQ(ReadBytes("test.dat").size(), kFileSize);
    ExpectDirectoryHolds({"test.dat"});
}

// Two processes saving the same file at once both succeed every time: neither takes the other's
// temporary for a stale one.
TEST_F(WeightsFile, ConcurrentSavesOfOneFileAllSucceed)
{
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        // Set before the forks, so that both children inherit it.
        UseUnnamedTemporaryFiles(unnamed);
        pid_t children[2];
        // Both children are started before either is waited for; otherwise the saves would run one
        // after the other and never meet.
        for (pid_t& child : children) {
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Both children save the same weights, as it does not matter here whose save comes
                // last, only that all 150 of each succeed.
                const CPerceptron net = NetworkWithWeights(15);
                for (int i = 0; i < 150; ++i) {
                    if (!net.Save("test.dat"))
                        ::_exit(1);
                }
                ::_exit(0);
            }
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        // Checked once both children have ended, when no save is under way and so no temporary has
        // a reason to exist.
        ExpectDirectoryHolds({"test.dat"});
    }
    UseUnnamedTemporaryFiles(true);
}

} // namespace
} // namespace tarlo
