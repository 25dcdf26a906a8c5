// The one command-line parser of tarlo and of tarlo-cli and its subcommands: the options are a
// table, so a new option is one row of its command's table (and a line of its help). Plain C++,
// no Qt.
//
// What every command line accepts:
// - a flag: "--hex";
// - an option with a value: "--out FILE" or "--out=FILE"; a one-letter option also "-bBUS";
//   the value is the next argument whatever it looks like, and must not be empty unless the
//   option allows it;
// - arguments that are not options ("-" and "" included), where the command takes them;
// - "--", after which every argument is one that is not an option;
// - "-h" or "--help": the command's help on stdout, status 0; "--version": "PROGRAM VERSION" on
//   stdout, status 0.
// Anything else is refused with one line on stderr, "PROGRAM: what is wrong", status 2.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tarlo {

// The exit status of a command line that makes no sense.
inline constexpr int kExitUsage = 2;

// One option. Exactly one of value and flag is set.
struct CCommandLineOption {
    const char* name = "";              // "--out", "-b"
    std::string* value = nullptr;       // set to the option's value
    bool* flag = nullptr;               // set to true when the flag is given
    bool emptyValueAllowed = false;     // "-b ''": an empty value stands for "not given"
    const char* missingValue = nullptr; // the complaint when the value is missing; default
                                        // "--name needs a value", "option -b needs a value"
    // Set: the value may be left out ("--global" alone), and is then this. A value is then only
    // "--global=V" or a next argument that does not start with '-'.
    const char* implicitValue = nullptr;
    // For the help: what the value is ("FILE", "N"; a value option without it shows "VALUE"),
    // and what the option does, lines ended by '\n' (the last one may be left unended).
    const char* argument = nullptr;
    const char* help = "";
};

struct CCommandLine {
    const char* program = ""; // "tarlo", "tarlo-cli train": starts every complaint; its first
                              // word goes before the version
    const char* help = "";    // set: printed as it stands for --help, ending with a line feed
    // Else the help is made from the table (CommandLineHelp): the usage line, about, the
    // options one by one, then input.
    const char* synopsis = ""; // after the options in the usage line: "[FILE|-]"
    const char* about = "";    // what the command does
    const char* input = "";    // the form of what it reads, and where from
    std::span<const CCommandLineOption> options = {};
    // Where the arguments that are not options go; null: the command takes none.
    std::vector<std::string>* arguments = nullptr;
    std::size_t maxArguments = 1; // more is refused: "unexpected argument 'X'"
};

// What the command line asks for.
enum class ECommandLine {
    Run,     // every option is set: run the command
    Help,    // -h or --help
    Version, // --version
    Refused, // error says why
};

// The help of grammar, as --help prints it: "usage: PROGRAM [OPTION]... SYNOPSIS", about, every
// option of the table with its value and what it does, then input.
std::string CommandLineHelp(const CCommandLine& grammar);

// Parses args (the arguments after the program's, or subcommand's, name) against grammar.
ECommandLine ParseCommandLine(const CCommandLine& grammar, std::span<const std::string> args, std::string* error);
ECommandLine ParseCommandLine(const CCommandLine& grammar, int argc, char** argv, std::string* error);

// Says what the result asks for: the help or version on stdout (0), the complaint on stderr
// (kExitUsage). Returns the exit status; -1 for Run, which prints nothing.
int ReportCommandLine(const CCommandLine& grammar, ECommandLine result, const std::string& error);

// Parse and report in one: -1 to run the command, else the exit status to end with.
int HandleCommandLine(const CCommandLine& grammar, int argc, char** argv);

// Whether -h, --help (Help) or --version (Version) appears among args before any "--"; Run if
// neither does. For a program that must answer them before it can read the rest (tarlo, whose
// window system takes its own options first).
ECommandLine FindHelpOrVersion(int argc, char** argv);

// The value of --min-score (tarlo, tarlo-cli recognize): a decimal number from 0 to 1, taken as a
// 32-bit float as the network's outputs are, so that a score printed by `recognize --scores`
// (%.9g) given back as S is exactly that output. A stroke whose highest output is below it is
// left unnamed. False, with "--min-score needs a number from 0 to 1, not 'X'" in *error, else.
bool ParseMinScore(const std::string& text, float* score, std::string* error);

} // namespace tarlo
