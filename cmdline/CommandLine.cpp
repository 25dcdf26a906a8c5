/*
 * Reads a command line against a table of options and writes what it finds through the pointers in
 * that table; the help text is built from the same table. HandleCommandLine joins the two halves:
 * ParseCommandLine classifies the line as Run, Help, Version or Refused, and ReportCommandLine
 * prints what that calls for and turns it into an exit status, or -1 to go on. Targets are written
 * while the arguments are read, so a line refused late has already set the earlier ones.
 * ParseMinScore and FindHelpOrVersion work without a table.
 */
#include "cmdline/CommandLine.h"

#include "cmdline/Version.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tarlo {

namespace {

bool IsHelp(std::string_view arg) { return arg == "-h" || arg == "--help"; }
bool IsVersion(std::string_view arg) { return arg == "--version"; }

// The option arg names, and where its value starts within arg (npos: no value in arg).
const CCommandLineOption* Match(std::span<const CCommandLineOption> options, std::string_view arg, std::size_t& valueAt)
{
    valueAt = std::string_view::npos;
    for (const CCommandLineOption& option : options) {
        const std::string_view name = option.name;
        if (arg == name)
            return &option;
        const bool isShort = name.size() == 2 && name[1] != '-';
        if (arg.starts_with(name) && option.value != nullptr) {
            if (isShort) { // "-bBUS"
                valueAt = name.size();
                return &option;
            }
            // The index is in range: arg starts with name but is not equal to it, so it is longer.
            // Without this test "--output" would pass for "--out".
            if (arg[name.size()] == '=') { // "--out=FILE"
                valueAt = name.size() + 1;
                return &option;
            }
        }
        // ParseCommandLine then refuses the whole argument as an unknown option.
        if (option.flag != nullptr && arg.starts_with(name) && arg[name.size()] == '=')
            return nullptr; // "--hex=yes": a flag takes no value
    }
    return nullptr;
}

} // namespace

namespace {

// "--out FILE", "--global [TRIGGER]", "--hex": an option as the help shows it.
std::string OptionForm(const CCommandLineOption& option)
{
    std::string form = option.name;
    if (option.value == nullptr)
        return form;
    const std::string argument = option.argument != nullptr ? option.argument : "VALUE";
    return form + (option.implicitValue != nullptr ? " [" + argument + "]" : " " + argument);
}

// text with each of its lines after the first indented by indent blanks; ended by a line feed.
std::string Indented(std::string_view text, std::size_t indent)
{
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\n')
            out.append(indent, ' ');
    }
    // A text that ends in a line feed has just gained an indent for a line that does not exist;
    // left in place, it would shift whatever the caller appends next.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (out.empty() || out.back() != '\n')
        out += '\n';
    return out;
}

} // namespace

std::string CommandLineHelp(const CCommandLine& grammar)
{
    std::string help = std::string("usage: ") + grammar.program;
    for (const CCommandLineOption& option : grammar.options)
        help += " [" + OptionForm(option) + "]";
    if (*grammar.synopsis != '\0')
        help += std::string(" ") + grammar.synopsis;
    help += '\n';
    if (*grammar.about != '\0')
        help += Indented(grammar.about, 0);
    // The descriptions start in one column, two blanks after the longest form (or on the next
    // line, for a form too long to leave them room).
    constexpr std::size_t kLongestForm = 22;
    // With the forms "--out FILE" (10 wide) and "--iterations N" (14), column becomes 14 + 4 = 18:
    // the first line, 12 long with its two leading blanks, gets 6 blanks more. Forms wider than 22
    // do not count here, so they always overflow onto a second line below.
    std::size_t column = 0;
    for (const CCommandLineOption& option : grammar.options) {
        const std::size_t width = OptionForm(option).size();
        if (width <= kLongestForm)
            column = std::max(column, width);
    }
    column += 4; // two blanks before the form, two after it
    if (!grammar.options.empty())
        help += "options:\n";
    for (const CCommandLineOption& option : grammar.options) {
        std::string line = "  " + OptionForm(option);
        if (line.size() + 2 > column) {
            line += '\n';
            line.append(column, ' ');
        } else {
            line.append(column - line.size(), ' ');
        }
        help += line;
        help += Indented(option.help, column);
    }
    if (*grammar.input != '\0')
        help += "input:\n  " + Indented(grammar.input, 2);
    return help;
}

// Help and version win as soon as they are reached, so errors further right go unreported, while
// an error further left is reported instead. Error is written only with Refused.
ECommandLine ParseCommandLine(const CCommandLine& grammar, std::span<const std::string> args, std::string* error)
{
    bool optionsEnded = false;
    std::size_t argumentCount = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && IsHelp(arg))
            return ECommandLine::Help;
        if (!optionsEnded && IsVersion(arg))
            return ECommandLine::Version;
        // A lone "-" and an empty string are plain arguments, as is everything after "--". The
        // test for empty has to precede arg[0].
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            // The count covers this call only; entries already in the vector do not use up
            // maxArguments.
            if (grammar.arguments == nullptr || argumentCount == grammar.maxArguments) {
                *error = "unexpected argument '" + arg + "'";
                return ECommandLine::Refused;
            }
            grammar.arguments->push_back(arg);
            ++argumentCount;
            continue;
        }
        std::size_t valueAt = 0;
        const CCommandLineOption* option = Match(grammar.options, arg, valueAt);
        if (option == nullptr) {
            *error = "unknown option '" + arg + "'";
            return ECommandLine::Refused;
        }
        if (option->flag != nullptr) {
            *option->flag = true;
            continue;
        }
        std::string value;
        bool given = true;
        // An option that must have a value takes the next argument whatever it looks like, so
        // "--width -5" gives "-5" and "--out --help" gives "--help". One with an implicit value
        // leaves anything starting with '-' to be read as the next option.
        const bool nextIsValue =
            i + 1 < args.size() && (option->implicitValue == nullptr || !args[i + 1].starts_with('-'));
        if (valueAt != std::string::npos)
            value = arg.substr(valueAt);
        else if (nextIsValue)
            value = args[++i];
        else if (option->implicitValue != nullptr)
            value = option->implicitValue;
        else
            given = false;
        // "--out=" arrives here with an empty value: valueAt equals the argument's length, for
        // which substr gives "". An empty implicit value is held to the same rule.
        if (!given || (value.empty() && !option->emptyValueAllowed)) {
            const std::string name = option->name;
            *error = option->missingValue != nullptr ? option->missingValue
                     : name.starts_with("--")        ? name + " needs a value"
                                                     : "option " + name + " needs a value";
            return ECommandLine::Refused;
        }
        *option->value = value;
    }
    return ECommandLine::Run;
}

// Every element of argv is parsed, the first included, so the caller passes it without the
// program's name; FindHelpOrVersion, by contrast, skips element 0.
ECommandLine ParseCommandLine(const CCommandLine& grammar, int argc, char** argv, std::string* error)
{
    const std::vector<std::string> args(argv, argv + argc);
    return ParseCommandLine(grammar, std::span<const std::string>(args), error);
}

int ReportCommandLine(const CCommandLine& grammar, ECommandLine result, const std::string& error)
{
    switch (result) {
    case ECommandLine::Run:
        return -1;
    case ECommandLine::Help:
        // The built help is a temporary that lives until fputs returns, so its c_str() is valid
        // for the call.
        std::fputs(*grammar.help != '\0' ? grammar.help : CommandLineHelp(grammar).c_str(), stdout);
        return 0;
    case ECommandLine::Version: {
        const std::string_view program = grammar.program; // of "tarlo-cli train", tarlo-cli
        // Without a blank, find gives npos and substr keeps the whole program name. The view is
        // not terminated at the blank, hence the explicit length in the format.
        const std::string_view name = program.substr(0, program.find(' '));
        std::printf("%.*s %s\n", static_cast<int>(name.size()), name.data(), kVersion);
        return 0;
    }
    case ECommandLine::Refused:
        std::fprintf(stderr, "%s: %s\n", grammar.program, error.c_str());
        return kExitUsage;
    }
    return kExitUsage;
}

int HandleCommandLine(const CCommandLine& grammar, int argc, char** argv)
{
    std::string error;
    return ReportCommandLine(grammar, ParseCommandLine(grammar, argc, argv, &error), error);
}

// Writes score only on success and error only on failure. Forms such as ".5" and "1." pass.
bool ParseMinScore(const std::string& text, float* score, std::string* error)
{
    // Digits with at most one point, nothing else: no sign, exponent, spaces, "inf" or "nan".
    const bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
                       text.find('.') == text.rfind('.') && text != ".";
    // from_chars reads the point whatever the locale: the window's QApplication sets the
    // user's, and strtod would stop at the '.' of "0.5" under a French one, reading 0.
    double value = -1.0;
    // The starting -1.0 stands for "nothing read" and fails the range test below. It stays when
    // plain is false, as for "1e-1", and when the number does not fit a double, since from_chars
    // then leaves value untouched.
    if (plain && std::from_chars(text.data(), text.data() + text.size(), value).ptr != text.data() + text.size())
        value = -1.0;
    if (!(value >= 0.0 && value <= 1.0)) {
        *error = "--min-score needs a number from 0 to 1, not '" + text + "'";
        return false;
    }
    *score = static_cast<float>(value);
    return true;
}

// Knows no options, so it also takes a "--help" that ParseCommandLine would read as another
// option's value. Run means only that neither was found before "--" or the end; nothing else has
// been checked.
ECommandLine FindHelpOrVersion(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (IsHelp(arg))
            return ECommandLine::Help;
        if (IsVersion(arg))
            return ECommandLine::Version;
    }
    return ECommandLine::Run;
}

} // namespace tarlo
