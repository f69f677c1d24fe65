// The debug web server of a server world: JSON views of the world and the
// event profiles on the debug port. Created by world creation on a server.
// The server itself is not built yet: initialize says so and serves nothing.
#pragma once

#include <cstdint>

class HexWorld;

class HexWebServer {
public:
    HexWebServer(HexWorld* world, uint32_t port);
    virtual ~HexWebServer() = default;
    HexWebServer(const HexWebServer&) = delete;
    HexWebServer& operator=(const HexWebServer&) = delete;

    // Would start serving on the port, with the document folder beside the executable.
    void initialize(int argc, char** argv);

    uint32_t getPort() const { return port; }

private:
    HexWorld* world; // not owned
    uint32_t port;   // 0 lets the system pick one
};
