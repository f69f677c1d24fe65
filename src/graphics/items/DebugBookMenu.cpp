/*
 * Shows a book's pages in a movable window, one at a time. The pages are read once during
 * construction; after that pageIndex alone decides what is shown. Pointer moves store a position,
 * and both the click handling and the button highlighting test that stored position against the
 * same rectangles. Drawing wraps the current page afresh on each call, so the text follows the
 * window's present width.
 */
#include "graphics/items/DebugBookMenu.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/ReadBookAbility.h"
#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/interface/InterfaceMetrics.h"
#include "graphics/text/DebugTextDrawer.h"

// The pages are loaded in the initialiser list, before the subscriptions exist, so no handler can
// run against an unfilled list. An ability that is not a book still opens a window, with no text,
// no buttons and no reaction to clicks.
DebugBookMenu::DebugBookMenu(HexWorld* world, DebugInterface* interface, uint64_t abilityId)
    : DebugMovableMenu(world, interface, true, true), abilityId(abilityId), pages(readPages(world, abilityId)) {
    DebugMovableMenu::setBorders(interface->getSize() / 2, HexDraw::vec2d{WIDTH, HEIGHT});
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
}

DebugBookMenu::~DebugBookMenu() {
    // The handlers capture this and use pages, so the subscriptions go first.
    subscriptions.clear();
    pages.clear();
}

std::vector<std::string> DebugBookMenu::readPages(HexWorld* world, uint64_t abilityId) {
    // The world's copy of the ability may be a plain one (a client learns only
    // its type from the server), so the pages come from a fresh ability of the
    // same type, made from the type's definition.
    const uint64_t typeId = world->getAbility(abilityId)->getTypeId();
    // The temporary ability lives only until this function returns; the pages are copied into the
    // result before it is destroyed.
    std::unique_ptr<HexAbility> book = HexAbilityLibrary::getInstance()->makeAbility(world, typeId, 0);
    const auto* reading = dynamic_cast<const ReadBookAbility*>(book.get());
    if (reading == nullptr) return {};
    return reading->getPages();
}

// Builds each line word by word and measures the whole candidate, blank included. At 10 px per
// character and a width of 50, "aa bb cc" first grows to "aa bb", which is exactly 50 and still
// fits; adding "cc" would make 80, so "aa bb" is stored and "cc" starts the next line.
std::vector<std::string> DebugBookMenu::wrapPage(const std::string& text, float availableWidth,
                                                 const std::function<float(const std::string&)>& drawnWidth) {
    std::vector<std::string> lines;
    std::size_t paragraphStart = 0;
    // Each pass moves paragraphStart beyond the newline or the end of the text, so the loop ends.
    // An empty text makes one pass and yields no lines.
    while (paragraphStart <= text.size()) {
        std::size_t paragraphEnd = text.find('\n', paragraphStart);
        if (paragraphEnd == std::string::npos) paragraphEnd = text.size();
        std::string line;
        std::size_t pos = paragraphStart;
        while (pos < paragraphEnd) {
            if (text[pos] == ' ') {
                ++pos;
                continue;
            }
            std::size_t wordEnd = text.find(' ', pos);
            // The search for a blank may run into the next paragraph: in "ab\ncd ef" it finds
            // index 5, and the limit cuts the word at the newline, index 2.
            if (wordEnd == std::string::npos || wordEnd > paragraphEnd) wordEnd = paragraphEnd;
            const std::string word = text.substr(pos, wordEnd - pos);
            pos = wordEnd;
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The test for an empty line lets an overlong word through; without it an empty line
            // would be stored ahead of that word.
            if (!line.empty() && drawnWidth(candidate) > availableWidth) {
                lines.push_back(std::move(line));
                line = word;
            } else {
                line = candidate;
            }
        }
        if (!line.empty()) lines.push_back(std::move(line));
        paragraphStart = paragraphEnd + 1;
    }
    return lines;
}

// The rectangle is 60 by 20 px with inclusive edges, centred on the point where drawNavButtons
// places the "< Prev" label (minX + 38, minY + 18).
bool DebugBookMenu::isMouseOnPrevButton() const {
    const auto left = static_cast<float>(minX + 8);
    const auto right = static_cast<float>(minX + 68);
    const auto bottom = static_cast<float>(minY + 8);
    const auto top = static_cast<float>(minY + 28);
    return left <= mouseX && mouseX <= right && bottom <= mouseY && mouseY <= top;
}

bool DebugBookMenu::isMouseOnNextButton() const {
    const auto left = static_cast<float>(maxX - 68);
    const auto right = static_cast<float>(maxX - 8);
    const auto bottom = static_cast<float>(minY + 8);
    const auto top = static_cast<float>(minY + 28);
    return left <= mouseX && mouseX <= right && bottom <= mouseY && mouseY <= top;
}

void DebugBookMenu::processMouseMoveEvent(HexEvent* event) {
    mouseX = event->getValue<int32_t>(HexEvent::POS_X);
    mouseY = event->getValue<int32_t>(HexEvent::POS_Y);
}

// Turns the page when SELECT is released over a button. Only the release counts, so one click
// moves one page, and pageIndex stays within 0 to pages.size() - 1.
void DebugBookMenu::processInputActionEvent(HexEvent* event) {
    const auto action = event->getValue<int32_t>(HexEvent::INPUT_ACTION);
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    if (!isMouseOnWindow() || action != HexInputLibrary::SELECT || keyAction != HexInputLibrary::KEY_RELEASE ||
        pages.empty())
        return;
    if (isMouseOnPrevButton() && pageIndex > 0) {
        --pageIndex;
        return;
    }
    // The size is cast to a signed type before the subtraction so that it compares with the signed
    // pageIndex. With 3 pages the last step is from 1 to 2.
    if (isMouseOnNextButton() && pageIndex < static_cast<int32_t>(pages.size()) - 1) ++pageIndex;
}

// Takes 12 px of padding from each side besides the skin borders; drawPageText starts its lines at
// the same 12 px. A width of 300 with borders of 10 leaves 256.
float DebugBookMenu::getAvailableWidth() const {
    const auto borders = getMenuSkinBorderSize();
    return static_cast<float>(size.x - 24 - (borders[0] + borders[1]));
}

std::vector<std::string> DebugBookMenu::getPageLines() const {
    if (pages.empty()) return {};
    // Half the font width is the measure that tooltips use for their text too. It must match the
    // drawn scale, or lines would break too early or run past the padding.
    return wrapPage(pages[static_cast<std::size_t>(pageIndex)], getAvailableWidth(),
                    [](const std::string& text) { return InterfaceMetrics::getTextWidth(text) / 2; });
}

void DebugBookMenu::drawMenuContent() {
    drawPageText();
    drawNavButtons();
}

void DebugBookMenu::drawPageText() {
    const std::vector<std::string> lines = getPageLines();
    const auto x = static_cast<float>(minX + getMenuSkinBorderSize()[0] + 12);
    double y = maxY - 37.5;
    for (const std::string& line : lines) {
        DebugTextDrawer::drawOutlinedText2dLeftAligned(line, {x, static_cast<float>(y)}, 0, {0.9f, 0.9f, 0.9f});
        y -= LINE_SPACING;
    }
}

void DebugBookMenu::drawNavButtons() {
    if (pages.empty()) return;
    const auto y = static_cast<float>(minY + 18);
    const int32_t last = static_cast<int32_t>(pages.size()) - 1;
    // A label brightens only when a click would turn the page: on page 0 "< Prev" stays at 0.6
    // even under the pointer.
    const float prev = pageIndex > 0 && isMouseOnPrevButton() ? 1.0f : 0.6f;
    const float next = pageIndex < last && isMouseOnNextButton() ? 1.0f : 0.6f;
    DebugTextDrawer::drawOutlinedText2d("< Prev", {static_cast<float>(minX + 38), y}, 0, {prev, prev, prev},
                                        DebugTextDrawer::CENTER);
    // The index counts from 0 but the reader sees it from 1: index 0 of 3 pages shows "1 / 3".
    const std::string counter = std::to_string(pageIndex + 1) + " / " + std::to_string(pages.size());
    DebugTextDrawer::drawOutlinedText2d(counter, {static_cast<float>(minX + size.x / 2), y}, 0, {0.8f, 0.8f, 0.8f},
                                        DebugTextDrawer::CENTER);
    DebugTextDrawer::drawOutlinedText2d("Next >", {static_cast<float>(maxX - 38), y}, 0, {next, next, next},
                                        DebugTextDrawer::CENTER);
}
