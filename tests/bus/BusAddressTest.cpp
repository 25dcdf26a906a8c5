/*
 * Runs address texts through ParseBusAddress and compares the resulting domains, port and skip
 * count, or the refusal, with a table. AllLoopback is then asked of parsed lists, pure and mixed.
 * The last test follows the choice made before parsing: ResolveBusAddress picks one text from the
 * option, IVYBUS and the fallback, and NameBus words it for a message. That test changes one
 * environment variable step by step, so its lines depend on their order.
 */
#include "bus/BusAddress.h"

#include "tests/support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarlo {
namespace {

struct AddressCase {
    const char* text;
    bool ok;
    // Dotted form, in the order of the text; a domain given twice is listed twice.
    std::vector<std::string> domains;
    int port;
    // How many domains of the list were dropped as malformed while at least one other was kept.
    std::size_t skipped;
    const char* why;
};

TEST(BusAddress, ParsesTheIvyForms)
{
    // In a row with ok false, the domains, port and skipped values are fillers that the loop does
    // not compare. In "127,foo,300.1,1.2.3.4.5:2010" only 127 is kept: a word, an octet above 255
    // and a fifth octet make 3 skipped.
    const AddressCase cases[] = {
        {"127.255.255.255:2010", true, {"127.255.255.255"}, 2010, 0, "the view's bus"},
        {"127:2010", true, {"127.255.255.255"}, 2010, 0, "one octet: the rest are 255"},
        {"10.0:2018", true, {"10.0.255.255"}, 2018, 0, "two octets"},
        {"192.168.1:7", true, {"192.168.1.255"}, 7, 0, "three octets"},
        {"127,127.255:2018", true, {"127.255.255.255", "127.255.255.255"}, 2018, 0, "comma list: once per domain"},
        {":2010", true, {"127.255.255.255"}, 2010, 0, "empty domain: the default one"},
        {"127.0.0.1", true, {"127.0.0.1"}, 2010, 0, "no colon: port 2010"},
        {" 127 , 10 : 2020 ", true, {"127.255.255.255", "10.255.255.255"}, 2020, 0, "spaces are ignored"},
        {"127,foo,300.1,1.2.3.4.5:2010", true, {"127.255.255.255"}, 2010, 3, "malformed domains skipped"},
        {"::1:2010", false, {}, 0, 0, "IPv6 text is not a domain we take, and there is no other"},
        {"nonsense:2010", false, {}, 0, 0, "every domain malformed: announced nowhere"},
        {"foo,bar:2010", false, {}, 0, 0, "two domains, both malformed"},
        {"127:", false, {}, 0, 0, "empty port"},
        {"127:0", false, {}, 0, 0, "port 0"},
        {"127:65536", false, {}, 0, 0, "port beyond 16 bits"},
        {"127:20x0", false, {}, 0, 0, "port not decimal"},
        {"127:99999999999999999999", false, {}, 0, 0, "absurd port"},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " (" + c.why + ")");
        const BusAddress bus = ParseBusAddress(c.text);
        // A wrong verdict ends the whole test, so the rows after it are not run.
        ASSERT_EQ(bus.ok, c.ok) << bus.error;
        if (!c.ok) {
            EXPECT_FALSE(bus.error.empty());
            continue;
        }
        std::vector<std::string> domains;
        for (std::uint32_t domain : bus.domains)
            domains.push_back(FormatIPv4(domain));
        EXPECT_EQ(domains, c.domains);
        EXPECT_EQ(bus.port, c.port);
        EXPECT_EQ(bus.skipped.size(), c.skipped);
    }
}

TEST(BusAddress, LoopbackOnlyWhenEveryDomainIsLoopback)
{
    EXPECT_TRUE(ParseBusAddress("127.255.255.255:2010").AllLoopback());
    EXPECT_TRUE(ParseBusAddress("127,127.0.0.1:2010").AllLoopback());
    // One domain outside 127 is enough to make the answer false, even when another is loopback.
    EXPECT_FALSE(ParseBusAddress("127,192.168.1:2010").AllLoopback());
    EXPECT_FALSE(ParseBusAddress("10:2010").AllLoopback());
}

TEST(BusAddress, OptionThenIvybusThenFallback)
{
    // Starts with no IVYBUS, whatever the shell has set, so the first results can only come from
    // the arguments.
    test::CEnvironmentVariable ivybus("IVYBUS", nullptr);
    EXPECT_EQ(ResolveBusAddress(nullptr, "127.255.255.255:2010"), "127.255.255.255:2010");
    EXPECT_EQ(ResolveBusAddress("", "127.255.255.255:2010"), "127.255.255.255:2010");
    EXPECT_EQ(ResolveBusAddress(nullptr, nullptr), "");
    ivybus.Set("");
    EXPECT_EQ(ResolveBusAddress(nullptr, "127:2010"), "127:2010") << "an empty IVYBUS counts as unset";
    ivybus.Set("127:3333");
    EXPECT_EQ(ResolveBusAddress(nullptr, "127:2010"), "127:3333");
    EXPECT_EQ(ResolveBusAddress("127:4444", "127:2010"), "127:4444") << "-b wins over IVYBUS";
    // Starts at true so that the false expected below must have been written by the call.
    bool fromEnvironment = true;
    EXPECT_EQ(ResolveBusAddress("127:4444", "127:2010", &fromEnvironment), "127:4444");
    EXPECT_FALSE(fromEnvironment);
    EXPECT_EQ(ResolveBusAddress(nullptr, "127:2010", &fromEnvironment), "127:3333");
    EXPECT_TRUE(fromEnvironment) << "a message can say where a bad address came from";
    EXPECT_EQ(NameBus("127:3333", true), "'127:3333' (from IVYBUS)");
    ivybus.Set(nullptr);
    EXPECT_EQ(ResolveBusAddress(nullptr, "127:2010", &fromEnvironment), "127:2010");
    EXPECT_FALSE(fromEnvironment);
    EXPECT_EQ(NameBus("127:2010", false), "'127:2010'");
}

} // namespace
} // namespace tarlo
