// tarlo-cli --home, which shares the window's files, and the help of every subcommand against
// the options its parser takes.
#include "CliRunner.h"

#include "tests/support/EnvironmentVariable.h"
#include "tests/support/TemplateStrokes.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace tarlo::test {
namespace {

namespace fs = std::filesystem;

// A few iterations: what is compared is which files a run reads, not what it learns.
constexpr const char* kIterations = "40";

std::string Strokes()
{
    std::string text;
    for (int c : {0, 4, 24})
        text += StrokeLine(TemplateStroke(c, {120, 200})) + "\n";
    return text;
}

TEST(CliHome, TrainAndRecognizeWithHomeUseTheWindowsFiles)
{
    const CTempDir dir;
    const std::string home = (dir / "home").string();
    const CEnvironmentVariable tarloHome("TARLO_HOME", home.c_str());

    // A home not there yet is made; without a set or examples the run is the untaught one.
    CCliResult run = RunCli(dir.Path(), {"train", "--home", "--iterations", kIterations});
    ASSERT_EQ(run.status, 0) << run.err;
    run = RunCli(dir.Path(), {"train", "--iterations", kIterations, "--out", "plain.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(fs::path(home) / "test.dat"), ReadFile(dir / "plain.dat"));

    // With the window's gestures.txt and examples.txt, it trains on them, as the window would.
    WriteFile(fs::path(home) / "gestures.txt", "up\ndown\ncircle\ncopier\n");
    WriteFile(fs::path(home) / "examples.txt", "copier\t" + StrokeLine(TemplateStroke(15, {100, 100})) + "\nup\t" +
                                                   StrokeLine(TemplateStroke(0, {50, 50})) + "\n");
    run = RunCli(dir.Path(), {"train", "--home", "--iterations", kIterations});
    ASSERT_EQ(run.status, 0) << run.err;
    run = RunCli(dir.Path(), {"train", "--iterations", kIterations, "--gestures", home + "/gestures.txt", "--examples",
                              home + "/examples.txt", "--out", "taught.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(fs::path(home) / "test.dat"), ReadFile(dir / "taught.dat"));

    // recognize and serve read the home's network.
    const CCliResult fromHome = RunCli(dir.Path(), {"recognize", "--home", "--scores"}, Strokes());
    const CCliResult named = RunCli(dir.Path(), {"recognize", "--weights", "taught.dat", "--scores"}, Strokes());
    ASSERT_EQ(fromHome.status, 0) << fromHome.err;
    EXPECT_EQ(fromHome.out, named.out);
    const std::vector<std::string> lines = SplitLines(fromHome.out);
    ASSERT_FALSE(lines.empty());
    const std::string scores = lines[0].substr(lines[0].find('\t') + 1);
    EXPECT_EQ(SplitWords(scores.substr(0, scores.find('\t'))).size(), 4u)
        << "the 4 outputs of the home's set: " << fromHome.out;
}

TEST(CliHome, HomeWithAFileOfItsOwnOrWithoutAHomeIsRefused)
{
    const CTempDir dir;
    const struct {
        std::vector<std::string> args;
        const char* home; // TARLO_HOME; null: no variable names a home
        int status;
        std::string err;
    } cases[] = {
        {{"recognize", "--home", "--weights", "w.dat"},
         "h",
         2,
         "tarlo-cli recognize: --home and --weights both name the network: give one of them\n"},
        {{"serve", "--home", "--weights", "w.dat"},
         "h",
         2,
         "tarlo-cli serve: --home and --weights both name the network: give one of them\n"},
        {{"train", "--home", "--out", "w.dat"},
         "h",
         2,
         "tarlo-cli train: --home names the files itself: not with --out, --examples or --gestures\n"},
        {{"train", "--home", "--examples", "e.txt"},
         "h",
         2,
         "tarlo-cli train: --home names the files itself: not with --out, --examples or --gestures\n"},
        {{"recognize", "--home"},
         nullptr,
         1,
         "tarlo-cli recognize: --home: none of TARLO_HOME, XDG_DATA_HOME and HOME is set\n"},
        {{"train", "--home"},
         nullptr,
         1,
         "tarlo-cli train: --home: none of TARLO_HOME, XDG_DATA_HOME and HOME is set\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const CEnvironmentVariable tarloHome("TARLO_HOME", c.home);
        const CEnvironmentVariable dataHome("XDG_DATA_HOME", nullptr);
        const CEnvironmentVariable userHome("HOME", c.home == nullptr ? nullptr : std::getenv("HOME"));
        const CCliResult result = RunCli(dir.Path(), c.args, "");
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "a refused command line writes nothing";
}

// The options a help names: in its usage line ("[--out FILE]") and in its option list (a line
// "  --out FILE  ..."), each with whether it takes a value.
std::set<std::string> UsageOptions(const std::string& help)
{
    std::set<std::string> found;
    const std::string usage = help.substr(0, help.find('\n'));
    const std::regex bracket(R"(\[(-[-a-z]+)( [A-Z]+)?\])");
    for (std::sregex_iterator it(usage.begin(), usage.end(), bracket), end; it != end; ++it)
        found.insert((*it)[1].str() + ((*it)[2].matched ? " VALUE" : ""));
    return found;
}

std::set<std::string> ListedOptions(const std::string& help)
{
    std::set<std::string> found;
    const std::regex row(R"(^  (-[-a-z]+)( [A-Z]+)?(  |$))");
    for (const std::string& line : SplitLines(help)) {
        std::smatch match;
        if (std::regex_search(line, match, row))
            found.insert(match[1].str() + (match[2].matched ? " VALUE" : ""));
    }
    return found;
}

TEST(CliHelp, EachSubcommandsHelpListsTheOptionsItsParserTakes)
{
    const CTempDir dir;
    const CCliResult top = RunCli(dir.Path(), {"--help"});
    ASSERT_EQ(top.status, 0);
    std::vector<std::string> commands;
    const std::regex command(R"(^  ([a-z]+) +\S)");
    for (const std::string& line : SplitLines(top.out)) {
        std::smatch match;
        if (std::regex_search(line, match, command))
            commands.push_back(match[1]);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"train", "recognize", "features", "info", "probe", "serve", "act"}))
        << top.out;

    for (const std::string& name : commands) {
        SCOPED_TRACE(name);
        const CCliResult help = RunCli(dir.Path(), {name, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("usage: tarlo-cli " + name, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("\ninput:\n  "), std::string::npos) << "the input's form: " << help.out;
        const std::set<std::string> listed = ListedOptions(help.out);
        EXPECT_EQ(UsageOptions(help.out), listed) << help.out;
        // Each listed option, in the form the help gives it, is one the parser takes: after it,
        // --version answers (an unknown option would be refused first).
        for (const std::string& option : listed) {
            SCOPED_TRACE(option);
            const bool takesValue = option.ends_with(" VALUE");
            std::string arg = option.substr(0, option.find(' '));
            if (takesValue)
                arg += arg.starts_with("--") ? "=x" : "x";
            const CCliResult version = RunCli(dir.Path(), {name, arg, "--version"});
            EXPECT_EQ(version.status, 0) << version.err;
            EXPECT_EQ(version.out, "tarlo-cli 1.1\n");
            // A value option given without its value is refused as one; a flag is taken alone.
            if (takesValue && arg.starts_with("--")) {
                const CCliResult bare = RunCli(dir.Path(), {name, option.substr(0, option.find(' ')) + "=", "x"});
                EXPECT_EQ(bare.err.find("unknown option"), std::string::npos) << bare.err;
            }
        }
    }
}

} // namespace
} // namespace tarlo::test
