// CBusAgent on the bus of the test's own port, watched by one of our Ivy agents.
#include "bus/BusAgent.h"

#include "BusTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarlo {
namespace {

// The peer at the other end of the bus: it records what the agent sends and counts the connections
// it sees.
struct Watcher : IvyApplicationCallback, IvyMessageCallback {
    explicit Watcher(int port) : ivy("Watcher", "Watcher Ready", this, false)
    {
        // The pattern captures the whole of any message, so ready messages are recorded as well.
        // It is bound before start, so it is in place when the first peer connects.
        ivy.BindMsg("(.*)", std::make_unique<Forward>(this));
        ivy.start(test::BusFor(port).c_str());
    }
    // BindMsg is given ownership of its callback, while the Watcher belongs to the fixture. This
    // small object can be handed over instead; its pointer back owns nothing.
    struct Forward : IvyMessageCallback {
        explicit Forward(Watcher* w) : watcher(w) {}
        void OnMessage(IvyApplication* a, int argc, const char** argv) override { watcher->OnMessage(a, argc, argv); }
        Watcher* watcher;
    };
    void OnMessage(IvyApplication*, int argc, const char** argv) override
    {
        // A message without captures still adds an entry, so the size of texts stays a count of
        // messages.
        texts.emplace_back(argc > 0 ? argv[0] : "");
    }
    void OnApplicationConnected(IvyApplication*) override { ++connected; }
    void OnApplicationDisconnected(IvyApplication*) override {}

    Ivy ivy;
    std::vector<std::string> texts;
    // Only ever goes up: a value of 1 means one connection in all, not one at present.
    int connected = 0;
};

class BusAgentTest : public ::testing::Test {
protected:
    // The application object comes first because the waits run its event loop. The watcher is on
    // the bus before any agent joins.
    void SetUp() override
    {
        test::EnsureApplication();
        m_port = test::FreeUdpPort();
        m_watcher = std::make_unique<Watcher>(m_port);
    }
    // Returns once the watcher has seen the connection and a first text, which leaves "Tarlo
    // Ready" at texts[0]. This shows the watcher's side only: a test that needs the agent to have
    // received "Watcher Ready" waits for that itself. A failed wait is reported, but the agent is
    // returned all the same.
    std::unique_ptr<CBusAgent> Join(const std::string& bus)
    {
        auto agent = std::make_unique<CBusAgent>(bus.c_str());
        agent->SubscribeAll();
        EXPECT_TRUE(test::WaitFor([&] { return m_watcher->connected > 0 && !m_watcher->texts.empty(); }));
        return agent;
    }
    int m_port = 0;
    std::unique_ptr<Watcher> m_watcher;
};

TEST_F(BusAgentTest, JoinsAsTarloWithItsReadyMessageAndSendsTheGivenText)
{
    auto agent = Join(test::BusFor(m_port));
    EXPECT_EQ(m_watcher->texts, std::vector<std::string>{"Tarlo Ready"});
    ASSERT_TRUE(test::WaitFor([&] { return agent->LastMessage() == "Watcher Ready"; }));

    // Longer than what is sent next, so any remainder of it would show up behind the shorter text.
    m_watcher->ivy.SendMsg("a received text, longer than the next one");
    ASSERT_TRUE(test::WaitFor([&] { return agent->LastMessage()[0] == 'a'; }));
    // Send returns the number of peers reached, here the watcher alone.
    EXPECT_EQ(agent->Send("Tarlo Gesture=circle"), 1);
    // Text that looks like a format is data: it goes out as it stands.
    EXPECT_EQ(agent->Send("Tarlo Gesture=%s %n %d 100%"), 1);
    // Longer than any message kept on receipt: sent whole all the same.
    const std::string longText = "Tarlo " + std::string(3000, 'x');
    EXPECT_EQ(agent->Send(longText), 1);
    EXPECT_EQ(agent->Send("two\nlines"), -1) << "LF cannot travel";
    // Four texts: the ready message and the three accepted sends. The refused one adds none.
    ASSERT_TRUE(test::WaitFor([&] { return m_watcher->texts.size() == 4; }));
    EXPECT_EQ(m_watcher->texts[1], "Tarlo Gesture=circle") << "nothing of the received text is left";
    EXPECT_EQ(m_watcher->texts[2], "Tarlo Gesture=%s %n %d 100%");
    EXPECT_EQ(m_watcher->texts[3], longText);
    EXPECT_EQ(agent->LastMessage(), "a received text, longer than the next one") << "sending keeps it";
}

TEST_F(BusAgentTest, AReceivedMessageLongerThanTheLimitIsCut)
{
    auto agent = Join(test::BusFor(m_port));
    const std::string longText(5000, 'L');
    // SendMsg takes a format, so the long text is passed as an argument to "%s".
    m_watcher->ivy.SendMsg("%s", longText.c_str());
    ASSERT_TRUE(test::WaitFor([&] { return agent->LastMessage()[0] == 'L'; }));
    EXPECT_EQ(agent->LastMessage(), longText.substr(0, CBusAgent::kMaxMessageLength));
}

// Calls OnBusMessage directly, with no peer, to reach counts and null texts that a real message
// would hardly bring. The limit is 1023 characters over all texts together: 600 a's leave room for
// 423 of the 600 b's, and nothing for the z.
TEST(BusAgentLastMessage, DeliveriesRunTheTextsTogetherWithinTheLimit)
{
    test::EnsureApplication();
    CBusAgent agent(test::BusFor(test::FreeUdpPort()).c_str());
    const std::string a600(600, 'a'), b600(600, 'b'), c2000(2000, 'c');
    struct Case {
        std::vector<const char*> texts;
        int argc;
        std::string expected;
        const char* why;
    };
    const Case cases[] = {
        {{"ab", "cd"}, 2, "abcd", "two texts, no separator"},
        {{}, 0, "", "no texts: empty"},
        {{"ignored"}, -1, "", "a negative count: empty"},
        {{"", "x", ""}, 3, "x", "empty texts add nothing"},
        {{c2000.c_str()}, 1, std::string(1023, 'c'), "one text beyond the limit"},
        {{a600.c_str(), b600.c_str(), "z"}, 3, a600 + std::string(423, 'b'), "texts together beyond it"},
        {{"a", nullptr, "b"}, 3, "ab", "a null text is skipped"},
    };
    // Fills the buffer to the limit before each case, so a delivery that failed to replace the old
    // text would leave J's behind.
    const std::string before(1023, 'J');
    const char* previous[] = {before.c_str()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        agent.OnBusMessage(nullptr, 1, previous); // a long message from before
        // The table is const and OnBusMessage takes a pointer to non-const elements, hence the
        // cast.
        agent.OnBusMessage(nullptr, c.argc, const_cast<const char**>(c.texts.data()));
        EXPECT_EQ(agent.LastMessage(), c.expected);
    }
    agent.Close();
}

// Another agent joining and leaving the bus is no message: the last one stays. The count of
// peers a Send reaches tells when the agent has seen the newcomer's bindings, and when it has
// seen it go.
TEST_F(BusAgentTest, AgentsJoiningAndLeavingLeaveTheLastMessageAlone)
{
    // The newcomer needs a binding to be counted by Send, but has nothing to do with the messages.
    struct CIgnore : IvyMessageCallback {
        void OnMessage(IvyApplication*, int, const char**) override {}
    };
    auto agent = Join(test::BusFor(m_port));
    ASSERT_TRUE(test::WaitFor([&] { return agent->LastMessage() == "Watcher Ready"; }));
    {
        // A ready message would itself replace the agent's last message and spoil the check. The
        // newcomer leaves when this block ends.
        Ivy quiet("Quiet", nullptr, nullptr, false); // no ready message
        quiet.BindMsg("(.*)", std::make_unique<CIgnore>());
        quiet.start(test::BusFor(m_port).c_str());
        // Each poll really sends, so the watcher collects an unknown number of these texts; this
        // test does not look at them. Two peers are the watcher and the newcomer.
        ASSERT_TRUE(test::WaitFor([&] { return agent->Send("Tarlo count") == 2; }))
            << "the agent never saw the newcomer";
        EXPECT_EQ(agent->LastMessage(), "Watcher Ready") << "a connection changes nothing";
    }
    ASSERT_TRUE(test::WaitFor([&] { return agent->Send("Tarlo count") == 1; })) << "the agent never saw it leave";
    EXPECT_EQ(agent->LastMessage(), "Watcher Ready") << "the notifications change nothing";
}

TEST_F(BusAgentTest, AnAddressOfSeveralDomainsAnnouncesOnEachAndConnectsOnce)
{
    // Bound before the agent joins, so that none of its three announcements is missed.
    test::RawUdp udp(m_port);
    ASSERT_TRUE(udp.Bound());
    auto agent = Join("127.255.255.255,127.255.255.255,127.255.255.255:" + std::to_string(m_port));
    const std::string announcement = udp.Receive();
    // A search from the end limited to position 0 is a prefix test: the datagram must begin with
    // "3 <the agent's TCP port> ".
    EXPECT_EQ(announcement.rfind("3 " + std::to_string(agent->m_ivy->GetTcpPort()) + " ", 0), 0u) << announcement;
    EXPECT_EQ(udp.Receive(), announcement);
    EXPECT_EQ(udp.Receive(), announcement);
    // Without this barrier, a count of 1 could merely mean that the second and third announcements
    // had not been handled yet.
    ASSERT_TRUE(test::AnnouncementBarrier(udp, {"Watcher"})) << "the watcher has heard all three";
    EXPECT_EQ(m_watcher->connected, 1);
    EXPECT_EQ(agent->Send("Tarlo once"), 1);
    ASSERT_TRUE(test::WaitFor([&] { return m_watcher->texts.size() == 2; }));
    EXPECT_EQ(m_watcher->texts, (std::vector<std::string>{"Tarlo Ready", "Tarlo once"})) << "one connection";
}

TEST_F(BusAgentTest, CloseReleasesOnceAndTheAgentIsInertAfterwards)
{
    auto agent = Join(test::BusFor(m_port));
    agent->Close();
    EXPECT_EQ(agent->m_ivy, nullptr);
    agent->Close(); // a second Close deletes nothing
    // After Close the result is -1, not 0, which would mean a send that found no peer.
    EXPECT_EQ(agent->Send("Tarlo Gesture=circle"), -1);
    EXPECT_EQ(agent->SubscribeAll(), -1);
    agent.reset(); // nor does the destructor
    // The watcher learns of the departure as its event loop runs, so it sends again until nobody
    // is reached.
    EXPECT_TRUE(test::WaitFor([&] { return m_watcher->ivy.SendMsg("anyone?") == 0; })) << "it left the bus";
}

TEST_F(BusAgentTest, DieLeavesTheBusAndTellsTheOwnerWhoCloses)
{
    auto agent = Join(test::BusFor(m_port));
    test::RawConnection killer;
    ASSERT_TRUE(killer.Connect(agent->m_ivy->GetTcpPort()));
    // Three lines in one write: the peer's name, the end of its bindings, and the request to die.
    // The \x02 escape ends before the K because K is no hex digit; a name starting with a to f
    // would be read as part of it.
    killer.Send("6 1\x02Killer\n5 0\x02\n8 0\x02\n");
    int died = 0;
    // In place before the wait below lets the agent handle those lines. The handler closes the
    // agent from inside its own notification, so Close has to work while the request is still
    // being handled.
    agent->SetDieHandler([&] {
        ++died;
        agent->Close();
    });
    ASSERT_TRUE(test::WaitFor([&] { return died == 1; }));
    EXPECT_TRUE(killer.ReadUntil("0 0\x02\n").find("0 0\x02\n") != std::string::npos) << "Bye to the one that asked";
    EXPECT_TRUE(killer.WaitForEof());
    // The handler's Close has released the Ivy object, though the agent itself still exists.
    EXPECT_EQ(agent->m_ivy, nullptr);
    EXPECT_TRUE(test::WaitFor([&] { return m_watcher->ivy.SendMsg("still there?") == 0; }));
}

} // namespace
} // namespace tarlo
