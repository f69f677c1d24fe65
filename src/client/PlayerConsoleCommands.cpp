#include "client/PlayerConsoleCommands.h"

#include "HexWorld.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "server/HexCommandParser.h"

#include <optional>

namespace {

uint64_t controlledCreature(const HexWorld* world) {
    const HexCreatureControlManager* control = world != nullptr ? world->getCreatureControlManager() : nullptr;
    return control != nullptr ? control->getControlledCreatureId() : 0;
}

} // namespace

std::vector<std::string> PlayerConsoleCommands::run(HexWorld* world, const std::string& line) {
    const std::vector<std::string> words = HexCommandParser::splitString(line, ' ');
    const std::string word = words.empty() ? std::string() : words.front();
    if (word == "pos") {
        const uint64_t controlled = controlledCreature(world);
        if (controlled == 0 || world->getAllCreatures().count(controlled) == 0) {
            return {"pos: no creature is controlled."};
        }
        return {"pos = " + world->getCreature(controlled)->getPos().toStr()};
    }
    if (word == "goto") {
        if (words.size() < 2) {
            return {"usage: /goto q,r,z"};
        }
        const std::optional<HexCoord> cell = HexCommandParser::readCell(words[1]);
        if (!cell) {
            return {"goto: '" + words[1] + "' is not a cell q,r,z."};
        }
        const uint64_t controlled = controlledCreature(world);
        if (controlled == 0) {
            return {"goto: no creature is controlled."};
        }
        EventHandler::addEvent(HexEvent::makeCreaturePathMoveRequestEvent(controlled, *cell));
        return {};
    }
    if (word.empty()) {
        return {COMMANDS_LINE};
    }
    // A command that changes the world would change only a client's own copy
    // (an item whose id the server gives to another, a creature the server
    // never had), so the window runs none of them.
    return {"/" + word + " is not a command of the game window. " + COMMANDS_LINE};
}
