// The UDP endpoint of a process that runs a world. The world manager creates
// one per world and starts it as a server on a port or as a client of a server
// address and port. It owns the socket and one ConnectionHandler per peer,
// polls the socket on every game tick on the main thread, routes each datagram
// to the connection of its sender, opens connections for new senders on a
// server, and deletes connections when a DISCONNECT_EVENT names them. It has
// no thread of its own and never waits.
//
// A datagram comes from anyone, and its source address may be forged, so the
// server is guarded: a sender without a connection meets the ConnectionGate,
// where only a sound version request with a ticket proving its address opens
// a connection; the connections are capped, in all and per address, and one
// whose player has not logged in within LOG_IN_TIME_LIMIT is closed; and the
// datagrams handled in one tick are capped and shared among the senders
// (DatagramShare), the connections first, so a flood can neither stall the
// tick nor shut the other peers out. A stranger's datagram that is not a
// well-formed version request is refused as it comes off the socket, so a
// garbage flood from any number of addresses takes no newcomer's place. A
// datagram that fails (malformed, refused, a handler's error) is reported on
// standard error and the next datagram is handled; the reports are
// summarised (RefusalSummary).
//
// Main thread only.
#pragma once

#include "network/NetworkEndpoint.h"
#include "network/UdpSocket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ConnectionGate;
class ConnectionHandler;
class DatagramShare;
class RefusalSummary;
class EventSubscription;
class HexEvent;
class HexWorld;
class RemoteActionHandler;
class UdpSocket;

class NetworkHandler {
public:
    // Open connections a server keeps at most, handshaking ones included.
    static constexpr std::size_t MAX_CONNECTIONS = 64;
    // Datagrams handled in one tick at most: 12,800 a second, far above what
    // players send, and about half of what the system's default receive
    // buffer holds, so a backlog is worked off before the system drops any.
    static constexpr std::size_t MAX_DATAGRAMS_PER_TICK = 128;
    // The socket buffers asked for: a join's first burst, paced as it is,
    // must fit while a client is busy drawing or building its world. The
    // system grants what its limits allow.
    static constexpr std::size_t SOCKET_BUFFER_BYTES = 4 * 1024 * 1024;
    // Datagrams a server takes off its socket in one tick at most, into the
    // fair share; more than a flood of 100,000 a second brings.
    static constexpr std::size_t MAX_RECEIVED_PER_TICK = 2048;
    // A server closes a connection whose player has not logged in within
    // this time: a client logs in within a few round trips of its verdict,
    // and connections that never do would otherwise hold the slots for good.
    static constexpr std::chrono::seconds LOG_IN_TIME_LIMIT{30};
    // The reason a closed peer is given.
    static constexpr const char* LOG_IN_TOO_LATE_MESSAGE = "Error. The player did not log in in time.";
    // The reason every peer is given when its server stops (a "stop", a stop
    // signal, its host's window closed): the players read it under the lost
    // connection's line.
    static constexpr const char* SERVER_STOPPED_MESSAGE = "The server has stopped.";

    NetworkHandler(HexWorld* world, RemoteActionHandler* remoteActionHandler);
    virtual ~NetworkHandler();
    NetworkHandler(const NetworkHandler&) = delete;
    NetworkHandler& operator=(const NetworkHandler&) = delete;

    // Opens the socket bound to the port on the address (0: every local
    // address) and starts polling. Socket errors are raised ("open", "bind");
    // a port above 65535 is an error.
    void startServer(uint32_t port, uint32_t address = 0);
    // Starts polling as a server on a socket bound before (openServerSocket):
    // a server takes its port before it builds its world, and serves on that
    // very socket once the world stands.
    void startServer(std::shared_ptr<UdpSocket> boundSocket);
    // A server's socket, bound to the port on the address, its buffers grown.
    // Raises std::system_error "bind" when the port cannot be taken (its code
    // std::errc::address_in_use when another socket holds it); a port above
    // 65535 is an error.
    static std::shared_ptr<UdpSocket> openServerSocket(uint32_t port, uint32_t address = 0);
    // Resolves the server (a host that cannot be resolved is an error raised
    // before anything is made), opens an unbound socket, starts polling and
    // adds the server's connection, which sends its version request at once.
    void startClient(const std::string& host, uint32_t port);
    // Makes the connection of this process's side for a peer
    // (ServerConnectionHandler::make or ClientConnectionHandler::make).
    using ConnectionMaker = std::unique_ptr<ConnectionHandler> (*)(const NetworkEndpoint& peer,
                                                                   std::shared_ptr<UdpSocket> socket, HexWorld* world,
                                                                   RemoteActionHandler* remoteActionHandler);
    // Given before the handler starts; without it no connection is opened.
    void setConnectionMaker(ConnectionMaker maker) { connectionMaker = maker; }
    // Raises an error when no connection maker was given.
    ConnectionHandler* addConnection(const NetworkEndpoint& endpoint);
    void subscribeToEvents();

    void processTickEvent(HexEvent* event);
    // Handles the datagrams that wait, up to the per-tick cap.
    void receiveData();
    void processDisconnectEvent(HexEvent* event);
    // Replaces LOG_IN_TIME_LIMIT for this server.
    void setLogInTimeLimit(std::chrono::steady_clock::duration limit) { logInTimeLimit = limit; }
    // A server ends every connection, telling each peer why (at its exit).
    void disconnectAllPeers();
    // What waits on each connection goes out, up to the tick's share.
    void sendQueuedPackets();
    // On a client: called when a gap is seen in the server's numbering.
    void setGapHandler(std::function<void()> handler);
    // On a client: its connection to the server has ended (a disconnect from
    // the server or the time-out), with the reason the server gave, if any.
    bool hasLostServer() const { return serverLost; }
    const std::string& getServerLostReason() const { return serverLostReason; }
    // On a client whose server is lost: whether that server had accepted
    // this client's version (false when nothing ever answered).
    bool hadServerAnswered() const { return serverAnswered; }

    // On a client, the id of its connection to the server; 0 otherwise.
    // Client: why the server refused this client's version; empty while it has not.
    std::string getVersionRejection() const;
    uint64_t getConnectionId() const;
    // The connection to the peer, or none.
    ConnectionHandler* getConnection(const NetworkEndpoint& endpoint) const;
    std::size_t getConnectionCount() const { return connections.size(); }
    // The local port of the socket; 0 before start.
    uint16_t getLocalPort() const;
    // What the socket has sent and received, all peers together; nothing before start.
    UdpSocket::Traffic getTraffic() const;
    bool isServer() const { return server; }
    bool isClient() const { return client; }

private:
    // One datagram from the sender; errors are raised to the loop.
    void handleDatagram(const NetworkEndpoint& sender, std::span<const uint8_t> datagram);
    // A server's answer to a sender without a connection: the connection it
    // opens for it, or none (the gate refused it, or answered it itself).
    ConnectionHandler* admit(const NetworkEndpoint& sender, std::span<const uint8_t> datagram);
    std::size_t connectionsOfAddress(uint32_t address) const;
    // A server ends the connections whose players have not logged in within the limit.
    void closeConnectionsNotLoggedIn();
    // A server drains its socket into the fair share and serves it; a client
    // takes its server's datagrams in arrival order.
    // The next datagram off the socket into the buffer, its length; none when
    // none waits or the socket failed (the failure is reported).
    std::optional<std::size_t> receiveNext(std::span<uint8_t> buffer, NetworkEndpoint& sender);
    void receiveShared();
    void receiveInOrder();
    void report(const std::string& message);

    uint32_t port = 0;
    bool server = false;
    bool client = false;
    std::shared_ptr<UdpSocket> socket;                                  // shared with every connection
    std::map<uint64_t, std::unique_ptr<ConnectionHandler>> connections; // by connection id
    std::map<NetworkEndpoint, uint64_t> endpoints;                      // peer to connection id
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    HexWorld* world;                          // not owned
    RemoteActionHandler* remoteActionHandler; // not owned; given to every connection
    ConnectionMaker connectionMaker = nullptr;
    std::function<void()> gapHandler;           // client only; given to its connection
    bool serverLost = false;                    // client only
    std::string serverLostReason;               // client only
    bool serverAnswered = false;                // client only: the lost server had accepted its version
    std::chrono::steady_clock::duration logInTimeLimit = LOG_IN_TIME_LIMIT; // server only
    std::unique_ptr<ConnectionGate> gate;       // a server's door for strangers
    std::unique_ptr<DatagramShare> share;       // a server's datagrams waiting to be handled
    std::unique_ptr<RefusalSummary> refusals;   // error lines on standard error
    std::unique_ptr<RefusalSummary> rejections; // refused versions on standard output
};
