/*
 * Draws the controlled creature's eight bars and the icons of its status effects, with a tooltip
 * once the pointer has rested on one of them. Mouse moves only record the hovered bar, the hovered
 * icon and the tick at which the target last changed; drawing reads the creature anew, so numbers
 * and tooltip text follow its current state. BARS ties a hovered index to its row, colours and
 * properties. Icon groups and positions are recomputed by the same functions for hit testing and
 * for drawing, which keeps the two in step without a shared cache.
 */
#include "graphics/status/DebugStatusMenu.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/DebugSpriteDrawer.h"
#include "graphics/HexColor.h"
#include "graphics/SpriteSheets.h"
#include "graphics/drawing/HexagonOutlineDrawer.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/TooltipDrawer.h"
#include "graphics/status/StatusEffectIcons.h"
#include "graphics/text/DebugTextDrawer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

using Color3 = ConditionRows::Color3;
using P = HexCreature::Property;

// The properties name what to read from the creature. fill colours both the bar and its number,
// while selected and normal are the frame colours with and without the pointer on the row.
struct BarKind {
    const char* title;
    P current, maximum, blocked;
    Color3 fill, selected, normal;
};

constexpr Color3 OUTLINE_BLACK{0, 0, 0};

// Index = hovered-bar index = drawing order. Only black mana's frame is not
// black, so that the black bar keeps an edge against the black frame.
// clang-format off
const BarKind BARS[DebugStatusMenu::NUM_BARS] = {
    {"Health", HexCreature::CURRENT_HEALTH, HexCreature::MAX_HEALTH, HexCreature::BLOCKED_HEALTH, {0, 0.7f, 0},
     {0, 0.9f, 0}, OUTLINE_BLACK},
    {"Stamina", HexCreature::CURRENT_STAMINA, HexCreature::MAX_STAMINA, HexCreature::BLOCKED_STAMINA,
     {0.7f, 0.7f, 0}, {0.9f, 0.9f, 0}, OUTLINE_BLACK},
    {"Blue Mana", HexCreature::CURRENT_BLUE_MANA, HexCreature::MAX_BLUE_MANA, HexCreature::BLOCKED_BLUE_MANA,
     {0.15f, 0.15f, 1}, {0, 0, 0.75f}, OUTLINE_BLACK},
    {"Red Mana", HexCreature::CURRENT_RED_MANA, HexCreature::MAX_RED_MANA, HexCreature::BLOCKED_RED_MANA,
     {0.5f, 0, 0}, {0.75f, 0, 0}, OUTLINE_BLACK},
    {"Brown Mana", HexCreature::CURRENT_BROWN_MANA, HexCreature::MAX_BROWN_MANA, HexCreature::BLOCKED_BROWN_MANA,
     {0.5f, 0.28f, 0.05f}, {0.7f, 0.4f, 0.08f}, OUTLINE_BLACK},
    {"White Mana", HexCreature::CURRENT_WHITE_MANA, HexCreature::MAX_WHITE_MANA, HexCreature::BLOCKED_WHITE_MANA,
     {0.65f, 0.65f, 0.65f}, {0.92f, 0.92f, 0.92f}, OUTLINE_BLACK},
    {"Black Mana", HexCreature::CURRENT_BLACK_MANA, HexCreature::MAX_BLACK_MANA, HexCreature::BLOCKED_BLACK_MANA,
     {0, 0, 0}, {0.6f, 0.6f, 0.6f}, {0.3f, 0.3f, 0.3f}},
    {"Nutrition", HexCreature::CURRENT_NUTRITION, HexCreature::MAX_NUTRITION, HexCreature::BLOCKED_NUTRITION,
     {0.55f, 0.25f, 0.45f}, {0.6f, 0.6f, 0.6f}, OUTLINE_BLACK},
};
// clang-format on

constexpr int32_t atLeastZero(int32_t value) { return value < 0 ? 0 : value; }

constexpr Color3 ICON_FILL{0.2f, 0.2f, 0.2f};
constexpr Color3 ICON_HOVERED_OUTLINE{0.4f, 0.4f, 0.4f};
constexpr Color3 RING_COLOR{0.3f, 0.3f, 0.3f};
constexpr std::array<float, 3> TOOLTIP_TEXT{0.9f, 0.9f, 0.9f};

} // namespace

DebugStatusMenu::DebugStatusMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId)
    : DebugMovableMenu(world, interface, true, true), creatureId(creatureId) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
}

// Both callbacks use a bare this, so they are released before the members they touch go away.
DebugStatusMenu::~DebugStatusMenu() { subscriptions.clear(); }

void DebugStatusMenu::processCreatureControlEvent(HexEvent* event) {
    const auto newCreature = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // On a server, a remote player's control is that player's business.
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    // Bars, icons and tooltip look the creature up by this id at each use, so storing it is enough
    // to switch them.
    creatureId = newCreature;
}

int DebugStatusMenu::hoveredBarAt(int32_t minX, int32_t maxX, int32_t maxY, int32_t x, int32_t y) {
    // Widened to 64 bits so that the subtraction cannot overflow for extreme coordinates.
    const int64_t below = static_cast<int64_t>(maxY) - 15 - y;
    // Eight rows of 25 px start 15 px under the top edge. With maxY = 400, y = 380 gives 5 and row
    // 0, y = 350 gives 35 and row 1, y = 186 gives 199 and row 7, and y = 185 is already outside.
    // The test for below 0 must precede the division, which would round -5 / 25 to row 0.
    if (minX < x && x < maxX && below >= 0 && below <= 199) return static_cast<int>(below / 25);
    return -1;
}

void DebugStatusMenu::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    mousePosition = {static_cast<double>(x), static_cast<double>(y)};
    // isTooltipShown subtracts hoverStart from the same steady tick, so both places must use the
    // same clock.
    const uint32_t now = TickHandler::getInstance()->getSteadyTick();

    const int bar = hoveredBarAt(minX, maxX, maxY, x, y);
    // Only a change of row restarts the delay; moving about within one bar lets it run on.
    if (bar != hoveredBar) {
        hoveredBar = bar;
        hoverStart = now;
    }

    const auto groups = StatusEffectIcons::buildIconGroups(world->getCreature(creatureId)->getEffects());
    uint64_t icon = 0;
    // Covers effects that ended since the last move: the remembered icon is cleared, and the delay
    // restarts only if there was one.
    if (groups.empty()) {
        if (hoveredIcon != 0) hoverStart = now;
        hoveredIcon = 0;
        return;
    }
    // positions[i] belongs to groups[i], so the order of the groups must not change between here
    // and the loop.
    const auto positions = getEffectIconPositions(static_cast<int>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i) {
        const double dx = positions[i].x - mousePosition.x;
        const double dy = positions[i].y - mousePosition.y;
        // Compares squared distances, which spares the square root. The first icon in range wins.
        if (static_cast<float>(dx * dx + dy * dy) < StatusEffectIcons::HOVER_RADIUS_SQUARED) {
            icon = groups[i].iconId;
            break;
        }
    }
    // An icon id of 0 means no icon, so entering, leaving and switching icons all restart the
    // delay, which is shared with the bars.
    if (icon != hoveredIcon) {
        hoveredIcon = icon;
        hoverStart = now;
    }
}

std::vector<HexDraw::vec2d> DebugStatusMenu::getEffectIconPositions(int count) const {
    // The layout yields offsets from the middle of the first icon row. They are moved relative to
    // the top edge, so the icons stay in place when updateSize lowers the bottom edge.
    auto positions = StatusEffectIcons::layoutEffectIcons(count, static_cast<double>(maxX - minX));
    const HexDraw::vec2d origin{(static_cast<double>(minX) + maxX) * 0.5,
                                static_cast<double>(maxY) - StatusEffectIcons::FIRST_ROW_BELOW_TOP};
    for (auto& p : positions) p = p + origin;
    return positions;
}

void DebugStatusMenu::updateSize() {
    const size_t groups = StatusEffectIcons::buildIconGroups(world->getCreature(creatureId)->getEffects()).size();
    const double extra = StatusEffectIcons::extraHeight(static_cast<int>(groups), static_cast<double>(maxX - minX));
    // Rounded up so that a partial pixel still gets room: 30.5 px extra on a whole default height
    // adds 31.
    const auto height = static_cast<int32_t>(std::ceil(getDefaultSize().y + extra));
    // The top edge stays fixed and the bottom moves. The borders are set only when the height
    // differs, so repeated calls with the same effects do nothing.
    if (maxY - minY != height) setBorders(minX, maxX, maxY - height, maxY);
}

void DebugStatusMenu::drawInfoBar(int32_t current, int32_t maximum, int32_t blocked, HexDraw::vec2d position,
                                  const Color3& fill, const Color3& frame, bool withNumber) {
    if (withNumber) {
        DebugTextDrawer::drawOutlinedText2d(ConditionRows::paddedNumber(current),
                                            {static_cast<float>(position.x - 70), static_cast<float>(position.y)}, 0,
                                            fill, frame, DebugTextDrawer::CENTER);
    }
    // In a window 200 px wide starting at x = 0, position.x is 100: the number stands at 30, and
    // the bar is placed at 120 with a width of 120. Leaving out the number does not shift the bar,
    // so the rows stay aligned.
    ConditionRows::drawQuads(ConditionRows::barQuads(
        {position.x + 20, position.y}, static_cast<double>(maxX - minX) - 80, ConditionRows::shareOf(current, maximum),
        ConditionRows::shareOf(blocked, maximum), fill, HexColor::getBlockedBarColor(fill), frame,
        ConditionRows::BarStyle::STATUS_WINDOW));
}

void DebugStatusMenu::drawMenuContent() {
    const HexCreature* creature = world->getCreature(creatureId);
    const int32_t x = (minX + maxX) / 2;
    for (int i = 0; i < NUM_BARS; ++i) {
        const BarKind& kind = BARS[i];
        // Effective values can fall below zero, and the window shows those as 0.
        const int32_t current = atLeastZero(creature->getProperty(kind.current, HexCreature::EFFECTIVE_PROPERTIES));
        const int32_t maximum = atLeastZero(creature->getProperty(kind.maximum, HexCreature::EFFECTIVE_PROPERTIES));
        const int32_t blocked = atLeastZero(creature->getProperty(kind.blocked, HexCreature::EFFECTIVE_PROPERTIES));
        // The row's y is the middle of its hover range: for i = 2 that is maxY - 77, halfway
        // between maxY - 65 and maxY - 89 in hoveredBarAt. A hoveredBar of -1 matches no row, so
        // every frame is then normal.
        drawInfoBar(current, maximum, blocked, {static_cast<double>(x), static_cast<double>(maxY - 27 - 25 * i)},
                    kind.fill, i == hoveredBar ? kind.selected : kind.normal, i != NUTRITION_BAR);
    }
    drawEffects();
    // Last, so that the tooltip covers bars and icons.
    drawTooltip();
}

std::vector<std::string> DebugStatusMenu::barTooltipTexts(int bar, int32_t current, int32_t maximum, int32_t blocked) {
    std::vector<std::string> lines;
    if (bar < 0 || bar >= NUM_BARS) return lines;
    if (bar == NUTRITION_BAR) {
        // A creature without a nutrition maximum shows 0 % rather than a division by zero.
        const int64_t max = atLeastZero(maximum);
        // The 64-bit type keeps value * 100 from overflowing, which 32 bits would do from about
        // 21.5 million. The division drops the fraction: 45 of 60 gives 75, and 2 of 3 gives 66.
        auto percent = [max](int64_t value) { return max == 0 ? 0 : value * 100 / max; };
        lines.push_back("Nutrition: " + std::to_string(percent(atLeastZero(current))) + "%");
        // Decided by the amount, not the percentage, so 1 blocked of 300 still adds a line,
        // reading 0%.
        if (blocked >= 1) lines.push_back("Blocked: " + std::to_string(percent(blocked)) + "%");
        return lines;
    }
    // Health shows what it reads, below zero too; the other bars never show less than 0.
    const bool asRead = bar == 0;
    lines.push_back(BARS[bar].title);
    lines.push_back("Total: " + std::to_string(asRead ? maximum : atLeastZero(maximum)));
    lines.push_back("Current: " + std::to_string(asRead ? current : atLeastZero(current)));
    if (blocked >= 1) lines.push_back("Blocked: " + std::to_string(blocked));
    return lines;
}

std::vector<std::string> DebugStatusMenu::currentTooltipTexts() const {
    const HexCreature* creature = world->getCreature(creatureId);
    // An icon takes precedence over a bar. Its group is searched again because the effect may have
    // ended since the last mouse move; the result is then empty, with no fallback to the bar.
    if (hoveredIcon != 0) {
        const auto groups = StatusEffectIcons::buildIconGroups(creature->getEffects());
        const HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager();
        for (const auto& group : groups) {
            if (group.iconId != hoveredIcon) continue;
            if (descriptions == nullptr) return {};
            return StatusEffectIcons::tooltipTexts(group, *descriptions);
        }
        return {};
    }
    // Keeps -1 from being used as an index into BARS.
    if (hoveredBar < 0) return {};
    const BarKind& kind = BARS[hoveredBar];
    // Passed on unclamped, because barTooltipTexts lets health show negative values and clamps the
    // others itself.
    return barTooltipTexts(hoveredBar, creature->getProperty(kind.current, HexCreature::EFFECTIVE_PROPERTIES),
                           creature->getProperty(kind.maximum, HexCreature::EFFECTIVE_PROPERTIES),
                           creature->getProperty(kind.blocked, HexCreature::EFFECTIVE_PROPERTIES));
}

bool DebugStatusMenu::isTooltipShown() const {
    if (hoveredBar < 0 && hoveredIcon == 0) return false;
    // Strictly greater: at exactly TOOLTIP_DELAY ticks the tooltip is still hidden.
    return TickHandler::getInstance()->getSteadyTick() - hoverStart > TOOLTIP_DELAY;
}

void DebugStatusMenu::drawTooltip() {
    if (!isTooltipShown()) return;
    std::vector<TooltipDrawer::Line> lines;
    for (std::string& text : currentTooltipTexts()) {
        lines.push_back(TooltipDrawer::Line{std::move(text), TOOLTIP_TEXT, 1});
    }
    // The text can be empty even while something counts as hovered, for example when the hovered
    // effect has just ended.
    if (lines.empty()) return;
    TooltipDrawer::draw(lines, static_cast<float>(mousePosition.x), static_cast<float>(mousePosition.y),
                        interface->getSize(), true);
}

// Emits the bare hexagon points; position, size and colour come from the matrix and colour the
// caller has set. drawHexagon works the same way for the outline and also takes the caller's line
// width.
void DebugStatusMenu::fillHexagon() {
    glBegin(GL_POLYGON);
    for (const auto& p : HexDraw::POINTY_TOP_HEX_POINTS) glVertex2d(p.x, p.y);
    glEnd();
}

void DebugStatusMenu::drawHexagon() {
    glBegin(GL_LINE_LOOP);
    for (const auto& p : HexDraw::POINTY_TOP_HEX_POINTS) glVertex2d(p.x, p.y);
    glEnd();
}

void DebugStatusMenu::drawEffects() {
    const auto groups = StatusEffectIcons::buildIconGroups(world->getCreature(creatureId)->getEffects());
    // Leaves before any GL state is read or changed.
    if (groups.empty()) return;
    const auto positions = getEffectIconPositions(static_cast<int>(groups.size()));
    // The effect rings run on this tick, not on the steady tick that times the tooltip.
    const uint32_t now = TickHandler::getInstance()->getTick();
    GLfloat lineWidth = 1;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    for (size_t i = 0; i < groups.size(); ++i) {
        glPushMatrix();
        glTranslated(positions[i].x, positions[i].y, 0);
        // Scales the hexagon points to the icon radius. Line widths are in pixels and are not
        // scaled by it.
        glScaled(StatusEffectIcons::ICON_RADIUS, StatusEffectIcons::ICON_RADIUS, 1);
        glColor3f(ICON_FILL[0], ICON_FILL[1], ICON_FILL[2]);
        fillHexagon();
        // Without a sprite the grey fill painted before it stays visible, so the effect still has
        // an icon that can be hovered.
        if (DebugSpriteDrawer* sprite = SpriteSheets::getInstance()->getSprite(groups[i].iconId)) {
            sprite->draw2dHexagonPointyTop(0, 0);
        }
        const Color3& outline = groups[i].iconId == hoveredIcon ? ICON_HOVERED_OUTLINE : OUTLINE_BLACK;
        glLineWidth(2);
        glColor3f(outline[0], outline[1], outline[2]);
        drawHexagon();
        // Tests whether a fraction exists, not whether it is above 0; a group without one gets no
        // ring. The ring comes after the outline and so lies on top of it.
        if (const auto fraction = StatusEffectIcons::ringFraction(groups[i], now)) {
            glLineWidth(3);
            glColor3f(RING_COLOR[0], RING_COLOR[1], RING_COLOR[2]);
            HexagonOutlineDrawer::drawPartialPointyTop(*fraction);
        }
        glPopMatrix();
    }
    glLineWidth(lineWidth);
}
