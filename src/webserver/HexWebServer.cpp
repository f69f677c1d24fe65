#include "webserver/HexWebServer.h"

#include "Diagnostics.h"

HexWebServer::HexWebServer(HexWorld* world, uint32_t port) : world(world), port(port) {}

void HexWebServer::initialize(int /*argc*/, char** /*argv*/) {
    DiagnosticLine("HexWebServer", "initialize", __LINE__).value("port", port)
        << "the debug web server is not available yet; nothing is served";
}
