/*
 * Turns a state into buttons and text fields laid out as fractions of the screen, and turns clicks
 * on those buttons into state changes and requests to start a world. Mouse moves tell the buttons
 * where the pointer is; a released select action takes the first selected button's key and hands
 * it to executeAction, which either switches the state or reads the form's fields, checks them and
 * posts an event. updateState is the one place that swaps the elements, so pointers to buttons and
 * fields last only until it runs again. Outside code reports back through setLoadingProgress,
 * setFailureMessage and updateState, and draw paints whatever the current state built.
 */
#include "graphics/menus/TitleMenu.h"

#include "CommandLineOptions.h"
#include "Diagnostics.h"
#include "HexFileLoader.h"
#include "HexUtf8.h"
#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "graphics/interface/DebugButton.h"
#include "graphics/interface/TextField.h"
#include "graphics/text/DebugTextDrawer.h"
#include "network/HexVersion.h"
#include "saving/SaveFileHandler.h"
#include "terrain_generation/HexRegionsGenerator.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <set>
#include <stdexcept>

namespace {

constexpr DebugTextDrawer::Color3 TEXT_WHITE{1, 1, 1};
constexpr DebugTextDrawer::Color3 TEXT_ORANGE{0.718f, 0.255f, 0.055f};

// Each letter of the title word as columns of cells, left to right; in each
// column the cells from the bottom up ('#' a cell). Even columns hold six
// cell heights, odd ones (half a cell higher) five, as flat-top hexagons
// stack in columns. Five columns at most; together the letters of the word
// span 52 column steps from the first column's centre to the last's.
struct LetterPattern {
    char letter;
    std::vector<const char*> columns;
};

// The table is built on the first call and lives until the program ends, so the pointers
// findPattern hands out stay valid. A letter added to the title word needs an entry here, or it
// shows as a blank column.
const std::vector<LetterPattern>& letterPatterns() {
    static const std::vector<LetterPattern> patterns = {
        {'Q', {".####.", "#...#", "#....#", "##..#", "#####."}},
        {'U', {".#####", "#....", "#.....", "#....", ".#####"}},
        {'I', {"######"}},
        {'L', {"######", "#....", "#.....", "#...."}},
        {'M', {"######", "....#", "...##.", "....#", "######"}},
        {'A', {"#####.", "..#.#", "..#..#", "..#.#", "#####."}},
        {'R', {"######", "..#.#", "..#..#", ".#.##", "#..##."}},
        {'S', {"#..##.", "#.#.#", "#..#.#", "#.#.#", ".##..#"}},
        {'H', {"######", "..#..", "...#..", "..#..", "######"}},
    };
    return patterns;
}

// Gives null for a character without a pattern. Both callers test for it: letterColumns counts
// such a character as 0 columns and makeLetter emits no cell.
const LetterPattern* findPattern(char letter) {
    for (const LetterPattern& pattern : letterPatterns()) {
        if (pattern.letter == letter) return &pattern;
    }
    return nullptr;
}

// A number of a form: decimal digits only (blanks around them allowed), from
// least to most. Anything else throws the reason, which names the field, so
// that no number the world cannot take (a port of 99999, a world too small
// to generate) starts a server that fails.
uint32_t readField(const std::string& field, const std::string& text, uint64_t least, uint64_t most) {
    const std::string digits = HexFileLoader::trim(text);
    // At most ten digits keeps std::stoull from overflowing: the largest text let through,
    // 9999999999, fits easily in 64 bits and is then refused by the range test. A sign, a decimal
    // point or a blank between digits fails the search for other characters. Leading zeros count
    // as digits, so 0000000250 is read as 250 but one more zero is refused.
    const bool number =
        !digits.empty() && digits.size() <= 10 && digits.find_first_not_of("0123456789") == std::string::npos;
    const uint64_t value = number ? std::stoull(digits) : 0;
    // The flag is tested again because text that is no number leaves value at 0, and 0 is a legal
    // seed. The narrowing cast keeps the value as long as the caller passes a most that fits in 32
    // bits.
    if (number && value >= least && value <= most) {
        return static_cast<uint32_t>(value);
    }
    constexpr size_t SHOWN = 16; // code points of the wrong text quoted
    // Counting and cutting in code points keeps a multi-byte character from being split in the
    // quoted text, and the limit keeps a long entry from swamping the message.
    const std::string shown = HexUtf8::length(text) > SHOWN ? HexUtf8::substr(text, 0, SHOWN) + "..." : text;
    throw std::invalid_argument("The " + field + " must be a whole number from " + std::to_string(least) + " to " +
                                std::to_string(most) + ", not \"" + shown + "\".");
}

uint32_t readPort(const std::string& text) { return readField("port", text, 1, CommandLineOptions::LARGEST_PORT); }

// The form error's first row is FORM_ERROR_FIELD, the rows below it "_1", "_2"...
std::string formErrorFieldName(int row) {
    std::string name = TitleMenu::FORM_ERROR_FIELD;
    if (row != 0) {
        name += '_';
        name += std::to_string(row);
    }
    return name;
}

} // namespace

// The state is still HIDDEN here, so no element exists until updateState is called. The three
// handlers capture this, which ties the subscriptions to the lifetime of the menu.
TitleMenu::TitleMenu(int argc, char** argv) : DebugInterfaceMenuI(nullptr, false), argc(argc), argv(argv) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_MOVE_EVENT, [this](HexEvent* event) { processMouseMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::INPUT_ACTION_EVENT, [this](HexEvent* event) { processInputActionEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::MOUSE_SCROLL_EVENT, [this](HexEvent* event) { processMouseScrollEvent(event); },
        subscriptionLabel()));
    // The clock counts whole seconds, so two starts within the same second suggest the same seed.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

TitleMenu::~TitleMenu() {
    // The subscriptions go first, since their handlers walk the buttons that are destroyed after
    // them.
    subscriptions.clear();
    buttons.clear();
    fields.clear();
    letters.clear();
}

void TitleMenu::setBorders(int32_t newMinX, int32_t newMaxX, int32_t newMinY, int32_t newMaxY) {
    DebugInterfaceMenuI::setBorders(newMinX, newMaxX, newMinY, newMaxY);
    // Setting the same state again lays its elements out for the new size. Loading progress and
    // text survive this, as they are reset only on a real change, but the entries of a form are
    // created anew with their default texts.
    updateState(state);
}

bool TitleMenu::checkFocus(HexDraw::vec2d point) {
    if (state == HIDDEN) {
        focused = false;
        return false;
    }
    return DebugInterfaceMenuI::checkFocus(point);
}

// Destroys all buttons and fields before building the new ones, so no caller may go on using a
// button, a field or an iterator over them afterwards. The scroll offset of the load list is left
// alone, so the list reopens where it was, and the title cells in letters stay until
// createTitleText replaces them.
void TitleMenu::updateState(TitleMenuState newState) {
    if (newState != state) {
        loadingProgress = 0;
        loadingText.clear();
    }
    state = newState;
    buttons.clear();
    fields.clear();
    switch (state) {
    case TITLE: createTitleElements(); break;
    case CREATE_WORLD: createCreateWorldElements(); break;
    case CREATING_WORLD: createStatusText("Creating world..."); break;
    case LOAD_WORLD: createLoadWorldElements(); break;
    case LOADING_WORLD: createStatusText("Loading world..."); break;
    case JOIN_WORLD: createJoinWorldElements(); break;
    case JOINING_WORLD: createStatusText("Joining world..."); break;
    case WORLD_START_FAILED: createWorldStartFailedElements(); break;
    case HIDDEN: break;
    }
}

void TitleMenu::setLoadingProgress(double fraction, const std::string& text) {
    // A fraction of 1.3 becomes 1 and one of -0.2 becomes 0. drawLoadingBar relies on this range
    // to keep the fill inside the bar's outline.
    loadingProgress = std::max(std::min(fraction, 1.0), 0.0);
    loadingText = text;
}

// Only stores the text. The rows are made from it when the failure state's elements are built, so
// the message has to be set before updateState(WORLD_START_FAILED).
void TitleMenu::setFailureMessage(const std::string& text) { failureMessage = text; }

// The map keeps ownership, so the pointer dangles once updateState has rebuilt the elements.
TextField* TitleMenu::getField(const std::string& key) const {
    auto found = fields.find(key);
    return found == fields.end() ? nullptr : found->second.get();
}

DebugButton* TitleMenu::getButton(const std::string& key) const {
    auto found = buttons.find(key);
    return found == buttons.end() ? nullptr : found->second.get();
}

// ---------------------------------------------------------------- elements

void TitleMenu::addTextButton(const std::string& key, const std::string& label, HexDraw::vec2d buttonSize,
                              HexDraw::vec2d centre, double scale) {
    // The key is what executeAction receives on a click, while the label is only drawn. The draw
    // function holds its own copies of label and scale, since it runs long after this call has
    // returned.
    auto button = std::make_unique<DebugButton>();
    button->setShape(DebugButton::RECTANGLE);
    button->setSize(buttonSize);
    button->setPos(centre);
    button->setDrawFunction([this, label, scale](DebugButton* self) { drawTitleButton(self, label, scale); });
    // emplace leaves an existing button in place when the key is already taken, whereas the field
    // helpers below overwrite theirs.
    buttons.emplace(key, std::move(button));
}

TextField* TitleMenu::addLabel(const std::string& key, const std::string& text, int32_t fieldMinX, int32_t fieldMaxX,
                               int32_t y) {
    // The row is centred on y and reaches H / 36 to either side in whole pixels: at a height of
    // 720 that is 20 each way, so 40 in all.
    const int32_t H = maxY - minY;
    auto field = std::make_unique<TextField>(text, false);
    field->setDrawBorders(false);
    field->setDrawBackground(false);
    field->setAlignment(TextField::LEFT);
    field->setBorders(fieldMinX, fieldMaxX, y - H / 36, y + H / 36);
    TextField* shown = field.get();
    fields[key] = std::move(field);
    return shown;
}

TextField* TitleMenu::addEntry(const std::string& key, const std::string& text, bool numeric, int32_t fieldMinX,
                               int32_t fieldMaxX, int32_t y) {
    // Same row height as addLabel, so a label and its entry line up when given the same y. The
    // border and background stay as the field sets them. Numeric-only does not replace the range
    // check, which readField makes when the form is sent.
    const int32_t H = maxY - minY;
    auto field = std::make_unique<TextField>(text, true);
    field->setAlignment(TextField::LEFT);
    field->setNumericOnly(numeric);
    field->setBorders(fieldMinX, fieldMaxX, y - H / 36, y + H / 36);
    TextField* shown = field.get();
    fields[key] = std::move(field);
    return shown;
}

void TitleMenu::createTitleElements() {
    const int32_t W = maxX - minX;
    const int32_t H = maxY - minY;
    // The division is done in integers before the conversion: a height of 1000 gives 55, not 55.6.
    // Button centres lie 2 * t apart and each button is t high, which leaves a gap of one button
    // height between them.
    const double t = H / 18;
    // The buttons span the whole width, so the clickable area is the full row and not just the
    // text.
    const HexDraw::vec2d buttonSize{static_cast<double>(W), static_cast<double>(H / 18)};
    addTextButton("New World", "New World", buttonSize, {static_cast<double>(W / 2), static_cast<double>(H / 2)}, 3.0);
    addTextButton("Load World", "Load World", buttonSize, {static_cast<double>(W / 2), H / 2 - 2 * t}, 3.0);
    addTextButton("Join World", "Join World", buttonSize, {static_cast<double>(W / 2), H / 2 - 4 * t}, 3.0);
    createTitleText();
}

std::string TitleMenu::defaultWorldName(const std::vector<std::string>& savedGames) {
    const std::set<std::string> taken(savedGames.begin(), savedGames.end());
    std::string candidate;
    // The first gap in the numbering is used: with numbers 1 and 3 saved, the result ends in 2. If
    // every number up to the last is taken, the loop runs out and the last candidate is returned
    // although a save has that name.
    for (int i = 1; i <= LAST_DEFAULT_WORLD_NUMBER; ++i) {
        candidate = DEFAULT_WORLD_NAME + std::to_string(i);
        if (taken.count(candidate) == 0) break;
    }
    return candidate;
}

void TitleMenu::createCreateWorldElements() {
    const int32_t W = maxX - minX;
    const int32_t H = maxY - minY;
    // Each button is a third of the width and they are centred at one and two thirds, so they meet
    // without overlapping: at a width of 1200, Cancel covers 200 to 600 and Create World 600 to
    // 1000.
    const HexDraw::vec2d buttonSize{static_cast<double>(W / 3), static_cast<double>(H / 18)};
    addTextButton("Create World", "Create World", buttonSize,
                  {static_cast<double>(2 * W / 3), static_cast<double>(H / 10)}, 3.0);
    addTextButton("cancel_create_world", "Cancel", buttonSize,
                  {static_cast<double>(W / 3), static_cast<double>(H / 10)}, 3.0);
    addLabel("world_name_tag_field", "World Name:", W / 10, 3 * W / 10, 7 * H / 10);
    addEntry("world_name_field", defaultWorldName(SaveFileHandler::getSavedGames(argc, argv)), false, 3 * W / 10,
             9 * W / 10, 7 * H / 10);
    addLabel("world_size_tag_field", "World Size:", W / 10, 3 * W / 10, 6 * H / 10);
    addEntry("world_size_field", "250", true, 3 * W / 10, 9 * W / 10, 6 * H / 10);
    addLabel("seed_tag_field", "Seed:", W / 10, 3 * W / 10, H / 2);
    // std::rand gives a non-negative int, which lies within the range the seed is checked against.
    // A new number is drawn each time the form is rebuilt, including on a resize.
    addEntry("seed_field", std::to_string(std::rand()), true, 3 * W / 10, 9 * W / 10, H / 2);
    addLabel("port_tag_field", "Port:", W / 10, 3 * W / 10, 4 * H / 10);
    addEntry("port_field", "6083", true, 3 * W / 10, 9 * W / 10, 4 * H / 10);
}

void TitleMenu::createLoadWorldElements() {
    const int32_t W = maxX - minX;
    const int32_t H = maxY - minY;
    const std::vector<std::string> names = SaveFileHandler::getSavedGames(argc, argv);
    const int count = static_cast<int>(names.size());
    // Keeps the last page full and the offset in range: 13 saves allow offsets 0 to 3, and 10 or
    // fewer force 0. processMouseScrollEvent raises the offset without an upper limit and depends
    // on this line, which also covers a list that has become shorter.
    listOffset = std::min(listOffset, std::max(count - LOAD_LIST_ROWS, 0));
    for (int j = 0; j < LOAD_LIST_ROWS && listOffset + j < count; ++j) {
        const std::string& name = names[static_cast<size_t>(listOffset + j)];
        // Rows go down from 14/16 of the height to 5/16 for the tenth. That leaves 4/16 for the
        // form error and 3/16 for the port row, so a larger LOAD_LIST_ROWS would run into both.
        const int32_t y = ((14 - j) * H) / 16;
        addLabel("world_name_field " + name, name, W / 5, 7 * W / 10, y);
        auto button = std::make_unique<DebugButton>();
        button->setShape(DebugButton::RECTANGLE);
        button->setBorders(7 * W / 10, 8 * W / 10, y - H / 36, y + H / 36);
        const double scale = static_cast<double>(H / 18) / 30.0;
        button->setDrawFunction([this, scale](DebugButton* self) { drawTitleButton(self, "Load", scale); });
        // The prefix up to and including the blank is 11 characters long, and executeAction cuts
        // off exactly that many to get the name back. The two have to change together.
        buttons.emplace("load_world " + name, std::move(button));
        // An empty field that frames the name and the button as one row. Fields are drawn in key
        // order and this key sorts before "world_name_field", so the frame is painted first and
        // the name lands on top of it.
        auto border = std::make_unique<TextField>("", false);
        border->setBorders(W / 5, 8 * W / 10, y - H / 36, y + H / 36);
        fields["border_field " + name] = std::move(border);
    }
    addLabel("port_tag_field", "Port:", W / 5, 4 * W / 10, (3 * H) / 16);
    addEntry("port_field", "6083", true, 4 * W / 10, 8 * W / 10, (3 * H) / 16);
    addTextButton("cancel_load", "Cancel", {static_cast<double>(W / 8), static_cast<double>(H / 18)},
                  {static_cast<double>(W / 2), static_cast<double>(H / 10)}, 3.0);
}

void TitleMenu::createJoinWorldElements() {
    const int32_t W = maxX - minX;
    const int32_t H = maxY - minY;
    const HexDraw::vec2d buttonSize{static_cast<double>(W / 3), static_cast<double>(H / 18)};
    addTextButton("join_world", "Join", buttonSize, {static_cast<double>(2 * W / 3), static_cast<double>(H / 10)}, 3.0);
    addTextButton("cancel_join_world", "Cancel", buttonSize, {static_cast<double>(W / 3), static_cast<double>(H / 10)},
                  3.0);
    addLabel("ip_tag_field", "Ip:", W / 10, 3 * W / 10, 7 * H / 10);
    addEntry("ip_field", "", false, 3 * W / 10, 9 * W / 10, 7 * H / 10);
    addLabel("port_tag_field", "Port:", W / 10, 3 * W / 10, 6 * H / 10);
    addEntry("port_field", "6083", true, 3 * W / 10, 9 * W / 10, 6 * H / 10);
}

void TitleMenu::createStatusText(const std::string& text) {
    // The states that show only this text have no button, so a click does nothing in them and they
    // are left only by a call to updateState from outside.
    const int32_t W = maxX - minX;
    const int32_t H = maxY - minY;
    addLabel("status_field", text, W / 10, 9 * W / 10, H / 2);
}

std::vector<std::string> TitleMenu::wrapText(const std::string& text, int32_t columns) {
    // Text that already fits is returned untouched, as a single row.
    if (columns <= 0 || HexUtf8::length(text) <= static_cast<size_t>(columns)) {
        return {text};
    }
    const auto width = static_cast<size_t>(columns);
    std::vector<std::string> rows;
    std::string row;
    size_t rowLength = 0;
    // With 5 columns, "ab cd efghijk" gives "ab cd", "efghi" and "jk": the second word fills the
    // first row exactly, and the third is too wide for a row and is cut.
    for (const std::string& word : HexFileLoader::splitString(text, ' ')) {
        std::string rest = word;
        size_t restLength = HexUtf8::length(rest);
        // A word joins the row when it fits after a blank; otherwise the row
        // is full, and a word wider than a whole row is cut into pieces.
        if (rowLength > 0 && rowLength + 1 + restLength <= width) {
            row += ' ' + rest;
            rowLength += 1 + restLength;
            continue;
        }
        if (rowLength > 0) {
            rows.push_back(row);
            row.clear();
            rowLength = 0;
        }
        // Stops while at least one code point is left, so a word of exactly the row's width is not
        // followed by an empty row. The remainder opens a row that the next word may still join.
        while (restLength > width) {
            rows.push_back(HexUtf8::substr(rest, 0, width));
            rest = HexUtf8::substr(rest, width, restLength - width);
            restLength -= width;
        }
        row = rest;
        rowLength = restLength;
    }
    // Adds the unfinished last row, and guarantees at least one row even when splitting produced
    // no words.
    if (rowLength > 0 || rows.empty()) {
        rows.push_back(row);
    }
    return rows;
}

void TitleMenu::createWorldStartFailedElements() {
    const int32_t W = maxX - minX;
    const int32_t H = maxY - minY;
    // The message's first line stands in the status type, wrapped to the
    // screen's width; a failed server's last lines follow it in a smaller
    // type, each wrapped too, so that every word of the failure shows.
    struct Row {
        std::string text;
        bool large;
    };
    // Asks a throwaway field of the same width and height as the real rows how many characters it
    // shows, so the wrapping follows the field's own text size. The heights passed in below have
    // to match those of the fields built at the end.
    const auto columnsOf = [&](int32_t height) {
        TextField measure("", false);
        measure.setBorders(W / 10, 9 * W / 10, 0, height);
        return measure.getVisibleCount();
    };
    const std::vector<std::string> lines = HexFileLoader::splitString(failureMessage, '\n');
    std::vector<Row> rows;
    // Runs at least once, so an empty message still produces a status row.
    for (size_t i = 0; i < std::max<size_t>(lines.size(), 1); ++i) {
        const bool large = i == 0;
        const std::string line = i < lines.size() ? lines[i] : std::string();
        for (std::string& piece : wrapText(line, columnsOf(large ? 2 * (H / 36) : 2 * (H / 54)))) {
            rows.push_back({std::move(piece), large});
        }
    }
    // From the middle of the screen down to the "Back" button, moved up as
    // far as the top when the rows need it; what still does not fit drops
    // the oldest of the server's lines, as the last ones say why it ended.
    const int32_t largeStep = H / 18;
    // At a height of 1080 a large row takes 60 and a small one 40. The rows may fill the space
    // from 1050 down to 158, which is the Back button's upper edge at 138 plus a margin of 20.
    // Those 892 pixels hold one large row and 20 small ones.
    const int32_t smallStep = H / 27;
    const int32_t top = H - H / 36;
    const int32_t bottom = H / 10 + H / 36 + H / 54;
    const auto heightOf = [&](const std::vector<Row>& shown) {
        int32_t height = 0;
        for (const Row& row : shown) height += row.large ? largeStep : smallStep;
        return height;
    };
    // Only the first line of the message is large, so the large rows all stand at the front and
    // this finds where the small ones begin.
    size_t firstSmall = 0;
    while (firstSmall < rows.size() && rows[firstSmall].large) ++firstSmall;
    // Removes the small row nearest the top until the rest fits. The large rows are kept even if
    // they alone are too high, which is why the loop also ends when no small row is left.
    while (heightOf(rows) > top - bottom && rows.size() > firstSmall) {
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(firstSmall));
    }
    // This is the upper edge of the first row. By default it puts a large row's centre at half the
    // height, where the other status texts stand. At a height of 1080 that edge is 570; one large
    // and nine small rows need 420 above 158, so they start at 578 instead.
    int32_t upper = std::max(H / 2 + H / 36, std::min(top, bottom + heightOf(rows)));
    int row = 0;
    for (const Row& shown : rows) {
        const int32_t half = shown.large ? H / 36 : H / 54;
        const int32_t y = upper - half;
        upper -= shown.large ? largeStep : smallStep;
        auto field = std::make_unique<TextField>(shown.text, false);
        field->setDrawBorders(false);
        field->setDrawBackground(false);
        field->setAlignment(TextField::LEFT);
        field->setBorders(W / 10, 9 * W / 10, y - half, y + half);
        // The first row uses the same key as the status text of the loading states, and later rows
        // are numbered from 1 across large and small rows alike.
        fields[row == 0 ? std::string("status_field") : "status_field_" + std::to_string(row)] = std::move(field);
        ++row;
    }
    addTextButton("cancel_world_start_failed", "Back", {static_cast<double>(W / 3), static_cast<double>(H / 18)},
                  {static_cast<double>(W / 2), static_cast<double>(H / 10)}, 3.0);
}

// ---------------------------------------------------------------- lettering

int TitleMenu::letterColumns(char letter) {
    const LetterPattern* pattern = findPattern(letter);
    return pattern == nullptr ? 0 : static_cast<int>(pattern->columns.size());
}

void TitleMenu::makeLetter(const std::function<void(HexCoord2d, HexDraw::vec2d)>& emit, HexDraw::vec2d origin,
                           char letter) {
    // Checked before the letter is looked up, so an empty function is refused for every character
    // and not only for those that have cells to emit.
    if (!emit) throw std::bad_function_call();
    const LetterPattern* pattern = findPattern(letter);
    if (pattern == nullptr) return;
    for (size_t q = 0; q < pattern->columns.size(); ++q) {
        const std::string column = pattern->columns[q];
        for (size_t height = 0; height < column.size(); ++height) {
            if (column[height] != '#') continue;
            // The column's cell of this height: r + q/2 is the height (half
            // a cell up in odd columns).
            const auto qq = static_cast<int32_t>(q);
            // Undoes the slant of the r axis, which drops by one for every two columns: height 3
            // gives r = 2 in column 3 and r = 1 in column 4.
            emit(HexCoord2d(qq, static_cast<int32_t>(height) - qq / 2), origin);
        }
    }
}

void TitleMenu::createTitleText() {
    // Cells are appended to their letter's list, so without this a rebuild at the same size would
    // hold each cell twice, and a resize would leave lists under the old origins.
    letters.clear();
    const int32_t W = maxX - minX;
    const int32_t H = maxY - minY;
    // Pixels per unit of the hexagon grid, so the lettering scales with the width: 1280 pixels
    // give 10.
    const float s = static_cast<float>(W) / 128.0f;
    const float columnStep = std::abs(HexCoord2d(0, 0).toXY()[0] - HexCoord2d(1, 0).toXY()[0]) * s;
    // Centres the word by the distance between its outermost column centres. The ten letters have
    // 44 columns and 9 blank ones between them, 53 in all and so 52 steps. Changing the title word
    // or a pattern's width means changing this number too.
    HexDraw::vec2d origin{static_cast<float>((static_cast<float>(W) - 52.0f * columnStep) * 0.5f),
                          static_cast<double>((2 * H) / 3)};
    int counter = 0;
    auto emit = [this, s, &counter](HexCoord2d cell, HexDraw::vec2d letterOrigin) {
        const auto xy = cell.toXY();
        auto button = std::make_unique<DebugButton>();
        button->setShape(DebugButton::CIRCLE);
        button->setSize({s, s});
        button->setPos({letterOrigin.x + xy[0] * s, letterOrigin.y + xy[1] * s});
        button->setDrawFunction(
            [this, cell, letterOrigin](DebugButton* self) { drawTitleTextButton(self, cell, letterOrigin); });
        // The cells share the button map with the real actions. Clicking one passes its numbered
        // key to executeAction, which matches no branch and does nothing.
        buttons.emplace(TITLE_CELL_PREFIX + std::to_string(counter), std::move(button));
        ++counter;
        // outlineEdges looks a letter up by its origin converted to float in the same way. Both
        // sides must use the same conversion, or the exact match on the key fails and every cell
        // gets a full outline.
        letters[{static_cast<float>(letterOrigin.x), static_cast<float>(letterOrigin.y)}].push_back(cell);
    };
    for (const char* letter = TITLE_WORD; *letter != '\0'; ++letter) {
        makeLetter(emit, origin, *letter);
        // Advances by the letter's columns plus one blank column, so a five-column letter moves
        // the origin on by six steps.
        origin.x += static_cast<double>((letterColumns(*letter) + 1) * columnStep);
    }
}

std::vector<int> TitleMenu::outlineEdges(HexCoord2d cell, HexDraw::vec2d origin) const {
    // All edges start as drawn, so a cell whose origin belongs to no known letter gets its
    // complete outline.
    bool drawn[6] = {true, true, true, true, true, true};
    auto found = letters.find({static_cast<float>(origin.x), static_cast<float>(origin.y)});
    if (found != letters.end()) {
        for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
            const HexCoord2d neighbour = cell + HexCoord2d::HexCoord2dFromDirection(direction);
            if (std::find(found->second.begin(), found->second.end(), neighbour) != found->second.end()) {
                // The direction's number doubles as the edge's number. Only cells of the same
                // letter are searched, so neighbouring letters cannot open each other's outlines.
                drawn[static_cast<int>(direction)] = false;
            }
        }
    }
    std::vector<int> edges;
    for (int edge = 0; edge < 6; ++edge) {
        if (drawn[edge]) edges.push_back(edge);
    }
    return edges;
}

// ---------------------------------------------------------------- actions

void TitleMenu::executeAction(const std::string& action) {
    // The strings compared here are the keys given to the buttons by the create methods, and the
    // two must match exactly. A key that fits no branch is ignored.
    if (action == "New World") {
        updateState(CREATE_WORLD);
    } else if (action == "Load World") {
        updateState(LOAD_WORLD);
    } else if (action == "Join World") {
        updateState(JOIN_WORLD);
    } else if (action == "cancel_load" || action == "cancel_create_world" || action == "cancel_join_world" ||
               action == "cancel_world_start_failed") {
        updateState(TITLE);
    } else if (action == "Create World" || (action.size() >= 11 && action.compare(0, 10, "load_world") == 0) ||
               action == "join_world") {
        // In each branch the fields are read and checked before the event is posted, so a throw
        // leaves the state and the typed text as they were. Checking stops at the first bad field,
        // and only that one is reported.
        try {
            if (action == "Create World") {
                const std::string worldName = getField("world_name_field")->getText();
                const std::vector<std::string> saved = SaveFileHandler::getSavedGames(argc, argv);
                if (std::find(saved.begin(), saved.end(), worldName) != saved.end()) {
                    // The name of an existing save ends the action with the form still open and no
                    // event posted.
                    return;
                }
                const uint32_t worldSize =
                    readField("world size", getField("world_size_field")->getText(),
                              HexRegionsGenerator::SMALLEST_WORLD_SIZE, CommandLineOptions::LARGEST_NEW_WORLD_SIZE);
                const uint32_t seed = readField("seed", getField("seed_field")->getText(), 0, UINT32_MAX);
                const uint32_t port = readPort(getField("port_field")->getText());
                EventHandler::addEvent(HexEvent::makeNewGameRequestEvent("Player", worldName, worldSize, seed, port));
                // Comes last because it destroys the form's fields, so their texts must already
                // have been read.
                updateState(CREATING_WORLD);
            } else if (action == "join_world") {
                const std::string address = getField("ip_field")->getText();
                if (HexFileLoader::trim(address).empty()) {
                    throw std::invalid_argument("The address is empty: type the address of the server to join.");
                }
                const uint32_t port = readPort(getField("port_field")->getText());
                EventHandler::addEvent(HexEvent::makeJoinGameRequestEvent(address, port));
                updateState(JOINING_WORLD);
            } else {
                // Drops the 11 characters of "load_world " from the key, leaving the name as
                // listed. The length test in the condition above makes sure that substr has that
                // many to skip.
                const std::string worldName = action.substr(11);
                DiagnosticLine("TitleMenu", "executeAction", __LINE__).value("world_name", worldName);
                const uint32_t port = readPort(getField("port_field")->getText());
                EventHandler::addEvent(HexEvent::makeLoadGameRequestEvent("Player", worldName, port));
                updateState(LOADING_WORLD);
            }
        } catch (const std::exception& error) {
            // The form says what failed: joining a server is no world's
            // settings. Standard output keeps its one line for every form and
            // says the same after it.
            const std::string shown =
                action == "join_world" ? std::string("Failed to join the server. ") + error.what() : error.what();
            std::cout << "Failed to parse world settings. " << shown << "\n" << std::flush;
            showFormError(action == "join_world" ? shown : "Failed to parse world settings. " + shown);
        }
    }
}

void TitleMenu::showFormError(const std::string& message) {
    // Adds its rows to the form that is already standing. Going through updateState instead would
    // rebuild the entries and lose what the player typed.
    const int32_t W = maxX - minX;
    const int32_t H = maxY - minY;
    // Under the form's last row, above its buttons, in rows of the failure
    // screen's smaller type, as many as the whole reason needs.
    int32_t y = state == LOAD_WORLD ? (4 * H) / 16 : state == JOIN_WORLD ? H / 2 : (3 * H) / 10;
    // Measures with the height and width of the rows built below, so that each wrapped piece fits
    // its field.
    TextField measure("", false);
    measure.setBorders(W / 10, 9 * W / 10, 0, 2 * (H / 54));
    int row = 0;
    for (const std::string& piece : wrapText(message, measure.getVisibleCount())) {
        auto field = std::make_unique<TextField>(piece, false);
        field->setDrawBorders(false);
        field->setDrawBackground(false);
        field->setAlignment(TextField::LEFT);
        field->setBorders(W / 10, 9 * W / 10, y - H / 54, y + H / 54);
        fields[formErrorFieldName(row)] = std::move(field);
        // y grows upwards, so the next row of the message goes below this one.
        y -= H / 27;
        ++row;
    }
}

std::string TitleMenu::getFormError() const {
    std::string shown;
    for (int row = 0;; ++row) {
        const TextField* field = getField(formErrorFieldName(row));
        // The rows are numbered without gaps, so the first missing key marks the end. With no row
        // at all the result is empty.
        if (field == nullptr) return shown;
        if (row != 0) shown += ' ';
        shown += field->getText();
    }
}

// ---------------------------------------------------------------- input

void TitleMenu::processMouseMoveEvent(HexEvent* event) {
    const auto x = event->getValue<int32_t>(HexEvent::POS_X);
    const auto y = event->getValue<int32_t>(HexEvent::POS_Y);
    // Buttons learn the pointer position from this class only here, so newly built ones are told
    // it at the next mouse move. Both the hover look and the choice of the clicked button rest on
    // their isSelected.
    for (auto& [key, button] : buttons) {
        button->setMousePos({static_cast<double>(x), static_cast<double>(y)});
    }
}

void TitleMenu::processInputActionEvent(HexEvent* event) {
    const auto action = static_cast<HexInputLibrary::Action>(event->getValue<int32_t>(HexEvent::INPUT_ACTION));
    const auto keyAction = event->getValue<int32_t>(HexEvent::KEY_ACTION);
    // Acts on the release and not on the press, so one click runs one action.
    if (action != HexInputLibrary::SELECT || keyAction != HexInputLibrary::KEY_RELEASE) {
        return;
    }
    for (auto& [key, button] : buttons) {
        if (button->isSelected()) {
            // The action may rebuild the buttons: the key is copied first.
            const std::string chosen = key;
            executeAction(chosen);
            // Leaving at once is required: the action may have cleared the map this loop is
            // walking. It also means that if several buttons are selected, only the first in key
            // order acts.
            return;
        }
    }
}

void TitleMenu::processMouseScrollEvent(HexEvent* event) {
    const auto amount = event->getValue<int32_t>(HexEvent::POS_Y);
    if (state != LOAD_WORLD || amount == 0) {
        return;
    }
    if (amount < 0) {
        // No upper limit is applied here, as rebuilding the list brings the offset back into
        // range.
        ++listOffset;
    } else if (listOffset > 0) {
        --listOffset;
    } else {
        return;
    }
    // Sets the state it is already in, which reads the saved games again and builds the rows from
    // the new offset.
    updateState(LOAD_WORLD);
}

// ---------------------------------------------------------------- drawing

void TitleMenu::draw() {
    // Fields come before buttons so that the button labels are painted over the frames of the load
    // list.
    for (auto& [key, field] : fields) field->draw();
    for (auto& [key, button] : buttons) button->draw();
    // Joining a world shows its status text without a bar.
    if (state == CREATING_WORLD || state == LOADING_WORLD) {
        drawLoadingBar();
    }
    if (state != HIDDEN) {
        std::string version = "v";
        version += HexVersion::getOwnVersionString();
        DebugTextDrawer::drawOutlinedText2dRightAligned(version, {static_cast<float>(maxX - 10), 15.0f}, 0, TEXT_WHITE);
    }
}

void TitleMenu::drawTitleButton(DebugButton* button, const std::string& label, double scale) {
    const bool hovered = button->isSelected();
    // A hovered label grows slightly as well as changing colour, for instance from a scale of 3.0
    // to 3.1. The text is drawn at the origin, so it grows around the button's centre.
    const double shownScale = hovered ? scale + 0.1 : scale;
    glPushMatrix();
    glTranslated(button->getPos().x, button->getPos().y, 0);
    glScaled(shownScale, shownScale, 1);
    DebugTextDrawer::drawOutlinedText2d(label, {0, 0}, 0, hovered ? TEXT_ORANGE : TEXT_WHITE, DebugTextDrawer::CENTER);
    glPopMatrix();
}

void TitleMenu::drawLoadingBar() {
    const double W = maxX - minX;
    const double H = maxY - minY;
    const double x0 = 2 * W * 0.1;
    const double x1 = 8 * W * 0.1;
    const double y0 = 4 * H * 0.1 - H / 72;
    const double y1 = 4 * H * 0.1 + H / 72;
    // The bar runs from 20% to 80% of the width: at 1000 pixels and a progress of 0.25 the fill
    // reaches from 200 to 350, while the outline goes on to 800.
    const double filled = x0 + (x1 - x0) * loadingProgress;
    glColor3f(TEXT_ORANGE[0], TEXT_ORANGE[1], TEXT_ORANGE[2]);
    glBegin(GL_QUADS);
    glVertex2f(static_cast<float>(x0), static_cast<float>(y0));
    glVertex2f(static_cast<float>(filled), static_cast<float>(y0));
    glVertex2f(static_cast<float>(filled), static_cast<float>(y1));
    glVertex2f(static_cast<float>(x0), static_cast<float>(y1));
    glEnd();
    glColor3f(1, 1, 1);
    glLineWidth(2);
    glBegin(GL_LINE_LOOP);
    glVertex2f(static_cast<float>(x0), static_cast<float>(y0));
    glVertex2f(static_cast<float>(x1), static_cast<float>(y0));
    glVertex2f(static_cast<float>(x1), static_cast<float>(y1));
    glVertex2f(static_cast<float>(x0), static_cast<float>(y1));
    glEnd();
    if (!loadingText.empty()) {
        DebugTextDrawer::drawOutlinedText2d(loadingText,
                                            {static_cast<float>(W * 0.5), static_cast<float>(y0 - H * 0.033333335)}, 0,
                                            TEXT_WHITE, DebugTextDrawer::CENTER);
    }
}

void TitleMenu::fillHexagon() {
    // A fan from the first corner covers the whole shape because a hexagon is convex. It uses
    // whatever colour and matrix are current, so the caller sets both first.
    glBegin(GL_TRIANGLE_FAN);
    for (const HexDraw::vec2d& point : HexDraw::HEX_POINTS) glVertex3d(point.x, point.y, 0);
    glEnd();
}

void TitleMenu::drawTitleTextButton(DebugButton* button, HexCoord2d cell, HexDraw::vec2d origin) {
    glPushMatrix();
    glTranslated(button->getPos().x, button->getPos().y, 0);
    glLineWidth(3);
    // The corner points are those of a unit hexagon, so this scale and the translation above place
    // both the fill and the outline drawn below.
    glScaled(button->getSize().x, button->getSize().y, 1);
    // Lets the cells be painted in drawing order whatever the depth buffer holds. Popping the
    // matrix does not undo it, so GL_LESS, the OpenGL default, is set again at the end.
    glDepthFunc(GL_ALWAYS);
    if (button->isSelected()) {
        glColor3f(0.05f, 0.35f, 0.05f);
    } else {
        glColor3f(0.0f, 0.34f, 0.0f);
    }
    fillHexagon();
    glColor3f(0.05f, 0.45f, 0.05f);
    drawHexagon(cell, origin);
    glDepthFunc(GL_LESS);
    glPopMatrix();
}

void TitleMenu::drawHexagon(HexCoord2d cell, HexDraw::vec2d origin) {
    // Corner k and k + 1 bound edge k + 1; corners 5 and 0 bound edge 0.
    for (int edge : outlineEdges(cell, origin)) {
        // Edge 3, for example, runs from corner 2 to corner 3. Edges shared with a cell of the
        // same letter are missing from the list, so the cells of a letter read as one outlined
        // shape.
        const HexDraw::vec2d& a = HexDraw::HEX_POINTS[static_cast<size_t>(edge == 0 ? 5 : edge - 1)];
        const HexDraw::vec2d& b = HexDraw::HEX_POINTS[static_cast<size_t>(edge == 0 ? 0 : edge)];
        glBegin(GL_LINES);
        glVertex3d(a.x, a.y, 1);
        glVertex3d(b.x, b.y, 1);
        glEnd();
        glBegin(GL_POINTS);
        glVertex3d(a.x, a.y, 1);
        glVertex3d(b.x, b.y, 1);
        glEnd();
    }
}
