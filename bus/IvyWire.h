// The bytes of the Ivy wire protocol: TCP lines "<type> <number>\x02<payload>\n", message
// arguments each ended by ETX (0x03), and UDP announcements "3 <tcp port> <id> <name>\n".
// Parsing and formatting only, Qt-free and allocation-bounded, so a fuzzer can drive it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::ivy {

enum MessageType : int {
    kBye = 0,
    kAddRegexp = 1,
    kMsg = 2,
    kError = 3,
    kDelRegexp = 4,
    kEndRegexp = 5,
    kStartRegexp = 6,
    kDirectMsg = 7,
    kDie = 8,
    kPing = 9,
    kPong = 10,
};

inline constexpr char kStx = '\x02'; // starts the payload of every line
inline constexpr char kEtx = '\x03'; // ends each argument of a Msg payload
inline constexpr int kProtocolVersion = 3;

// The Error number and text that answer a line that is not "<type> <number>\x02...".
inline constexpr int kBadFormatErrorNumber = 3;
inline constexpr const char* kBadFormatErrorText = "bad format request expected 'type id ...'";

struct Line {
    long long type = 0;       // the message type (MessageType for the known ones)
    long long number = 0;     // its number field; meaning depends on the type
    std::string_view payload; // the bytes after the first STX, without the LF
};

// Parses one line (without its LF). Like the C peer, blanks around the two numbers are tolerated,
// text between the second number and the first STX is ignored, and that STX starts the payload.
// The numbers may have any number of digits: like the C library's strtol, a value beyond the
// 64-bit range is clamped to its end. nullopt: no STX, or the head does not start with two
// decimal numbers.
std::optional<Line> ParseLine(std::string_view line);

// "<type> <number>\x02<payload>\n". The payload must not contain LF.
std::string FormatLine(int type, long long number, std::string_view payload);

// A Msg line for binding `id` of the receiver: every argument followed by ETX.
std::string FormatMsg(long long id, const std::vector<std::string_view>& arguments);
// The same line written into `line`, which it replaces (its memory is kept for the next one).
void FormatMsgInto(std::string& line, long long id, std::span<const std::string_view> arguments);

// The arguments of a Msg payload: split at each ETX; text after the last ETX, if any, is one
// more argument; an empty payload has none.
std::vector<std::string_view> SplitArguments(std::string_view payload);
// The same into `arguments`, which it replaces.
void SplitArgumentsInto(std::string_view payload, std::vector<std::string_view>& arguments);

struct Announcement {
    std::uint16_t tcpPort = 0; // 1..65535
    bool hasId = false;        // false: the old two-field form "3 <port>"
    std::string id;
    std::string name;
};

// Parses a UDP announcement (one datagram; text after the first LF is ignored, a missing LF is
// tolerated). nullopt for another version than 3, a port outside 1..65535, or anything else.
std::optional<Announcement> ParseAnnouncement(std::string_view datagram);

// "3 <tcpPort> <id> <name>\n". `id` must hold no space, neither may contain LF.
std::string FormatAnnouncement(std::uint16_t tcpPort, std::string_view id, std::string_view name);

// Reassembles lines from a TCP byte stream. A line longer than `limit` bytes (without its LF)
// puts the buffer into the overflowed state, after which the connection is to be closed.
// Memory a long line took is given back once it is handled: an idle connection that once sent
// a line of many MiB holds no more than kKeptBufferBytes for it.
inline constexpr std::size_t kKeptBufferBytes = 64 * 1024;

// Empties another buffer kept from one message to the next (what is sent, what is delivered) in
// the same way: one long message leaves it no larger than kKeptBufferBytes.
inline void ClearBuffer(std::string& buffer)
{
    if (buffer.capacity() > kKeptBufferBytes)
        std::string().swap(buffer);
    else
        buffer.clear();
}

class LineBuffer {
public:
    explicit LineBuffer(std::size_t limit) : m_limit(limit) {}

    void Append(const char* data, std::size_t size);
    // The next complete line without its LF; nullopt when none is complete (or overflowed).
    // The view stays valid until the next call of Append or NextLine.
    std::optional<std::string_view> NextLine();
    bool Overflowed() const { return m_overflowed; }
    std::size_t Pending() const { return m_data.size() - m_start; } // bytes not yet taken
    std::size_t Capacity() const { return m_data.capacity(); }      // bytes held

private:
    void Compact();
    void ShrinkIfIdle();

    std::size_t m_limit; // bytes, without the LF
    std::string m_data;
    std::size_t m_start = 0;   // first byte not yet returned
    std::size_t m_scanned = 0; // bytes from m_start already known to hold no LF
    bool m_overflowed = false;
};

} // namespace tarlo::ivy
