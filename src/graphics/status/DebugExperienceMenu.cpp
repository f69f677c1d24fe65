/*
 * Shows the controlled creature's level, progress to the next level, experience, and attack and
 * defence rolls with their formulas. A control event changes which creature is shown, and the next
 * draw reads that creature from the world. The four-edge setBorders records the exact centre and
 * size from which drawMenuContent places its rows downwards. Formulas wrap to the window's width,
 * and the number of lines the attack formula took decides where the defence entry starts.
 */
#include "graphics/status/DebugExperienceMenu.h"

#include "HexWorld.h"
#include "combat/HexCombatHandler.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexExperienceManager.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/text/DebugTextDrawer.h"
#include "random/HexDiceRoll.h"

#include <GL/gl.h>

#include <cmath>

namespace {

using Color3 = ConditionRows::Color3;

constexpr Color3 LEVEL_GREEN{0, 1, 0};
constexpr Color3 PLAIN_WHITE{1, 1, 1};

} // namespace

DebugExperienceMenu::DebugExperienceMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugMovableMenu(world, interface, true, true), creatureId(creatureId) {
    // Subscribed without a filter, so the handler itself must sort out control events that are not
    // its own.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
}

DebugExperienceMenu::~DebugExperienceMenu() { subscriptions.clear(); }

void DebugExperienceMenu::setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) {
    DebugMovableMenu::setBorders(minX, maxX, minY, maxY);
    // Kept in double because edges 0 and 101 have their centre at 50.5. Converting before adding
    // also keeps the sum out of 32-bit integer range limits.
    exactCenter = {(static_cast<double>(minX) + maxX) * 0.5, (static_cast<double>(minY) + maxY) * 0.5};
    exactSize = {static_cast<double>(maxX) - minX, static_cast<double>(maxY) - minY};
}

// Only forwards to the base; the exact centre and size are written in the four-edge overload, not
// here.
void DebugExperienceMenu::setBorders(HexDraw::vec2d center, HexDraw::vec2d size) {
    DebugMovableMenu::setBorders(center, size);
}

void DebugExperienceMenu::processCreatureControlEvent(HexEvent* event) {
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
}

// Share of the way from this level's experience threshold to the next one's. If those were 100 and
// 200, an experience of 150 would give 0.5, 80 would give 0 and 250 would give 1.
float DebugExperienceMenu::progressFraction(int32_t level, int32_t experience) {
    const int32_t a = HexExperienceManager::getExperienceFromLevel(level);
    const int32_t b = HexExperienceManager::getExperienceFromLevel(level + 1);
    // Thresholds that do not rise would make the divisor below zero or negative, so the bar stays
    // empty.
    if (a >= b) return 0;
    const float fraction = static_cast<float>(experience - a) / static_cast<float>(b - a);
    if (fraction >= 1) return 1;
    if (fraction > 0) return fraction;
    return 0;
}

// Splits the formula at its plus signs, then packs as many terms into each line as fit. A term too
// wide by itself still gets a line of its own, and an empty formula gives no lines.
std::vector<std::string> DebugExperienceMenu::wrapFormula(const std::string& formula, float limit,
                                                          const std::function<float(const std::string&)>& measure) {
    std::vector<std::string> terms;
    size_t start = 0;
    // Runs one past the last character so that the final term is stored too. Starting at 1 leaves
    // a leading plus in the first term: "+3" stays whole.
    for (size_t i = 1; i <= formula.size(); ++i) {
        if (i == formula.size() || formula[i] == '+') {
            terms.push_back(formula.substr(start, i - start));
            start = i + 1;
        }
    }
    std::vector<std::string> lines;
    std::string current;
    for (const std::string& term : terms) {
        const std::string candidate = current.empty() ? term : current + "+" + term;
        // Half the measured width is compared: with a limit of 260, a candidate measuring 520
        // still fits and 521 starts a new line. The plus at a break is not kept, so "1d6+2d4"
        // would split into "1d6" and "2d4".
        if (!current.empty() && measure(candidate) / 2 > limit) {
            lines.push_back(current);
            current = term;
        } else {
            current = candidate;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

void DebugExperienceMenu::drawInfoEntry(const std::string& label, const std::string& value, HexDraw::vec2d position,
                                        const Color3& labelColor, const Color3& valueColor) {
    ConditionRows::drawInfoEntry(label, value, position, exactSize.x, labelColor, valueColor);
}

// Draws a black bar 6 px high with the coloured part over it, leaving a 1 px border. The fraction
// is not clamped here, so callers must pass 0 to 1, as progressFraction returns.
void DebugExperienceMenu::drawOutlinedBar(HexDraw::vec2d centre, double width, double fraction, const Color3& color) {
    const double left = centre.x - width / 2;
    glBegin(GL_QUADS);
    glColor3f(0, 0, 0);
    glVertex2d(left, centre.y - 3);
    glVertex2d(centre.x + width / 2, centre.y - 3);
    glVertex2d(centre.x + width / 2, centre.y + 3);
    glVertex2d(left, centre.y + 3);
    // For a width of 100 starting at x = 0, a fraction of 0.5 ends the fill at 1 + 98 * 0.5 = 50.
    const double end = left + 1 + (width - 2) * fraction;
    glColor3f(color[0], color[1], color[2]);
    glVertex2d(left + 1, centre.y - 2);
    glVertex2d(end, centre.y - 2);
    glVertex2d(end, centre.y + 2);
    glVertex2d(left + 1, centre.y + 2);
    glEnd();
}

// Draws the expected value on the label's row and the formula below it in a dimmed colour, 20 px a
// line. Returns the number of formula lines so that the caller can place what follows.
int DebugExperienceMenu::drawStatEntry(const std::string& label, const HexDiceRoll& roll, HexDraw::vec2d position,
                                       const Color3& labelColor, const Color3& valueColor) {
    drawInfoEntry(label, std::to_string(roll.expectedValue()), position, labelColor, valueColor);
    // The limit is the row's width less the 20 px margin on each side.
    const auto lines = wrapFormula(roll.serialize(), static_cast<float>(exactSize.x - 40),
                                   [](const std::string& text) { return DebugTextDrawer::getText2dSize(text)[0]; });
    const Color3 faded{valueColor[0] * 0.6f, valueColor[1] * 0.6f, valueColor[2] * 0.6f};
    double y = position.y - 20;
    for (const std::string& line : lines) {
        DebugTextDrawer::drawOutlinedText2dRightAligned(
            line, {static_cast<float>(position.x - 20 + exactSize.x / 2), static_cast<float>(y)}, 0, faded);
        y -= 20;
    }
    return static_cast<int>(lines.size());
}

void DebugExperienceMenu::drawMenuContent() {
    const HexCreature* creature = world->getCreature(creatureId);
    const double cx = exactCenter.x;
    const double cy = exactCenter.y;
    // Offset from the centre up to the first row, 30 px below the top edge and cut to whole
    // pixels: a height of 301 gives 120.
    const double c = std::trunc(exactSize.y / 2 - 30);
    const int32_t level = creature->getProperty(HexCreature::LEVEL, HexCreature::EFFECTIVE_PROPERTIES);
    const int32_t experience = creature->getProperty(HexCreature::EXPERIENCE, HexCreature::EFFECTIVE_PROPERTIES);

    drawInfoEntry("Level", std::to_string(level), {cx, cy + c}, ConditionRows::LABEL_GREY, LEVEL_GREEN);
    drawOutlinedBar({cx, cy + c - 15}, exactSize.x - 40, progressFraction(level, experience), PLAIN_WHITE);
    drawInfoEntry("Experience", std::to_string(experience), {cx, cy + c - 32}, ConditionRows::LABEL_GREY, PLAIN_WHITE);
    // Must be drawn before the defence entry, whose position depends on the returned count. With
    // two formula lines, defence goes to c - 57 - 40 - 25 = c - 122, which is 25 px below the last
    // of them.
    const int attackLines = drawStatEntry("Attack", HexCombatHandler::getCombinedAttackRoll(world, creature),
                                          {cx, cy + c - 57}, ConditionRows::LABEL_GREY, PLAIN_WHITE);
    drawStatEntry("Defense", HexCombatHandler::getCombinedDefenseRoll(world, creature),
                  {cx, cy + c - 57 - static_cast<double>(20.0f * attackLines) - 25}, ConditionRows::LABEL_GREY,
                  PLAIN_WHITE);
}
