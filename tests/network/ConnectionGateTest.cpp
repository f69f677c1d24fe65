// The server's door for strangers judged on its own: what each first datagram
// earns, and what a ticket is worth where and when.
#include "network/ConnectionGate.h"

#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace {

using E = HexEvent;
using Verdict = ConnectionGate::Verdict;

// Numbers an event and returns its wire bytes, the form in which the gate judges a datagram. It
// takes the event over, so a caller that passes a reply with std::move can't read that reply
// afterwards. COUNT is set on replies as well as requests, which keeps the size comparisons below
// like for like.
std::vector<uint8_t> bytesOf(std::unique_ptr<HexEvent> event, uint32_t count = 1) {
    event->setField(E::COUNT, &count, sizeof(count));
    std::array<uint8_t, 1400> buffer;
    const uint8_t* end = HexEventSerializer::serializeEvent(*event, buffer.data(), buffer.data() + buffer.size());
    // The cast gives both iterators the same type, as the vector's range constructor requires.
    return std::vector<uint8_t>(static_cast<const uint8_t*>(buffer.data()), end);
}

// Follows one sender through the handshake: a plain request earns a ticket, and the request that
// carries the ticket back is admitted or meets a cap. The three numbers given to judge are the
// connections open in all, those open from the sender's address, and the cap on all.
TEST(ConnectionGateTest, AStrangerEarnsATicketThenAConnectionWithinTheCaps) {
    const ConnectionGate gate;
    const NetworkEndpoint sender{0x7F000001, 40000};
    // One fixed time serves the whole test, so that no ticket window can turn between two calls.
    const auto now = std::chrono::steady_clock::now();
    const auto plain = bytesOf(E::makeVersionCheckRequestEvent());

    const auto noTicket = gate.judge(sender, bytesOf(ConnectionGate::makeVersionRequest()), 0, 0, 64, now);
    ASSERT_EQ(noTicket.verdict, Verdict::ANSWER);
    EXPECT_TRUE(ConnectionGate::isTicket(*noTicket.reply)) << "an empty ticket field is no ticket";

    ConnectionGate::Judgement first = gate.judge(sender, plain, 0, 0, 64, now);
    ASSERT_EQ(first.verdict, Verdict::ANSWER);
    ASSERT_TRUE(ConnectionGate::isTicket(*first.reply));
    // Read before the reply is moved into bytesOf below, which leaves first.reply null.
    const uint64_t ticket = ConnectionGate::getTicket(*first.reply);
    EXPECT_LT(bytesOf(std::move(first.reply), 0).size(), plain.size()) << "a ticket is shorter than its request";

    const auto ticketed = bytesOf(ConnectionGate::makeTicketedRequest(ticket));
    EXPECT_EQ(gate.judge(sender, ticketed, 0, 0, 64, now).verdict, Verdict::ADMIT);
    // Only 3 of 64 connections are open in all, so the refusal can come from the address's own cap
    // alone.
    const auto perAddress = gate.judge(sender, ticketed, 3, ConnectionGate::MAX_CONNECTIONS_PER_ADDRESS, 64, now);
    EXPECT_EQ(perAddress.verdict, Verdict::REFUSE);
    EXPECT_EQ(perAddress.reason, "8 connections from this address are open");
    // The reverse case: none from this address, but 64 of 64 in all. Reaching the cap already
    // refuses.
    const auto full = gate.judge(sender, ticketed, 64, 0, 64, now);
    EXPECT_EQ(full.verdict, Verdict::REFUSE);
    EXPECT_EQ(full.reason, "64 connections are open");

    // The ticket is the sender's own, and lives for one more window only.
    const NetworkEndpoint otherPort{0x7F000001, 40001};
    const NetworkEndpoint otherAddress{0x7F000002, 40000};
    // Wherever now falls in its window n, adding one whole window lands in n + 1, where the ticket
    // still holds, and adding two lands in n + 2, where it doesn't.
    EXPECT_TRUE(gate.isValidTicket(sender, ticket, now + ConnectionGate::TICKET_WINDOW));
    EXPECT_FALSE(gate.isValidTicket(sender, ticket, now + 2 * ConnectionGate::TICKET_WINDOW));
    EXPECT_FALSE(gate.isValidTicket(otherPort, ticket, now));
    EXPECT_FALSE(gate.isValidTicket(otherAddress, ticket, now));
    EXPECT_FALSE(ConnectionGate().isValidTicket(sender, ticket, now)) << "another server's secret";
    // A ticket from the wrong port counts as none: the sender is neither admitted nor refused, but
    // gets a ticket to its own endpoint.
    const auto stolen = gate.judge(otherPort, ticketed, 0, 0, 64, now);
    ASSERT_EQ(stolen.verdict, Verdict::ANSWER);
    EXPECT_TRUE(ConnectionGate::isTicket(*stolen.reply));
}

TEST(ConnectionGateTest, AnotherVersionIsRefusedAtOnceAndAnythingElseGetsNothing) {
    const ConnectionGate gate;
    const NetworkEndpoint sender{0x7F000001, 40000};
    // The refusal is shorter than its request: it names the server's version
    // only when the request leaves room for it, as this program's requests do.
    const int32_t patch = 2168;
    auto bare = E::makeVersionCheckRequestEvent();
    bare->setField(E::VERSION_PATCH_NUMBER, &patch, 4);
    auto own = ConnectionGate::makeVersionRequest();
    own->setField(E::VERSION_PATCH_NUMBER, &patch, 4);
    struct Refusal {
        std::string name;
        std::vector<uint8_t> request;
        bool namesVersion;
    };
    const std::vector<Refusal> refusals = {
        {"a bare request", bytesOf(std::move(bare)), false},
        {"a request with its ticket field", bytesOf(std::move(own)), true},
    };
    for (const Refusal& r : refusals) {
        // No ticket is sent and no time is given: the version is judged before either matters.
        ConnectionGate::Judgement refused = gate.judge(sender, r.request, 0, 0, 64);
        ASSERT_EQ(refused.verdict, Verdict::ANSWER) << r.name;
        EXPECT_TRUE(refused.versionRefused) << r.name;
        EXPECT_EQ(refused.clientVersion, "0.1.2168") << r.name;
        EXPECT_EQ(refused.reply->getType(), E::VERSION_CHECK_EVENT) << r.name;
        EXPECT_FALSE(refused.reply->getValue<bool>(E::VERSION_ACCEPTED)) << r.name;
        EXPECT_EQ(refused.reply->getValue<uint32_t>(E::COUNT), 1u) << r.name;
        // Checked before the value is read, since the bare request's refusal has no such field.
        EXPECT_EQ(refused.reply->hasField(E::VERSION_PATCH_NUMBER), r.namesVersion) << r.name;
        if (r.namesVersion) {
            // This number is the program's own patch version and must change along with it.
            EXPECT_EQ(refused.reply->getValue<int32_t>(E::VERSION_PATCH_NUMBER), 2169);
        }
        // Must stay the last check in the loop, because it moves the reply away.
        EXPECT_LT(bytesOf(std::move(refused.reply), 1).size(), r.request.size()) << r.name;
    }

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    auto withExtra = E::makeVersionCheckRequestEvent();
    const uint64_t creature = 5;
    withExtra->setField(E::CREATURE_ID, &creature, sizeof(creature));
    // The empty datagram and the last case are written out by hand, since bytesOf puts a COUNT
    // into whatever it serializes.
    const std::vector<Case> cases = {
        {"a tick request", bytesOf(E::makeTickRequestEvent()), "an unknown peer must first send its version"},
        {"an empty datagram", {}, "Error: Packet does not have enough bytes."},
        {"an extra key", bytesOf(std::move(withExtra)), "VERSION_CHECK_REQUEST_EVENT carries a field CREATURE_ID"},
        {"TYPE only", {1, E::TYPE, 4, 0, E::VERSION_CHECK_REQUEST_EVENT, 0, 0, 0}, "no COUNT field"},
    };
    for (const Case& c : cases) {
        const auto judgement = gate.judge(sender, c.bytes, 0, 0, 64);
        EXPECT_EQ(judgement.verdict, Verdict::REFUSE) << c.name;
        EXPECT_NE(judgement.reason.find(c.reason), std::string::npos) << c.name << ": " << judgement.reason;
        // Unlike a wrong version, which is an ANSWER with a reply, these leave the caller nothing
        // to send.
        EXPECT_EQ(judgement.reply, nullptr) << c.name;
    }
}

} // namespace
