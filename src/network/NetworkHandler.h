// The UDP endpoint of a process that runs a world: its connections to peers.
// So far it holds only what the console commands and the log-in ask of it:
// the id of a client's connection to its server. The world manager owns it;
// none exists while the process runs its world alone.
#pragma once

#include <cstdint>

class NetworkHandler {
public:
    NetworkHandler();
    virtual ~NetworkHandler();
    NetworkHandler(const NetworkHandler&) = delete;
    NetworkHandler& operator=(const NetworkHandler&) = delete;

    // On a client, the id of its connection to the server; 0 otherwise (a
    // server, or a client whose server has not accepted it yet).
    uint64_t getConnectionId() const { return connectionId; }

private:
    uint64_t connectionId = 0; // the client's connection to its server; 0 none
};
