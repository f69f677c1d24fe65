// The small "Rename" window in which the player names a creature that the
// controlled creature commands: a one-line text field with the creature's
// current name (at most 24 code points typed), "OK" and "Cancel". Confirming
// (OK, or the chat key) sends RENAME_CREATURE_REQUEST_EVENT with the text as
// typed; the server cleans the name and decides whether the rename stands.
// While open the window holds the keyboard's text focus and gives it back
// when destroyed. It asks to close when confirmed or cancelled, when the
// target dies or gets another master, or when another text input takes the
// focus. The rename window handler owns it.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/DebugMovableMenu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;
class TextField;

class DebugRenameMenu : public DebugMovableMenu {
public:
    static constexpr int32_t WIDTH = 320;
    static constexpr int32_t HEIGHT = 100;
    static constexpr uint64_t MAX_NAME_LENGTH = 24; // code points

    DebugRenameMenu(HexWorld* world, DebugInterface* interface, uint64_t creatureId, uint64_t targetId);
    ~DebugRenameMenu() override;

    using DebugMovableMenu::setBorders;
    void setBorders(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY) override;
    void drawMenuContent() override;
    std::string getName() override { return "Rename"; }
    bool hasSelection() const override;

    HexDraw::vec2d getConfirmButtonCenter() const;
    HexDraw::vec2d getCancelButtonCenter() const;
    bool isMouseOnButton(HexDraw::vec2d buttonCenter) const;
    // Sends the request with the text as it stands and asks to close.
    void confirm();

    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);
    void processTextInputFocusEvent(HexEvent* event);
    void processMasterChangedEvent(HexEvent* event);
    void processDeathEvent(HexEvent* event);

    TextField& getTextField() { return *textField; }
    uint64_t getTargetId() const { return targetId; }

private:
    void drawButton(const std::string& text, HexDraw::vec2d buttonCenter);

    uint64_t creatureId; // the renaming (controlled) creature
    uint64_t targetId;   // the creature to be renamed
    double mouseX = 0;   // last pointer position
    double mouseY = 0;
    std::unique_ptr<TextField> textField;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
