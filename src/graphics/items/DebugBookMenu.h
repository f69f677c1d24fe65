// The "Book" window that a book-reading ability opens: one page of the book
// at a time, word-wrapped to the window's width, with "< Prev" and "Next >"
// buttons and a page counter along the bottom edge. The pages are the fixed
// texts of the book's ability type, copied once when the window opens; the
// window sends nothing. The book window handler owns it; the window places
// itself at the centre of the screen.
//
// Main thread only; drawing needs the GL context current.
#pragma once

#include "graphics/interface/DebugMovableMenu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DebugInterface;
class EventSubscription;
class HexEvent;
class HexWorld;

class DebugBookMenu : public DebugMovableMenu {
public:
    static constexpr int32_t WIDTH = 300;
    static constexpr int32_t HEIGHT = 330;
    static constexpr double LINE_SPACING = 21;

    DebugBookMenu(HexWorld* world, DebugInterface* interface, uint64_t abilityId);
    ~DebugBookMenu() override;

    // The pages of a book ability type; none when the type is not a book.
    static std::vector<std::string> readPages(HexWorld* world, uint64_t abilityId);
    // The lines of a page filled greedily to the available width: paragraphs
    // at '\n', words at blanks (runs of blanks make no empty words), a line
    // broken before a word that would make it wider than the width. A word
    // wider than the width stands alone; paragraphs without words add no line.
    static std::vector<std::string> wrapPage(const std::string& text, float availableWidth,
                                             const std::function<float(const std::string&)>& drawnWidth);

    void drawMenuContent() override;
    std::string getName() override { return "Book"; }
    bool hasSelection() const override { return isMouseOnPrevButton() || isMouseOnNextButton(); }

    bool isMouseOnPrevButton() const;
    bool isMouseOnNextButton() const;
    void processMouseMoveEvent(HexEvent* event);
    void processInputActionEvent(HexEvent* event);

    int32_t getPageIndex() const { return pageIndex; }
    const std::vector<std::string>& getPages() const { return pages; }
    // The available line width of the page text, pixels.
    float getAvailableWidth() const;
    // The lines of the page shown now, as drawn.
    std::vector<std::string> getPageLines() const;

private:
    void drawPageText();
    void drawNavButtons();

    uint64_t abilityId;              // the book ability that opened the window
    std::vector<std::string> pages;  // UTF-8 texts in book order
    int32_t pageIndex = 0;           // the page shown, from 0
    double mouseX = 0;               // last pointer position
    double mouseY = 0;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
