// Strangers who know a player's address and port (and, for the client, the
// server's) but never saw the link's traffic: what they send in the player's
// or the server's name proves no link, so it is refused before its number is
// weighed. One datagram numbered far ahead locks nobody out, a forged chat
// line is heard by nobody, a forged leave logs nobody out, and forged copies
// keep no gone client's link alive. Two processes on loopback where it
// matters: a headless server, raw players or a headless client behind a relay
// that forges in the server's name.
#include "ConsoleView.h"
#include "FlatServerProcess.h"
#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "RawPlayer.h"
#include "UdpRelay.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace console_view;
using E = HexEvent;

std::size_t tickAnswers(const RawPlayer& player) {
    std::size_t count = 0;
    for (const auto& event : player.received) count += event->getType() == E::TICK_EVENT;
    return count;
}

// Forged requests in a logged-in player's name, numbered just past its count,
// far past it (aimed) and at 60,000 (blind): none is taken, none moves the
// player's count, and the player's own requests after them are all answered.
TEST(ForgedPeerTest, RequestsWithoutTheLinksKeyLockNobodyOutAndSpeakForNobody) {
    FlatServer server("forged_requests");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    RawPlayer player(server.port);
    RawPlayer bystander(server.port);
    const uint64_t creature = player.logIn(std::string(100, 'p'), humanType(), "Pia");
    ASSERT_NE(creature, 0u) << server.process.errors();
    ASSERT_NE(bystander.logIn(std::string(100, 'q'), humanType(), "Quin"), 0u) << server.process.errors();
    player.take(300ms);
    bystander.take(300ms);

    // Over the player's own socket: to the server, a forged source is that.
    const uint32_t next = player.nextNumber();
    player.forge(E::makeTickRequestEvent(), next + 30000);
    player.forge(E::makeTickRequestEvent(), 60000);
    player.forge(E::makeChatMessageRequestEvent(creature, "forged, just past"), next);
    player.forge(E::makeChatMessageRequestEvent(creature, "forged, further on"), next + 500);
    player.forge(E::makeDisconnectRequestEvent(0), next + 1);
    std::this_thread::sleep_for(100ms);

    player.received.clear();
    bystander.received.clear();
    player.send(E::makeChatMessageRequestEvent(creature, "mine"));
    constexpr std::size_t REQUESTS = 20;
    for (std::size_t i = 0; i < REQUESTS; ++i) {
        player.send(E::makeTickRequestEvent());
        player.take(30ms);
    }
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
    while (std::chrono::steady_clock::now() < end &&
           (tickAnswers(player) < REQUESTS || bystander.chatHeard(creature).empty())) {
        player.take(20ms);
        bystander.take(20ms);
    }
    bystander.take(300ms);
    std::printf("after the forgeries: %zu of %zu tick requests answered\n", tickAnswers(player), REQUESTS);
    EXPECT_GE(tickAnswers(player), REQUESTS) << "the player's own requests were passed over";
    EXPECT_EQ(bystander.chatHeard(creature), std::vector<std::string>{"mine"});

    const std::string output = server.process.output();
    EXPECT_EQ(output.find("Connection closed"), std::string::npos) << "a forged leave logged the player out";
    const std::string errors = server.process.errors();
    EXPECT_NE(errors.find("it does not prove its link"), std::string::npos) << errors;
    server.stop();
}

// A client killed without a word: a stranger who goes on sending in its name
// (its requests without the key, or copies of a datagram it did send) keeps
// its link no longer alive, so the player's next client gets in as it would
// without the stranger.
TEST(ForgedPeerTest, ForgedOrCopiedDatagramsKeepNoGoneClientsLinkAlive) {
    FlatServer server("forged_alive");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    const std::string uid(100, 'g');
    RawPlayer gone(server.port);
    const uint64_t creature = gone.logIn(uid, humanType(), "Gil");
    ASSERT_NE(creature, 0u) << server.process.errors();
    // Its last datagram, which a copier repeats with the key it carries.
    const uint32_t last = gone.nextNumber();
    gone.send(E::makeTickRequestEvent(), last);
    gone.take(200ms);

    const auto closed = [&server] { return server.process.output().find("Connection closed") != std::string::npos; };
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(40s);
    uint32_t forged = last + 1;
    bool copy = false;
    while (!closed() && std::chrono::steady_clock::now() < end) {
        if (copy) {
            gone.send(E::makeTickRequestEvent(), last);
        } else {
            gone.forge(E::makeTickRequestEvent(), forged++);
        }
        copy = !copy;
        gone.take(250ms);
    }
    ASSERT_TRUE(closed()) << "the stranger kept the gone client's link alive";

    RawPlayer twin(server.port);
    EXPECT_EQ(twin.comeBack(uid), creature) << server.process.output();
    server.stop();
}

// A relay in front of a headless client stands at the server's address as the
// client knows it, and forges in the server's name: one datagram numbered far
// past the server's count (aimed at it, and blind at 60,000). The client
// refuses both, and its copy goes on following the server: its creature
// walks where it is sent.
TEST(ForgedPeerTest, AForgedServerDatagramNumberedAheadFreezesNoClientsCopy) {
    FlatServer server("forged_server");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    std::atomic<uint32_t> serverCount{0};
    UdpRelay relay(NetworkEndpoint{NetworkTestPeer::LOOPBACK, server.port}, {},
                   [&serverCount](std::span<uint8_t> buffer, std::size_t& length) {
                       if (const auto event = UdpRelay::parse(buffer.first(length));
                           event != nullptr && event->hasField(E::COUNT)) {
                           const uint32_t number = event->getValue<uint32_t>(E::COUNT);
                           if (static_cast<int32_t>(number - serverCount.load()) > 0) serverCount = number;
                       }
                       return UdpRelay::FORWARD;
                   });
    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", std::to_string(relay.port())});
    ASSERT_TRUE(client.waitForOutput("World initialization complete.", 60s)) << client.output() << client.errors();
    std::optional<std::array<int, 3>> cell;
    const auto joined = std::chrono::steady_clock::now() + GameProcess::timeLimit(60s);
    while (std::chrono::steady_clock::now() < joined && !cell) {
        const std::string record = view(client, "0");
        if (controlledId(record) != "" && controlledId(record) != "0") cell = controlledCell(record);
        if (!cell) std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(cell.has_value()) << client.output() << client.errors();

    const auto forgeTick = [&relay](uint32_t number) {
        relay.sendToClient([number](std::span<uint8_t> buffer) {
            std::unique_ptr<HexEvent> tick = E::makeServerTickEvent(1u << 30, false);
            tick->setField(E::COUNT, &number, sizeof(number));
            const uint8_t* end =
                HexEventSerializer::serializeEvent(*tick, buffer.data(), buffer.data() + buffer.size());
            return static_cast<std::size_t>(end - buffer.data());
        });
    };
    forgeTick(serverCount.load() + 30000);
    forgeTick(60000);
    const auto refused = [&client] { return client.errors().find("it does not prove its link") != std::string::npos; };
    const auto seen = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
    while (!refused() && std::chrono::steady_clock::now() < seen) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(refused()) << client.errors();

    // Walked along the row on the flat world: only a copy that takes the
    // server's news sees the creature arrive.
    const int step = (*cell)[0] < 16 ? 3 : -3;
    const std::array<int, 3> target{(*cell)[0] + step, (*cell)[1], (*cell)[2]};
    client.send("goto " + std::to_string(target[0]) + "," + std::to_string(target[1]) + "," +
                std::to_string(target[2]) + "\n");
    std::optional<std::array<int, 3>> now = cell;
    const auto walked = std::chrono::steady_clock::now() + GameProcess::timeLimit(30s);
    while (now != target && std::chrono::steady_clock::now() < walked) {
        std::this_thread::sleep_for(300ms);
        now = controlledCell(view(client, "0"));
    }
    EXPECT_EQ(now, target) << client.errors();
    EXPECT_EQ(client.output().find("Lost the connection to the server."), std::string::npos);

    client.send("stop\n");
    EXPECT_EQ(client.wait(30s), 0) << client.errors();
    server.stop();
}

} // namespace
