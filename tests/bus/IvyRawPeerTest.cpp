// Our client against a scripted peer that speaks raw bytes, checked against the captured
// transcripts of the C and Python Ivy agents.
#include "bus/Ivy.h"

#include "BusTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

namespace tarlo {
namespace {

using namespace std::string_literals;
using test::RawConnection;

struct Recorder : IvyApplicationCallback {
    std::vector<std::string> connected, disconnected;
    void OnApplicationConnected(IvyApplication* a) override { connected.push_back(a->GetName()); }
    void OnApplicationDisconnected(IvyApplication* a) override { disconnected.push_back(a->GetName()); }
};

using Deliveries = std::vector<std::vector<std::string>>;

struct MessageLog : IvyMessageCallback {
    explicit MessageLog(Deliveries* log) : m_log(log) {}
    void OnMessage(IvyApplication*, int argc, const char** argv) override
    {
        m_log->emplace_back(argv, argv + argc);
    }
    Deliveries* m_log;
};

// The handshake of the C agent of transcript A, whose bindings are listed newest first.
const std::string kProbeHandshake =
    "6 39949\x02IVYPROBE\n"
    "1 1\x02^Tarlo Ready$\n"
    "1 0\x02^Tarlo Gesture=(.*)\n"
    "5 0\x02\n";

class RawPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        m_port = test::FreeUdpPort();
        m_udp = std::make_unique<test::RawUdp>(m_port);
        ASSERT_TRUE(m_udp->Bound());
        m_ivy = std::make_unique<Ivy>("Tarlo", "Tarlo Ready", &m_apps, false);
        m_ivy->BindMsg("(.*)", new MessageLog(&m_messages));
        m_ivy->start(test::BusFor(m_port).c_str());
        ASSERT_TRUE(m_ivy->IsRunning()) << m_ivy->GetError();
        m_announcement = m_udp->Receive(3000, &m_announcementSourcePort);
    }

    std::string OurHandshake() const
    {
        return "6 " + std::to_string(m_ivy->GetTcpPort()) + "\x02Tarlo\n1 0\x02(.*)\n5 0\x02\n";
    }

    // Connects as an agent already on the bus does, and exchanges the handshakes.
    void Join(RawConnection& peer, const std::string& handshake = kProbeHandshake)
    {
        ASSERT_TRUE(peer.Connect(m_ivy->GetTcpPort()));
        ASSERT_EQ(peer.Read(OurHandshake().size()), OurHandshake());
        peer.Send(handshake);
    }

    // The agent still serves: a new peer gets the whole handshake and its ping answered.
    void ExpectStillServing()
    {
        RawConnection probe;
        ASSERT_TRUE(probe.Connect(m_ivy->GetTcpPort()));
        EXPECT_EQ(probe.Read(OurHandshake().size()), OurHandshake());
        probe.Send("6 1\x02" "Check\n5 0\x02\n9 77\x02\n");
        EXPECT_EQ(probe.ReadLine(), "10 77\x02\n");
    }

    int m_port = 0;
    std::unique_ptr<test::RawUdp> m_udp;
    Recorder m_apps;
    Deliveries m_messages;
    std::unique_ptr<Ivy> m_ivy;
    std::string m_announcement;
    int m_announcementSourcePort = 0;
};

TEST_F(RawPeerTest, AnnouncesOnceFromTheBusPort)
{
    // "3 <tcp port> <id without spaces> Tarlo\n"
    const std::string id = m_ivy->GetApplicationId();
    EXPECT_EQ(m_announcement, "3 " + std::to_string(m_ivy->GetTcpPort()) + " " + id + " Tarlo\n");
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_of(" \n"), std::string::npos);
    EXPECT_EQ(m_announcementSourcePort, m_port) << "sent from the socket bound to the bus port";
    EXPECT_EQ(m_udp->Receive(300), "") << "announced once, never repeated";
}

TEST_F(RawPeerTest, TranscriptAWithTarloAsTheNewcomer)
{
    RawConnection probe;
    Join(probe);
    // Ready message through binding 1 only: it has no group, so no argument.
    EXPECT_EQ(probe.ReadLine(), "2 1\x02\n");
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.connected.empty(); }));
    EXPECT_EQ(m_apps.connected, std::vector<std::string>{"IVYPROBE"});

    EXPECT_EQ(m_ivy->SendMsg("%s", "Tarlo Gesture=circle"), 1);
    EXPECT_EQ(probe.ReadLine(), "2 0\x02" "circle\x03\n");

    // The C library writes the head and the arguments of a message separately.
    probe.Send("2 0\x02");
    test::Pump(20);
    probe.Send("hello Tarlo\x03\n");
    ASSERT_TRUE(test::WaitFor([&] { return !m_messages.empty(); }));
    EXPECT_EQ(m_messages, Deliveries{{"hello Tarlo"}});

    probe.Send("9 1\x02\n");
    EXPECT_EQ(probe.ReadLine(), "10 1\x02\n") << "a ping is answered with the same number";

    std::vector<std::pair<int, std::string>> direct;
    m_ivy->SetDirectMessageHandler([&](IvyApplication*, int n, const char* text) { direct.emplace_back(n, text); });
    probe.Send("7 7\x02hi\n");
    ASSERT_TRUE(test::WaitFor([&] { return !direct.empty(); }));
    EXPECT_EQ(direct.front(), std::make_pair(7, "hi"s));

    probe.Send("0 0\x02\n");
    EXPECT_TRUE(probe.WaitForEof()) << "Bye closes the connection";
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.disconnected.empty(); }));
    EXPECT_EQ(m_apps.disconnected, std::vector<std::string>{"IVYPROBE"});
    EXPECT_EQ(m_ivy->SendMsg("Tarlo Gesture=circle"), 0) << "a forgotten peer gets nothing";
}

TEST_F(RawPeerTest, ConnectsToAnAnnouncedAgentAndSendsItsHandshakeAtOnce)
{
    test::RawListener listener;
    const std::string port = std::to_string(listener.Port());
    m_udp->Broadcast("3 " + port + " 1023575400:1797905605739:" + port + " IVYPROBE\n");
    RawConnection probe(listener.Accept());
    ASSERT_TRUE(probe.IsOpen()) << "the incumbent connects to the newcomer";
    EXPECT_EQ(probe.Read(OurHandshake().size()), OurHandshake()) << "without waiting for ours";
    probe.Send(kProbeHandshake);
    EXPECT_EQ(probe.ReadLine(), "2 1\x02\n");
    probe.Send("2 0\x02" "from the newcomer\x03\n");
    ASSERT_TRUE(test::WaitFor([&] { return !m_messages.empty(); }));
    EXPECT_EQ(m_messages, Deliveries{{"from the newcomer"}});
}

TEST_F(RawPeerTest, TranscriptBErrorReplyAndUnsetGroup)
{
    RawConnection probe;
    Join(probe, "6 35129\x02" "B\n1 0\x02(\n1 1\x02^(\\w+) (\\d+)?\n5 0\x02\n");
    const std::string error = probe.ReadLine();
    EXPECT_EQ(error.rfind("3 1\x02" "Error compiling '(', ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("3 1\x02" "Error compiling '(', \n"s).size()) << "a reason is given";
    // The ready message: group 2 took no part, so one argument only. Binding 0 never matches.
    EXPECT_EQ(probe.ReadLine(), "2 1\x02Tarlo\x03\n");
    EXPECT_EQ(m_ivy->SendMsg("go 12"), 1);
    EXPECT_EQ(probe.ReadLine(), "2 1\x02go\x03" "12\x03\n");
    EXPECT_EQ(m_ivy->SendMsg("x"), 0);
    probe.Send("9 2\x02\n");
    EXPECT_EQ(probe.ReadLine(), "10 2\x02\n") << "nothing was sent for x, and the connection stays";
}

TEST_F(RawPeerTest, OneMsgPerMatchingBindingAndBindingsChangeAnyTime)
{
    RawConnection probe;
    Join(probe, "6 1\x02P\n1 0\x02hello\n1 1\x02(.*)\n1 2\x02^(hello) (w)orld$\n5 0\x02\n");
    EXPECT_EQ(probe.ReadLine(), "2 1\x02Tarlo Ready\x03\n");
    EXPECT_EQ(m_ivy->SendMsg("hello world"), 3);
    const std::string expected = "2 0\x02\n" "2 1\x02hello world\x03\n" "2 2\x02hello\x03w\x03\n";
    EXPECT_EQ(probe.Read(expected.size()), expected) << "in the order the peer bound them";

    probe.Send("1 7\x02^late (.*)\n4 1\x02\n");
    test::Pump(30);
    EXPECT_EQ(m_ivy->SendMsg("late one"), 1);
    EXPECT_EQ(probe.ReadLine(), "2 7\x02one\x03\n");
    probe.Send("4 7\x02\n1 0\x02^other$\n");  // AddRegexp with an id in use replaces it
    test::Pump(30);
    EXPECT_EQ(m_ivy->SendMsg("late hello"), 0);
    EXPECT_EQ(m_ivy->SendMsg("other"), 1);
    EXPECT_EQ(probe.ReadLine(), "2 0\x02\n");
}

TEST_F(RawPeerTest, OurBindingsMadeLaterReachConnectedPeers)
{
    RawConnection probe;
    Join(probe);
    EXPECT_EQ(probe.ReadLine(), "2 1\x02\n");
    Deliveries late;
    const int id = m_ivy->BindMsg("^late (.*)", new MessageLog(&late));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(probe.ReadLine(), "1 1\x02^late (.*)\n");
    probe.Send("2 1\x02x\x03\n");
    ASSERT_TRUE(test::WaitFor([&] { return !late.empty(); }));
    m_ivy->UnbindMsg(id);
    EXPECT_EQ(probe.ReadLine(), "4 1\x02\n");
    probe.Send("2 1\x02y\x03\n9 1\x02\n");
    EXPECT_EQ(probe.ReadLine(), "10 1\x02\n");
    EXPECT_EQ(late, Deliveries{{"x"}}) << "a Msg for a dropped binding is ignored";
}

TEST_F(RawPeerTest, DieSaysByeToAllAndTellsTheOwner)
{
    RawConnection asker, other;
    Join(asker);
    Join(other);
    EXPECT_EQ(asker.ReadLine(), "2 1\x02\n");
    EXPECT_EQ(other.ReadLine(), "2 1\x02\n");
    const int tcpPort = m_ivy->GetTcpPort();
    int died = 0;
    m_ivy->SetDieHandler([&] { ++died; });
    asker.Send("8 0\x02\n");
    EXPECT_EQ(asker.ReadLine(), "0 0\x02\n");
    EXPECT_EQ(other.ReadLine(), "0 0\x02\n");
    EXPECT_TRUE(asker.WaitForEof());
    EXPECT_TRUE(other.WaitForEof());
    ASSERT_TRUE(test::WaitFor([&] { return died > 0; }));
    test::Pump(20);
    EXPECT_EQ(died, 1);
    EXPECT_FALSE(m_ivy->IsRunning());
    RawConnection late;
    EXPECT_FALSE(late.Connect(tcpPort)) << "it has left the bus: nobody listens any more";
}

// A standard agent that started together with us: it connected to us on our announcement and we
// to it on its own, and it keeps both connections, as the reference libraries do. Whichever of
// the two we retire, it stays reported once, loses nothing sent on either, and is reported gone
// only when its last connection ends.
TEST_F(RawPeerTest, AStandardAgentConnectedTwiceIsKeptOnceAndLosesNothing)
{
    // One listener below our TCP port and one above, so that each connection is the one retired.
    std::vector<std::unique_ptr<test::RawListener>> listeners;
    test::RawListener* below = nullptr;
    test::RawListener* above = nullptr;
    for (int i = 0; i < 64 && (below == nullptr || above == nullptr); ++i) {
        listeners.push_back(std::make_unique<test::RawListener>());
        test::RawListener* l = listeners.back().get();
        (l->Port() < m_ivy->GetTcpPort() ? below : above) = l;
    }
    for (test::RawListener* listener : {below, above}) {
        if (listener == nullptr)
            continue;
        SCOPED_TRACE(listener == below ? "the agent's port is below ours" : "the agent's port is above ours");
        m_apps = Recorder{};
        m_messages.clear();
        const std::string port = std::to_string(listener->Port());
        const std::string handshake = "6 " + port + "\x02X\n1 0\x02(.*)\n5 0\x02\n";
        RawConnection first;  // it heard our announcement
        Join(first, handshake);
        EXPECT_EQ(first.ReadLine(), "2 0\x02Tarlo Ready\x03\n");
        m_udp->Broadcast("3 " + port + " x-id-" + port + " X\n");  // we hear its announcement
        RawConnection second(listener->Accept());
        ASSERT_TRUE(second.IsOpen());
        EXPECT_EQ(second.Read(OurHandshake().size()), OurHandshake());
        second.Send(handshake);
        ASSERT_TRUE(test::WaitFor([&] { return first.Eof() || second.Eof(); }));
        RawConnection& retired = first.Eof() ? first : second;
        RawConnection& kept = first.Eof() ? second : first;
        EXPECT_FALSE(kept.Eof());
        EXPECT_EQ(kept.Drain(20), "") << "no second ready message";

        // What the agent sent on the retired connection before it saw our side close is heard.
        retired.Send("2 0\x02on the retired one\x03\n");
        kept.Send("2 0\x02on the kept one\x03\n");
        ASSERT_TRUE(test::WaitFor([&] { return m_messages.size() == 2; }));
        std::sort(m_messages.begin(), m_messages.end());  // two connections: either may come first
        EXPECT_EQ(m_messages, (Deliveries{{"on the kept one"}, {"on the retired one"}}));
        retired.Close();
        test::Pump(30);
        EXPECT_EQ(m_ivy->SendMsg("after"), 1) << "one connection to the agent, one Msg";
        EXPECT_EQ(kept.ReadLine(), "2 0\x02" "after\x03\n");
        EXPECT_EQ(m_apps.connected, std::vector<std::string>{"X"});
        EXPECT_TRUE(m_apps.disconnected.empty()) << "still reached through its other connection";

        kept.Close();
        ASSERT_TRUE(test::WaitFor([&] { return !m_apps.disconnected.empty(); }));
        test::Pump(20);
        EXPECT_EQ(m_apps.disconnected, std::vector<std::string>{"X"});
    }
    if (below == nullptr || above == nullptr)
        GTEST_SKIP() << "no free port on one side of ours";
}

// The same agent closes one of its two connections itself: it is not reported gone.
TEST_F(RawPeerTest, AnAgentThatDropsOneOfItsTwoConnectionsStaysConnected)
{
    test::RawListener listener;
    const std::string port = std::to_string(listener.Port());
    const std::string handshake = "6 " + port + "\x02X\n1 0\x02(.*)\n5 0\x02\n";
    RawConnection first;
    Join(first, handshake);
    EXPECT_EQ(first.ReadLine(), "2 0\x02Tarlo Ready\x03\n");
    m_udp->Broadcast("3 " + port + " x-id X\n");
    RawConnection second(listener.Accept());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_EQ(second.Read(OurHandshake().size()), OurHandshake());
    second.Send("6 " + port + "\x02X\n");  // its handshake on the second one is not complete yet
    test::Pump(30);
    first.Close();
    // Gone once the first connection's (.*) no longer takes a message.
    ASSERT_TRUE(test::WaitFor([&] { return m_ivy->SendMsg("anyone?") == 0; }));
    test::Pump(20);
    EXPECT_TRUE(m_apps.disconnected.empty());
    second.Send("1 0\x02(.*)\n5 0\x02\n");
    test::Pump(30);
    EXPECT_EQ(m_apps.connected, std::vector<std::string>{"X"}) << "reported once";
    EXPECT_EQ(m_ivy->SendMsg("still here"), 1);
    EXPECT_EQ(second.ReadLine(), "2 0\x02still here\x03\n") << "and no second ready message";
    second.Close();
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.disconnected.empty(); }));
    EXPECT_EQ(m_apps.disconnected, std::vector<std::string>{"X"});
}

enum class Reaction { Refused, Ignored, Closed };

struct BadInput {
    std::string bytes;
    Reaction reaction;
    const char* why;
};

TEST_F(RawPeerTest, MalformedInputGetsABoundedAnswerAndTheAgentServesOn)
{
    const std::string refusal = "3 3\x02" "bad format request expected 'type id ...'\n0 0\x02\n";
    const BadInput inputs[] = {
        {"\n", Reaction::Refused, "empty line"},
        {"hello\n", Reaction::Refused, "no STX"},
        {"2\x02x\x03\n", Reaction::Refused, "one number"},
        {"x 0\x02\n", Reaction::Refused, "type not a number"},
        {"99999999999999999999 0\x02\n", Reaction::Refused, "absurd type"},
        {"42 0\x02whatever\n", Reaction::Ignored, "unknown type"},
        {"-1 0\x02\n", Reaction::Ignored, "negative type"},
        {"2 77\x02unknown binding\x03\n", Reaction::Ignored, "Msg for an id we never bound"},
        {"2 -5\x02x\x03\n", Reaction::Ignored, "negative binding id"},
        {"3 0\x02some error\n", Reaction::Ignored, "an Error needs no answer"},
        {"10 5\x02\n", Reaction::Ignored, "Pong nobody asked for"},
        {"6 1\x02" "Again\n5 0\x02\n", Reaction::Ignored, "second StartRegexp and EndRegexp"},
        {"4 999\x02\n", Reaction::Ignored, "DelRegexp of an unknown id"},
        {"1 3\x02[\n", Reaction::Ignored, "a bad expression after the handshake"},
        {"2 0\x02" "caf\xe9\x03\x00\x01\x02\x03\n"s, Reaction::Ignored, "control and 8-bit bytes"},
        {"7 1\x02no handler for direct messages\n", Reaction::Ignored, "direct message, no handler"},
        {"2 0\x02" + std::string((1 << 20) + 16, 'x'), Reaction::Closed, "a line beyond 1 MiB"},
        {"2 0\x02" + std::string((1 << 20) + 16, 'x') + "\n", Reaction::Closed, "an ended line beyond 1 MiB"},
    };
    for (const BadInput& input : inputs) {
        SCOPED_TRACE(input.why);
        RawConnection peer;
        Join(peer, "6 1\x02" "Bad\n5 0\x02\n");
        peer.Send(input.bytes);
        if (input.reaction == Reaction::Refused) {
            EXPECT_EQ(peer.Read(refusal.size()), refusal);
            EXPECT_TRUE(peer.WaitForEof());
        } else if (input.reaction == Reaction::Closed) {
            EXPECT_TRUE(peer.WaitForEof());
        } else {
            peer.Send("9 3\x02\n");
            const std::string answer = peer.ReadUntil("10 3\x02\n");
            EXPECT_NE(answer.find("10 3\x02\n"), std::string::npos) << "the connection still serves";
            EXPECT_EQ(answer.find("0 0\x02"), std::string::npos);
        }
        ExpectStillServing();
    }
}

TEST_F(RawPeerTest, PeersThatVanishOrNeverFinishCostOnlyTheirConnection)
{
    RawConnection silent;  // connects and never says a word
    ASSERT_TRUE(silent.Connect(m_ivy->GetTcpPort()));
    RawConnection halfway;
    Join(halfway, "6 1\x02Halfway\n1 0\x02(.*)\n5 0\x02\n");
    EXPECT_EQ(halfway.ReadLine(), "2 0\x02Tarlo Ready\x03\n");
    halfway.Send("2 0\x02half a mess");
    test::Pump(20);
    halfway.Close();
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.disconnected.empty(); }));
    EXPECT_EQ(m_apps.disconnected, std::vector<std::string>{"Halfway"});
    EXPECT_TRUE(m_messages.empty()) << "half a line is never delivered";
    EXPECT_EQ(m_ivy->SendMsg("anyone?"), 0) << "the silent peer bound nothing";
    ExpectStillServing();
}

TEST_F(RawPeerTest, AnnouncementsThatAreNotForUsOpenNoConnection)
{
    test::RawListener listener;
    const std::string port = std::to_string(listener.Port());
    const std::string junk[] = {
        "4 " + port + " other-id X\n",                           // another version
        "3 0 other-id X\n",                                      // port 0
        "3 70000 other-id X\n",                                  // port beyond 16 bits
        "3 " + port + "x other-id X\n",                          // port not a number
        "3 " + port + " " + m_ivy->GetApplicationId() + " Tarlo\n",  // our own, looped back
        "",
        "\xff\xfe junk \x02\x03",
        std::string(3000, '3'),
    };
    for (const std::string& datagram : junk)
        m_udp->Broadcast(datagram);
    m_udp->Broadcast("3 " + port + " right-one X\n");
    m_udp->Broadcast("3 " + port + " right-one X\n");  // heard twice: still one connection
    RawConnection first(listener.Accept());
    ASSERT_TRUE(first.IsOpen());
    EXPECT_EQ(first.Read(OurHandshake().size()), OurHandshake());
    EXPECT_EQ(listener.Accept(300), -1) << "no connection for junk, our own id, or a repeat";
}

TEST_F(RawPeerTest, APeerThatStopsReadingIsDroppedPastTheQueueLimit)
{
    RawConnection sleeper;  // binds everything, then never reads again
    Join(sleeper, "6 1\x02Sleeper\n1 0\x02(.*)\n5 0\x02\n");
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.connected.empty(); }));
    const std::string big(1 << 20, 'z');
    for (int i = 0; i < 48 && m_apps.disconnected.empty(); ++i) {
        m_ivy->SendMsg("%s", big.c_str());
        test::Pump(1);
    }
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.disconnected.empty(); }));
    EXPECT_EQ(m_apps.disconnected, std::vector<std::string>{"Sleeper"});
    ExpectStillServing();
}

TEST_F(RawPeerTest, BindingsBeyondTheLimitAreRefusedAndTheConnectionServesOn)
{
    RawConnection greedy;
    Join(greedy, "6 1\x02Greedy\n5 0\x02\n");
    const std::string huge(1000000, 'a');  // 8 of these reach the 8 MiB a peer may bind
    for (int id = 0; id < 10; ++id)
        greedy.Send("1 " + std::to_string(id) + "\x02" + huge + "\n");
    greedy.Send("9 5\x02\n");
    const std::string replies = greedy.ReadUntil("10 5\x02\n", 10000);
    EXPECT_NE(replies.find("10 5\x02\n"), std::string::npos) << "still served";
    EXPECT_NE(replies.find("3 8\x02too many bindings, expression ignored\n"), std::string::npos);
    EXPECT_NE(replies.find("3 9\x02too many bindings, expression ignored\n"), std::string::npos);
    EXPECT_EQ(replies.find("3 7\x02too many"), std::string::npos);
    greedy.Send("4 0\x02\n1 8\x02^small$\n9 6\x02\n");  // dropping one makes room again
    const std::string after = greedy.ReadUntil("10 6\x02\n");
    EXPECT_EQ(after.find("too many"), std::string::npos) << after.substr(0, 80);
}

// /proc/net/tcp lists listening sockets as "local_address:port" in hex, state 0A.
std::string ListeningAddress(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() == 13 && local.substr(9) == portHex)
            return local.substr(0, 8);
    }
    return "";
}

TEST_F(RawPeerTest, ALoopbackBusListensOnLoopbackOnly)
{
    const std::string address = ListeningAddress(m_ivy->GetTcpPort());
    if (address.empty())
        GTEST_SKIP() << "/proc/net/tcp is not readable here";
    EXPECT_EQ(address, "0100007F") << "127.0.0.1, not 0.0.0.0";
}

} // namespace
} // namespace tarlo
