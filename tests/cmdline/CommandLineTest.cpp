// The command-line parser both programs share: one table of command lines against one grammar
// with a flag, a long option, a one-letter option and at most one other argument.
#include "cmdline/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarlo {
namespace {

// Runs the parser on small grammars and compares all it leaves behind: the result, the error text
// and the variables its options write to. Parse builds the grammar of the first tests around a
// fresh CParsed, so each command line starts from known defaults and what a refused line had
// already set can be seen. The later tests build grammars of their own, for a command without
// arguments and for an option whose value may be left out. The last one checks FindHelpOrVersion,
// which looks through a raw argv without being given any grammar.
struct CParsed {
    ECommandLine result = ECommandLine::Refused;
    std::string error;
    bool hex = false;
    // Neither this default nor that of bus is empty, so a variable left alone can be told from one
    // set to an empty value, as -b "" does.
    std::string out = "default.dat";
    std::string bus = "unset";
    std::vector<std::string> files;
};

CParsed Parse(const std::vector<std::string>& args, std::size_t maxArguments = 1)
{
    CParsed parsed;
    // The options point into parsed, so they are good only within this call. -n writes to the same
    // variable as --out; it is here for its own message when the value is missing.
    const CCommandLineOption options[] = {
        {.name = "--hex", .flag = &parsed.hex},
        {.name = "--out", .value = &parsed.out},
        {.name = "-b", .value = &parsed.bus, .emptyValueAllowed = true},
        {.name = "-n", .value = &parsed.out, .missingValue = "option -n needs a name"},
    };
    const CCommandLine grammar{.program = "tool sub",
                               .help = "usage\n",
                               .options = options,
                               .arguments = &parsed.files,
                               .maxArguments = maxArguments};
    parsed.result = ParseCommandLine(grammar, args, &parsed.error);
    return parsed;
}

TEST(CommandLine, OptionsValuesAndArguments)
{
    using E = ECommandLine;
    // A line is read from left to right up to the first thing that decides it. In --out w.dat
    // --help --bogus the value is stored, --help ends the reading and --bogus is never refused. In
    // a.txt b.txt the first name is kept although the second is refused. An empty value for -b is
    // allowed, but -b with nothing after it is still refused.
    const struct {
        std::vector<std::string> args;
        E result;
        const char* error; // for Refused
        bool hex;
        const char* out;
        const char* bus;
        std::vector<std::string> files;
    } rows[] = {
        {{}, E::Run, "", false, "default.dat", "unset", {}},
        {{"--hex", "in.txt"}, E::Run, "", true, "default.dat", "unset", {"in.txt"}},
        {{"--out", "w.dat"}, E::Run, "", false, "w.dat", "unset", {}},
        {{"--out=w.dat"}, E::Run, "", false, "w.dat", "unset", {}},
        {{"--out", "-x"}, E::Run, "", false, "-x", "unset", {}}, // the next argument, whatever it is
        {{"-b", "127:2011"}, E::Run, "", false, "default.dat", "127:2011", {}},
        {{"-b127:2011"}, E::Run, "", false, "default.dat", "127:2011", {}},
        {{"-b", ""}, E::Run, "", false, "default.dat", "", {}}, // allowed empty: "not given"
        {{"-"}, E::Run, "", false, "default.dat", "unset", {"-"}},
        {{"--", "--hex"}, E::Run, "", false, "default.dat", "unset", {"--hex"}},
        {{"--", "--help"}, E::Run, "", false, "default.dat", "unset", {"--help"}},
        {{"-h"}, E::Help, "", false, "default.dat", "unset", {}},
        {{"--out", "w.dat", "--help", "--bogus"}, E::Help, "", false, "w.dat", "unset", {}},
        {{"--version"}, E::Version, "", false, "default.dat", "unset", {}},
        {{"--bogus"}, E::Refused, "unknown option '--bogus'", false, "default.dat", "unset", {}},
        {{"--hex=yes"}, E::Refused, "unknown option '--hex=yes'", false, "default.dat", "unset", {}},
        {{"--output"}, E::Refused, "unknown option '--output'", false, "default.dat", "unset", {}},
        {{"--out"}, E::Refused, "--out needs a value", false, "default.dat", "unset", {}},
        {{"--out="}, E::Refused, "--out needs a value", false, "default.dat", "unset", {}},
        {{"--out", ""}, E::Refused, "--out needs a value", false, "default.dat", "unset", {}},
        {{"-b"}, E::Refused, "option -b needs a value", false, "default.dat", "unset", {}},
        {{"-n"}, E::Refused, "option -n needs a name", false, "default.dat", "unset", {}},
        {{"a.txt", "b.txt"}, E::Refused, "unexpected argument 'b.txt'", false, "default.dat", "unset", {"a.txt"}},
    };
    for (const auto& row : rows) {
        std::string line;
        // The brackets keep an empty argument visible: --out with an empty value reads [--out][].
        for (const std::string& arg : row.args)
            line += "[" + arg + "]";
        SCOPED_TRACE(line);
        const CParsed parsed = Parse(row.args);
        EXPECT_EQ(parsed.result, row.result);
        // Compared for every row, so a line that is accepted must leave the error empty.
        EXPECT_EQ(parsed.error, row.error);
        EXPECT_EQ(parsed.hex, row.hex);
        EXPECT_EQ(parsed.out, row.out);
        EXPECT_EQ(parsed.bus, row.bus);
        EXPECT_EQ(parsed.files, row.files);
    }
}

TEST(CommandLine, ACommandMayTakeAnyNumberOfArguments)
{
    // The x belongs to -b and so is missing from the files. An option may stand between arguments,
    // and these keep their order.
    const CParsed parsed = Parse({"a", "-b", "x", "b", "c"}, SIZE_MAX);
    EXPECT_EQ(parsed.result, ECommandLine::Run);
    EXPECT_EQ(parsed.files, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CommandLine, ACommandWithoutArgumentsRefusesOne)
{
    std::string error;
    // With neither a list nor a limit for arguments given, a single one is already too many.
    const CCommandLine grammar{.program = "tool"};
    EXPECT_EQ(ParseCommandLine(grammar, std::vector<std::string>{"x"}, &error), ECommandLine::Refused);
    EXPECT_EQ(error, "unexpected argument 'x'");
}

// An option whose value may be left out (tarlo --global [TRIGGER]) takes the next argument only
// when it is no option, and the value it stands for when it is alone.
TEST(CommandLine, AnOptionalValueIsTakenOnlyWhenItIsThere)
{
    // A bare --global stands for 3, but --global= is refused: an empty value written out is not
    // the same as none. In --global 1 extra the 1 is taken as the value and stays set, while extra
    // is an argument this grammar does not take.
    const struct {
        std::vector<std::string> args;
        ECommandLine result;
        const char* trigger;
        bool hex;
    } rows[] = {
        {{}, ECommandLine::Run, "", false},
        {{"--global"}, ECommandLine::Run, "3", false},
        {{"--global", "ctrl+1"}, ECommandLine::Run, "ctrl+1", false},
        {{"--global=2"}, ECommandLine::Run, "2", false},
        {{"--global", "--hex"}, ECommandLine::Run, "3", true}, // an option is never the value
        {{"--hex", "--global"}, ECommandLine::Run, "3", true},
        {{"--global", "1", "extra"}, ECommandLine::Refused, "1", false},
        {{"--global="}, ECommandLine::Refused, "", false},
    };
    for (const auto& row : rows) {
        // back() may not be called on an empty vector, hence the text for the row without
        // arguments.
        SCOPED_TRACE(row.args.empty() ? std::string("(none)") : row.args.back());
        // Starts empty for each row, which tells an option that was not given from the implied 3.
        std::string trigger, error;
        bool hex = false;
        const CCommandLineOption options[] = {
            {.name = "--global", .value = &trigger, .implicitValue = "3"},
            {.name = "--hex", .flag = &hex},
        };
        const CCommandLine grammar{.program = "tarlo", .options = options};
        EXPECT_EQ(ParseCommandLine(grammar, row.args, &error), row.result) << error;
        EXPECT_EQ(trigger, row.trigger);
        EXPECT_EQ(hex, row.hex);
    }
}

TEST(CommandLine, HelpAndVersionAreFoundBeforeTheRestIsRead)
{
    // Run means here that neither was found. Options such as -platform are passed over although
    // nothing declares them, and after -- the search is over, so the last --version is an ordinary
    // argument.
    const struct {
        std::vector<const char*> argv; // the program's name first
        ECommandLine found;
    } rows[] = {
        {{"tarlo"}, ECommandLine::Run},
        {{"tarlo", "-platform", "offscreen", "--help"}, ECommandLine::Help},
        {{"tarlo", "-b", "127:2011", "-h"}, ECommandLine::Help},
        {{"tarlo", "--version"}, ECommandLine::Version},
        {{"tarlo", "--", "--version"}, ECommandLine::Run},
    };
    for (const auto& row : rows) {
        // The function takes argv in the form main has it, hence the cast. The strings are
        // literals and must not be written to, and no null pointer closes the list, so the count
        // alone bounds it.
        std::vector<char*> argv;
        for (const char* arg : row.argv)
            argv.push_back(const_cast<char*>(arg));
        EXPECT_EQ(FindHelpOrVersion(static_cast<int>(argv.size()), argv.data()), row.found) << row.argv.back();
    }
}

} // namespace
} // namespace tarlo
