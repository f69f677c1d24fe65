// A headless server process on a flat world and raw players on the loopback
// address that send what no real client sends: a chat request that comes
// twice or behind newer ones (heard once each, the late one too), requests for lost datagrams that name every
// number the player was sent, again and again, and the same requests as a
// peer that forges the player's address would send them, without the
// connection's key and blind over the numbers. The server acts on a request
// at most once, and is nobody's reflector.
#include "FlatServerProcess.h"
#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "RawPlayer.h"
#include "UdpRelay.h"
#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using E = HexEvent;

std::size_t wireBytes(std::unique_ptr<HexEvent> event) {
    std::array<uint8_t, 1400> buffer;
    const uint32_t number = 1;
    event->setField(E::COUNT, &number, sizeof(number));
    return static_cast<std::size_t>(
        HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size()) - buffer.data());
}

std::size_t linesHolding(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

TEST(RepairAbuseTest, AChatRequestThatComesTwiceOrLateIsHeardOnceEach) {
    FlatServer server("late_chat");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    RawPlayer speaker(server.port);
    RawPlayer bystander(server.port);
    const uint64_t creature = speaker.logIn(std::string(100, 's'), humanType(), "Sam");
    ASSERT_NE(creature, 0u) << server.process.errors();
    ASSERT_NE(bystander.logIn(std::string(100, 'b'), humanType(), "Bea"), 0u) << server.process.errors();
    bystander.take(500ms);
    bystander.received.clear();

    // "one" twice; "two" again after "four"; "five" first after "six".
    const uint32_t n = speaker.nextNumber();
    const auto say = [&](const char* text, uint32_t number) {
        speaker.send(E::makeChatMessageRequestEvent(creature, text), number);
        std::this_thread::sleep_for(20ms);
    };
    say("one", n);
    say("one", n);
    say("two", n + 1);
    say("three", n + 2);
    say("four", n + 3);
    say("two", n + 1);
    say("six", n + 5);
    say("five", n + 4);
    say("seven", n + 6);

    std::vector<std::string> heard;
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
    while (std::chrono::steady_clock::now() < end && (heard.empty() || heard.back() != "seven")) {
        bystander.take(50ms);
        heard = bystander.chatHeard(creature);
    }
    // A chat line is its own act: late, it is still the player's word.
    EXPECT_EQ(heard, (std::vector<std::string>{"one", "two", "three", "four", "six", "five", "seven"}));
    server.stop();
}

// A speaker behind a link that holds a tenth of its datagrams back 30 to
// 150 ms and sends a twentieth twice: every line it says is heard by a
// bystander, once, also the lines that newer datagrams overtook.
TEST(RepairAbuseTest, ChatLinesBehindALateAndDoublingLinkAreEachHeardOnce) {
    FlatServer server("late_link_chat");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    std::mt19937 draw(131);
    UdpRelay relay(NetworkEndpoint{NetworkTestPeer::LOOPBACK, server.port}, {}, {}, [&draw] {
        const auto between = [&draw](int from, int to) {
            return std::chrono::microseconds(
                std::chrono::milliseconds(from + static_cast<int>(draw() % (to - from + 1))));
        };
        std::vector<std::chrono::microseconds> copies{draw() % 100 < 10 ? between(30, 150) : 0us};
        if (draw() % 100 < 5) copies.push_back(copies.front() + between(10, 60));
        return copies;
    });
    RawPlayer speaker(relay.port());
    RawPlayer bystander(server.port);
    const uint64_t creature = speaker.logIn(std::string(100, 'l'), humanType(), "Lia");
    ASSERT_NE(creature, 0u) << server.process.errors();
    ASSERT_NE(bystander.logIn(std::string(100, 'm'), humanType(), "Max"), 0u) << server.process.errors();
    bystander.take(300ms);
    bystander.received.clear();

    constexpr int LINES = 100;
    for (int line = 0; line < LINES; ++line) {
        speaker.send(E::makeChatMessageRequestEvent(creature, "line " + std::to_string(line)));
        speaker.takeUntil(std::chrono::steady_clock::now() + 20ms);
        bystander.takeUntil(std::chrono::steady_clock::now() + 1ms);
    }
    const auto hear = [&bystander, creature] {
        const std::vector<std::string> lines = bystander.chatHeard(creature);
        return std::multiset<std::string>(lines.begin(), lines.end());
    };
    const auto end = std::chrono::steady_clock::now() + GameProcess::timeLimit(10s);
    while (hear().size() < LINES && std::chrono::steady_clock::now() < end) bystander.take(50ms);
    bystander.take(300ms); // a second copy would come now
    const std::multiset<std::string> heard = hear();
    std::multiset<std::string> said;
    for (int line = 0; line < LINES; ++line) said.insert("line " + std::to_string(line));
    std::size_t once = 0;
    for (const std::string& line : said) once += heard.count(line) == 1;
    std::printf("behind a late and doubling link: %zu of %d chat lines heard once, %zu heard in all\n", once, LINES,
                heard.size());
    EXPECT_EQ(heard, said);
    server.stop();
}

// Logged-in players (eight at once) that name the last 4,096 datagrams they
// were sent every 50 ms for 15 s: each number is repaired once, a repair never,
// and the repairs spend a budget that grows with what the player is sent
// anyway, so the bytes each is sent stay within ten times its requests' bytes.
TEST(RepairAbuseTest, PlayersNamingEverythingTheyWereSentDrawOutAtMostTenTimesTheirRequests) {
    FlatServer server("repair_abuse");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    constexpr int PLAYERS = 8;
    std::vector<std::unique_ptr<RawPlayer>> players;
    for (int i = 0; i < PLAYERS; ++i) {
        players.push_back(std::make_unique<RawPlayer>(server.port));
        ASSERT_NE(players.back()->logIn(std::string(100, static_cast<char>('c' + i)), humanType(),
                                        "Player" + std::string(1, static_cast<char>('A' + i))),
                  0u)
            << server.process.errors();
    }
    // The join's burst over, what each is sent in 3 s without asking.
    for (auto& player : players) player->take(300ms);
    std::vector<uint64_t> before;
    for (auto& player : players) before.push_back(player->bytesReceived());
    for (auto& player : players) player->send(E::makeTickRequestEvent());
    const auto quietEnd = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < quietEnd) {
        for (auto& player : players) player->takeUntil(std::chrono::steady_clock::now() + 5ms);
    }
    std::vector<uint64_t> quiet;
    for (int i = 0; i < PLAYERS; ++i) quiet.push_back(players[i]->bytesReceived() - before[i]);

    const std::size_t requestBytes = wireBytes(E::makeLostPacketsRequestEvent(1, 4096, 1));
    std::vector<uint64_t> start;
    for (auto& player : players) start.push_back(player->bytesReceived());
    int requests = 0;
    const auto end = std::chrono::steady_clock::now() + 15s;
    for (auto next = std::chrono::steady_clock::now(); next < end; next += 50ms) {
        for (auto& player : players) {
            const uint32_t highest = player->highestNumber();
            player->send(E::makeLostPacketsRequestEvent(highest - 4095, 4096, player->linkKey()));
            // A heartbeat a second, as a client keeps its connection.
            if (requests % 20 == 0) player->send(E::makeTickRequestEvent());
        }
        ++requests;
        while (std::chrono::steady_clock::now() < next + 50ms) {
            for (auto& player : players) player->takeUntil(std::chrono::steady_clock::now() + 2ms);
        }
    }
    for (auto& player : players) player->take(300ms);
    for (int i = 0; i < PLAYERS; ++i) {
        const uint64_t sent = players[i]->bytesReceived() - start[i];
        const uint64_t asked = static_cast<uint64_t>(requests) * requestBytes;
        std::printf("player %d: sent %llu bytes over 15 s for %llu bytes of %d requests (%.1f times); %llu bytes in "
                    "3 s without asking\n",
                    i, static_cast<unsigned long long>(sent), static_cast<unsigned long long>(asked), requests,
                    static_cast<double>(sent) / static_cast<double>(asked), static_cast<unsigned long long>(quiet[i]));
        EXPECT_LE(sent, 10 * asked) << "player " << i;
    }
    std::fflush(stdout);
    EXPECT_EQ(linesHolding(server.process.errors(), "Refused"), 0u) << server.process.errors();
    server.stop();
}

// The same requests from a peer that forges a logged-in player's address:
// it never saw the connection's traffic, so it knows neither the key the
// server gave the player nor the numbers it sent. Its datagrams prove no
// link, so nothing is repaired for it, and its refusals are summarised, not
// written one a datagram.
TEST(RepairAbuseTest, RepairRequestsWithoutTheConnectionsKeyDrawOutNothing) {
    FlatServer server("repair_forged");
    ASSERT_TRUE(server.started()) << server.process.output() << server.process.errors();
    RawPlayer player(server.port);
    ASSERT_NE(player.logIn(std::string(100, 'f'), humanType(), "Fay"), 0u) << server.process.errors();
    player.take(500ms);
    // Over the player's own socket: to the server, a forged source is that.
    const std::size_t requestBytes = wireBytes(E::makeLostPacketsRequestEvent(1, 4096, 1));
    const uint64_t quietStart = player.bytesReceived();
    player.send(E::makeTickRequestEvent());
    player.takeUntil(std::chrono::steady_clock::now() + 3s);
    const uint64_t quiet = player.bytesReceived() - quietStart;

    const uint64_t start = player.bytesReceived();
    int requests = 0;
    uint64_t guess = 0x9E3779B97F4A7C15ULL;
    const auto end = std::chrono::steady_clock::now() + 15s;
    for (auto next = std::chrono::steady_clock::now(); next < end; next += 25ms) {
        // Knowing the numbers (as if it had seen them), and blind over 0 to 65,535.
        guess = guess * 6364136223846793005ULL + 1442695040888963407ULL;
        const uint32_t first = requests % 2 == 0 ? player.highestNumber() - 4095 : (requests * 4096u) % 65536u;
        player.forge(E::makeLostPacketsRequestEvent(first, 4096, guess), player.nextNumber());
        // The player's own heartbeat, a second apart, keeps its connection.
        if (requests % 40 == 0) player.send(E::makeTickRequestEvent());
        ++requests;
        player.takeUntil(next + 25ms);
    }
    player.take(300ms);
    const uint64_t sent = player.bytesReceived() - start;
    const uint64_t asked = static_cast<uint64_t>(requests) * requestBytes;
    std::printf("forged: the player was sent %llu bytes over 15 s for %llu bytes of %d forged requests (%.2f times); "
                "%llu bytes in 3 s before\n",
                static_cast<unsigned long long>(sent), static_cast<unsigned long long>(asked), requests,
                static_cast<double>(sent) / static_cast<double>(asked), static_cast<unsigned long long>(quiet));
    std::fflush(stdout);
    EXPECT_LE(sent, 10 * asked);
    // What it is sent anyway, and no repair beside: within a few times its quiet share.
    EXPECT_LE(sent, 5 * quiet + 4096) << "repairs were sent for forged requests";
    const std::string errors = server.process.errors();
    const std::size_t refusals = linesHolding(errors, "it does not prove its link");
    EXPECT_GE(refusals, 1u) << errors;
    EXPECT_LE(refusals, 40u) << "every refusal its own line";
    server.stop();
}

} // namespace
