// The server's door for senders it holds no connection for. A UDP source
// address can be forged, so a stranger earns a connection (and one of the
// server's few slots) only by proving that it receives at its address:
//
//   1. it sends its version request; the server checks the whole request
//      and, when the version is its own, answers with a ticket: a
//      VERSION_CHECK_EVENT that carries the ticket in CONNECTION_ID and no
//      verdict (a refused version gets its refusing answer at once);
//   2. the peer repeats its version request with the ticket in CONNECTION_ID;
//      only a request with a ticket made for its own address and port opens
//      a connection, which then answers it as any connection does.
//
// The ticket is a keyed hash of the address, the port and a 30-second window,
// so the gate keeps no state per stranger: a flood of forged requests costs
// the server nothing but the answers, and every answer is shorter than the
// request that asked for it (a forged source cannot use the server to send a
// third party more than it sent). A ticket is good for 30 to 60 seconds.
//
// The refusal of another version carries the server's version, which makes
// it longer than a bare version request. So this program's requests carry
// the ticket field from the first one on (NO_TICKET until a ticket came),
// which leaves room for the whole refusal; a shorter request is refused
// without the server's version.
//
// The connection side (ClientConnectionHandler, ServerVersionProbe)
// answers a ticket; isTicket, makeVersionRequest and makeTicketedRequest
// serve them.
//
// Main thread of the network handler; the secret is drawn at construction.
#pragma once

#include "network/NetworkEndpoint.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class HexEvent;

class ConnectionGate {
public:
    // Connections one IPv4 address may hold at once (players behind one
    // router, or several clients on one machine).
    static constexpr std::size_t MAX_CONNECTIONS_PER_ADDRESS = 8;
    // The life of a ticket window; a ticket is taken in its own window and the next.
    static constexpr std::chrono::seconds TICKET_WINDOW{30};
    // The ticket field of a request made before any ticket came; never a valid ticket.
    static constexpr uint64_t NO_TICKET = 0;

    enum class Verdict {
        REFUSE, // nothing made, nothing sent; the reason says why
        ANSWER, // nothing made; the reply goes back to the sender
        ADMIT,  // open a connection for the sender and hand it the request
    };
    struct Judgement {
        Verdict verdict = Verdict::REFUSE;
        std::string reason;              // REFUSE: why, for the refusal line
        std::unique_ptr<HexEvent> reply; // ANSWER: the ticket or the refusing version answer
        bool versionRefused = false;     // ANSWER: the reply refuses the sender's version
        std::string clientVersion;       // ANSWER: the sender's version as text, when refused
    };

    ConnectionGate();
    virtual ~ConnectionGate();

    // Judges one datagram from a sender without a connection. connectionsOpen
    // counts all open connections, connectionsOfAddress those of the sender's
    // address; maxConnections is the server's limit.
    Judgement judge(const NetworkEndpoint& sender, std::span<const uint8_t> datagram, std::size_t connectionsOpen,
                    std::size_t connectionsOfAddress, std::size_t maxConnections,
                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) const;

    // The datagram read as a version request and checked whole (its keys, its
    // kind, its fields), before any version or ticket is looked at; none when
    // it is no well-formed version request, and then problem says why. The
    // network handler lets a stranger's datagram wait for its turn only when
    // it is one: nothing else from a stranger is ever answered.
    static std::unique_ptr<HexEvent> readVersionRequest(std::span<const uint8_t> datagram, std::string& problem);

    // The ticket of the sender in the window that holds the time.
    uint64_t ticketFor(const NetworkEndpoint& sender, std::chrono::steady_clock::time_point now) const;
    bool isValidTicket(const NetworkEndpoint& sender, uint64_t ticket, std::chrono::steady_clock::time_point now) const;

    // A server's ticket: a version answer with a ticket and without a verdict.
    static bool isTicket(const HexEvent& event);
    static uint64_t getTicket(const HexEvent& event);
    static std::unique_ptr<HexEvent> makeTicketEvent(uint64_t ticket);
    // The own version request carrying the ticket.
    static std::unique_ptr<HexEvent> makeTicketedRequest(uint64_t ticket);
    // The own version request before a ticket came (its ticket field NO_TICKET).
    static std::unique_ptr<HexEvent> makeVersionRequest() { return makeTicketedRequest(NO_TICKET); }
    // The refusal of another version that fits under a request of the given
    // bytes: with the server's version when it fits, else without it.
    static std::unique_ptr<HexEvent> makeRefusal(std::size_t requestBytes);

private:
    uint64_t windowOf(std::chrono::steady_clock::time_point now) const;
    uint64_t ticketInWindow(const NetworkEndpoint& sender, uint64_t window) const;

    uint64_t key0; // the secret of the keyed hash, drawn at construction
    uint64_t key1;
};
