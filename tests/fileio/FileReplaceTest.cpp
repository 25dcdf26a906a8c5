// Replacing a file: a refusal or a failure names the system call that failed and its errno, the
// check before a replacement refuses for the same reason, and a failed write leaves the old
// contents whole, with or without unnamed temporary files.
#include "fileio/FileReplace.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempWorkingDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace tarlo {
namespace {

using EKind = CFileFailure::EKind;

std::string Read(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ReplaceFileContents, ARefusalNamesTheFailingCall)
{
    const test::CTempWorkingDirectory directory;
    std::ofstream("file") << "old";
    ASSERT_EQ(::symlink("loop", "loop"), 0);
    struct Row {
        const char* path;
        std::string reason;
        std::string systemText;
    } rows[] = {
        {"", "No such file or directory", "open: No such file or directory"},
        {"missing/x", "No such file or directory", "open: No such file or directory"},
        {"file/x", "Not a directory", "lstat: Not a directory"},
        {"loop", "Too many levels of symbolic links", "readlink: Too many levels of symbolic links"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        std::string error, checked;
        CFileFailure failure, checkedFailure;
        EXPECT_FALSE(ReplaceFileContents(row.path, "new", &error, &failure));
        EXPECT_EQ(error, row.reason);
        EXPECT_EQ(failure.kind, EKind::System);
        EXPECT_EQ(SystemCallFailure(failure), row.systemText);
        EXPECT_FALSE(CanReplaceFile(row.path, &checked, &checkedFailure));
        EXPECT_EQ(checked, row.reason);
        EXPECT_EQ(SystemCallFailure(checkedFailure), row.systemText);
    }
    EXPECT_EQ(Read("file"), "old");
}

// The file-size limit binds root too, and fails a write as a full disk does.
TEST(ReplaceFileContents, AFailedWriteNamesWriteAndKeepsTheOldContents)
{
    const test::CTempWorkingDirectory directory;
    const std::string old(1000, 'o');
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        UseUnnamedTemporaryFiles(unnamed);
        std::ofstream("file", std::ios::binary) << old;
        std::string error;
        CFileFailure failure;
        bool replaced = false;
        {
            const test::CFileSizeLimit limit(2000);
            replaced = ReplaceFileContents("file", std::string(3000, 'n'), &error, &failure);
        }

        EXPECT_FALSE(replaced);
        EXPECT_EQ(error, "File too large");
        EXPECT_EQ(SystemCallFailure(failure), "write: File too large");
        EXPECT_EQ(Read("file"), old);
        EXPECT_EQ(directory.Names(), std::vector<std::string>{"file"}) << "no temporary file is left";
    }
    UseUnnamedTemporaryFiles(true);
}

TEST(SystemCallFailure, OnlyASystemFailureHasACall)
{
    CFileFailure failure;
    failure.kind = EKind::NotRegularFile;
    failure.call = "open";
    EXPECT_EQ(SystemCallFailure(failure), "");
    failure.kind = EKind::System;
    failure.systemError = ENOSPC;
    failure.call = "rename";
    EXPECT_EQ(SystemCallFailure(failure), "rename: No space left on device");
}

} // namespace
} // namespace tarlo
