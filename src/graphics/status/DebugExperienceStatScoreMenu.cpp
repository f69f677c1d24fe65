/*
 * Turns the ten training scores into a pie chart and names the sector under the pointer. Events
 * write the state (pointer position, creature, scores), and drawMenuContent reads it and works out
 * the sectors afresh, so a new score or window size shows at the next draw. The same sector list
 * serves filling, outlining and hit testing, and index i means the same statistic in scores and
 * sectors. When the creature changes, its id must be stored before the score subscription and the
 * held scores are renewed, because both use it.
 */
#include "graphics/status/DebugExperienceStatScoreMenu.h"

#include "HexWorld.h"
#include "control/HexCreatureControlManager.h"
#include "control/HexTrainingScoreManager.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/text/DebugTextDrawer.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

constexpr double TWO_PI = 6.283185307179586;
// In radians, so a full circle takes about 63 steps. At a radius of 80 px the chord strays from
// the true arc by about 80 × (1 − cos 0.05) = 0.1 px.
constexpr float ARC_STEP = 0.1f;
constexpr std::array<float, 3> OUTLINE_BLACK{0, 0, 0};
constexpr std::array<float, 3> SELECTED_WHITE{0.8f, 0.8f, 0.8f};

struct StatLook {
    const char* name;
    std::array<float, 3> color;
};

// Built at the first call and shared afterwards. A property missing here gets no fill and no name
// in the chart, though its sector is still outlined.
const std::map<HexCreature::Property, StatLook>& statLooks() {
    static const std::map<HexCreature::Property, StatLook> looks{
        {HexCreature::MAX_HEALTH, {"Health Capacity", {0.0f, 0.5f, 0.0f}}},
        {HexCreature::MAX_STAMINA, {"Stamina Capacity", {0.5f, 0.5f, 0.0f}}},
        {HexCreature::MAX_BLUE_MANA, {"Blue Mana Capacity", {0.0f, 0.0f, 0.6f}}},
        {HexCreature::MAX_RED_MANA, {"Red Mana Capacity", {0.6f, 0.0f, 0.0f}}},
        {HexCreature::MAX_BROWN_MANA, {"Brown Mana Capacity", {0.5f, 0.28f, 0.05f}}},
        {HexCreature::MAX_WHITE_MANA, {"White Mana Capacity", {0.6f, 0.6f, 0.6f}}},
        {HexCreature::MAX_BLACK_MANA, {"Black Mana Capacity", {0.1f, 0.1f, 0.1f}}},
        {HexCreature::MEELE_DICE_LEVEL, {"Melee Skill", {0.75f, 0.35f, 0.1f}}},
        {HexCreature::RANGED_DICE_LEVEL, {"Ranged Skill", {0.2f, 0.6f, 0.6f}}},
        {HexCreature::SPELL_DICE_LEVEL, {"Magic Skill", {0.52f, 0.19f, 0.87f}}},
    };
    return looks;
}

// The arc from start to end in steps of 0.1, ending exactly on end.
void arcVertices(float radius, float start, float end) {
    // Sine gives x and cosine gives y, so angle 0 points straight up and angles grow clockwise, as
    // hoveredSector assumes. From 0 to 0.25 the vertices lie at 0, 0.1, 0.2 and 0.25; when start
    // equals end only the closing vertex is emitted.
    for (float a = start; a < end; a = static_cast<float>(static_cast<double>(a) + ARC_STEP)) {
        glVertex2d(radius * std::sin(a), radius * std::cos(a));
    }
    glVertex2d(radius * std::sin(end), radius * std::cos(end));
}

// The line loop runs from the tip along the arc and closes back to the tip, which draws both
// straight edges. It leaves the line width at 2 and the colour changed; drawMenuContent puts the
// width back.
void outlineCone(float radius, float start, float end, HexDraw::vec2d centre, const std::array<float, 3>& color) {
    glPushMatrix();
    glTranslated(centre.x, centre.y, 0);
    glColor3f(color[0], color[1], color[2]);
    glLineWidth(2);
    glBegin(GL_LINE_LOOP);
    glVertex2d(0, 0);
    arcVertices(radius, start, end);
    glEnd();
    glPopMatrix();
}

} // namespace

DebugExperienceStatScoreMenu::DebugExperienceStatScoreMenu(HexWorld* world, DebugInterface* interface,
                                                           uint64_t creatureId)
    : DebugMovableMenu(world, interface, true, true), creatureId(creatureId) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    if (creatureId != 0) subscribeToScores();
    takeHeldScores();
}

// The callbacks hold a bare this, so the subscriptions are dropped while the members they write to
// still exist.
DebugExperienceStatScoreMenu::~DebugExperienceStatScoreMenu() {
    scoreSubscription.reset();
    subscriptions.clear();
}

void DebugExperienceStatScoreMenu::setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) {
    DebugMovableMenu::setBorders(minX, maxX, minY, maxY);
}

void DebugExperienceStatScoreMenu::setBorders(HexDraw::vec2d center, HexDraw::vec2d size) {
    DebugMovableMenu::setBorders(center, size);
}

// The filter takes the value creatureId has now, so this must run again after every change of the
// id. The assignment also destroys the subscription for the previous creature.
void DebugExperienceStatScoreMenu::subscribeToScores() {
    scoreSubscription = EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::EXPERIENCE_STAT_SCORE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processStatScoreEvent(event); }, subscriptionLabel());
}

void DebugExperienceStatScoreMenu::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    mouse = {static_cast<double>(x), static_cast<double>(y)};
}

void DebugExperienceStatScoreMenu::processCreatureControlEvent(HexEvent* event) {
    if (!HexCreatureControlManager::isOwnControlEvent(world, event)) return;
    creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    subscribeToScores();
    // The old numbers stay in scores, but this flag keeps them from being drawn for the new
    // creature. It must be cleared before takeHeldScores, which may set it again.
    scoresReceived = false;
    takeHeldScores();
}

void DebugExperienceStatScoreMenu::takeHeldScores() {
    // The scores arrive only when the creature trains (or is taken over): a
    // window opened between two such events shows those the world kept.
    const HexTrainingScoreManager* held = world != nullptr ? world->getTrainingScoreManager() : nullptr;
    // Without a world, a manager or kept scores nothing is changed, and the chart waits for the
    // next score event.
    if (const HexEvent::ExperienceStatScores* last = held != nullptr ? held->getScores(creatureId) : nullptr) {
        scores = *last;
        scoresReceived = true;
    }
}

void DebugExperienceStatScoreMenu::processStatScoreEvent(HexEvent* event) {
    // Read whole before anything is stored: a short field throws and leaves the old scores.
    scores = event->getValue<HexEvent::ExperienceStatScores>(HexEvent::EXPERIENCE_STAT_SCORES);
    scoresReceived = true;
}

std::string DebugExperienceStatScoreMenu::statName(HexCreature::Property property) {
    const auto found = statLooks().find(property);
    return found == statLooks().end() ? std::string() : found->second.name;
}

// A 200 × 200 window gives min(185, 200) = 185, so the large sectors reach 77.7 px and the others
// 74 px. The 15 px taken from the height match the 7.5 px by which the centre is lowered: the
// chart sits in the middle of what remains below a 15 px strip at the top.
float DebugExperienceStatScoreMenu::getChartRadius() const { return static_cast<float>(std::min(size.y - 15, size.x)); }

std::vector<DebugExperienceStatScoreMenu::Sector>
DebugExperienceStatScoreMenu::computeSectors(const HexEvent::ExperienceStatScores& scores, float r) {
    std::vector<Sector> sectors;
    int32_t total = 0;
    for (const auto& score : scores) total += score.score;
    if (total <= 0) return sectors;
    const float inverse = 1.0f / static_cast<float>(total);
    // Angles come from the running sum rather than from adding up widths, so the end of one sector
    // is exactly the start of the next. Scores of 30, 20 and 50 with the rest 0 give borders at 0,
    // 1.885, 3.142 and 6.283; a score of 0 yields a sector without width.
    auto angle = [inverse](int32_t sum) {
        return static_cast<float>(static_cast<double>(static_cast<float>(sum) * inverse) * TWO_PI);
    };
    int32_t sum = 0;
    for (int i = 0; i < NUM_SCORES; ++i) {
        Sector sector;
        sector.start = angle(sum);
        sum += scores[i].score;
        sector.end = angle(sum);
        sector.radius = (i < 2 ? 0.42f : 0.4f) * r;
        sectors.push_back(sector);
    }
    return sectors;
}

int DebugExperienceStatScoreMenu::hoveredSector(const std::vector<Sector>& sectors, double dx, double dy) {
    const auto distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    // The swapped arguments measure the angle clockwise from straight up, like the sectors. The
    // left half comes out negative and is shifted by a full turn: (-10, 0) gives -1.571, then
    // 4.712.
    auto theta = static_cast<float>(std::atan2(dx, dy));
    if (theta < 0) theta = static_cast<float>(theta + TWO_PI);
    int hovered = -1;
    for (size_t i = 0; i < sectors.size(); ++i) {
        // Both borders count as inside, so on a shared border the later sector wins.
        if (sectors[i].start <= theta && theta <= sectors[i].end && sectors[i].radius >= distance) {
            hovered = static_cast<int>(i);
        }
    }
    return hovered;
}

void DebugExperienceStatScoreMenu::drawMenuContent() {
    if (!scoresReceived) return;
    const auto sectors = computeSectors(scores, getChartRadius());
    if (sectors.empty()) return;
    const HexDraw::vec2d centre = getChartCenter();
    const auto& looks = statLooks();

    // Saved because the outlines change the line width, which would otherwise carry over into
    // whatever is drawn next.
    GLfloat lineWidth = 1;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    for (int i = 0; i < NUM_SCORES; ++i) {
        const auto look = looks.find(scores[i].property);
        if (look == looks.end()) continue;
        glPushMatrix();
        glTranslated(centre.x, centre.y, 0);
        glColor3f(look->second.color[0], look->second.color[1], look->second.color[2]);
        glBegin(GL_TRIANGLE_FAN);
        glVertex2d(0, 0);
        arcVertices(sectors[i].radius, sectors[i].start, sectors[i].end);
        glEnd();
        glPopMatrix();
    }
    // A separate pass after the fills, since a neighbour filled later would cover half of a border
    // line.
    for (const Sector& sector : sectors) outlineCone(sector.radius, sector.start, sector.end, centre, OUTLINE_BLACK);
    const int hovered = hoveredSector(sectors, mouse.x - centre.x, mouse.y - centre.y);
    if (hovered >= 0) {
        const Sector& sector = sectors[static_cast<size_t>(hovered)];
        // Drawn last so that the highlight lies over the black borders shared with the neighbours.
        outlineCone(sector.radius, sector.start, sector.end, centre, SELECTED_WHITE);
        const std::string name = statName(scores[static_cast<size_t>(hovered)].property);
        if (!name.empty()) {
            DebugTextDrawer::drawOutlinedText2d(name, {static_cast<float>(mouse.x), static_cast<float>(mouse.y)}, 0,
                                                SELECTED_WHITE, OUTLINE_BLACK, DebugTextDrawer::BOTTOM_LEFT);
        }
    }
    glLineWidth(lineWidth);
}
