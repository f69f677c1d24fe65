/*
 * Draws a creature's condition as a column of rows, most of them driven by a constant table. Each
 * draw fetches the creature, reads its effective properties and passes them to the shared row
 * drawing in ConditionRows, so no value is cached here. A running row number, turned into a height
 * by rowY, places everything after the name.
 */
#include "graphics/status/DebugCreatureStatusTab.h"

#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"
#include "graphics/status/ConditionRows.h"
#include "random/HexDiceRoll.h"

namespace {

using Color3 = ConditionRows::Color3;

// One bar as property keys rather than values, so the table can stay constant while draw looks up
// the current numbers.
struct BarRow {
    const char* label;
    HexCreature::Property current, maximum, blocked;
    Color3 color;
};

// The order here is the order on screen. Adding an entry moves level, range, damage and defence
// down one row, because draw goes on counting from the last bar.
const BarRow BAR_ROWS[] = {
    {"Health", HexCreature::CURRENT_HEALTH, HexCreature::MAX_HEALTH, HexCreature::BLOCKED_HEALTH, {0, 1, 0}},
    {"Stamina", HexCreature::CURRENT_STAMINA, HexCreature::MAX_STAMINA, HexCreature::BLOCKED_STAMINA, {1, 1, 0}},
    {"Blue mana", HexCreature::CURRENT_BLUE_MANA, HexCreature::MAX_BLUE_MANA, HexCreature::BLOCKED_BLUE_MANA,
     {0, 0, 1}},
    {"Red mana", HexCreature::CURRENT_RED_MANA, HexCreature::MAX_RED_MANA, HexCreature::BLOCKED_RED_MANA, {1, 0, 0}},
    {"Brown mana", HexCreature::CURRENT_BROWN_MANA, HexCreature::MAX_BROWN_MANA, HexCreature::BLOCKED_BROWN_MANA,
     {0.5f, 0.28f, 0.05f}},
    {"White mana", HexCreature::CURRENT_WHITE_MANA, HexCreature::MAX_WHITE_MANA, HexCreature::BLOCKED_WHITE_MANA,
     {0.85f, 0.85f, 0.85f}},
    {"Black mana", HexCreature::CURRENT_BLACK_MANA, HexCreature::MAX_BLACK_MANA, HexCreature::BLOCKED_BLACK_MANA,
     {0.2f, 0.2f, 0.2f}},
    {"Nutrition", HexCreature::CURRENT_NUTRITION, HexCreature::MAX_NUTRITION, HexCreature::BLOCKED_NUTRITION,
     {0.55f, 0.25f, 0.45f}},
};

// Shows the expected value first, then the serialised roll in brackets.
std::string rollText(const HexDiceRoll& roll) {
    return std::to_string(roll.expectedValue()) + " (" + roll.serialize() + ")";
}

} // namespace

DebugCreatureStatusTab::DebugCreatureStatusTab(const std::string& name, HexWorld* world, uint64_t creatureId)
    : DebugCreatureInfoTab(name, world, creatureId) {}

DebugCreatureStatusTab::~DebugCreatureStatusTab() = default;

double DebugCreatureStatusTab::rowY(double centreY, double height, int row) {
    // The cast drops the fraction, so heights 400 and 401 both give 155. Row 1 then lies 130 px
    // above the centre, row 2 105 px, and each further row 25 px lower.
    const auto top = static_cast<int32_t>(height / 2 - 45);
    return centreY + top - 25.0 * row;
}

void DebugCreatureStatusTab::draw() {
    const HexCreature* creature = world->getCreature(creatureId);
    const double width = size.x;
    const double cx = center.x;
    auto at = [&](int row) { return HexDraw::vec2d{cx, rowY(center.y, size.y, row)}; };
    auto property = [creature](HexCreature::Property p) {
        return creature->getProperty(p, HexCreature::EFFECTIVE_PROPERTIES);
    };
    using ConditionRows::LABEL_GREY;
    using ConditionRows::VALUE_WHITE;

    // The name id is stored in a signed 32-bit property. Passing through uint32_t keeps its bits
    // without sign extension: a stored -1 becomes 4294967295, whereas a direct cast to 64 bits
    // would set the upper half as well.
    const auto nameId = static_cast<uint64_t>(static_cast<uint32_t>(property(HexCreature::NAME)));
    ConditionRows::drawInfoEntry("Name", HexStringLibrary::getInstance()->getString(nameId), at(1), width, LABEL_GREY,
                                 VALUE_WHITE);
    // Row 1 is the name. The eight bars take rows 2 to 9, leaving 10 to 13 for level, attack
    // range, damage and defence.
    int row = 2;
    for (const BarRow& bar : BAR_ROWS) {
        ConditionRows::drawTabInfoBar(bar.label, property(bar.current), property(bar.maximum), property(bar.blocked),
                                      at(row++), width, LABEL_GREY, bar.color);
    }
    ConditionRows::drawInfoEntry("Level", std::to_string(property(HexCreature::LEVEL)), at(row++), width, LABEL_GREY,
                                 VALUE_WHITE);
    ConditionRows::drawInfoEntry("Attack range", std::to_string(property(HexCreature::ATTACK_RANGE)), at(row++), width,
                                 LABEL_GREY, VALUE_WHITE);
    ConditionRows::drawInfoEntry("Attack damage", rollText(HexCombatHandler::getCombinedAttackRoll(world, creature)),
                                 at(row++), width, LABEL_GREY, VALUE_WHITE);
    // The last row uses the counter without advancing it; a row added below must increment it here
    // first, or both would be drawn on the same line.
    ConditionRows::drawInfoEntry("Defense", rollText(HexCombatHandler::getCombinedDefenseRoll(world, creature)),
                                 at(row), width, LABEL_GREY, VALUE_WHITE);
}
