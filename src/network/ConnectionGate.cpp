/*
 * Decides what to do with a datagram from a peer that has no connection yet: refuse it, answer it,
 * or admit the peer. A peer first sends a version request without a ticket and gets one back; it
 * then repeats the request with that ticket in CONNECTION_ID, and only this second request can be
 * admitted. Tickets are recomputed from the sender, the time and two keys instead of being stored,
 * so judging leaves no state behind for a sender. The last functions build and recognise the
 * events both sides exchange on the way.
 */
#include "network/ConnectionGate.h"

#include "events/HexEvent.h"
#include "events/HexEventSerializer.h"
#include "network/HexVersion.h"
#include "network/PeerEventCheck.h"

#include <array>
#include <exception>
#include <random>

namespace {
// Needs bits from 1 to 63: with 0 the right shift would be by 64, which is undefined for a 64-bit
// value.
uint64_t rotate(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

void sipRound(std::array<uint64_t, 4>& v) {
    v[0] += v[1];
    v[1] = rotate(v[1], 13) ^ v[0];
    v[0] = rotate(v[0], 32);
    v[2] += v[3];
    v[3] = rotate(v[3], 16) ^ v[2];
    v[0] += v[3];
    v[3] = rotate(v[3], 21) ^ v[0];
    v[2] += v[1];
    v[1] = rotate(v[1], 17) ^ v[2];
    v[2] = rotate(v[2], 32);
}

// SipHash-2-4 of two 64-bit words: a keyed hash that whoever lacks the key
// cannot predict, made for short inputs like an address and a time window.
uint64_t keyedHash(uint64_t key0, uint64_t key1, uint64_t word0, uint64_t word1) {
    std::array<uint64_t, 4> v = {key0 ^ 0x736f6d6570736575ULL, key1 ^ 0x646f72616e646f6dULL,
                                 key0 ^ 0x6c7967656e657261ULL, key1 ^ 0x7465646279746573ULL};
    for (uint64_t word : {word0, word1}) {
        v[3] ^= word;
        sipRound(v);
        sipRound(v);
        v[0] ^= word;
    }
    // The two words make 16 bytes, so the length byte is 16 and the rest of this closing word
    // stays zero.
    const uint64_t last = uint64_t{16} << 56; // the input's length in its top byte, no bytes left over
    v[3] ^= last;
    sipRound(v);
    sipRound(v);
    v[0] ^= last;
    // Marks the end of the input before the four closing rounds, so these differ from the rounds
    // that take in a word.
    v[2] ^= 0xff;
    for (int i = 0; i < 4; ++i) {
        sipRound(v);
    }
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

// std::random_device yields 32 bits a call, so two draws fill the upper and lower halves.
uint64_t randomWord() {
    std::random_device device;
    return (uint64_t{device()} << 32) ^ device();
}

void setCount(HexEvent& event, uint32_t count) { event.setField(HexEvent::COUNT, &count, sizeof(count)); }

// The bytes of the event's datagram: its record count, then its records.
std::size_t wireSize(const HexEvent& event) { return 1 + event.getRecordBytes().size(); }
} // namespace

// The keys are drawn once for each gate, so a ticket holds only at the gate that made it; after a
// restart peers need a new one.
ConnectionGate::ConnectionGate() : key0(randomWord()), key1(randomWord()) {}

ConnectionGate::~ConnectionGate() = default;

// The checks run in a fixed order: form, version, ticket, then the connection limits. A version
// that is not accepted is refused even with a valid ticket, and the limits matter only to a sender
// whose ticket is valid.
ConnectionGate::Judgement ConnectionGate::judge(const NetworkEndpoint& sender, std::span<const uint8_t> datagram,
                                                std::size_t connectionsOpen, std::size_t connectionsOfAddress,
                                                std::size_t maxConnections,
                                                std::chrono::steady_clock::time_point now) const {
    Judgement judgement;
    auto refuse = [&](std::string reason) {
        judgement.verdict = Verdict::REFUSE;
        judgement.reason = std::move(reason);
        // The size check below refuses after a reply has been filled in, so the reply and the
        // version flag must be cleared here.
        judgement.reply.reset();
        judgement.versionRefused = false;
        return std::move(judgement);
    };
    std::string problem;
    const std::unique_ptr<HexEvent> request = readVersionRequest(datagram, problem);
    if (request == nullptr) {
        return refuse(std::move(problem));
    }
    const auto major = request->getValue<int32_t>(HexEvent::VERSION_MAJOR_NUMBER);
    const auto minor = request->getValue<int32_t>(HexEvent::VERSION_MINOR_NUMBER);
    const auto patch = request->getValue<int32_t>(HexEvent::VERSION_PATCH_NUMBER);
    if (!HexVersion::isAccepted(major, minor, patch)) {
        judgement.verdict = Verdict::ANSWER;
        judgement.versionRefused = true;
        judgement.clientVersion = HexVersion::getVersionString(major, minor, patch);
        judgement.reply = makeRefusal(datagram.size());
    } else if (!request->hasField(HexEvent::CONNECTION_ID) ||
               !isValidTicket(sender, request->getValue<uint64_t>(HexEvent::CONNECTION_ID), now)) {
        judgement.verdict = Verdict::ANSWER;
        judgement.reply = makeTicketEvent(ticketFor(sender, now));
    }
    if (judgement.reply) {
        // The rule the whole door stands on, whatever the answer.
        if (wireSize(*judgement.reply) >= datagram.size()) {
            return refuse("its answer would be longer than the request");
        }
        return judgement;
    }
    if (connectionsOfAddress >= MAX_CONNECTIONS_PER_ADDRESS) {
        return refuse(std::to_string(connectionsOfAddress) + " connections from this address are open");
    }
    // The count excludes the peer being judged: with a maximum of 8, the eighth is admitted while
    // 7 are open and a ninth is refused.
    if (connectionsOpen >= maxConnections) {
        return refuse(std::to_string(maxConnections) + " connections are open");
    }
    judgement.verdict = Verdict::ADMIT;
    return judgement;
}

// Returns the request, or nullptr with the reason in problem. The packet's keys are checked on the
// raw bytes before decoding, and a decoding exception becomes a reason, so malformed input ends in
// a refusal.
std::unique_ptr<HexEvent> ConnectionGate::readVersionRequest(std::span<const uint8_t> datagram, std::string& problem) {
    problem = PeerEventCheck::checkPacketKeys(datagram);
    if (!problem.empty()) {
        return nullptr;
    }
    std::unique_ptr<HexEvent> request;
    try {
        HexEventSerializer::unserializeEvent(request, datagram.data(), datagram.data() + datagram.size());
    } catch (const std::exception& error) {
        problem = error.what();
        return nullptr;
    }
    if (request->getValue<uint32_t>(HexEvent::TYPE) != HexEvent::VERSION_CHECK_REQUEST_EVENT) {
        problem = "an unknown peer must first send its version";
        return nullptr;
    }
    // The whole request is judged before anything is made for it.
    problem = PeerEventCheck::checkFromClient(*request, 0);
    if (!problem.empty()) {
        return nullptr;
    }
    return request;
}

uint64_t ConnectionGate::windowOf(std::chrono::steady_clock::time_point now) const {
    // Dividing one duration by another gives a whole number, rounded down, so the ticket stays the
    // same throughout a window.
    return static_cast<uint64_t>(now.time_since_epoch() / TICKET_WINDOW);
}

uint64_t ConnectionGate::ticketInWindow(const NetworkEndpoint& sender, uint64_t window) const {
    // Packs address and port into one word, the port in the low 16 bits: address 5 and port 7 give
    // 5 * 65536 + 7 = 327687. A ticket therefore fails from another port of the same address.
    const uint64_t where = (uint64_t{sender.address} << 16) | sender.port;
    return keyedHash(key0, key1, where, window);
}

uint64_t ConnectionGate::ticketFor(const NetworkEndpoint& sender, std::chrono::steady_clock::time_point now) const {
    return ticketInWindow(sender, windowOf(now));
}

bool ConnectionGate::isValidTicket(const NetworkEndpoint& sender, uint64_t ticket,
                                   std::chrono::steady_clock::time_point now) const {
    if (ticket == NO_TICKET) {
        return false;
    }
    const uint64_t window = windowOf(now);
    // The previous window counts as well, so a ticket made just before a boundary still works: one
    // from window 7 holds in 7 and 8 and fails in 9.
    return ticket == ticketInWindow(sender, window) || ticket == ticketInWindow(sender, window - 1);
}

// Tickets and verdicts share one event type; the absence of VERSION_ACCEPTED tells them apart, so
// makeTicketEvent must not set that field.
bool ConnectionGate::isTicket(const HexEvent& event) {
    return event.getType() == HexEvent::VERSION_CHECK_EVENT && event.hasField(HexEvent::CONNECTION_ID) &&
           !event.hasField(HexEvent::VERSION_ACCEPTED);
}

uint64_t ConnectionGate::getTicket(const HexEvent& event) { return event.getValue<uint64_t>(HexEvent::CONNECTION_ID); }

std::unique_ptr<HexEvent> ConnectionGate::makeTicketEvent(uint64_t ticket) {
    auto event = std::make_unique<HexEvent>(HexEvent::VERSION_CHECK_EVENT);
    // Outside any connection's numbering: the peer reads it before its sequence check.
    setCount(*event, 0);
    event->setField(HexEvent::CONNECTION_ID, &ticket, sizeof(ticket));
    return event;
}

std::unique_ptr<HexEvent> ConnectionGate::makeTicketedRequest(uint64_t ticket) {
    std::unique_ptr<HexEvent> request = HexEvent::makeVersionCheckRequestEvent();
    request->setField(HexEvent::CONNECTION_ID, &ticket, sizeof(ticket));
    return request;
}

// Prefers the full refusal and falls back to a shorter one when it would not be smaller than the
// request. The fallback is not measured here; judge does that for either form.
std::unique_ptr<HexEvent> ConnectionGate::makeRefusal(std::size_t requestBytes) {
    std::unique_ptr<HexEvent> refusal = HexEvent::makeVersionCheckEvent(false);
    // The peer's connection expects its first packet to carry 1.
    setCount(*refusal, 1);
    if (wireSize(*refusal) < requestBytes) {
        return refusal;
    }
    // The verdict alone: the peer learns that it is refused, not which version would do.
    refusal = std::make_unique<HexEvent>(HexEvent::VERSION_CHECK_EVENT);
    setCount(*refusal, 1);
    const bool accepted = false;
    refusal->setField(HexEvent::VERSION_ACCEPTED, &accepted, sizeof(accepted));
    return refusal;
}
