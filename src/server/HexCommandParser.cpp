#include "server/HexCommandParser.h"

#include "HexWorld.h"
#include "MainLoopFlags.h"
#include "TickHandler.h"
#include "behavior/HexCreaturePathMoveManager.h"
#include "cities/HexCity.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"
#include "control/HexCreatureControlManager.h"
#include "control/RemoteCreatureHandler.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "creatures/HexPopulationManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugDrawFlags.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "network/NetworkHandler.h"
#include "random/HexRandom.h"
#include "tasks/HexCityTaskDirector.h"
#include "tasks/HexCityTaskManager.h"
#include "tasks/HexTask.h"
#include "tasks/HexTaskManager.h"
#include "tasks/task_types/HexMultiTask.h"
#include "terrain/HexTerrain.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

// What the reader thread and the parser share; the last of the two to go
// destroys it.
struct HexCommandParser::InputState {
    std::shared_ptr<std::istream> stream;
    // Standard input has one reader for the whole process, which keeps
    // reading between parsers: two threads reading std::cin at once would
    // race and could hand a line to a reader whose parser is gone.
    bool processWide = false;
    std::atomic<bool> inputRunning{true};              // a parser takes the lines; cleared when it is destroyed
    mutable std::mutex inputMutex;                     // guards inputLines
    std::deque<std::optional<std::string>> inputLines; // read and not yet run; empty for a line too long to run
};

namespace {} // namespace

HexCommandParser::HexCommandParser(HexWorld* world, NetworkHandler* networkHandler)
    : world(world), networkHandler(networkHandler) {
    static std::once_flag readerMade;
    static std::shared_ptr<InputState> standardInput;
    bool first = false;
    std::call_once(readerMade, [&first] {
        standardInput = std::make_shared<InputState>();
        // Standard input lives for the whole process; the pointer must not delete it.
        standardInput->stream = std::shared_ptr<std::istream>(&std::cin, [](std::istream*) {});
        standardInput->processWide = true;
        first = true;
    });
    input = standardInput;
    {
        std::lock_guard<std::mutex> lock(input->inputMutex);
        input->inputLines.clear();
        input->inputRunning = true;
    }
    // The reader starts only after the queue is cleared: a line typed before
    // the console came up (already waiting in the pipe) is read at once, and
    // must not be cleared away as a line of an earlier parser.
    if (first) {
        std::thread(&HexCommandParser::readInputThread, standardInput).detach();
    }
    subscribe();
}

HexCommandParser::HexCommandParser(HexWorld* world, NetworkHandler* networkHandler,
                                   std::shared_ptr<std::istream> stream)
    : world(world), networkHandler(networkHandler), input(std::make_shared<InputState>()) {
    input->stream = std::move(stream);
    std::thread reader(&HexCommandParser::readInputThread, input);
    subscribe();
    reader.detach();
}

void HexCommandParser::subscribe() {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel()));
}

HexCommandParser::~HexCommandParser() {
    input->inputRunning = false;
    std::lock_guard<std::mutex> lock(input->inputMutex);
    input->inputLines.clear();
}

void HexCommandParser::readInputThread(std::shared_ptr<InputState> state) {
    std::istream& stream = *state->stream;
    // One byte more than a line may hold, for the terminating zero.
    std::vector<char> buffer(MAX_LINE_BYTES + 1);
    while (state->processWide || state->inputRunning) {
        std::optional<std::string> line;
        stream.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (stream.fail() && !stream.eof() && stream.gcount() == static_cast<std::streamsize>(MAX_LINE_BYTES)) {
            // Longer than a line may be: the rest up to the newline is read
            // and dropped without being kept, however long it is, and the
            // line is answered as refused rather than run in part.
            stream.clear();
            stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else if (stream.fail()) {
            return;
        } else {
            line.emplace(buffer.data());
        }
        // A line that arrives while no parser listens is dropped.
        std::lock_guard<std::mutex> lock(state->inputMutex);
        if (state->inputRunning) {
            state->inputLines.push_back(std::move(line));
        }
    }
}

size_t HexCommandParser::getQueuedLineCount() const {
    std::lock_guard<std::mutex> lock(input->inputMutex);
    return input->inputLines.size();
}

void HexCommandParser::processTickEvent(HexEvent* /*event*/) {
    // Held for the whole drain: every line queued before it runs in this tick,
    // and a line the reader completes meanwhile waits for the next one.
    std::lock_guard<std::mutex> lock(input->inputMutex);
    while (!input->inputLines.empty()) {
        const std::optional<std::string> line = std::move(input->inputLines.front());
        input->inputLines.pop_front();
        if (!line) {
            answer("line refused: longer than " + std::to_string(MAX_LINE_BYTES) + " bytes");
            continue;
        }
        try {
            processCommand(*line);
        } catch (const std::exception& error) {
            // A console command that fails does nothing; the game goes on.
            answer("command failed: " + std::string(error.what()));
        } catch (...) {
            answer("command failed");
        }
    }
}

const std::vector<HexCommandParser::CommandEntry>& HexCommandParser::commandTable() {
    // The last column: whether a client runs the command. A client's world
    // is its copy of the server's, which only the server changes: a client
    // runs the read-outs, the requests that the server judges, its own
    // drawing traces and its own end, and refuses the rest.
    static const std::vector<CommandEntry> table = {
        {"stop", &HexCommandParser::stop, true},
        {"save", &HexCommandParser::save, false},
        {"speed_fast", &HexCommandParser::speedFast, false},
        {"speed_normal", &HexCommandParser::speedNormal, false},
        {"debug_global_waypoints", &HexCommandParser::toggleGlobalWaypoints, true},
        {"draw_order", &HexCommandParser::toggleDrawOrder, true},
        {"skill", &HexCommandParser::processSkill, false},
        {"control", &HexCommandParser::processControl, true},
        {"teleport", &HexCommandParser::processTeleport, false},
        {"spawn_creature", &HexCommandParser::processSpawnCreature, false},
        {"start_brain", &HexCommandParser::startBrain, false},
        {"stop_brain", &HexCommandParser::stopBrain, false},
        {"spawn_item", &HexCommandParser::processSpawnItem, false},
        {"goto", &HexCommandParser::processGoto, true},
        {"pos", &HexCommandParser::printPosition, true},
        {"view", &HexCommandParser::printView, true},
        {"info", &HexCommandParser::printInfoCommand, true},
        {"pop", &HexCommandParser::printPopulationCommand, true},
        {"population", &HexCommandParser::printPopulationCommand, true},
        {"stocks", &HexCommandParser::printStocksCommand, true},
        {"tasks", &HexCommandParser::printAvailableTasksCommand, true},
    };
    return table;
}

void HexCommandParser::processCommand(const std::string& line) {
    // An empty line, or one of blanks only, is no command at all.
    if (line.find_first_not_of(' ') == std::string::npos) {
        return;
    }
    Arguments words = splitString(line, ' ');
    const std::string word = std::move(words.front());
    words.erase(words.begin());
    for (const CommandEntry& entry : commandTable()) {
        if (entry.word == word) {
            if (!entry.onClient && world != nullptr && !world->isServer()) {
                return answer(word + ": only the server changes the world; a client runs " + clientCommandList() +
                              ".");
            }
            (this->*entry.command)(words);
            return;
        }
    }
    answer("unknown command '" + word + "'");
}

std::string HexCommandParser::clientCommandList() {
    std::vector<std::string_view> words;
    for (const CommandEntry& entry : commandTable()) {
        if (entry.onClient) words.push_back(entry.word);
    }
    std::string list;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) list += i + 1 == words.size() ? " and " : ", ";
        list += words[i];
    }
    return list;
}

void HexCommandParser::answer(const std::string& text) { std::cout << text << '\n' << std::flush; }

std::optional<HexCoord> HexCommandParser::readCell(const std::string& word) {
    const std::vector<std::string> pieces = splitString(word, ',');
    if (pieces.size() != 3) {
        return std::nullopt;
    }
    const std::optional<int32_t> q = readInt32(pieces[0]);
    const std::optional<int32_t> r = readInt32(pieces[1]);
    const std::optional<int32_t> z = readInt32(pieces[2]);
    if (!q || !r || !z) {
        return std::nullopt;
    }
    return HexCoord(*q, *r, *z);
}

bool HexCommandParser::refuseArguments(const char* command, const Arguments& arguments) {
    // A number after a speed command reads as a speed it does not take
    // (speed_fast 2 is not twice the speed): it is refused rather than
    // dropped, and the speed stays as it was. Other commands ignore words
    // they do not use ("stop now" stops).
    // Blanks after the word are no argument.
    if (std::all_of(arguments.begin(), arguments.end(), [](const std::string& word) { return word.empty(); })) {
        return false;
    }
    answer(std::string("usage: ") + command + " (it takes no arguments)");
    return true;
}

void HexCommandParser::stop(const Arguments&) { hex_running = false; }

void HexCommandParser::save(const Arguments&) { force_save = true; }

void HexCommandParser::speedFast(const Arguments& arguments) {
    if (refuseArguments("speed_fast", arguments)) return;
    speed_fast = true;
}

void HexCommandParser::speedNormal(const Arguments& arguments) {
    if (refuseArguments("speed_normal", arguments)) return;
    // The ticks that fell due while running fast are not caught up.
    TickHandler::getInstance()->resyncTime();
    speed_fast = false;
}

void HexCommandParser::toggleGlobalWaypoints(const Arguments&) { debug_global_waypoints = !debug_global_waypoints; }

void HexCommandParser::toggleDrawOrder(const Arguments&) {
    debug_draw_order = !debug_draw_order;
    std::cout << "draw_order tracing " << (debug_draw_order ? "on" : "off") << '\n' << std::flush;
}

void HexCommandParser::processSkill(const Arguments& arguments) {
    if (arguments.size() < 2) {
        std::cout << "usage: skill <melee|ranged|magic> <level>\n" << std::flush;
        return;
    }
    HexCreature::Property property;
    if (arguments[0] == "melee") {
        property = HexCreature::MEELE_DICE_LEVEL;
    } else if (arguments[0] == "ranged") {
        property = HexCreature::RANGED_DICE_LEVEL;
    } else if (arguments[0] == "magic") {
        property = HexCreature::SPELL_DICE_LEVEL;
    } else {
        std::cout << "unknown skill " << arguments[0] << '\n' << std::flush;
        return;
    }
    const std::optional<int32_t> level = readInt32(arguments[1]);
    if (!level) {
        return answer("skill: '" + arguments[1] + "' is not a level (a whole number)");
    }
    if (*level < 0 || *level > MAX_SKILL_LEVEL) {
        return answer("skill: the level is a whole number from 0 to " + std::to_string(MAX_SKILL_LEVEL) + ", not " +
                      std::to_string(*level));
    }
    HexCreature* creature = controlledCreature("skill");
    if (creature == nullptr) {
        return;
    }
    creature->setProperty(property, *level, HexCreature::BASE_PROPERTIES);
    creature->setProperty(property, *level, HexCreature::EFFECTIVE_PROPERTIES);
}

void HexCommandParser::processControl(const Arguments& arguments) {
    if (arguments.empty()) {
        return answer("usage: control <id or name>");
    }
    if (world == nullptr) {
        return answer("control: no world is running");
    }
    const uint64_t connectionId =
        world->isServer() || networkHandler == nullptr ? 0 : networkHandler->getConnectionId();
    auto requestControl = [connectionId](uint64_t creatureId) {
        EventHandler::addEvent(HexEvent::makeCreatureControlRequestEvent(connectionId, "", creatureId, 0, ""));
    };
    // A player's creature is the player's alone, and the log-in drops a
    // request for it without a word: the operator is told here instead. Only
    // a server knows whose creatures are players'; a client's request is for
    // its server to judge.
    const RemoteCreatureHandler* players = world->isServer() ? world->getRemoteCreatureHandler() : nullptr;
    auto isPlayers = [&](uint64_t creatureId) {
        return players != nullptr && players->isControlledByAnotherPlayer(connectionId, "", creatureId);
    };
    auto refusePlayers = [&](uint64_t creatureId) {
        answer("control: creature " + std::to_string(creatureId) + " (" +
               world->getCreature(creatureId)->getNameText() + ") belongs to a player");
    };
    const std::string& word = arguments[0];
    if (const std::optional<uint64_t> id = readUint64(word)) {
        // Id 0 is no creature, and a minus sign makes no id of one. A server
        // knows its creatures; a client's copy may lack one the server has,
        // so there whether the creature exists is for the server to judge.
        const bool negative = word.find('-') < word.find_first_of("0123456789");
        if (*id == 0 || negative) {
            return answer("control: '" + word + "' is no creature id (a whole number from 1)");
        }
        if (world->isServer() && !isCreatureInWorld(*id)) {
            return answer("control: no creature has the id " + std::to_string(*id));
        }
        if (isPlayers(*id)) {
            return refusePlayers(*id);
        }
        requestControl(*id);
        return;
    }
    const uint64_t typeId = HexCreatureLibrary::getInstance()->getCreatureId(word);
    const auto& creatures = world->getAllCreatures();
    // A random start, so that repeating the command with a type name picks
    // among the creatures of that type.
    const uint32_t start = HexRandom::getUniformUint(0, static_cast<uint32_t>(creatures.size()) - 1);
    auto matches = [&](const HexCreature& creature) {
        if (creature.getNameText() == word) return true;
        return typeId != 0 && static_cast<uint64_t>(
                                  creature.getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES)) == typeId;
    };
    // The first match that no player holds; a player's creature that matched
    // is named only when no other creature does.
    uint64_t playersMatch = 0;
    auto visit = [&](auto from, auto to) -> bool {
        for (auto it = from; it != to; ++it) {
            if (!matches(*it->second)) continue;
            if (!isPlayers(it->first)) {
                requestControl(it->first);
                return true;
            }
            if (playersMatch == 0) playersMatch = it->first;
        }
        return false;
    };
    // From the start position to the end, then from the first entry up to it.
    auto startEntry = creatures.begin();
    std::advance(startEntry, std::min<size_t>(start, creatures.size()));
    if (visit(startEntry, creatures.end()) || visit(creatures.begin(), startEntry)) {
        return;
    }
    if (playersMatch != 0) {
        return refusePlayers(playersMatch);
    }
    answer("control: no creature or creature type is named '" + word + "'");
}

void HexCommandParser::processTeleport(const Arguments& arguments) {
    if (arguments.size() < 2) {
        return answer("usage: teleport <who> <whom or q,r,z>");
    }
    if (world == nullptr) {
        return answer("teleport: no world is running");
    }
    const std::set<uint64_t>& players = world->getMainCreatures();
    // A word of digits only names a player creature by its id too, as
    // "control" takes one; a cell q,r,z is never read as an id.
    auto isIdWord = [](const std::string& word) {
        return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
    };
    auto playerCreature = [&](const std::string& word) -> HexCreature* {
        HexCreature* named = nullptr;
        // In ascending id order: a later match replaces an earlier one.
        for (uint64_t id : players) {
            HexCreature* creature = world->getCreature(id);
            if (creature->getNameText() == word) named = creature;
        }
        if (named == nullptr && isIdWord(word)) {
            const std::optional<uint64_t> id = readUint64(word);
            if (id && players.contains(*id)) named = world->getCreature(*id);
        }
        return named;
    };
    HexCreature* mover = playerCreature(arguments[0]);
    HexCreature* destination = playerCreature(arguments[1]);
    if (mover == nullptr) {
        return answer(isIdWord(arguments[0])
                          ? "teleport: no player creature has the id or the name '" + arguments[0] + "'"
                          : "teleport: no player creature is named '" + arguments[0] + "'");
    }
    if (destination != nullptr) {
        placeAnew(*mover, destination->getPos());
        return;
    }
    const std::optional<HexCoord> cell = readCell(arguments[1]);
    if (!cell) {
        return answer("teleport: '" + arguments[1] + "' is neither a player creature nor a cell q,r,z");
    }
    // A creature off the grid stands on no column: nothing could see, reach
    // or save it where it is.
    if (world->getTerrain() == nullptr || !world->getTerrain()->checkInBounds(*cell)) {
        return answer("teleport: " + cell->toStr() + " is outside the world");
    }
    placeAnew(*mover, *cell);
}

void HexCommandParser::placeAnew(HexCreature& creature, const HexCoord& cell) {
    // A walk planned from the old cell means nothing at the new one: the
    // running step, the step queued after it and the path being walked all
    // end, or the creature would finish the step back where it was and walk
    // on along its old path.
    const uint64_t id = creature.getId();
    if (HexCreatureMovementHandler* movement = world->getCreatureMovementHandler(); movement != nullptr) {
        movement->cancelCreatureMove(id);
    }
    creature.setNextMove(HexCreature::MOVE_NONE, HexCoord2d::DIRECTION_0);
    if (HexCreaturePathMoveManager* walks = world->getCreaturePathMoveManager(); walks != nullptr) {
        walks->stopWalking(id);
    }
    world->setCreature(id, cell);
}

void HexCommandParser::processGoto(const Arguments& arguments) {
    if (arguments.empty()) {
        return answer("usage: goto <q,r,z>");
    }
    const std::optional<HexCoord> cell = readCell(arguments[0]);
    if (!cell) {
        return answer("goto: '" + arguments[0] + "' is not a cell q,r,z");
    }
    if (refuseOutsideWorld("goto", *cell)) {
        return;
    }
    if (controlledCreature("goto") == nullptr) {
        return;
    }
    EventHandler::addEvent(HexEvent::makeCreaturePathMoveRequestEvent(controlledCreatureId(), *cell));
}

void HexCommandParser::processSpawnCreature(const Arguments& arguments) {
    if (arguments.empty()) {
        return answer("usage: spawn_creature <creature type>");
    }
    if (world == nullptr) {
        return answer("spawn_creature: no world is running");
    }
    const uint64_t typeId = HexCreatureLibrary::getInstance()->getCreatureId(arguments[0]);
    if (typeId == 0) {
        return answer("spawn_creature: no creature type is named '" + arguments[0] + "'");
    }
    if (controlledCreature("spawn_creature") == nullptr) {
        return;
    }
    // A creature off the grid stands on no column and no save could load it.
    const HexCoord cell = cellInFrontOfControlledCreature();
    if (refuseOutsideWorld("spawn_creature", cell)) {
        return;
    }
    world->createCreature(typeId, cell);
}

HexCoord HexCommandParser::cellInFrontOfControlledCreature() const {
    const HexCreature* creature = world->getCreature(controlledCreatureId());
    const int32_t orientation = creature->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES);
    // An orientation outside 0 to 5 steps like the nearest valid one rather
    // than off the table of directions.
    const auto direction = static_cast<HexCoord2d::HexDirection>(((orientation % 6) + 6) % 6);
    return creature->getPos() + HexCoord(HexCoord2d::HexCoord2dFromDirection(direction));
}

HexCreature* HexCommandParser::controlledCreature(const char* command) {
    if (world == nullptr) {
        answer(std::string(command) + ": no world is running");
        return nullptr;
    }
    // Without a registered controlled creature the world would hand out its
    // shared placeholder, which every unknown id must keep seeing unchanged,
    // and whose place is no place in the world.
    if (!isCreatureInWorld(controlledCreatureId())) {
        answer(std::string(command) + ": no creature is controlled");
        return nullptr;
    }
    return world->getCreature(controlledCreatureId());
}

bool HexCommandParser::isCreatureInWorld(uint64_t creatureId) const {
    return creatureId != 0 && world != nullptr && world->getAllCreatures().count(creatureId) != 0;
}

bool HexCommandParser::refuseOutsideWorld(const char* command, const HexCoord& cell) {
    if (world != nullptr && world->getTerrain() != nullptr && world->getTerrain()->checkInBounds(cell)) {
        return false;
    }
    answer(std::string(command) + ": " + cell.toStr() + " is outside the world");
    return true;
}

void HexCommandParser::processSpawnItem(const Arguments& arguments) {
    if (arguments.empty()) {
        return answer("usage: spawn_item <item type> [count]");
    }
    if (world == nullptr || world->getItemMovementHandler() == nullptr) {
        return answer("spawn_item: no world is running");
    }
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    const uint64_t typeId = items->getItemId(arguments[0]);
    if (typeId == 0) {
        return answer("spawn_item: no item type is named '" + arguments[0] + "'");
    }
    int32_t count = 1;
    if (arguments.size() > 1) {
        const std::optional<int32_t> given = readInt32(arguments[1]);
        if (!given || *given < 1) {
            return answer("spawn_item: '" + arguments[1] + "' is not a count (a whole number from 1)");
        }
        count = *given;
    }
    // A stack holds no more than its type allows (one for a type that does
    // not stack): a larger count would be saved as it is and overflow the
    // stack's weight.
    const int32_t largest = std::max(1, items->getItemTypeProperties(typeId)[HexItem::MAX_STACK_SIZE]);
    if (count > largest) {
        answer("spawn_item: count " + std::to_string(count) + " lowered to the stack size " + std::to_string(largest));
        count = largest;
    }
    const HexCreature* creature = controlledCreature("spawn_item");
    if (creature == nullptr) {
        return;
    }
    const int32_t orientation = creature->getProperty(HexCreature::ORIENTATION, HexCreature::EFFECTIVE_PROPERTIES);
    const HexCoord target = cellInFrontOfControlledCreature();
    if (refuseOutsideWorld("spawn_item", target)) {
        return;
    }

    std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(world, typeId, true);
    item->setProperty(HexItem::ORIENTATION, orientation);
    item->setProperty(HexItem::CURRENT_STACK_SIZE, count);
    const uint64_t itemId = item->getId();
    world->addItem(std::move(item));
    world->getItemMovementHandler()->addItemToPos(itemId, target);
}

std::vector<std::string> HexCommandParser::splitString(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

namespace {

// strtoll and strtoull skip leading white space and take a sign; a word
// without digits after them leaves the end pointer at the start.
bool beginsWithNumber(const std::string& word) {
    size_t i = 0;
    while (i < word.size() && std::isspace(static_cast<unsigned char>(word[i]))) ++i;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    return i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]));
}

} // namespace

std::optional<int32_t> HexCommandParser::readInt32(const std::string& word) {
    if (!beginsWithNumber(word)) {
        return std::nullopt;
    }
    errno = 0;
    const long long value = std::strtoll(word.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::optional<uint64_t> HexCommandParser::readUint64(const std::string& word) {
    if (!beginsWithNumber(word)) {
        return std::nullopt;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(word.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(value);
}

void HexCommandParser::startBrain(const Arguments&) {
    if (controlledCreature("start_brain") == nullptr) return;
    EventHandler::addEvent(HexEvent::makeCreatureBrainStartRequestEvent(controlledCreatureId()));
}

void HexCommandParser::stopBrain(const Arguments&) {
    if (controlledCreature("stop_brain") == nullptr) return;
    EventHandler::addEvent(HexEvent::makeCreatureBrainStopRequestEvent(controlledCreatureId()));
}

uint64_t HexCommandParser::controlledCreatureId() const {
    const HexCreatureControlManager* control = world != nullptr ? world->getCreatureControlManager() : nullptr;
    return control != nullptr ? control->getControlledCreatureId() : 0;
}

// ---------------------------------------------------------------- reports

void HexCommandParser::printPosition(const Arguments&) {
    // Refused like every command that needs a controlled creature: the
    // placeholder's (0,0,0) would read as a place in the world.
    if (const HexCreature* creature = controlledCreature("pos")) {
        std::cout << "pos = " << creature->getPos().toStr() << '\n' << std::flush;
    }
}

void HexCommandParser::printView(const Arguments& arguments) {
    if (world == nullptr) {
        return;
    }
    int32_t radius = 10;
    if (!arguments.empty()) {
        const std::optional<int32_t> given = readInt32(arguments[0]);
        if (!given || *given < 0 || *given > 64) {
            std::cout << "view: the radius is a number from 0 to 64\n" << std::flush;
            return;
        }
        radius = *given;
    }
    uint64_t controlled = controlledCreatureId();
    if (arguments.size() > 1) {
        // A server without a player of its own looks around a client's creature.
        const std::optional<uint64_t> creatureId = readUint64(arguments[1]);
        if (!creatureId) {
            std::cout << "view: the creature is given by its id\n" << std::flush;
            return;
        }
        controlled = *creatureId;
    }
    const HexCoord centre = world->getCreature(controlled)->getPos();
    HexTerrain* terrain = world->getTerrain();
    std::set<uint64_t> creatureIds;
    std::set<std::pair<uint64_t, HexCoord>> items;  // item id and the tile that lists it
    std::set<std::pair<uint64_t, HexCoord>> strays; // creature id and a tile that lists it elsewhere
    uint64_t checksum = 1469598103934665603ULL;     // FNV-1a over the tiles of the columns
    // The same over the tile types alone: a tile's free bit also follows the
    // steps of creatures too far away for a client to be told of them, so
    // only the types say whether a copy holds the terrain.
    uint64_t typesChecksum = 1469598103934665603ULL;
    int32_t columns = 0;
    for (const HexCoord2d& column : HexCoord2d::generateAreaCoords(radius, HexCoord2d(centre.q, centre.r))) {
        if (!terrain->checkInBounds(column)) {
            continue;
        }
        ++columns;
        const HexColumn::TilesState& state = terrain->getColumnTilesState(column);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&state);
        for (std::size_t i = 0; i < sizeof(state); ++i) {
            checksum = (checksum ^ bytes[i]) * 1099511628211ULL;
        }
        for (const uint8_t type : state.types) {
            typesChecksum = (typesChecksum ^ type) * 1099511628211ULL;
        }
        const std::set<uint64_t>& standing = terrain->getCreaturesOnColumn(column);
        creatureIds.insert(standing.begin(), standing.end());
        // What each tile lists: an item on the ground, or a creature listed on
        // a tile other than its own cell (a copy drawn twice).
        for (int32_t level = 0; level < HexColumn::TILES_PER_COLUMN; ++level) {
            const HexCoord cell(column.q, column.r, level);
            const HexTile tile = terrain->getTile(cell);
            for (uint64_t itemId : tile.getItemsCopy()) {
                items.emplace(itemId, cell);
            }
            for (uint64_t creatureId : tile.getCreaturesCopy()) {
                if (world->getCreature(creatureId)->getPos() != cell) {
                    strays.emplace(creatureId, cell);
                }
            }
        }
    }
    std::ostringstream out;
    out << "view controlled " << controlled << " pos " << centre.toStr() << '\n';
    for (uint64_t creatureId : creatureIds) {
        const HexCreature* creature = world->getCreature(creatureId);
        out << "view creature " << creatureId << " pos " << creature->getPos().toStr() << " health "
            << creature->getProperty(HexCreature::CURRENT_HEALTH, HexCreature::EFFECTIVE_PROPERTIES) << '/'
            << creature->getProperty(HexCreature::MAX_HEALTH, HexCreature::EFFECTIVE_PROPERTIES) << '\n';
    }
    for (const auto& [creatureId, cell] : strays) {
        out << "view stray creature " << creatureId << " listed at " << cell.toStr() << '\n';
    }
    for (const auto& [itemId, cell] : items) {
        out << "view item " << itemId << " pos " << cell.toStr() << '\n';
    }
    out << "view columns " << columns << " checksum " << checksum << '\n'
        << "view tile types checksum " << typesChecksum << '\n'
        << "view end\n";
    std::cout << out.str() << std::flush;
}

void HexCommandParser::printInfo(const std::vector<std::string>&) {
    if (world == nullptr) {
        return;
    }
    std::ostringstream out;
    out << "num_creatures = " << world->getAllCreatures().size() << '\n';
    out << "num_brains = " << world->getAllBrains().size() << '\n';
    if (const HexCityManager* cities = world->getCityManager()) {
        for (const auto& [cityId, city] : cities->getAllCities()) {
            out << "City " << cityId << " num_tasks = " << cityTaskManager(*city).getNumAvailableTasks() << '\n';
        }
    }
    std::cout << out.str() << std::flush;
}

void HexCommandParser::printPopulation() {
    std::map<std::string, int32_t> byName;
    if (const HexPopulationManager* population = world != nullptr ? world->getPopulationManager() : nullptr) {
        for (const auto& [typeId, count] : population->getAllPopulations()) {
            // Types without a definition share the empty name; the last one's count stands.
            byName[HexCreatureLibrary::getInstance()->getCreatureName(typeId)] = static_cast<int32_t>(count);
        }
    }
    std::ostringstream out;
    for (const auto& [name, count] : byName) {
        out << name << ": " << count << '\n';
    }
    out << '\n';
    std::cout << out.str() << std::flush;
}

const std::map<uint64_t, int32_t>& HexCommandParser::cityStocks(const HexCity& city) {
    // A city that has not started has no stock manager: it reports an empty table.
    static const std::map<uint64_t, int32_t> none;
    const HexCityStockManager* stock = city.getStockManager();
    return stock != nullptr ? stock->getAllStocks() : none;
}

void HexCommandParser::printStocks() {
    const HexCityManager* cities = world != nullptr ? world->getCityManager() : nullptr;
    if (cities == nullptr) {
        return;
    }
    for (const auto& [cityId, city] : cities->getAllCities()) {
        printCityStocks(*city, cityStocks(*city));
    }
    std::cout << std::flush;
}

void HexCommandParser::printCityStocks(const HexCity& city, const std::map<uint64_t, int32_t>& stocks) {
    std::vector<std::string> lines;
    for (const auto& [itemTypeId, count] : stocks) {
        lines.push_back(HexItemLibrary::getInstance()->getItemName(itemTypeId) + ": " + std::to_string(count));
    }
    // Byte order of the whole line: capitals before small letters.
    std::sort(lines.begin(), lines.end());
    std::ostringstream out;
    out << "City " << city.getId() << ":\n";
    out << "pos: " << city.getCityCenter().toStr() << '\n';
    for (const std::string& line : lines) {
        out << line << '\n';
    }
    out << '\n';
    std::cout << out.str();
}

const HexCityTaskManager& HexCommandParser::cityTaskManager(const HexCity& city) {
    if (HexCityTaskDirector* director = world != nullptr ? world->getCityTaskDirector() : nullptr) {
        return *director->getCityTaskManager(city.getId());
    }
    // A world without a director (a client's): the empty placeholder pool.
    if (!emptyCityTasks) {
        emptyCityTasks = std::make_unique<HexCityTaskManager>(world, 0);
    }
    return *emptyCityTasks;
}

void HexCommandParser::printAvailableTasks() {
    const HexCityManager* cities = world != nullptr ? world->getCityManager() : nullptr;
    if (cities == nullptr) {
        return;
    }
    for (const auto& [cityId, city] : cities->getAllCities()) {
        printCityTasks(*city, cityTaskManager(*city));
    }
    std::cout << std::flush;
}

void HexCommandParser::printCityTasks(const HexCity& city, const HexCityTaskManager& cityTasks) {
    const std::vector<uint64_t> taskIds = cityTasks.getAllAvailableTasks();
    std::cout << "City " << city.getId() << ":\n";
    std::cout << "pos: " << city.getCityCenter().toStr() << '\n';
    std::cout << "Number of available tasks: " << taskIds.size() << '\n';
    for (uint64_t taskId : taskIds) {
        printTask(taskId);
    }
    std::cout << '\n';
}

void HexCommandParser::printTask(uint64_t taskId) {
    const HexTaskManager* tasks = world != nullptr ? world->getTaskManager() : nullptr;
    if (tasks == nullptr) {
        return;
    }
    const HexTask* task = tasks->getTask(taskId);
    if (const std::optional<HexCoord> pos = task->getTaskPos()) {
        std::cout << pos->toStr() << ": ";
    } else {
        std::cout << "N/A: ";
    }
    const std::string description = task->getDescription();
    std::cout << HexTask::taskTypeToString(task->getTaskType()) << ", "
              << HexTask::taskClassToString(task->getTaskClass()) << ", " << description << '\n';
    if (description != "HexMultiTask") {
        return;
    }
    const auto* multiTask = dynamic_cast<const HexMultiTask*>(task);
    if (multiTask == nullptr) {
        return;
    }
    // A copy: printing looks tasks up, which may post events but changes no task.
    const std::deque<uint64_t> subtasks = multiTask->getAllTasks();
    for (uint64_t subtaskId : subtasks) {
        std::cout << '\t';
        printTask(subtaskId);
    }
}
