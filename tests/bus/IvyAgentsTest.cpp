// Several of our own agents in one process, on the bus of the test's own port: they share the
// UDP port, find each other, and exchange messages, ready messages and departures.
#include "bus/Ivy.h"

#include "BusTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tarlo {
namespace {

using Deliveries = std::vector<std::vector<std::string>>;

// The agent is its own application callback, and its lists hold plain names and texts, so a test
// can still compare them after the peers in question have left.
struct Agent : IvyApplicationCallback {
    struct Log : IvyMessageCallback {
        explicit Log(Deliveries* log) : m_log(log) {}
        // An entry is the sender's name followed by the groups. B's "go 12" through "^(\w+)
        // (\d+)?" becomes {"B", "go", "12"}, and a binding without groups would leave the name
        // alone.
        void OnMessage(IvyApplication* from, int argc, const char** argv) override
        {
            std::vector<std::string> entry{from->GetName()};
            entry.insert(entry.end(), argv, argv + argc);
            m_log->push_back(entry);
        }
        // Not owned: it points at the received list of the agent that made the binding.
        Deliveries* m_log;
    };

    // The ready message is the name plus " Ready". What a peer records of "B Ready" depends on its
    // own regexp: "(.*)" keeps the whole text, "^(\w+) (\d+)?" only "B".
    Agent(const char* name, const char* regexp, int port)
        : ivy(name, (std::string(name) + " Ready").c_str(), this, false)
    {
        // Binding and starting wait for the constructor body, because received and the name lists
        // are declared after ivy and so are constructed after it. The binding is made before start
        // so that it is in place for the first peer's ready message.
        ivy.BindMsg(regexp, std::make_unique<Log>(&received));
        ivy.start(test::BusFor(port).c_str());
    }
    void OnApplicationConnected(IvyApplication* a) override { connected.push_back(a->GetName()); }
    void OnApplicationDisconnected(IvyApplication* a) override { disconnected.push_back(a->GetName()); }

    Ivy ivy;
    Deliveries received;
    std::vector<std::string> connected, disconnected;
};

class AgentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApplication();
        // gtest builds a new fixture for each test, so each test asks for a port of its own.
        m_port = test::FreeUdpPort();
    }
    // Starts an agent and lets its announcement reach the others before the next one starts.
    std::unique_ptr<Agent> Start(const char* name, const char* regexp, std::size_t expectedPeers)
    {
        auto agent = std::make_unique<Agent>(name, regexp, m_port);
        EXPECT_TRUE(agent->ivy.IsRunning()) << agent->ivy.GetError();
        // This waits for the new agent's side only; a peer may learn of it a little later, so
        // tests that depend on the peer's view wait for that separately. With 0 expected peers it
        // passes at once. EXPECT is used because gtest's ASSERT macros return no value and do not
        // fit a function that returns one.
        EXPECT_TRUE(test::WaitFor([&] { return agent->connected.size() >= expectedPeers; }));
        return agent;
    }
    int m_port = 0;
};

TEST_F(AgentsTest, ThreeAgentsShareThePortAndMeetOncePerPair)
{
    test::RawUdp udp(m_port);
    ASSERT_TRUE(udp.Bound());
    auto a = Start("A", "^(\\w+) (\\d+)?", 0);
    auto b = Start("B", "(.*)", 1);
    auto c = Start("C", "^C (.*)", 2);
    // C's received list is left out on purpose: "^C (.*)" matches neither "A Ready" nor "B Ready",
    // so C records nothing yet.
    ASSERT_TRUE(test::WaitFor([&] {
        return a->connected.size() == 2 && b->connected.size() == 2 && a->received.size() == 2 &&
               b->received.size() == 2;
    }));
    // Each has acted on every announcement: a second connection between two of them is opened.
    ASSERT_TRUE(test::AnnouncementBarrier(udp, {"A", "B", "C"}));
    EXPECT_EQ(b->ivy.SendMsg("go 12"), 1);
    // A's own expression would match this text as well, yet the count is 2: an agent is not among
    // the receivers of its own message.
    EXPECT_EQ(a->ivy.SendMsg("C says hi"), 2) << "B through (.*), C through ^C (.*)";
    EXPECT_EQ(c->ivy.SendMsg("C-to-B"), 1) << "B only: A wants a word and a space";
    // On top of the two ready messages each, A gets "go 12" (2 + 1 = 3) and B gets one message
    // from A and one from C (2 + 2 = 4). C gets its first.
    ASSERT_TRUE(
        test::WaitFor([&] { return a->received.size() == 3 && b->received.size() == 4 && !c->received.empty(); }));
    EXPECT_EQ(a->connected, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(b->connected, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(c->connected, (std::vector<std::string>{"A", "B"}));

    // Ready messages first, each through the bindings of the peer it goes to; then the messages.
    EXPECT_EQ(a->received, (Deliveries{{"B", "B"}, {"C", "C"}, {"B", "go", "12"}}));
    // This has to stop the test on failure, because the begin() + 2 iterators below need at least
    // two entries.
    ASSERT_EQ(b->received.size(), 4u);
    EXPECT_EQ(std::vector(b->received.begin(), b->received.begin() + 2),
              (Deliveries{{"A", "A Ready"}, {"C", "C Ready"}}));
    Deliveries later(b->received.begin() + 2, b->received.end());
    std::sort(later.begin(), later.end()); // from two agents: either may come first
    EXPECT_EQ(later, (Deliveries{{"A", "C says hi"}, {"C", "C-to-B"}}));
    EXPECT_EQ(c->received, (Deliveries{{"A", "says hi"}}));

    b->ivy.stop();
    ASSERT_TRUE(test::WaitFor([&] { return !a->disconnected.empty() && !c->disconnected.empty(); }));
    EXPECT_EQ(a->disconnected, std::vector<std::string>{"B"});
    EXPECT_EQ(c->disconnected, std::vector<std::string>{"B"});
    EXPECT_TRUE(b->disconnected.empty()) << "leaving is not reported to the one who leaves";
    // Only C's "^C (.*)" is left to match. B's "(.*)" would have made it 2.
    EXPECT_EQ(a->ivy.SendMsg("C again"), 1);
}

// The connections between the agents listening on these ports, as the kernel has them: the
// ends that are still established, and those closing.
struct Links {
    // Both ends of a connection live in this process and are listed separately, so one whole
    // connection counts as 2.
    int established = 0;
    int closing = 0;
};

Links LinksBetween(int portA, int portB)
{
    Links links;
    for (const test::TcpSocket& s : test::TcpSockets()) {
        // A connection has the listening agent's port at one end and a port picked by the kernel
        // at the other. Asking for both agents' ports on one socket would therefore find nothing;
        // one match at either end has to do.
        const bool between =
            s.localPort == portA || s.localPort == portB || s.remotePort == portA || s.remotePort == portB;
        // 0x01 is ESTABLISHED in /proc/net/tcp. The agents' listening sockets match the ports too,
        // but they are in state 0x0A and do not count as established.
        if (between && s.state == 0x01)
            ++links.established;
        else if (between && s.Closing())
            ++links.closing;
    }
    return links;
}

TEST_F(AgentsTest, TwoConnectionsBetweenTheSamePairAreCutToOne)
{
    // Replaying A's announcement to B after they met makes B connect to A a second time, as
    // when two agents start together and each hears the other.
    test::RawUdp listener(m_port);
    // Bound before A starts, or A's announcement would be gone before anyone could record it for
    // the replay.
    ASSERT_TRUE(listener.Bound());
    auto a = Start("A", "(.*)", 0);
    const std::string announcementOfA = listener.Receive();
    ASSERT_FALSE(announcementOfA.empty());
    auto b = Start("B", "(.*)", 1);
    ASSERT_TRUE(test::WaitFor([&] { return a->connected.size() == 1; }));
    // Without the socket table the wait below could never succeed, since both counts would stay 0.
    if (test::TcpSockets().empty())
        GTEST_SKIP() << "/proc/net/tcp is not readable here";
    listener.Broadcast(announcementOfA);
    // One connection is left (both ends established) once the second has been opened and one of
    // the two is closing: both agents cut the same one.
    ASSERT_TRUE(test::WaitFor([&] {
        // Two established ends are there even before the replay has any effect, so that count
        // alone proves nothing. The closing socket is what shows that a second connection existed
        // and was cut.
        const Links links = LinksBetween(a->ivy.GetTcpPort(), b->ivy.GetTcpPort());
        return links.established == 2 && links.closing > 0;
    })) << "no second connection, or not cut to one";
    // Drops the ready messages, so that the comparisons below see only "once".
    a->received.clear();
    b->received.clear();
    EXPECT_EQ(a->ivy.SendMsg("once"), 1) << "A holds one connection to B";
    EXPECT_EQ(b->ivy.SendMsg("once"), 1) << "and B one to A: both cut the same one";
    ASSERT_TRUE(test::WaitFor([&] { return !a->received.empty() && !b->received.empty(); }));
    EXPECT_EQ(a->received, (Deliveries{{"B", "once"}}));
    EXPECT_EQ(b->received, (Deliveries{{"A", "once"}}));
    EXPECT_EQ(a->connected, std::vector<std::string>{"B"}) << "reported once, never as gone";
    EXPECT_EQ(b->connected, std::vector<std::string>{"A"});
    EXPECT_TRUE(a->disconnected.empty());
    EXPECT_TRUE(b->disconnected.empty());
}

TEST_F(AgentsTest, QueuedMessagesGoOutBeforeTheAgentLeaves)
{
    // The expression takes numbered messages only. "Sender Ready" does not match it, so the size
    // of received is exactly the number of messages that arrived.
    auto receiver = Start("Receiver", "^n (\\d+)$", 0);
    auto sender = Start("Sender", "^nothing$", 1);
    ASSERT_TRUE(test::WaitFor([&] { return receiver->connected.size() == 1; }));
    constexpr int kCount = 20000;
    for (int i = 0; i < kCount; ++i)
        sender->ivy.SendMsg("n %d", i);
    sender->ivy.stop(); // right after queueing: everything queued still goes, then Bye
    EXPECT_TRUE(test::WaitFor([&] { return sender->ivy.IsFlushed(); }));
    // The departure follows everything queued before it, so once it is reported the count is final
    // and needs no further waiting.
    ASSERT_TRUE(test::WaitFor([&] { return !receiver->disconnected.empty(); }));
    ASSERT_EQ(receiver->received.size(), static_cast<std::size_t>(kCount));
    // The last text is "n 19999", whose group is "19999". With the full count this shows that the
    // end of the queue was not cut off.
    EXPECT_EQ(receiver->received.back(), (std::vector<std::string>{"Sender", std::to_string(kCount - 1)}));
}

// Answers given while a peer's input is handled leave together at the end of that read; one
// whose callback then runs the event loop (a wait, a dialog) must not keep them waiting.
TEST_F(AgentsTest, AnswersFromCallbacksLeaveInOrderEvenWhenOneRunsTheEventLoop)
{
    auto asker = Start("Asker", "^pong (\\d+)$", 0);
    auto echo = Start("Echo", "^nothing$", 1);
    ASSERT_TRUE(test::WaitFor([&] { return asker->connected.size() == 1; }));
    struct Echo : IvyMessageCallback {
        Ivy* ivy;
        Deliveries* heard; // what the asker received
        bool waited = false, answerArrived = false;
        void OnMessage(IvyApplication*, int, const char** argv) override
        {
            ivy->SendMsg("pong %s", argv[0]);
            if (std::string(argv[0]) == "5") { // its own answer, awaited inside the read that asked
                waited = true;
                answerArrived = test::WaitFor([&] { return heard->size() >= 6; }, 2000);
            }
        }
    };
    auto callback = std::make_unique<Echo>();
    Echo& state = *callback;
    state.ivy = &echo->ivy;
    state.heard = &asker->received;
    echo->ivy.BindMsg("^ping (\\d+)$", std::move(callback));
    ASSERT_TRUE(test::WaitFor([&] { return asker->ivy.SendMsg("ping 9999") == 1; })); // its binding has arrived
    ASSERT_TRUE(test::WaitFor([&] { return asker->received.size() == 1; }));
    asker->received.clear();
    constexpr int kCount = 10;
    for (int i = 0; i < kCount; ++i) // sent together: the echo reads them in one go
        asker->ivy.SendMsg("ping %d", i);
    ASSERT_TRUE(test::WaitFor([&] { return asker->received.size() == kCount; }));
    EXPECT_TRUE(state.waited);
    EXPECT_TRUE(state.answerArrived) << "an answer held for the end of the read waited for the nested loop";
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(asker->received[static_cast<std::size_t>(i)], (std::vector<std::string>{"Echo", std::to_string(i)}));
}

TEST_F(AgentsTest, AnAgentDeletedFromItsOwnCallbackLeavesCleanly)
{
    struct Deleter : IvyMessageCallback {
        std::unique_ptr<Agent>* owner;
        // Destroys the agent, and with it the Ivy that is delivering this very message, while the
        // call is still running.
        void OnMessage(IvyApplication*, int, const char**) override { owner->reset(); }
    };
    auto victim = Start("Victim", "^nothing$", 0);
    auto deleter = std::make_unique<Deleter>();
    // The callback gets the address of the test's own pointer, so the test can see the deletion as
    // victim turning null.
    deleter->owner = &victim;
    victim->ivy.BindMsg("^quit$", std::move(deleter));
    auto other = Start("Other", "(.*)", 1);
    ASSERT_TRUE(test::WaitFor([&] { return victim && victim->connected.size() == 1; }));
    other->ivy.SendMsg("quit");
    other->ivy.SendMsg("more after quit");
    ASSERT_TRUE(test::WaitFor([&] { return victim == nullptr; }));
    ASSERT_TRUE(test::WaitFor([&] { return !other->disconnected.empty(); }));
    EXPECT_EQ(other->disconnected, std::vector<std::string>{"Victim"});
}

TEST_F(AgentsTest, CallbacksGivenToBindMsgAreReleased)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static int live = 0;
    struct Counted : IvyMessageCallback {
        Counted() { ++live; }
        ~Counted() override { --live; }
        void OnMessage(IvyApplication*, int, const char**) override {}
    };
    {
        // Never started: ownership of the callbacks does not depend on being on a bus.
        Ivy ivy("Owner", nullptr, nullptr, false);
        const int first = ivy.BindMsg("a", std::make_unique<Counted>());
        ivy.BindMsg("b", std::make_unique<Counted>());
        EXPECT_EQ(live, 2);
        ivy.UnbindMsg(first);
        EXPECT_EQ(live, 1) << "unbinding releases its callback";
        EXPECT_EQ(ivy.BindMsg(nullptr, std::make_unique<Counted>()), -1);
        EXPECT_EQ(live, 1) << "a refused binding releases its callback too";
    }
    EXPECT_EQ(live, 0) << "the rest go with the instance";
}

TEST_F(AgentsTest, NoBusGivenMeansIvybus)
{
    auto a = Start("A", "(.*)", 0);
    Ivy b("B", "B Ready", nullptr, false);
    {
        // The guard lives for this block only, so the variable is set for the one call that has to
        // read it.
        const test::CEnvironmentVariable ivybus("IVYBUS", test::BusFor(m_port).c_str());
        b.start(nullptr);
    }
    ASSERT_TRUE(b.IsRunning()) << b.GetError();
    // IsRunning alone would also hold on some other bus. A hearing B's ready message shows that B
    // really came up on the port named in IVYBUS.
    ASSERT_TRUE(test::WaitFor([&] { return !a->received.empty(); }));
    EXPECT_EQ(a->received, (Deliveries{{"B", "B Ready"}}));
}

TEST_F(AgentsTest, StartReportsABadBusAndAPortInUseElsewhere)
{
    Ivy bad("Bad", nullptr, nullptr, false);
    bad.start("127:notaport");
    EXPECT_FALSE(bad.IsRunning());
    EXPECT_NE(bad.GetError().find("notaport"), std::string::npos) << bad.GetError();

    // Has to outlive the start below, which must find the port taken.
    const test::CHeldUdpPort held;
    Ivy blocked("Blocked", nullptr, nullptr, false);
    blocked.start(test::BusFor(held.Port()).c_str());
    EXPECT_FALSE(blocked.IsRunning());
    EXPECT_NE(blocked.GetError().find(std::to_string(held.Port())), std::string::npos) << blocked.GetError();
    // Not being on a bus is no error for SendMsg: it counts no receivers and returns 0, unlike the
    // -1 for a text that cannot travel.
    EXPECT_EQ(blocked.SendMsg("nobody"), 0);

    // An announcement too large for one datagram cannot go out: said, and the agent stays.
    const std::string hugeName(70000, 'N');
    Ivy unheard(hugeName.c_str(), nullptr, nullptr, false);
    std::vector<std::string> problems;
    unheard.SetProblemHandler([&](const std::string& problem) { problems.push_back(problem); });
    unheard.start(test::BusFor(m_port).c_str());
    EXPECT_TRUE(unheard.IsRunning()) << "agents that come later still find it";
    ASSERT_EQ(problems.size(), 1u) << "reported once";
    // rfind from position 0 that returns 0 is a test for a prefix. The domain "127" has been
    // filled up to its broadcast address; the reason after the last colon is left unchecked.
    EXPECT_EQ(problems[0].rfind("cannot announce this agent to 127.255.255.255:" + std::to_string(m_port) + ": ", 0),
              0u)
        << problems[0];

    // Failing over and over, it says so twenty times, then once that it says no more.
    std::string domains = "127";
    // Makes 1 + 29 = 30 domains, so 30 announcements fail in one start: 20 are reported, then one
    // closing notice, 21 in all.
    for (int i = 0; i < 29; ++i)
        domains += ",127";
    problems.clear();
    // A second start on the same instance counts its reports afresh. Had the earlier failure still
    // counted, only 19 more and the notice would come, 20 instead of 21.
    unheard.start((domains + ":" + std::to_string(m_port)).c_str());
    ASSERT_EQ(problems.size(), 21u);
    EXPECT_EQ(problems[19].rfind("cannot announce", 0), 0u);
    EXPECT_EQ(problems[20], "more problems of the bus, no longer reported");
}

TEST_F(AgentsTest, ATextWithALineFeedCannotTravelAndIsRefused)
{
    auto receiver = Start("Receiver", "(.*)", 0);
    auto sender = Start("Sender", "^nothing$", 1);
    ASSERT_TRUE(test::WaitFor([&] { return !receiver->received.empty(); })) << "the sender's ready message";
    receiver->received.clear();
    // A line feed ends a line of the protocol, so this text would reach the peer as two broken
    // lines.
    EXPECT_EQ(sender->ivy.SendMsg("two\nlines"), -1);
    EXPECT_EQ(sender->ivy.SendMsg("one line"), 1);
    ASSERT_TRUE(test::WaitFor([&] { return !receiver->received.empty(); }));
    // "one line" was sent after the refused text, so finding it alone shows that no part of the
    // refused one went out ahead of it.
    EXPECT_EQ(receiver->received, (Deliveries{{"Sender", "one line"}}));
}

} // namespace
} // namespace tarlo
