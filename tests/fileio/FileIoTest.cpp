// Reading: only a regular file is opened (a FIFO without waiting for a writer), a bounded read
// stops once past its limit, and every failure names the call that failed with its errno.
#include "fileio/FileIo.h"

#include "tests/support/TempWorkingDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace tarlo {
namespace {

using EKind = CFileFailure::EKind;

void Write(const char* path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(OpenRegularFile, RefusesWhatIsNoRegularFileAndNamesTheFailingCall)
{
    const test::CTempWorkingDirectory directory;
    Write("plain", "abc");
    ASSERT_EQ(::mkdir("adir", 0755), 0);
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    Write("file", "");
    struct Row {
        const char* path;
        EKind kind;
        bool directory;
        std::string systemText;
    } rows[] = {
        {"plain", EKind::None, false, ""},
        {"none", EKind::System, false, "open: No such file or directory"},
        {"file/below", EKind::System, false, "open: Not a directory"},
        {"adir", EKind::NotRegularFile, true, ""},
        {"fifo", EKind::NotRegularFile, false, ""}, // returns at once: no writer is waited for
        {"/dev/null", EKind::NotRegularFile, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        fileio::CFileDescriptor file;
        struct stat info {};
        CFileFailure failure;
        EXPECT_EQ(fileio::OpenRegularFile(row.path, file, info, failure), row.kind == EKind::None);
        EXPECT_EQ(failure.kind, row.kind);
        EXPECT_EQ(failure.directory, row.directory);
        EXPECT_EQ(SystemCallFailure(failure), row.systemText);
        EXPECT_EQ(file.Get() >= 0, row.kind == EKind::None) << "a refused file is not left open";
    }
}

TEST(ReadToEnd, ReadsTheWholeFileOrStopsOncePastTheLimit)
{
    const test::CTempWorkingDirectory directory;
    const std::size_t limit = 200000; // more than one read's worth
    struct Row {
        std::size_t size;
        bool whole;
    } rows[] = {{0, true}, {1, true}, {limit, true}, {limit + 1, false}, {3 * limit, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        std::string contents(row.size, '\0');
        for (std::size_t i = 0; i < contents.size(); ++i)
            contents[i] = static_cast<char>(i * 7);
        Write("file", contents);
        fileio::CFileDescriptor file;
        struct stat info {};
        CFileFailure failure;
        ASSERT_TRUE(fileio::OpenRegularFile("file", file, info, failure));
        std::string text;
        ASSERT_TRUE(fileio::ReadToEnd(file.Get(), limit, text, failure));
        if (row.whole) {
            EXPECT_EQ(text, contents);
        } else {
            EXPECT_GT(text.size(), limit);
            EXPECT_LE(text.size(), limit + (1 << 16)) << "a bounded read stops soon after its limit";
            EXPECT_EQ(text, contents.substr(0, text.size()));
        }
    }
}

// A regular file whose read fails: the process's own memory file, read at address 0.
TEST(ReadToEnd, AFailedReadNamesTheCall)
{
    fileio::CFileDescriptor file;
    struct stat info {};
    CFileFailure failure;
    ASSERT_TRUE(fileio::OpenRegularFile("/proc/self/mem", file, info, failure));
    std::string text;
    EXPECT_FALSE(fileio::ReadToEnd(file.Get(), 100, text, failure));
    EXPECT_EQ(failure.kind, EKind::System);
    EXPECT_EQ(SystemCallFailure(failure), "read: Input/output error");
}

} // namespace
} // namespace tarlo
