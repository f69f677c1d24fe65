// The title screen: where a player creates, loads or joins a world before any
// world runs, and which shows the progress of starting it or the reason it
// failed. A small state machine whose every state builds its own buttons and
// fields, destroyed and rebuilt whenever the state is set or the screen is
// resized. It starts a world only by posting NEW_GAME_REQUEST_EVENT,
// LOAD_GAME_REQUEST_EVENT or JOIN_GAME_REQUEST_EVENT; the world side reports
// progress and failure back through the interface manager, which owns the
// screen outside its window list, sizes it to the whole interface and draws it
// after the other windows. On its title page the game's name stands in large
// letters of hexagonal cells (the lettering), each cell a hover button.
//
// Main thread only; draw needs the GL context current.
#pragma once

#include "geometry/HexCoord.h"
#include "graphics/drawing/HexDraw.h"
#include "graphics/interface/DebugInterfaceMenuI.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DebugButton;
class EventSubscription;
class HexEvent;
class TextField;

class TitleMenu : public DebugInterfaceMenuI {
public:
    enum TitleMenuState : int32_t {
        TITLE = 0,
        CREATE_WORLD = 1,
        CREATING_WORLD = 2,
        LOAD_WORLD = 3,
        LOADING_WORLD = 4,
        JOIN_WORLD = 5,
        JOINING_WORLD = 6,
        WORLD_START_FAILED = 7,
        HIDDEN = 8,
    };
    // A letter origin: the pixel that the letter's cell (0, 0) is centred on,
    // ordered by x, then y.
    using LetterOrigin = std::pair<float, float>;

    static constexpr const char* DEFAULT_WORLD_NAME = "Quillmarsh World ";
    static constexpr int LAST_DEFAULT_WORLD_NUMBER = 9999;
    static constexpr int LOAD_LIST_ROWS = 10;
    static constexpr const char* TITLE_WORD = "QUILLMARSH";
    static constexpr const char* TITLE_CELL_PREFIX = "title_text_";

    // Starts hidden, without elements; seeds the shared pseudo-random
    // generator (srand) from the clock for the seed field and the character
    // creation window.
    TitleMenu(int argc, char** argv);
    ~TitleMenu() override;

    // Stores the area and rebuilds the current state's elements for it.
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    using DebugInterfaceMenuI::setBorders;
    void draw() override;
    // Hidden: false. Otherwise the point lies strictly inside (the whole screen).
    bool checkFocus(HexDraw::vec2d point) override;

    // The state transition: progress is reset when the state changes, and
    // every button and field is destroyed and the state's ones built.
    void updateState(TitleMenuState newState);
    // The fraction is limited to 0..1; the state does not change.
    void setLoadingProgress(double fraction, const std::string& text);
    // Shown the next time the failure state is entered. Its lines after the
    // first (a failed server's last output) stand under it, one row each.
    void setFailureMessage(const std::string& text);
    // Runs the action of a clicked button's key. A form whose field holds
    // what the world cannot take (a number outside its field's range, an
    // empty address to join) posts nothing, stays as typed and says which
    // field is wrong in FORM_ERROR_FIELD.
    void executeAction(const std::string& action);

    // The label under a form that says why it was refused; a reason wider
    // than the screen goes on in FORM_ERROR_FIELD "_1", "_2"...
    static constexpr const char* FORM_ERROR_FIELD = "form_error_field";
    // The reason under the form as it is shown, its rows joined by blanks;
    // empty when the form shows none.
    std::string getFormError() const;
    // The text cut into rows of at most columns code points, at blanks where
    // it can be (a longer word is cut inside); columns of 0 or less: one row.
    static std::vector<std::string> wrapText(const std::string& text, int32_t columns);

    // The default world name: "Quillmarsh World <i>" for the first i from 1
    // that names no saved world (i stops at 9999).
    static std::string defaultWorldName(const std::vector<std::string>& savedGames);

    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);
    void processMouseScrollEvent(HexEvent* event);

    TitleMenuState getState() const { return state; }
    int getListOffset() const { return listOffset; }
    double getLoadingProgress() const { return loadingProgress; }
    const std::string& getLoadingText() const { return loadingText; }
    const std::string& getFailureMessage() const { return failureMessage; }
    const std::map<std::string, std::unique_ptr<DebugButton>>& getButtons() const { return buttons; }
    const std::map<std::string, std::unique_ptr<TextField>>& getFields() const { return fields; }
    // The field or button of the key; null when the state has none.
    TextField* getField(const std::string& key) const;
    DebugButton* getButton(const std::string& key) const;
    const std::map<LetterOrigin, std::vector<HexCoord2d>>& getLetters() const { return letters; }

    // The letters' cells: calls emit once per cell of the letter's pattern,
    // always with the given origin; a character without a pattern emits
    // nothing. Also the advance (in column steps) of the letter's origin.
    static void makeLetter(const std::function<void(HexCoord2d, HexDraw::vec2d)>& emit, HexDraw::vec2d origin,
                           char letter);
    static int letterColumns(char letter);
    // The cell outline edges (0..5, by direction) that lie on its letter's
    // boundary: an edge facing a cell of the same letter is left open.
    std::vector<int> outlineEdges(HexCoord2d cell, HexDraw::vec2d origin) const;

private:
    void createTitleElements();
    void createCreateWorldElements();
    void createLoadWorldElements();
    void createJoinWorldElements();
    void createWorldStartFailedElements();
    void createStatusText(const std::string& text);
    void showFormError(const std::string& message);
    void createTitleText();

    void addTextButton(const std::string& key, const std::string& label, HexDraw::vec2d size, HexDraw::vec2d centre,
                       double scale);
    TextField* addLabel(const std::string& key, const std::string& text, int32_t minX, int32_t maxX, int32_t y);
    TextField* addEntry(const std::string& key, const std::string& text, bool numeric, int32_t minX, int32_t maxX,
                        int32_t y);

    void drawTitleButton(DebugButton* button, const std::string& label, double scale);
    void drawLoadingBar();
    void drawTitleTextButton(DebugButton* button, HexCoord2d cell, HexDraw::vec2d origin);
    void drawHexagon(HexCoord2d cell, HexDraw::vec2d origin);
    static void fillHexagon();

    int argc;    // the command line, to find the saved-games folder
    char** argv;
    TitleMenuState state = HIDDEN;
    int listOffset = 0;          // first saved world listed by the load form
    double loadingProgress = 0;  // 0..1
    std::string loadingText;     // under the loading bar
    std::string failureMessage;  // of the failure state
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::map<std::string, std::unique_ptr<DebugButton>> buttons; // key = action name
    std::map<std::string, std::unique_ptr<TextField>> fields;
    std::map<LetterOrigin, std::vector<HexCoord2d>> letters; // the title word's cells by letter
};
