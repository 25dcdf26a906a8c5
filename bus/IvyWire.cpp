/*
 * Turns protocol bytes into values and back. Received stream data passes through LineBuffer, which
 * cuts it at each LF, then ParseLine, which takes off type and number, then SplitArguments for a
 * Msg payload; the Format functions build the same shapes for sending. Announcements take a
 * separate path, one datagram at a time, and their texts are copied. Parsed payloads and arguments
 * are views instead, so whatever was cut from a line of LineBuffer must be used or copied before
 * the next Append or NextLine.
 */
#include "bus/IvyWire.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <limits>

namespace tarlo::ivy {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}

// A decimal integer at `pos`, optionally negative; advances `pos` past it. As the C library's
// strtol-based scan reads it: any number of digits, the value clamped to the 64-bit range.
bool ReadInteger(std::string_view text, std::size_t& pos, bool allowNegative, long long& value)
{
    bool negative = false;
    if (allowNegative && pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    const std::size_t first = pos;
    // Accumulated negatively, so that the most negative value is reached without overflow.
    constexpr long long kMin = std::numeric_limits<long long>::min();
    long long accumulated = 0;
    bool clamped = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        const int digit = text[pos] - '0';
        // Tests whether accumulated * 10 - digit would fall below kMin before computing it, since
        // signed overflow is undefined. Division truncates towards zero, so the bound is exact:
        // after 922337203685477580 a digit 8 gives the bound -922337203685477580 and still fits,
        // while a 9 gives -922337203685477579 and clamps. Later digits are still consumed, so pos
        // ends past the whole number.
        if (!clamped && accumulated < (kMin + digit) / 10)
            clamped = true;
        if (!clamped)
            accumulated = accumulated * 10 - digit;
        ++pos;
    }
    // No digit, as in an empty text or a lone '-': value is left untouched, though pos may already
    // be past the sign.
    if (pos == first)
        return false;
    // The positive range is one shorter than the negative: 9223372036854775808 reaches exactly
    // kMin without clamping, and negating that would overflow, so it becomes the maximum too.
    if (clamped)
        value = negative ? kMin : std::numeric_limits<long long>::max();
    else if (negative)
        value = accumulated;
    else
        value = accumulated == kMin ? std::numeric_limits<long long>::max() : -accumulated;
    return true;
}

// Splits at single spaces, at most `maxFields` fields; the last field keeps the rest.
std::vector<std::string_view> SplitSpaces(std::string_view text, std::size_t maxFields)
{
    std::vector<std::string_view> fields;
    // With maxFields 4, "3 5000 id My Agent" gives "3", "5000", "id" and "My Agent". Two spaces in
    // a row make an empty field.
    while (fields.size() + 1 < maxFields) {
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos)
            break;
        fields.push_back(text.substr(0, space));
        text.remove_prefix(space + 1);
    }
    fields.push_back(text);
    return fields;
}

bool ParsePort(std::string_view text, std::uint16_t& port)
{
    std::size_t pos = 0;
    long long value = 0;
    // The whole field must be digits: "80x" stops short of the end. Clamping keeps an overlong
    // number above 65535 instead of letting it wrap into the range.
    if (!ReadInteger(text, pos, false, value) || pos != text.size() || value < 1 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

std::optional<Line> ParseLine(std::string_view line)
{
    const std::size_t stx = line.find(kStx);
    if (stx == std::string_view::npos)
        return std::nullopt;
    // Cut before the numbers are read, so digits of the payload cannot stand in for a missing
    // number.
    const std::string_view head = line.substr(0, stx);
    Line parsed;
    std::size_t pos = 0;
    SkipBlanks(head, pos);
    if (!ReadInteger(head, pos, true, parsed.type))
        return std::nullopt;
    SkipBlanks(head, pos);
    if (!ReadInteger(head, pos, true, parsed.number))
        return std::nullopt;
    // Like the C library's scan of two numbers, whatever follows them before the STX is ignored.
    parsed.payload = line.substr(stx + 1);
    return parsed;
}

std::string FormatLine(int type, long long number, std::string_view payload)
{
    assert(payload.find('\n') == std::string_view::npos);
    std::string line = std::to_string(type);
    line.push_back(' ');
    line += std::to_string(number);
    line.push_back(kStx);
    line.append(payload);
    line.push_back('\n');
    return line;
}

std::string FormatMsg(long long id, const std::vector<std::string_view>& arguments)
{
    std::string line;
    FormatMsgInto(line, id, arguments);
    return line;
}

void FormatMsgInto(std::string& line, long long id, std::span<const std::string_view> arguments)
{
    char number[24];
    const auto written = std::to_chars(number, number + sizeof number, id);
    line.assign("2 ");
    line.append(number, written.ptr);
    line.push_back(kStx);
    // ETX ends an argument rather than separating two: no arguments give an empty payload, one
    // empty argument a lone ETX, and the receiver can tell them apart.
    for (std::string_view argument : arguments) {
        line.append(argument);
        line.push_back(kEtx);
    }
    line.push_back('\n');
}

std::vector<std::string_view> SplitArguments(std::string_view payload)
{
    std::vector<std::string_view> arguments;
    SplitArgumentsInto(payload, arguments);
    return arguments;
}

void SplitArgumentsInto(std::string_view payload, std::vector<std::string_view>& arguments)
{
    arguments.clear();
    while (!payload.empty()) {
        const std::size_t etx = payload.find(kEtx);
        if (etx == std::string_view::npos) {
            arguments.push_back(payload);
            break;
        }
        arguments.push_back(payload.substr(0, etx));
        payload.remove_prefix(etx + 1);
    }
}

std::optional<Announcement> ParseAnnouncement(std::string_view datagram)
{
    const std::size_t lf = datagram.find('\n');
    if (lf != std::string_view::npos)
        datagram = datagram.substr(0, lf);
    const std::vector<std::string_view> fields = SplitSpaces(datagram, 4);
    if (fields.size() < 2 || fields[0] != "3")
        return std::nullopt;
    Announcement announcement;
    if (!ParsePort(fields[1], announcement.tcpPort))
        return std::nullopt;
    if (fields.size() >= 3) {
        // A trailing space, as in "3 5000 ", makes a third field that is empty and refused,
        // whereas "3 5000" is the form without an id.
        if (fields[2].empty())
            return std::nullopt;
        announcement.hasId = true;
        announcement.id = std::string(fields[2]);
    }
    if (fields.size() == 4)
        announcement.name = std::string(fields[3]);
    return announcement;
}

std::string FormatAnnouncement(std::uint16_t tcpPort, std::string_view id, std::string_view name)
{
    assert(id.find(' ') == std::string_view::npos && id.find('\n') == std::string_view::npos);
    assert(name.find('\n') == std::string_view::npos);
    std::string datagram = std::to_string(kProtocolVersion) + " " + std::to_string(tcpPort) + " ";
    datagram.append(id);
    datagram.push_back(' ');
    datagram.append(name);
    datagram.push_back('\n');
    return datagram;
}

void LineBuffer::Append(const char* data, std::size_t size)
{
    if (m_overflowed)
        return;
    Compact();
    m_data.append(data, size);
}

std::optional<std::string_view> LineBuffer::NextLine()
{
    if (m_overflowed)
        return std::nullopt;
    const char* base = m_data.data();
    // Resumes where the last search gave up, so a long line arriving in many reads is not scanned
    // again from its start each time.
    const std::size_t from = m_start + m_scanned;
    const void* lf = std::memchr(base + from, '\n', m_data.size() - from);
    if (lf == nullptr) {
        m_scanned = m_data.size() - m_start;
        // Exactly m_limit bytes without an LF are still allowed, since the LF may come next.
        if (m_scanned > m_limit)
            m_overflowed = true;
        else
            ShrinkIfIdle(); // the last view handed out is no longer valid: the bytes may move
        return std::nullopt;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - base);
    if (end - m_start > m_limit) {
        m_overflowed = true;
        return std::nullopt;
    }
    const std::string_view line(base + m_start, end - m_start);
    m_start = end + 1;
    m_scanned = 0;
    return line;
}

void LineBuffer::ShrinkIfIdle()
{
    // Every complete line has been taken; what is left is the start of the next one. Once it
    // holds less than a quarter of a buffer grown beyond kKeptBufferBytes, the rest goes back.
    if (m_data.capacity() <= kKeptBufferBytes || Pending() * 4 > m_data.capacity())
        return;
    // m_scanned counts from m_start, so it stays right after the move. With a large limit and a
    // capacity of 1 MiB, 1000 pending bytes move to a buffer of about 64 KiB, while 300000 stay,
    // being over a quarter.
    std::string rest(m_data, m_start);
    rest.reserve(std::min(kKeptBufferBytes, m_limit + 1));
    m_data.swap(rest);
    m_start = 0;
}

void LineBuffer::Compact()
{
    // Dropping the consumed prefix only once it dominates keeps appends amortised O(1).
    if (m_start > 0 && m_start >= m_data.size() / 2) {
        m_data.erase(0, m_start);
        m_start = 0;
    }
}

} // namespace tarlo::ivy
