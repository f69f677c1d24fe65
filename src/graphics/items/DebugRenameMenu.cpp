/*
 * Lets the player edit a creature's name and turns the result into a queued request; the name
 * itself is not changed here. The constructor fills the text field, places the window and
 * subscribes, and from then on events drive it: pointer moves store a position, and a click is
 * judged against that stored position. Confirming, cancelling, losing the text focus and losing
 * the target all end in setCloseRequest, so the window lives on until its owner destroys it. The
 * focus claim at construction is paired with the release in the destructor.
 */
#include "graphics/items/DebugRenameMenu.h"

#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "client/HexInputLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/TextField.h"
#include "graphics/text/DebugTextDrawer.h"

#include <cmath>

// The target's name is read once, here, so targetId must name a creature the world holds at this
// moment.
DebugRenameMenu::DebugRenameMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId, uint64_t targetId)
    : DebugMovableMenu(world, interface, false, true), creatureId(creatureId), targetId(targetId) {
    textField = std::make_unique<TextField>("", true);
    textField->setMaxLength(MAX_NAME_LENGTH);
    // The NAME property holds a string id, not text; the string library turns it into the name.
    const int32_t nameId =
        world->getCreature(targetId)->getProperty(HexCreature::NAME, HexCreature::EFFECTIVE_PROPERTIES);
    textField->setText(HexStringLibrary::getInstance()->getString(static_cast<uint32_t>(nameId)));
    textField->setFocused(true);
    DebugMovableMenu::setBorders(interface->getSize() / 2, HexDraw::vec2d{WIDTH, HEIGHT});
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TEXT_INPUT_FOCUS_EVENT, [this](HexEvent* event) { processTextInputFocusEvent(event); },
        subscriptionLabel()));
    // This subscription and the next filter on targetId, so their handlers need not check which
    // creature the event is about.
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::CREATURE_MASTER_CHANGED_EVENT, HexEvent::CREATURE_ID, targetId,
        [this](HexEvent* event) { processMasterChangedEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<unsigned long long>(
        HexEvent::DEATH_EVENT, HexEvent::CREATURE_ID, targetId, [this](HexEvent* event) { processDeathEvent(event); },
        subscriptionLabel()));
    // The claim carries this window's own id, by which processTextInputFocusEvent tells it from
    // another input's claim.
    EventHandler::addEvent(HexEvent::makeTextInputFocusEvent(id, true));
}

DebugRenameMenu::~DebugRenameMenu() {
    EventHandler::addEvent(HexEvent::makeTextInputFocusEvent(id, false));
    // The handlers capture this, and confirm reads the text field, so the subscriptions go before
    // the field does.
    subscriptions.clear();
    textField.reset();
}

void DebugRenameMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugMovableMenu::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    // The field spans 36 to 66 px above the lower edge; the button boxes end at 18 + 10 = 28,
    // which leaves 8 px between them. A call made before the field exists only moves the window.
    if (textField) textField->setBorders(newMinX + 8, newMaxX - 8, newMinY + 36, newMinY + 66);
}

HexDraw::vec2d DebugRenameMenu::getConfirmButtonCenter() const { return {minX + size.x / 4, minY + 18.0}; }

HexDraw::vec2d DebugRenameMenu::getCancelButtonCenter() const { return {maxX - size.x / 4, minY + 18.0}; }

// The box is 80 by 20 px, edges included. At a width of 320, OK is centred at minX + 80 and covers
// minX + 40 to minX + 120, while Cancel covers minX + 200 to minX + 280.
bool DebugRenameMenu::isMouseOnButton(HexDraw::vec2d buttonCenter) const {
    return std::abs(mouseX - buttonCenter.x) <= 40 && std::abs(mouseY - buttonCenter.y) <= 10;
}

bool DebugRenameMenu::hasSelection() const {
    return isMouseOnButton(getConfirmButtonCenter()) || isMouseOnButton(getCancelButtonCenter());
}

void DebugRenameMenu::confirm() {
    EventHandler::addEvent(HexEvent::makeRenameCreatureRequestEvent(creatureId, targetId, textField->getText()));
    setCloseRequest();
}

void DebugRenameMenu::processMouseMoveEvent(HexEvent* event) {
    mouseX = event->getValue<int32_t>(HexEvent::POS_X);
    mouseY = event->getValue<int32_t>(HexEvent::POS_Y);
}

void DebugRenameMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    // Acting on the release alone makes one press and release count once.
    if (keyAction != HexInputLibrary::KEY_RELEASE) return;
    switch (action) {
    case HexInputLibrary::CHAT: confirm(); break;
    case HexInputLibrary::CANCEL: setCloseRequest(); break;
    case HexInputLibrary::SELECT:
        if (!isMouseOnWindow()) break;
        if (isMouseOnButton(getConfirmButtonCenter())) {
            confirm();
        } else if (isMouseOnButton(getCancelButtonCenter())) {
            setCloseRequest();
        }
        break;
    default: break;
    }
}

void DebugRenameMenu::processTextInputFocusEvent(HexEvent* event) {
    const auto requester = event->getValue<uint64_t>(HexEvent::REQUESTER_ID);
    const auto focus = event->getValue<bool>(HexEvent::TEXT_INPUT_FOCUS);
    // A release (focus false) and this window's own claim both pass; only a claim under another id
    // closes the window.
    if (focus && requester != id) setCloseRequest();
}

void DebugRenameMenu::processMasterChangedEvent(HexEvent* event) {
    // TARGET_ID is compared with the commanding creature: a change that names creatureId keeps the
    // window open.
    if (event->getValue<uint64_t>(HexEvent::TARGET_ID) != creatureId) setCloseRequest();
}

void DebugRenameMenu::processDeathEvent(HexEvent*) { setCloseRequest(); }

void DebugRenameMenu::drawMenuContent() {
    textField->draw();
    drawButton("OK", getConfirmButtonCenter());
    drawButton("Cancel", getCancelButtonCenter());
}

void DebugRenameMenu::drawButton(const std::string& text, HexDraw::vec2d buttonCenter) {
    // The highlight uses the same box as the click, so a bright label is one whose box holds the
    // pointer.
    const float grey = isMouseOnButton(buttonCenter) ? 1.0f : 0.6f;
    DebugTextDrawer::drawOutlinedText2d(text, {static_cast<float>(buttonCenter.x), static_cast<float>(buttonCenter.y)},
                                        0, {grey, grey, grey}, DebugTextDrawer::CENTER);
}
