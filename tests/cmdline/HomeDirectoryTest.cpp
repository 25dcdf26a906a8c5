// Tarlo's own working directory (tarlo --home): which directory the environment names, its
// creation, and the first network trained into it, which must be `tarlo-cli train`'s and leave
// the process's random sequence alone.
#include "cmdline/HomeDirectory.h"

#include "net/RandomSource.h"
#include "tests/support/EnvironmentVariable.h"
#include "tests/support/TrainedWeights.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tarlo {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HomeDirectoryTest, TheEnvironmentNamesTheDirectory)
{
    const struct {
        const char* tarloHome; // null: unset
        const char* dataHome;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/srv/tarlo", "/data", "/home/u", "/srv/tarlo"},
        {"relative/dir", nullptr, "/home/u", "relative/dir"}, // taken as given, like a shell's cd
        {"", "/data", "/home/u", "/data/tarlo"},              // empty counts as unset
        {nullptr, "/data", "/home/u", "/data/tarlo"},
        {nullptr, "data", "/home/u", "/home/u/.local/share/tarlo"}, // a relative XDG_DATA_HOME is ignored
        {nullptr, "", "/home/u", "/home/u/.local/share/tarlo"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/tarlo"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tarloHome ? c.tarloHome : "-") + " " + (c.dataHome ? c.dataHome : "-") + " " +
                     (c.home ? c.home : "-"));
        test::CEnvironmentVariable tarloHome("TARLO_HOME", c.tarloHome), dataHome("XDG_DATA_HOME", c.dataHome),
            home("HOME", c.home);
        EXPECT_EQ(HomeDirectory(), c.expected);
    }
}

// A random source that counts what is drawn from it and hands out nothing else.
class CCountingSource final : public IRandomSource {
public:
    int Next() override
    {
        ++draws;
        return 0;
    }
    int draws = 0;
};

class EnterHomeDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = fs::current_path();
        m_root = fs::path(::testing::TempDir()) / ("home-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override
    {
        fs::current_path(m_previous);
        fs::remove_all(m_root);
    }
    fs::path m_previous, m_root;
};

TEST_F(EnterHomeDirectoryTest, AFirstStartCreatesTheDirectoryAndTrainsTheNetworkThere)
{
    // The weights of a first training run in a fresh process, as `tarlo-cli train` writes them.
    CLinearCongruentialSource fresh;
    IRandomSource* own = SetRandomSource(&fresh);
    ASSERT_TRUE(test::SaveMenuTrainedWeights((m_root / "reference.dat").c_str()));

    CCountingSource counting;
    SetRandomSource(&counting);
    const fs::path dir = m_root / "a" / "b" / "tarlo";
    std::string error;
    ASSERT_TRUE(EnterHomeDirectory(dir.string(), &error)) << error;
    EXPECT_EQ(counting.draws, 0) << "the process's own random sequence is left as it was";
    SetRandomSource(own);

    EXPECT_EQ(fs::current_path(), fs::canonical(dir));
    EXPECT_EQ(fs::file_size(dir / "test.dat"), 8052u);
    EXPECT_EQ(ReadFile(dir / "test.dat"), ReadFile(m_root / "reference.dat"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "nothing else left there";
}

// Whatever test.dat already is, it stays: the start-up load, or the menu, says what is wrong.
TEST_F(EnterHomeDirectoryTest, AnExistingWeightsFileIsLeftAlone)
{
    const struct {
        const char* why;
        void (*make)(const fs::path&);
    } cases[] = {
        {"a short file", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "short"; }},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"a dangling link", [](const fs::path& p) { fs::create_symlink("nowhere.dat", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path dir = m_root / c.why;
        fs::create_directories(dir);
        c.make(dir / "test.dat");
        std::string error;
        ASSERT_TRUE(EnterHomeDirectory(dir.string(), &error)) << error;
        EXPECT_EQ(fs::current_path(), fs::canonical(dir));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        if (fs::is_regular_file(fs::symlink_status(dir / "test.dat"))) {
            EXPECT_EQ(ReadFile(dir / "test.dat"), "short");
        }
    }
}

// Asked by the window after test.dat could not be read: it is kept beside, never over an older
// one, and a first network is trained in its place.
TEST_F(EnterHomeDirectoryTest, AnUnreadableNetworkIsKeptBesideAndAFirstOneTrained)
{
    fs::current_path(m_root);
    const std::string damaged(8000, '\x5a'); // a headerless file cut short
    std::ofstream("test.dat", std::ios::binary) << damaged;
    std::ofstream("test.dat.damaged", std::ios::binary) << "an older one";
    std::string keptAs, error;
    ASSERT_TRUE(ReplaceUnreadableNetwork(&keptAs, &error)) << error;
    EXPECT_EQ(keptAs, (fs::current_path() / "test.dat.damaged.2").string());
    EXPECT_EQ(ReadFile(m_root / "test.dat.damaged.2"), damaged);
    EXPECT_EQ(ReadFile(m_root / "test.dat.damaged"), "an older one");
    EXPECT_EQ(fs::file_size(m_root / "test.dat"), 8052u) << "a first network in its place";
}

TEST_F(EnterHomeDirectoryTest, ADirectoryThatCannotBeMadeIsReportedByName)
{
    std::ofstream(m_root / "file") << "in the way";
    const struct {
        std::string dir;
        const char* expected;
    } cases[] = {
        {(m_root / "file").string(), "cannot work in "},
        {(m_root / "file" / "below").string(), "cannot work in "},
        {"", "none of TARLO_HOME, XDG_DATA_HOME and HOME is set"},
    };
    const fs::path before = fs::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        std::string error;
        EXPECT_FALSE(EnterHomeDirectory(c.dir, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_NE(error.find(c.dir), std::string::npos) << "the message names the directory: " << error;
        EXPECT_EQ(fs::current_path(), before);
    }
}

} // namespace
} // namespace tarlo
