/*
 * Turns the title screen's new, load and join requests into a running client world. The event
 * handlers only check the request, start a child server where one is needed and fill in pending;
 * repeated calls of updatePendingWorldStart then carry it on, returning early while the server
 * loads or the version check is unfinished. A new request replaces the pending one. Failures end
 * in fail, which clears pending and tells the title screen.
 */
#include "TitleGameFlows.h"

#include "Diagnostics.h"
#include "DurationLog.h"
#include "ServerChildProcess.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "saving/PlainPathComponent.h"

#include <iostream>
#include <stdexcept>

namespace {

constexpr const char* LOOPBACK = "127.0.0.1";

} // namespace

TitleGameFlows::TitleGameFlows(Owner* owner, int argc, char** argv) : owner(owner), argc(argc), argv(argv) {
    subscribe();
}

TitleGameFlows::~TitleGameFlows() {
    // The handlers capture this, so their subscriptions go before the rest is torn down.
    subscriptions.clear();
    stopServerSubprocess();
}

void TitleGameFlows::subscribe() {
    // Dropping the old subscriptions first keeps a repeated call from handling each request twice.
    subscriptions.clear();
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::NEW_GAME_REQUEST_EVENT, [this](HexEvent* event) { processNewGameRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::LOAD_GAME_REQUEST_EVENT, [this](HexEvent* event) { processLoadGameRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::JOIN_GAME_REQUEST_EVENT, [this](HexEvent* event) { processJoinGameRequestEvent(event); },
        subscriptionLabel()));
}

std::vector<std::string> TitleGameFlows::serverArguments(uint32_t seed, uint32_t size, const std::string& worldName,
                                                         uint32_t port, uint32_t debugPort) {
    // The child's UDP port takes only this machine's peers: it serves the
    // one local player. Its debug web server listens on loopback anyway. A
    // size of 0 loads a saved world, whose size its save holds: the command
    // line then names none, since it takes no world of size 0.
    std::vector<std::string> arguments = {"--disable_graphics", "--seed", std::to_string(seed)};
    if (size != 0) {
        arguments.insert(arguments.end(), {"--world_size", std::to_string(size)});
    }
    // The name is joined to its option with an equals sign, so one that begins with dashes still
    // stays inside this argument.
    arguments.insert(arguments.end(), {"--world_name=" + worldName, "--port", std::to_string(port), "--debug_port",
                                       std::to_string(debugPort), "--loopback_only"});
    return arguments;
}

// On false the failure has already been reported through fail, so the caller only has to return.
bool TitleGameFlows::acceptWorldName(const std::string& worldName) {
    try {
        requirePlainPathComponent("world name", worldName);
        return true;
    } catch (const std::exception& error) {
        std::cout << error.what() << '\n' << std::flush;
        fail(error.what());
        return false;
    }
}

void TitleGameFlows::processNewGameRequestEvent(HexEvent* event) {
    const auto seed = event->getValue<uint32_t>(HexEvent::SEED);
    const auto size = event->getValue<uint32_t>(HexEvent::SIZE);
    startLocalServerWorld(event, seed, size);
}

// Size 0 leaves out the world size argument; the seed is still passed, as "--seed 0".
void TitleGameFlows::processLoadGameRequestEvent(HexEvent* event) { startLocalServerWorld(event, 0, 0); }

void TitleGameFlows::startLocalServerWorld(HexEvent* event, uint32_t seed, uint32_t size) {
    const auto playerName = event->getValue<std::string>(HexEvent::NAME);
    const auto worldName = event->getValue<std::string>(HexEvent::WORLD_NAME);
    const auto port = event->getValue<uint32_t>(HexEvent::PORT);
    pending = PendingWorldStart{};
    if (!acceptWorldName(worldName)) {
        return;
    }
    try {
        startServerSubprocess(seed, size, worldName, port, CHILD_DEBUG_PORT);
    } catch (const std::exception& error) {
        std::cout << error.what() << '\n' << std::flush;
        fail(std::string("Could not start the world server: ") + error.what());
        return;
    }
    // Filled in only once the child has started, so a refused name or a failed start leaves
    // nothing pending.
    pending.active = true;
    pending.waitForLocalServer = true;
    pending.seed = seed;
    pending.size = size;
    pending.worldName = worldName;
    pending.address = LOOPBACK;
    pending.port = port;
    pending.debugPort = CLIENT_DEBUG_PORT;
    pending.playerName = playerName;
}

// No child is started or waited for here; the version check takes that place, and seed, size and
// world name keep their defaults.
void TitleGameFlows::processJoinGameRequestEvent(HexEvent* event) {
    const auto port = event->getValue<uint32_t>(HexEvent::PORT);
    const auto address = event->getValue<std::string>(HexEvent::IP);
    pending = PendingWorldStart{};
    pending.active = true;
    pending.checkVersion = true;
    pending.address = address;
    pending.port = port;
    pending.debugPort = CLIENT_DEBUG_PORT;
    pending.playerName = "Player";
}

void TitleGameFlows::startServerSubprocess(uint32_t seed, uint32_t size, const std::string& worldName, uint32_t port,
                                           uint32_t debugPort) {
    DiagnosticLine("HexWorldManager", "startServerSubprocess", 522).value("world_size", size);
    // An earlier child could still hold the same world or port, so it is ended before the new one
    // starts. This can take up to the save limit when that child is ready.
    stopServerSubprocess();
    child = std::make_unique<ServerChildProcess>();
    // Only the name the child sees as its argv[0]; the program that runs is serverProgram either
    // way.
    const std::string argv0 = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : serverProgram;
    child->start(serverProgram, argv0, serverArguments(seed, size, worldName, port, debugPort), SERVER_OUTPUT_FILE);
    std::cout << "Waiting for server initialization...\n" << std::flush;
}

void TitleGameFlows::stopServerSubprocess() {
    if (!child) {
        return;
    }
    child->stop(STOP_SAVE_LIMIT);
    child.reset();
}

void TitleGameFlows::fail(const std::string& message) {
    // Cleared before the callback, so a request made from inside the callback would not be wiped
    // afterwards.
    pending = PendingWorldStart{};
    if (titleScreen.showWorldStartFailed) {
        titleScreen.showWorldStartFailed(message);
    }
}

// Puts each kept output line on its own line below the first message, oldest first, so at most six
// follow it. Must be called before stopServerSubprocess, which destroys the child that holds them.
std::string TitleGameFlows::childFailureMessage(const std::string& first) const {
    std::string message = first;
    if (child) {
        for (const std::string& line : child->getLastLines()) {
            message += '\n';
            message += line;
        }
    }
    return message;
}

// Does one step of the pending request and returns; it has to be called again until pending is no
// longer active.
void TitleGameFlows::updatePendingWorldStart() {
    if (!pending.active) {
        return;
    }
    if (pending.waitForLocalServer) {
        // A missing child counts as a failed one, which also keeps the calls below from using a
        // null pointer.
        if (!child || child->hasFailed()) {
            const std::string message = childFailureMessage(SERVER_FAILED_MESSAGE);
            stopServerSubprocess();
            fail(message);
            return;
        }
        if (!child->isReady()) {
            // Measured from the last printed line, not from the start: with a limit of 60 seconds,
            // a child that prints every 50 is waited for however long its world takes.
            if (std::chrono::steady_clock::now() - child->getLastOutputTime() > silenceLimit) {
                const std::string message = childFailureMessage(
                    "The world server printed nothing for " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(silenceLimit).count()) +
                    " seconds and was stopped. See server_out for details.");
                stopServerSubprocess();
                fail(message);
                return;
            }
            double fraction = 0;
            std::string text;
            child->getProgress(fraction, text);
            if (titleScreen.setLoadingProgress) {
                titleScreen.setLoadingProgress(fraction, text);
            }
            return;
        }
    }
    if (pending.checkVersion) {
        std::string failure;
        // False means there is no answer yet, so the request stays pending and the next call asks
        // again. True with an empty failure lets the start go on; true with a text ends it.
        if (!owner->checkServerVersion(pending.address, pending.port, failure)) {
            return;
        }
        if (!failure.empty()) {
            fail(failure);
            return;
        }
    }
    // Copied and cleared before the world starts, so the request is used once, even if the start
    // throws.
    const PendingWorldStart start = pending;
    pending = PendingWorldStart{};
    DurationLog durations;
    try {
        owner->startClientWorld(start.seed, start.size, start.worldName, start.address, start.port, start.debugPort,
                                start.playerName);
    } catch (const std::exception& error) {
        std::cout << error.what() << '\n' << std::flush;
        fail(std::string("Could not start the world: ") + error.what());
        return;
    }
    durations.addTimePoint();
    durations.print("Initialization time: ");
    // Reached only after a successful start, so the menu stays up to show a failure.
    if (titleScreen.hideTitleMenu) {
        titleScreen.hideTitleMenu();
    }
}
