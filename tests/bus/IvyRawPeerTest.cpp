// Our client against a scripted peer that speaks raw bytes. Two sessions recorded between
// standard Ivy agents on loopback are replayed here with Tarlo in one agent's place:
//
// Session A: the C library's probe agent "IVYPROBE" (TCP port 39949) bound
// "^Tarlo Gesture=(.*)" as 0 and "^Tarlo Ready$" as 1; it was on the bus first, so it connected
// to the newcomer and sent, newest binding first:
//     6 39949\x02IVYPROBE\n  1 1\x02^Tarlo Ready$\n  1 0\x02^Tarlo Gesture=(.*)\n  5 0\x02\n
// The newcomer, bound to "(.*)" with the ready message "Tarlo Ready", answered with its own
// handshake, then "2 1\x02\n" (the ready message through binding 1: no group, no argument),
// later "2 0\x02circle\x03\n" for "Tarlo Gesture=circle". The probe sent its own ready
// message and "hello Tarlo" each as "2 0\x02" and "<text>\x03\n" in two writes, then the ping
// "9 1\x02\n" (the answer is "10 1\x02\n") and the direct message "7 7\x02hi\n".
//
// Session B: agent A bound "^(\w+) (\d+)?"; agent B bound "(", which does not compile. A
// answered B's AddRegexp with "3 1\x02Error compiling '(', missing )\n" (the number is the
// offset of the error) and kept the connection; B's ready message "B Ready" went to A as
// "2 0\x02B\x03\n" (group 2 took no part: one argument), "go 12" as "2 0\x02go\x0312\x03\n",
// and "x" matched nothing; B's ping "9 1" got "10 1"; B's Die "8 0" made A say "0 0" and leave.
#include "bus/Ivy.h"

#include "BusTestSupport.h"
#include "GeneratedBindings.h"
#include "QtRegexpOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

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
    void OnMessage(IvyApplication*, int argc, const char** argv) override { m_log->emplace_back(argv, argv + argc); }
    Deliveries* m_log;
};

// The handshake of the probe agent of session A, whose bindings are listed newest first.
const std::string kProbeHandshake = "6 39949\x02IVYPROBE\n"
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
        m_ivy->BindMsg("(.*)", std::make_unique<MessageLog>(&m_messages));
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
        probe.Send("6 1\x02"
                   "Check\n5 0\x02\n9 77\x02\n");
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
    // A repeat would come from a timer, if at all: only time can show that none comes.
    EXPECT_EQ(m_udp->Receive(300), "") << "announced once, never repeated";
}

TEST_F(RawPeerTest, SessionAWithTarloAsTheNewcomer)
{
    RawConnection probe;
    Join(probe);
    // Ready message through binding 1 only: it has no group, so no argument.
    EXPECT_EQ(probe.ReadLine(), "2 1\x02\n");
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.connected.empty(); }));
    EXPECT_EQ(m_apps.connected, std::vector<std::string>{"IVYPROBE"});

    EXPECT_EQ(m_ivy->SendMsg("%s", "Tarlo Gesture=circle"), 1);
    EXPECT_EQ(probe.ReadLine(), "2 0\x02"
                                "circle\x03\n");

    // The C library writes the head and the arguments of a message separately.
    probe.Send("2 0\x02");
    ASSERT_TRUE(probe.WaitUntilRead()) << "the agent never read the head alone";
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
    probe.Send("2 0\x02"
               "from the newcomer\x03\n");
    ASSERT_TRUE(test::WaitFor([&] { return !m_messages.empty(); }));
    EXPECT_EQ(m_messages, Deliveries{{"from the newcomer"}});
}

TEST_F(RawPeerTest, SessionBErrorReplyAndUnsetGroup)
{
    RawConnection probe;
    Join(probe, "6 35129\x02"
                "B\n1 0\x02(\n1 1\x02^(\\w+) (\\d+)?\n5 0\x02\n");
    const std::string error = probe.ReadLine();
    EXPECT_EQ(error.rfind("3 1\x02"
                          "Error compiling '(', ",
                          0),
              0u)
        << error;
    EXPECT_GT(error.size(), ("3 1\x02"
                             "Error compiling '(', \n"s)
                                .size())
        << "a reason is given";
    // The ready message: group 2 took no part, so one argument only. Binding 0 never matches.
    EXPECT_EQ(probe.ReadLine(), "2 1\x02Tarlo\x03\n");
    EXPECT_EQ(m_ivy->SendMsg("go 12"), 1);
    EXPECT_EQ(probe.ReadLine(), "2 1\x02go\x03"
                                "12\x03\n");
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
    const std::string expected = "2 0\x02\n"
                                 "2 1\x02hello world\x03\n"
                                 "2 2\x02hello\x03w\x03\n";
    EXPECT_EQ(probe.Read(expected.size()), expected) << "in the order the peer bound them";

    probe.Send("1 7\x02^late (.*)\n4 1\x02\n");
    EXPECT_EQ(probe.Barrier(), "");
    EXPECT_EQ(m_ivy->SendMsg("late one"), 1);
    EXPECT_EQ(probe.ReadLine(), "2 7\x02one\x03\n");
    probe.Send("4 7\x02\n1 0\x02^other$\n"); // AddRegexp with an id in use replaces it
    EXPECT_EQ(probe.Barrier(), "");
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
    const int id = m_ivy->BindMsg("^late (.*)", std::make_unique<MessageLog>(&late));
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
    ASSERT_TRUE(test::TurnEventLoop()); // a second call would have been queued with the first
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
        RawConnection first; // it heard our announcement
        Join(first, handshake);
        EXPECT_EQ(first.ReadLine(), "2 0\x02Tarlo Ready\x03\n");
        m_udp->Broadcast("3 " + port + " x-id-" + port + " X\n"); // we hear its announcement
        RawConnection second(listener->Accept());
        ASSERT_TRUE(second.IsOpen());
        EXPECT_EQ(second.Read(OurHandshake().size()), OurHandshake());
        second.Send(handshake);
        ASSERT_TRUE(test::WaitFor([&] { return first.Eof() || second.Eof(); }));
        RawConnection& retired = first.Eof() ? first : second;
        RawConnection& kept = first.Eof() ? second : first;
        EXPECT_FALSE(kept.Eof());
        EXPECT_EQ(kept.Barrier(), "") << "no second ready message";

        // What the agent sent on the retired connection before it saw our side close is heard.
        retired.Send("2 0\x02on the retired one\x03\n");
        kept.Send("2 0\x02on the kept one\x03\n");
        ASSERT_TRUE(test::WaitFor([&] { return m_messages.size() == 2; }));
        std::sort(m_messages.begin(), m_messages.end()); // two connections: either may come first
        EXPECT_EQ(m_messages, (Deliveries{{"on the kept one"}, {"on the retired one"}}));
        retired.Close();
        // The retired connection's end reached the agent before this ping; nothing else tells
        // when it has handled it, for it reports nothing.
        EXPECT_EQ(kept.Barrier(), "");
        EXPECT_EQ(m_ivy->SendMsg("after"), 1) << "one connection to the agent, one Msg";
        EXPECT_EQ(kept.ReadLine(), "2 0\x02"
                                   "after\x03\n");
        EXPECT_EQ(m_apps.connected, std::vector<std::string>{"X"});
        EXPECT_TRUE(m_apps.disconnected.empty()) << "still reached through its other connection";

        kept.Close();
        ASSERT_TRUE(test::WaitFor([&] { return !m_apps.disconnected.empty(); }));
        ASSERT_TRUE(test::TurnEventLoop()); // a report the agent queued comes before this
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
    second.Send("6 " + port + "\x02X\n"); // its handshake on the second one is not complete yet
    EXPECT_EQ(second.Barrier(), "");
    first.Close();
    // Gone once the first connection's (.*) no longer takes a message.
    ASSERT_TRUE(test::WaitFor([&] { return m_ivy->SendMsg("anyone?") == 0; }));
    ASSERT_TRUE(test::TurnEventLoop()); // a report the agent queued comes before this
    EXPECT_TRUE(m_apps.disconnected.empty());
    second.Send("1 0\x02(.*)\n5 0\x02\n");
    EXPECT_EQ(second.Barrier(), "") << "no second ready message";
    EXPECT_EQ(m_apps.connected, std::vector<std::string>{"X"}) << "reported once";
    EXPECT_EQ(m_ivy->SendMsg("still here"), 1);
    EXPECT_EQ(second.ReadLine(), "2 0\x02still here\x03\n") << "and no second ready message";
    second.Close();
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.disconnected.empty(); }));
    EXPECT_EQ(m_apps.disconnected, std::vector<std::string>{"X"});
}

enum class Reaction { Refused, Served };

struct BadInput {
    std::string bytes;
    Reaction reaction;
    const char* why;
    std::string send = {};     // then we send this message (when not empty) ...
    std::string answer = {};   // ... and all we answer, up to a ping of ours, starts with this
    std::size_t delivered = 0; // the bytes of a message delivered to our (.*), 0: none looked at
};

// Lines of the limit's length: "2 0\x02", filler, ETX, so that the line without its LF has `length` bytes.
std::string MsgLineOf(std::size_t length, bool ended = true)
{
    return "2 0\x02" + std::string(length - 5, 'x') + "\x03" + (ended ? "\n" : "");
}

constexpr std::size_t kLineLimit = std::size_t(16) << 20; // bytes, without the LF

TEST_F(RawPeerTest, MalformedInputGetsABoundedAnswerAndTheAgentServesOn)
{
    const std::string refusal = "3 3\x02"
                                "bad format request expected 'type id ...'\n0 0\x02\n";
    const BadInput inputs[] = {
        {"\n", Reaction::Refused, "empty line"},
        {"hello\n", Reaction::Refused, "no STX"},
        {"2\x02x\x03\n", Reaction::Refused, "one number"},
        {"x 0\x02\n", Reaction::Refused, "type not a number"},
        {"42 0\x02whatever\n", Reaction::Served, "unknown type"},
        {"-1 0\x02\n", Reaction::Served, "negative type"},
        {"2 77\x02unknown binding\x03\n", Reaction::Served, "Msg for an id we never bound"},
        {"2 -5\x02x\x03\n", Reaction::Served, "negative binding id"},
        {"3 0\x02some error\n", Reaction::Served, "an Error needs no answer"},
        {"10 5\x02\n", Reaction::Served, "Pong nobody asked for"},
        {"6 1\x02"
         "Again\n5 0\x02\n",
         Reaction::Served, "second StartRegexp and EndRegexp"},
        {"4 999\x02\n", Reaction::Served, "DelRegexp of an unknown id"},
        {"1 3\x02[\n", Reaction::Served, "a bad expression after the handshake", "",
         "3 1\x02"
         "Error compiling '[', "},
        {"2 0\x02"
         "caf\xe9\x03\x00\x01\x02\x03\n"s,
         Reaction::Served, "control and 8-bit bytes"},
        {"7 1\x02no handler for direct messages\n", Reaction::Served, "direct message, no handler"},
        // Numbers of any length are read as strtol reads them: clamped to 64 bits.
        {"9 99999999999999999999\x02\n", Reaction::Served, "a ping of 20 digits", "", "10 9223372036854775807\x02\n"},
        {"9 -99999999999999999999\x02\n", Reaction::Served, "a negative ping of 20 digits", "",
         "10 -9223372036854775808\x02\n"},
        {"9 0000000000000000000042\x02\n", Reaction::Served, "a ping of 22 digits that fits", "", "10 42\x02\n"},
        {"99999999999999999999 0\x02\n", Reaction::Served, "a type of 20 digits: unknown"},
        {"2 99999999999999999999\x02x\x03\n", Reaction::Served, "a Msg id of 20 digits: not ours"},
        {"1 123456789012345678901\x02^long id (.*)$\n", Reaction::Served, "a binding id of 21 digits", "long id x",
         "2 9223372036854775807\x02x\x03\n"},
        // The text is bytes: (?i) folds ASCII letters, never the bytes of other characters.
        {"1 5\x02(?i)^\xc3\xa9(.*)\n", Reaction::Served, "(?i)^é against the bytes of U+3A40 x", "\xe3\xa9\x80x", ""},
        {"1 5\x02(?i)^t(.*)\n", Reaction::Served, "(?i) folds an ASCII letter", "T\xc3\xa9", "2 5\x02\xc3\xa9\x03\n"},
        // Long lines: ivy-c takes a message of several MiB; ours go to 16 MiB.
        {"2 0\x02" + std::string(3 << 20, 'm') + "\x03\n", Reaction::Served, "a message of 3 MiB", "", "", 3 << 20},
        {MsgLineOf(kLineLimit), Reaction::Served, "a line of 16 MiB", "", "", kLineLimit - 5},
        {MsgLineOf(kLineLimit + 1), Reaction::Refused, "an ended line beyond 16 MiB"},
        {MsgLineOf(kLineLimit + 16, false), Reaction::Refused, "a line that goes on beyond 16 MiB"},
    };
    for (const BadInput& input : inputs) {
        SCOPED_TRACE(input.why);
        RawConnection peer;
        Join(peer, "6 1\x02"
                   "Bad\n5 0\x02\n");
        m_messages.clear();
        peer.Send(input.bytes);
        if (input.reaction == Reaction::Refused) {
            EXPECT_EQ(peer.Read(refusal.size(), 10000), refusal);
            EXPECT_TRUE(peer.WaitForEof());
        } else {
            std::string answer = peer.Barrier();
            if (!input.send.empty()) {
                m_ivy->SendText(input.send);
                answer += peer.Barrier();
            }
            if (input.answer.empty())
                EXPECT_EQ(answer, "");
            else
                EXPECT_EQ(answer.substr(0, input.answer.size()), input.answer) << answer.substr(0, 200);
            if (input.delivered > 0) {
                ASSERT_EQ(m_messages.size(), 1u);
                ASSERT_EQ(m_messages[0].size(), 1u);
                EXPECT_EQ(m_messages[0][0].size(), input.delivered);
            }
        }
        ExpectStillServing();
    }
}

TEST_F(RawPeerTest, PeersThatVanishOrNeverFinishCostOnlyTheirConnection)
{
    RawConnection silent; // connects and never says a word
    ASSERT_TRUE(silent.Connect(m_ivy->GetTcpPort()));
    RawConnection halfway;
    Join(halfway, "6 1\x02Halfway\n1 0\x02(.*)\n5 0\x02\n");
    EXPECT_EQ(halfway.ReadLine(), "2 0\x02Tarlo Ready\x03\n");
    halfway.Send("2 0\x02half a mess");
    ASSERT_TRUE(halfway.WaitUntilRead()) << "the agent never read the half line";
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
        "4 " + port + " other-id X\n",                              // another version
        "3 0 other-id X\n",                                         // port 0
        "3 70000 other-id X\n",                                     // port beyond 16 bits
        "3 " + port + "x other-id X\n",                             // port not a number
        "3 " + port + " " + m_ivy->GetApplicationId() + " Tarlo\n", // our own, looped back
        "",
        "\xff\xfe junk \x02\x03",
        std::string(3000, '3'),
    };
    for (const std::string& datagram : junk)
        m_udp->Broadcast(datagram);
    m_udp->Broadcast("3 " + port + " right-one X\n");
    m_udp->Broadcast("3 " + port + " right-one X\n"); // heard twice: still one connection
    RawConnection first(listener.Accept());
    ASSERT_TRUE(first.IsOpen());
    EXPECT_EQ(first.Read(OurHandshake().size()), OurHandshake());
    ASSERT_TRUE(test::AnnouncementBarrier(*m_udp, {"Tarlo"}));
    EXPECT_EQ(listener.Accept(0), -1) << "no connection for junk, our own id, or a repeat";
}

TEST_F(RawPeerTest, APeerThatStopsReadingIsDroppedPastTheQueueLimit)
{
    RawConnection sleeper; // binds everything, then never reads again
    Join(sleeper, "6 1\x02Sleeper\n1 0\x02(.*)\n5 0\x02\n");
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.connected.empty(); }));
    const std::string big(1 << 20, 'z');
    for (int i = 0; i < 48 && m_apps.disconnected.empty(); ++i) {
        m_ivy->SendMsg("%s", big.c_str());
        QCoreApplication::processEvents(); // the agent writes what the socket takes
    }
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.disconnected.empty(); }));
    EXPECT_EQ(m_apps.disconnected, std::vector<std::string>{"Sleeper"});
    ExpectStillServing();
}

// A peer may bind any number of expressions within 64 MiB of text and 256 MiB of compiled form.
TEST_F(RawPeerTest, BindingsBeyondTheLimitsAreRefusedAndTheConnectionServesOn)
{
    const std::string tooMany = "too many bindings, expression ignored\n";
    {
        SCOPED_TRACE("64 MiB of text: comments, which compile to next to nothing");
        RawConnection greedy;
        Join(greedy, "6 1\x02Greedy\n5 0\x02\n");
        const std::string mebibyte = "^never(?#" + std::string((1 << 20) - 10, 'a') + ")";
        for (int id = 0; id < 66; ++id)
            greedy.Send("1 " + std::to_string(id) + "\x02" + mebibyte + "\n");
        EXPECT_EQ(greedy.Barrier(), "3 64\x02" + tooMany + "3 65\x02" + tooMany) << "64 MiB fit";
        greedy.Send("4 0\x02\n1 66\x02^small$\n"); // dropping one makes room again
        EXPECT_EQ(greedy.Barrier(), "");
        EXPECT_EQ(m_ivy->SendMsg("small"), 1);
        EXPECT_EQ(greedy.ReadLine(), "2 66\x02\n");
    }
    {
        SCOPED_TRACE("256 MiB of compiled form: short texts that compile to some 40 KiB each");
        RawConnection greedy;
        Join(greedy, "6 1\x02Greedy\n5 0\x02\n");
        std::string lines;
        for (int id = 0; id < 8000; ++id)
            lines += "1 " + std::to_string(id) + "\x02^" + std::to_string(id) + "(?:ab|cd){2400}\n";
        greedy.Send(lines);
        const std::string replies = greedy.Barrier();
        const std::size_t first = replies.find(tooMany);
        ASSERT_NE(first, std::string::npos);
        const int firstRefused = std::stoi(replies.substr(2, replies.find('\x02') - 2));
        EXPECT_GT(firstRefused, 5000) << "about 256 MiB / 40 KiB were kept";
        EXPECT_LT(firstRefused, 7000);
        EXPECT_EQ(replies.find("Error compiling"), std::string::npos);
        EXPECT_EQ(m_ivy->SendMsg("42abab"), 0) << "too short for the repeat";
        greedy.Close();
    }
    ExpectStillServing();
}

// An expression that backtracks without end on any message of nine characters or more without
// nine digits in a row: a thousand times over PCRE2's limit, 20 bytes, and it compiles.
const std::string kSlowExpression = "(.*.*)*\\d{9}(?#1)";
const std::string kSlowError = "Error matching '" + kSlowExpression + "', match limit exceeded\n";

TEST_F(RawPeerTest, ABindingThatReachesTheMatchLimitIsRefusedAndOthersStillGetTheirMessages)
{
    RawConnection honest;
    Join(honest, "6 1\x02Honest\n1 0\x02^Tarlo Gesture=(.*)\n5 0\x02\n");
    RawConnection slow;
    Join(slow, "6 1\x02Slow\n1 4\x02" + kSlowExpression + "\n1 5\x02^Tarlo (.*)\n5 0\x02\n");
    // The ready message is the first one tried on it: refused then, naming it, by its id.
    EXPECT_EQ(slow.Barrier(), "2 5\x02Ready\x03\n3 4\x02" + kSlowError);
    EXPECT_EQ(m_ivy->SendMsg("Tarlo Gesture=circle"), 2);
    EXPECT_EQ(honest.ReadLine(), "2 0\x02"
                                 "circle\x03\n");
    EXPECT_EQ(slow.Barrier(), "2 5\x02Gesture=circle\x03\n") << "refused once; its other binding serves on";
    RawConnection later; // binds the same text after it was set aside: refused at once
    Join(later, "6 1\x02Later\n1 9\x02" + kSlowExpression + "\n5 0\x02\n");
    EXPECT_EQ(later.Barrier(), "3 9\x02" + kSlowError);
    EXPECT_EQ(m_ivy->SendMsg("Tarlo Gesture=circle"), 2);
    EXPECT_EQ(honest.ReadLine(), "2 0\x02"
                                 "circle\x03\n");
}

TEST_F(RawPeerTest, APeerWhoseBindingsKeepOverrunningTheMatchingBudgetIsDropped)
{
    std::vector<std::string> problems;
    m_ivy->SetProblemHandler([&](const std::string& problem) { problems.push_back(problem); });
    RawConnection honest;
    Join(honest, "6 1\x02Honest\n1 0\x02^Tarlo Gesture=(.*)\n5 0\x02\n");
    // Each takes some 0.4 ms on nine letters after "=", within the match limit: 200 take 80 ms.
    std::string lines = "6 1\x02Greedy\n";
    for (int id = 0; id < 200; ++id)
        lines += "1 " + std::to_string(id) + "\x02=(.*.*)*\\d{9}(?#" + std::to_string(id) + ")\n";
    RawConnection greedy;
    Join(greedy, lines + "5 0\x02\n");
    EXPECT_EQ(greedy.Barrier(), "") << "no single binding reaches the match limit";
    ASSERT_TRUE(test::WaitFor([&] { return m_apps.connected.size() == 2; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_ivy->SendMsg("Tarlo Gesture=wwwwwwwww"), 1);
        EXPECT_EQ(honest.ReadLine(), "2 0\x02wwwwwwwww\x03\n");
    }
    EXPECT_EQ(greedy.Read(100), "3 0\x02"
                                "bindings too slow to match, connection closed\n0 0\x02\n");
    EXPECT_TRUE(greedy.WaitForEof());
    ASSERT_TRUE(test::WaitFor([&] { return !m_apps.disconnected.empty(); }));
    EXPECT_EQ(m_apps.disconnected, std::vector<std::string>{"Greedy"});
    EXPECT_EQ(problems, std::vector<std::string>{"agent 'Greedy' dropped: its bindings took more than 10 ms to match "
                                                 "each of 3 messages in a row"});
    EXPECT_EQ(m_ivy->SendMsg("Tarlo Gesture=circle"), 1);
    EXPECT_EQ(honest.ReadLine(), "2 0\x02"
                                 "circle\x03\n");
}

TEST_F(RawPeerTest, ConnectionsThatNeverCompleteTheirHandshakeNeitherStayNorTakeTheSlotsOfAgents)
{
    // As many connections as the agent takes, none of which ever says a word.
    std::vector<std::unique_ptr<RawConnection>> silent(1000);
    for (std::unique_ptr<RawConnection>& connection : silent) {
        connection = std::make_unique<RawConnection>();
        ASSERT_TRUE(connection->Connect(m_ivy->GetTcpPort()));
        QCoreApplication::processEvents(); // accepted as they come
    }
    RawConnection agent;
    Join(agent, "6 1\x02Late\n1 0\x02^hello$\n5 0\x02\n");
    EXPECT_EQ(agent.Barrier(), "") << "an agent still joins";
    ASSERT_TRUE(test::WaitFor([&] { return m_apps.connected == std::vector<std::string>{"Late"}; }));
    EXPECT_TRUE(silent.front()->WaitForEof(0)) << "the oldest waiting made room";
    EXPECT_TRUE(silent.back()->WaitForEof(10000)) << "the newest closed once the wait was over";
    EXPECT_EQ(m_ivy->SendMsg("hello"), 1) << "the agent that completed its handshake stays";
    EXPECT_EQ(agent.ReadLine(), "2 0\x02\n");
    EXPECT_TRUE(m_apps.disconnected.empty());
}

// The largest lists real applications bind: thousands of expressions, some bound several times.
TEST_F(RawPeerTest, APeerBinding12500ExpressionsReceivesEveryMatch)
{
    test::CBindingGenerator generator(12500);
    std::vector<test::CBindingGenerator::Binding> distinct;
    for (int i = 0; i < 4000; ++i)
        distinct.push_back(generator.Next());
    std::vector<std::size_t> bound; // for each binding id, its text in `distinct`
    for (std::size_t i = 0; i < 12500; ++i)
        bound.push_back(i < distinct.size() ? i : static_cast<std::size_t>(generator.Pick(0, 3999)));
    std::string handshake = "6 1\x02"
                            "Big\n";
    for (std::size_t id = 0; id < bound.size(); ++id)
        handshake += "1 " + std::to_string(id) + "\x02" + distinct[bound[id]].regexp + "\n";
    handshake += "5 0\x02\n";
    RawConnection big;
    Join(big, handshake);
    big.Barrier(); // past the handshake and the ready message

    // Messages for bindings all along the list, the last ones beyond any former cap included.
    std::vector<test::COracleBinding> oracles;
    for (const auto& binding : distinct)
        oracles.emplace_back(binding.regexp);
    std::string expected;
    int lines = 0;
    for (int i = 0; i < 60; ++i) {
        const std::size_t id =
            i < 30 ? bound.size() - 1 - static_cast<std::size_t>(i) * 7 : static_cast<std::size_t>(i) * 97;
        const std::string message =
            i % 3 == 0 ? generator.NearMiss(distinct[bound[id]]) : generator.Sample(distinct[bound[id]]);
        std::vector<std::optional<std::vector<std::string>>> results(distinct.size());
        int count = 0;
        for (std::size_t b = 0; b < bound.size(); ++b) {
            auto& result = results[bound[b]];
            if (!result) {
                std::vector<std::string> arguments;
                result = oracles[bound[b]].Match(test::OracleText(message), arguments)
                             ? arguments
                             : std::vector<std::string>{"\x01"};
            }
            if (*result == std::vector<std::string>{"\x01"})
                continue;
            expected += "2 " + std::to_string(b) + "\x02";
            for (const std::string& argument : *result)
                expected += argument + "\x03";
            expected += "\n";
            ++count;
        }
        EXPECT_EQ(m_ivy->SendText(message), count) << message;
        lines += count;
    }
    EXPECT_GT(lines, 60) << "the messages match, several bindings each";
    EXPECT_TRUE(big.Barrier() == expected) << "every match, in binding order, with its arguments";
}

TEST_F(RawPeerTest, ALoopbackBusListensOnLoopbackOnly)
{
    const std::vector<test::TcpSocket> sockets = test::TcpSockets();
    if (sockets.empty())
        GTEST_SKIP() << "/proc/net/tcp is not readable here";
    const auto listening = std::find_if(sockets.begin(), sockets.end(), [&](const test::TcpSocket& s) {
        return s.state == 0x0A && s.localPort == m_ivy->GetTcpPort();
    });
    ASSERT_NE(listening, sockets.end());
    EXPECT_EQ(listening->localAddress, 0x0100007Fu) << "127.0.0.1, not 0.0.0.0";
}

} // namespace
} // namespace tarlo
