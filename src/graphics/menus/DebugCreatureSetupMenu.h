// The character creation window. It opens when this process controls no
// creature and the server asks it to set one up (CREATURE_SETUP_REQUEST_EVENT):
// the player types a name (a random one is offered), steps through the body
// and hair sprites with arrow buttons, picks six colours from colour pickers
// and watches the result in a preview. "Create" posts the creation request;
// when control of the new creature arrives, the window sends the chosen body
// and hair with the chosen colours as two customisation requests and closes.
//
// One per interface, outside the interface manager's window list: the
// manager builds it once, hands it each new world and its area (the screen's
// centre, half its width by three quarters of its height) and draws it after
// the title screen. It takes its input from the event bus itself. Its
// elements exist only while it is open.
//
// On a server with a window only its own player's events (connection 0)
// open, close or customise through this window: a remote player's set-up or
// new creature never takes the local player's choices.
//
// Empty data are met without a fault: no body sprites, a body without hairs
// or no names leave the choice empty (sprite 0, an empty name) instead of
// dividing by the count.
//
// Main thread only; draw and opening need the GL context current.
#pragma once

#include "graphics/Color.h"
#include "graphics/interface/DebugInterfaceMenuI.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ColorPaletteMenu;
class DebugButton;
class EventSubscription;
class HexEvent;
class HexWorld;
class PlayerPreviewMenu;
class TextField;

class DebugCreatureSetupMenu : public DebugInterfaceMenuI {
public:
    DebugCreatureSetupMenu(int argc, char** argv, HexWorld* world);
    ~DebugCreatureSetupMenu() override;

    void setWorld(HexWorld* newWorld) { world = newWorld; }
    // Stores the area and, while open, rebuilds the elements in it.
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    void setBorders(HexDraw::vec2d center, HexDraw::vec2d size) override;
    void draw() override;
    bool checkFocus(HexDraw::vec2d point) override;

    void setActive(bool value);
    bool isActive() const { return active; }
    // Opens while the world's controlled creature is 0, closes otherwise.
    void updateState();
    void createElements();
    void loadPlayerGraphics();
    void loadHairGraphics();
    // The chosen colours, each followed by its shadow: 12 colours.
    std::vector<Color> getPlayerPalette() const;
    void updatePalettes();
    void updateHair();
    void executeAction(const std::string& action);

    void processCreatureSetupEvent(HexEvent* event);
    void processCreatureControlEvent(HexEvent* event);
    void processNewConnectionEvent(HexEvent* event);
    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);

    uint64_t getConnectionId() const { return connectionId; }
    int getBodyIndex() const { return bodyIndex; }
    int getHairIndex() const { return hairIndex; }
    const std::vector<uint64_t>& getPlayerSprites() const { return playerSprites; }
    // The chosen body and hair sprite ids; 0 when the lists are empty.
    uint64_t getBodySprite() const;
    uint64_t getHairSprite() const;
    PlayerPreviewMenu* getPreview() const { return preview.get(); }
    TextField* getTextField(const std::string& key) const;
    DebugButton* getButton(const std::string& key) const;
    ColorPaletteMenu* getPalette(const std::string& key) const;
    const std::map<std::string, std::unique_ptr<DebugButton>>& getButtons() const { return buttons; }

private:
    // On a server, set-up and control events of connections other than its
    // own player's (0) are remote players' and leave this window alone.
    bool concernsOtherPlayer(HexEvent* event) const;
    const std::vector<uint64_t>& currentHairs();
    void drawButton(DebugButton* button, const std::string& text, double scale);
    void drawSpriteButton(DebugButton* button, uint64_t sprite);

    int argc;   // the command line, to find the profile file
    char** argv;
    bool active = false;
    uint64_t connectionId = 0;   // to which the creation request is addressed
    bool selectPressed = false;  // SELECT is held down
    std::vector<uint64_t> playerSprites;                  // body sprite ids, in list order
    int bodyIndex = 0;
    std::map<uint64_t, std::vector<uint64_t>> hairSprites; // body sprite id -> hair sprite ids
    int hairIndex = 0;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
    std::unique_ptr<PlayerPreviewMenu> preview;
    std::map<std::string, std::unique_ptr<DebugButton>> buttons;
    std::map<std::string, std::unique_ptr<TextField>> textFields;
    std::map<std::string, std::unique_ptr<ColorPaletteMenu>> palettes;
};
