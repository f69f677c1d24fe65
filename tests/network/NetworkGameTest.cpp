// A headless server and a client as two processes on the loopback address,
// with raw peers beside them: the handshake and its refusal, the heartbeat that
// keeps a client's connection, the time-outs that end silent ones on both
// sides, gaps in sequence numbers, and a client that leaves with "stop".
#include "GameProcess.h"
#include "NetworkTestPeer.h"
#include "events/HexEvent.h"
#include "network/ConnectionGate.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <regex>
#include <set>
#include <string>
#include <thread>

namespace {

using E = HexEvent;

std::set<std::string> newConnectionPorts(const std::string& output) {
    std::set<std::string> ports;
    const std::regex line("New connection from 127\\.0\\.0\\.1:([0-9]+)\n");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
        ports.insert((*it)[1]);
    }
    return ports;
}

TEST(NetworkGameTest, AServerAdmitsItsVersionKeepsLiveClientsAndClosesSilentOnes) {
    const std::string port = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess server({"--disable_graphics", "--flat_terrain", "--world_size", "16", "--world_name", "net_server",
                        "--port", port});
    ASSERT_TRUE(server.waitForOutput("World initialization complete.")) << server.output() << server.errors();
    const NetworkEndpoint address{NetworkTestPeer::LOOPBACK, static_cast<uint16_t>(std::stoi(port))};

    // A client of a port where no server listens gives up after its time-out.
    const std::string deadPort = std::to_string(NetworkTestPeer::freeUdpPort());
    GameProcess lonely({"--disable_graphics", "--ip", "127.0.0.1", "--port", deadPort, "--world_size", "16"});
    GameProcess client({"--disable_graphics", "--ip", "127.0.0.1", "--port", port, "--world_size", "16"});
    ASSERT_TRUE(client.waitForOutput("World initialization complete.")) << client.output() << client.errors();
    ASSERT_TRUE(server.waitForOutput("New connection from 127.0.0.1:")) << server.output();

    NetworkTestPeer refused;
    // As this program asks (its request leaves room for the server's version in the refusal).
    auto oldVersion = ConnectionGate::makeVersionRequest();
    const int32_t oldPatch = 2168;
    oldVersion->setField(E::VERSION_PATCH_NUMBER, &oldPatch, 4);
    refused.send(std::move(oldVersion), address);
    auto verdict = refused.receive(GameProcess::timeLimit(std::chrono::seconds(5)));
    ASSERT_NE(verdict, nullptr);
    EXPECT_FALSE(verdict->getValue<bool>(E::VERSION_ACCEPTED));
    EXPECT_EQ(verdict->getValue<int32_t>(E::VERSION_PATCH_NUMBER), 2169);
    const std::string refusedPort = std::to_string(refused.port());
    EXPECT_TRUE(server.waitForOutput("Rejected connection from 127.0.0.1:" + refusedPort +
                                     ", client version 0.1.2168 does not match server version 0.1.2169\n"))
        << server.output();

    // An accepted peer that skips a number, then falls silent.
    NetworkTestPeer silent;
    auto accepted = silent.join(address, GameProcess::timeLimit(std::chrono::seconds(5)));
    ASSERT_NE(accepted, nullptr);
    EXPECT_TRUE(accepted->getValue<bool>(E::VERSION_ACCEPTED));
    silent.send(E::makeTickRequestEvent(), address, 2);
    silent.send(E::makeTickRequestEvent(), address, 4);
    EXPECT_TRUE(server.waitForOutput("lost packet: 2 -> 4\n")) << server.output();
    const std::string silentPort = std::to_string(silent.port());

    // 1000 game ticks (10 s) later the silent peer is given up; the client's
    // heartbeat keeps its own connection all the while.
    EXPECT_TRUE(server.waitForOutput("Connection closed 127.0.0.1:" + silentPort + "\n", std::chrono::seconds(25)))
        << server.output();
    EXPECT_TRUE(lonely.waitForOutput("Connection closed 127.0.0.1:" + deadPort + "\n", std::chrono::seconds(25)))
        << lonely.output();
    std::set<std::string> clientPorts = newConnectionPorts(server.output());
    clientPorts.erase(refusedPort);
    clientPorts.erase(silentPort);
    ASSERT_EQ(clientPorts.size(), 1u) << server.output();
    const std::string clientClosed = "Connection closed 127.0.0.1:" + *clientPorts.begin() + "\n";
    EXPECT_EQ(server.output().find(clientClosed), std::string::npos) << server.output();
    EXPECT_EQ(client.output().find("Connection closed"), std::string::npos) << client.output();

    // A client that stops tells its server, which closes its connection at once.
    client.send("stop\n");
    EXPECT_EQ(client.wait(std::chrono::seconds(20)), 0) << client.output() << client.errors();
    EXPECT_TRUE(server.waitForOutput(clientClosed, std::chrono::seconds(5))) << server.output();

    // The client without a server ends by itself once its time-out has passed,
    // failed: one error line naming where it looked, status 1.
    EXPECT_EQ(lonely.wait(std::chrono::seconds(20)), 1) << lonely.output();
    EXPECT_NE(lonely.output().find("Lost the connection to the server."), std::string::npos) << lonely.output();
    EXPECT_EQ(lonely.errors(),
              "Error. This client could not join the server at 127.0.0.1:" + deadPort + ": no server answered.\n");
    server.send("stop\n");
    EXPECT_EQ(server.wait(std::chrono::seconds(30)), 0) << server.errors();
}

TEST(NetworkGameTest, AHostThatCannotBeFoundStopsTheClientWithALineNamingIt) {
    std::string out;
    std::string err;
    EXPECT_EQ(
        GameProcess::run({"--disable_graphics", "--ip", "no.such.host.invalid", "--world_size", "16"}, &out, &err), 1);
    EXPECT_EQ(err.rfind("Error. Could not find the host no.such.host.invalid: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line:\n" << err;
    EXPECT_EQ(err.find(".hpp"), std::string::npos) << "no library source path:\n" << err;
}

// A TCP socket listening on the loopback address, as another program that
// holds a port; closed when it goes.
class TcpListener {
public:
    TcpListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 1) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no listening socket");
        }
        port = ntohs(address.sin_port);
    }
    ~TcpListener() { ::close(fd); }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    int fd = -1;
    uint16_t port = 0;
};

// A server whose game or debug port another program holds stops at once, with
// one line naming the port, before it builds anything: no world generated
// for minutes, no save folder. Before, it generated its whole world and then
// ended with the socket library's text and a library header's path (the game
// port), or ran on without its debug pages (the debug port).
TEST(NetworkGameTest, APortInUseStopsTheStartBeforeTheWorldIsBuiltWithOneLineNamingIt) {
    UdpSocket heldGamePort;
    heldGamePort.bind(0, 0);
    const TcpListener heldDebugPort;
    struct Case {
        std::vector<std::string> ports;
        std::string line;
    };
    const std::string game = std::to_string(heldGamePort.getLocalPort());
    const std::string debug = std::to_string(heldDebugPort.port);
    const std::vector<Case> cases = {
        {{"--port", game}, "Error. The game port " + game + " is already in use.\n"},
        {{"--debug_port", debug}, "Error. The debug port " + debug + " is already in use.\n"},
    };
    for (const Case& c : cases) {
        // A generated world of the default size: building it takes far longer than the time allowed.
        std::vector<std::string> arguments = {"--disable_graphics", "--seed", "7", "--world_name", "held"};
        arguments.insert(arguments.end(), c.ports.begin(), c.ports.end());
        GameProcess server(arguments);
        EXPECT_EQ(server.wait(std::chrono::seconds(20)), 1) << c.line << server.output();
        EXPECT_EQ(server.errors(), c.line);
        const std::string out = server.output();
        for (const char* built : {"Initializing HexWorld", "@progress", "seed: ", "World initialization"}) {
            EXPECT_EQ(out.find(built), std::string::npos) << c.line << "built: " << built << "\n" << out;
        }
        EXPECT_FALSE(std::filesystem::exists(server.workingFolder().saves() / "held")) << c.line;
    }
}

} // namespace
