// libFuzzer entry for the Qt-free parsers of the bus: TCP lines, line reassembly, message
// arguments, UDP announcements and bus addresses. Round trips must give back what was parsed.
#include "bus/BusAddress.h"
#include "bus/IvyWire.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace tarlo;
using namespace tarlo::ivy;

namespace {

// Calling abort kills the process, which libFuzzer reports as a crash and keeps the input for.
// Unlike assert, the check also holds in builds that define NDEBUG.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzLine(std::string_view text)
{
    const std::optional<Line> line = ParseLine(text);
    if (!line)
        return;
    // The parsed type is dropped here: a line of any type has its payload split and sent back out
    // as a Msg, so the round trip doesn't depend on the fuzzer finding type 2.
    const std::vector<std::string_view> arguments = SplitArguments(line->payload);
    const std::string message = FormatMsg(line->number, arguments);
    // FormatMsg ends its line with LF, while ParseLine takes a line without it, as LineBuffer
    // hands them out; hence the last byte is cut off.
    const std::optional<Line> again = ParseLine(std::string_view(message).substr(0, message.size() - 1));
    Check(again && again->type == kMsg && again->number == line->number);
    // The argument lists are compared, not the payloads, since those may differ: "a", ETX, "tail"
    // comes back as "a", ETX, "tail", ETX.
    Check(SplitArguments(again->payload) == arguments);
}

void FuzzLineBuffer(std::string_view data)
{
    // A limit this small lets short inputs reach the overflow path as well.
    LineBuffer buffer(64);
    std::string joined;
    std::size_t pos = 0;
    while (pos < data.size() && !buffer.Overflowed()) {
        // The input picks its own segment sizes, from 1 to 17 bytes: 'a' is 97, 97 % 17 is 12, so
        // 13 bytes are taken. The cast keeps bytes above 127 from giving a negative remainder
        // where char is signed.
        const std::size_t chunk = 1 + static_cast<unsigned char>(data[pos]) % 17;
        const std::size_t take = std::min(chunk, data.size() - pos);
        buffer.Append(data.data() + pos, take);
        pos += take;
        while (std::optional<std::string_view> line = buffer.NextLine()) {
            Check(line->size() <= 64 && line->find('\n') == std::string_view::npos);
            joined.append(*line);
            joined.push_back('\n');
            FuzzLine(*line);
        }
    }
    // Only a prefix is compared, because an unfinished last line, or whatever follows an overflow,
    // never gets into joined.
    Check(data.substr(0, joined.size()) == joined);
}

void FuzzAnnouncement(std::string_view data)
{
    const std::optional<Announcement> announcement = ParseAnnouncement(data);
    // FormatAnnouncement writes the form with id and name, so an announcement without an id has no
    // round trip to test.
    if (!announcement || !announcement->hasId)
        return;
    Check(announcement->tcpPort >= 1 && announcement->id.find(' ') == std::string::npos);
    const std::string datagram = FormatAnnouncement(announcement->tcpPort, announcement->id, announcement->name);
    const std::optional<Announcement> again = ParseAnnouncement(datagram);
    Check(again && again->tcpPort == announcement->tcpPort && again->id == announcement->id &&
          again->name == announcement->name);
}

void FuzzBusAddress(std::string_view data)
{
    const BusAddress bus = ParseBusAddress(std::string(data));
    Check(bus.ok || !bus.error.empty());
    Check(!bus.ok || !bus.domains.empty());
    // Domains are checked even when bus.ok is false, so a partly filled result has to hold
    // well-formed ones too.
    for (std::uint32_t domain : bus.domains) {
        std::uint32_t again = 0;
        Check(ParseDomain(FormatIPv4(domain), again) && again == domain);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    FuzzLine(data);
    FuzzLineBuffer(data);
    FuzzAnnouncement(data);
    FuzzBusAddress(data);
    return 0;
}
