// The Ivy bus address: "domain[,domain...]:port". A domain is a dotted IPv4 prefix whose missing
// trailing octets are 255 ("127" is 127.255.255.255); the port is the UDP port the agents share.
// Qt-free, so the parser can be fuzzed on its own. Also the -b / IVYBUS choice made by programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarlo {

// The bus every Ivy program joins when it is given none: the loopback broadcast address.
inline constexpr const char* kIvyDefaultBus = "127.255.255.255:2010";
inline constexpr std::uint16_t kIvyDefaultPort = 2010;

struct BusAddress {
    std::vector<std::uint32_t> domains; // IPv4 addresses in host byte order, in the order given
    std::vector<std::string> skipped;   // domains that were not dotted IPv4 prefixes
    std::uint16_t port = kIvyDefaultPort;
    bool ok = false;   // false: a bad port, or no domain that can be used
    std::string error; // why ok is false

    bool AllLoopback() const; // every domain is in 127.0.0.0/8 (true for none)
};

// Parses "DOMAINS:PORT" with the Ivy rules: the last colon separates the port; no colon means
// port 2010; an empty domain list means 127.255.255.255; spaces are ignored; a malformed domain is
// skipped (listed in `skipped`), but when every domain is malformed the address is refused, as a
// bad port is: the agent would announce itself nowhere. Never throws; any text gives a result.
BusAddress ParseBusAddress(const std::string& text);

// Parses one domain ("127", "10.0", "192.168.1.255"); false unless it is 1 to 4 decimal octets.
bool ParseDomain(const std::string& domain, std::uint32_t& address);

// The bus a program joins: `option` (the -b value) when it is non-empty, else the IVYBUS
// environment variable when it is set and non-empty, else `fallback` (null counts as "").
// *fromEnvironment, when given, tells whether the text came from IVYBUS.
std::string ResolveBusAddress(const char* option, const char* fallback, bool* fromEnvironment = nullptr);

// How a message names a bus: "'127:2010'", with " (from IVYBUS)" when it came from there.
std::string NameBus(const std::string& address, bool fromEnvironment);

// The bus a program joins for `option` (the -b value; empty: IVYBUS, else kIvyDefaultBus), read.
struct BusChoice {
    std::string address; // the text to join
    bool fromEnvironment = false;
    std::string named; // how messages name it (NameBus)
    BusAddress parsed; // parsed.ok false: it cannot be joined (parsed.error says why)
    // One line per malformed domain, which joining skips: "bad domain 'X' in bus NAMED, skipped".
    std::vector<std::string> warnings;
};
BusChoice ChooseBus(const std::string& option);

// Whether a host-order IPv4 address is in 127.0.0.0/8, this host's own.
bool IsLoopbackIPv4(std::uint32_t address);

// Dotted text of a host-order IPv4 address, "127.255.255.255".
std::string FormatIPv4(std::uint32_t address);

} // namespace tarlo
