/*
 * Chooses the text of a bus address and turns it into host-order IPv4 numbers and a port.
 * ChooseBus runs the whole chain: ResolveBusAddress picks the text, NameBus words it for messages,
 * and ParseBusAddress strips blanks, cuts off the port and gives each comma-separated part to
 * ParseDomain. Bad input comes back as data in the result, through ok, error and skipped. The
 * functions share no state beyond the IVYBUS variable they read.
 */
#include "bus/BusAddress.h"

#include <cstdlib>

namespace tarlo {

namespace {

constexpr std::uint32_t kLoopbackNet = 0x7F000000u; // 127.0.0.0/8
constexpr std::uint32_t kLoopbackMask = 0xFF000000u;

// Drops blanks and tabs wherever they stand, so "12 7" reads as "127". Other white space, such as
// a newline, stays and makes its domain or port fail to parse.
std::string WithoutSpaces(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\t')
            out.push_back(c);
    }
    return out;
}

// A decimal number of at most `maxDigits` digits, all of `text`.
bool ParseDecimal(const std::string& text, std::size_t maxDigits, unsigned long& value)
{
    // The length limit comes before the arithmetic, so value cannot overflow. Leading zeros count
    // as digits and stay decimal: "010" is 10.
    if (text.empty() || text.size() > maxDigits)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return true;
}

// Keeps empty parts: "127,,10" gives "127", "" and "10", and the empty one then fails in
// ParseDomain and is listed as skipped.
std::vector<std::string> SplitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

} // namespace

bool IsLoopbackIPv4(std::uint32_t address) { return (address & kLoopbackMask) == kLoopbackNet; }

bool BusAddress::AllLoopback() const
{
    for (std::uint32_t domain : domains) {
        if (!IsLoopbackIPv4(domain))
            return false;
    }
    return true;
}

bool ParseDomain(const std::string& domain, std::uint32_t& address)
{
    std::uint32_t value = 0;
    int octets = 0;
    std::string::size_type start = 0;
    while (true) {
        // Reached with four octets only when a dot followed the fourth, so both "1.2.3.4.5" and
        // "1.2.3.4." are refused.
        if (octets == 4)
            return false;
        const std::string::size_type dot = domain.find('.', start);
        const std::string part = domain.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        unsigned long octet = 0;
        if (!ParseDecimal(part, 3, octet) || octet > 255)
            return false;
        value = (value << 8) | static_cast<std::uint32_t>(octet);
        ++octets;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // For "10.1" the loop above leaves 0x0A01, and two rounds here make it 0x0A01FFFF, which is
    // 10.1.255.255.
    for (; octets < 4; ++octets)
        value = (value << 8) | 0xFFu; // the shorthand: missing octets are the broadcast 255
    address = value;
    return true;
}

BusAddress ParseBusAddress(const std::string& text)
{
    BusAddress bus;
    const std::string compact = WithoutSpaces(text);
    const std::string::size_type colon = compact.rfind(':');
    std::string domainList = compact;
    if (colon != std::string::npos) {
        domainList = compact.substr(0, colon);
        unsigned long port = 0;
        const std::string portText = compact.substr(colon + 1);
        // Five digits reach 99999, so the range is tested before the cast to 16 bits, which would
        // turn 65536 into 0.
        if (!ParseDecimal(portText, 5, port) || port == 0 || port > 65535) {
            bus.error = "bad port '" + portText + "' in bus address '" + text + "'";
            return bus;
        }
        bus.port = static_cast<std::uint16_t>(port);
    }
    // Must come before the split, which would make one empty, malformed domain out of an empty
    // list.
    if (domainList.empty())
        domainList = "127.255.255.255";
    for (const std::string& domain : SplitCommas(domainList)) {
        std::uint32_t address = 0;
        if (ParseDomain(domain, address))
            bus.domains.push_back(address);
        else
            bus.skipped.push_back(domain);
    }
    if (bus.domains.empty()) {
        bus.error = "no domain in bus address '" + text + "' is a dotted IPv4 address or prefix";
        return bus;
    }
    bus.ok = true;
    return bus;
}

std::string ResolveBusAddress(const char* option, const char* fallback, bool* fromEnvironment)
{
    if (fromEnvironment != nullptr)
        *fromEnvironment = false;
    if (option != nullptr && option[0] != '\0')
        return option;
    const char* environment = std::getenv("IVYBUS");
    if (environment != nullptr && environment[0] != '\0') {
        if (fromEnvironment != nullptr)
            *fromEnvironment = true;
        return environment;
    }
    return fallback != nullptr ? fallback : "";
}

std::string NameBus(const std::string& address, bool fromEnvironment)
{
    return "'" + address + "'" + (fromEnvironment ? " (from IVYBUS)" : "");
}

BusChoice ChooseBus(const std::string& option)
{
    BusChoice choice;
    choice.address = ResolveBusAddress(option.c_str(), kIvyDefaultBus, &choice.fromEnvironment);
    choice.named = NameBus(choice.address, choice.fromEnvironment);
    choice.parsed = ParseBusAddress(choice.address);
    // A refused address gives no warnings here, since parsed.error already covers it.
    for (const std::string& skipped : choice.parsed.ok ? choice.parsed.skipped : std::vector<std::string>{})
        choice.warnings.push_back("bad domain '" + skipped + "' in bus " + choice.named + ", skipped");
    return choice;
}

std::string FormatIPv4(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFFu) + "." +
           std::to_string((address >> 8) & 0xFFu) + "." + std::to_string(address & 0xFFu);
}

} // namespace tarlo
