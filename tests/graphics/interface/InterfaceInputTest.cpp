// The windows driven through the game window's own input callbacks, as a
// player drives them: the window input handler turns cursor, button, key and
// character callbacks into the events the windows read. No drawing, so the
// tests run without a display as well.
#include "client/InputHandler.h"
#include "graphics/interface/DebugMovableMenu.h"
#include "graphics/interface/InterfaceFixture.h"
#include "graphics/interface/TextField.h"
#include "graphics/window/TestWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>

namespace {

// Replaces the fixture's direct event posting with calls to the callbacks of a window shared
// between tests. The helpers drain the bus after each input, so its effect can be checked at once.
class InterfaceInputTest : public InterfaceFixture {
protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        // The input library is a single shared instance, so bindings left by another test are
        // dropped before the defaults are loaded.
        HexInputLibrary::getInstance()->clearBindings();
        HexInputLibrary::getInstance()->loadDefaults();
        window = test_window::sharedWindow();
        input = std::make_unique<InputHandler>(window);
    }
    void TearDown() override {
        input.reset();
        // The window outlives the test, so callbacks belonging to the handler just destroyed must
        // not stay on it.
        test_window::clearCallbacks(window);
        InterfaceFixture::TearDown();
    }
    // The pointer at (x, y) of interface space, which counts y from the bottom.
    void pointer(int32_t x, int32_t y) {
        // Window coordinates count y from the top, so the helper turns it over: a y of 15 goes in
        // as the window height minus 15.
        window->cursorPosCallback(x, static_cast<double>(window->getWindowHeight()) - y);
        drain();
    }
    void button(int action) {
        window->mouseButtonCallback(GLFW_MOUSE_BUTTON_LEFT, action, 0);
        drain();
    }
    // Press and release go out in one drain, so no key stays held for the next step.
    void key(int code) {
        window->keyCallback(code, 0, GLFW_PRESS, 0);
        window->keyCallback(code, 0, GLFW_RELEASE, 0);
        drain();
    }

    WindowHandler* window = nullptr;
    std::unique_ptr<InputHandler> input;
};

TEST_F(InterfaceInputTest, TheFrontWindowIsDraggedWithTheMouseAndSnapped) {
    // The fixture's 1920 × 1080 is replaced by the real window size, so that the texel grid and
    // the turned-over y match the pointer positions.
    interface->setSize(window->getWindowWidth(), window->getWindowHeight(), window->getWindowWidth(),
                       window->getWindowHeight());
    std::vector<DebugMovableMenu*> menus;
    for (int32_t offset : {0, 50}) {
        auto menu = std::make_unique<DebugMovableMenu>(nullptr, interface.get(), true, true);
        menu->setBorders(100 + offset, 300 + offset, 100 + offset, 300 + offset);
        menus.push_back(menu.get());
        interface->getMenus().push_back(std::move(menu));
    }
    pointer(200, 200); // over both: the front one (first in the list) takes the focus
    EXPECT_TRUE(menus[0]->isFocused());
    EXPECT_FALSE(menus[1]->isFocused());
    button(GLFW_PRESS);
    // 60 px right and 30 px up from the press, so the front window goes from 100, 100 to 160, 130.
    pointer(260, 230);
    EXPECT_EQ(menus[0]->getMinX(), 160);
    EXPECT_EQ(menus[0]->getMinY(), 130);
    EXPECT_EQ(menus[1]->getMinX(), 150) << "the window behind stays";
    button(GLFW_RELEASE);
    const double t = texel();
    // Follows the window's own rounding: nearest grid line, then single precision, then the
    // fraction cut off. The texel depends on the window width, so the result is computed here.
    EXPECT_EQ(menus[0]->getMinX(), static_cast<int32_t>(static_cast<float>(t * std::round(160 / t))));
    EXPECT_EQ(menus[0]->getMaxX() - menus[0]->getMinX(), 200);
}

TEST_F(InterfaceInputTest, ATextFieldTakesTypedCharactersAndEditingKeys) {
    // The field is not part of any window; it takes its input straight from the event bus and
    // needs a click inside its borders to get the keyboard.
    TextField field("", true);
    field.setBorders(0, 200, 0, 30);
    pointer(50, 15);
    button(GLFW_PRESS);
    button(GLFW_RELEASE);
    ASSERT_TRUE(field.hasTextFocus());
    for (unsigned int c : {0x48u, 0xE9u, 0x1F600u, 0x21u}) window->characterCallback(c); // Hé😀!
    drain();
    EXPECT_EQ(field.getText(), "H\xC3\xA9\xF0\x9F\x98\x80!");
    // The caret moves to just before the exclamation mark, so the backspace takes the emoji, all
    // four bytes of it. Home and Delete then take the H from the front.
    key(GLFW_KEY_LEFT);
    key(GLFW_KEY_BACKSPACE);
    EXPECT_EQ(field.getText(), "H\xC3\xA9!") << "the four-byte character goes whole";
    key(GLFW_KEY_HOME);
    key(GLFW_KEY_DELETE);
    EXPECT_EQ(field.getText(), "\xC3\xA9!");
}

TEST_F(InterfaceInputTest, PastedTextKeepsTheFieldsLimitsAndWholeCharacters) {
    REQUIRE_TEST_WINDOW(); // the clipboard needs the display
    TextField name("", true);
    name.setBorders(0, 200, 0, 30);
    name.setMaxLength(5);
    TextField number("", true);
    number.setBorders(0, 200, 100, 130);
    number.setNumericOnly(true);
    number.setMaxLength(4);
    // Hides the fixture's helper of the same name, which posts characters directly. This one goes
    // through the system clipboard and Ctrl+V, so the handler's own paste path is covered.
    const auto paste = [this](const char* text) {
        glfwSetClipboardString(window->getGlfwWindow(), text);
        window->keyCallback(GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
        window->keyCallback(GLFW_KEY_V, 0, GLFW_RELEASE, GLFW_MOD_CONTROL);
        drain();
    };
    pointer(50, 15);
    button(GLFW_PRESS);
    button(GLFW_RELEASE);
    // The limit counts characters, not bytes: the five that are kept take six bytes, as the
    // accented one needs two.
    paste("h\xC3\xA9llo w\xC3\xB6rld");
    EXPECT_EQ(name.getText(), "h\xC3\xA9llo") << "five code points, the two-byte one whole";
    pointer(50, 115);
    button(GLFW_PRESS);
    button(GLFW_RELEASE);
    // The literal is split because a hex escape runs on over every hex digit that follows;
    // unsplit, the 4 and 5 would become part of the escape.
    paste("12a3\xC3\xA9"
          "45");
    // Refused characters do not use up the length: the letter and the accented character are
    // skipped, 1, 2, 3 and 4 fill the four places, and the 5 no longer fits. Counting before
    // filtering would give 123.
    EXPECT_EQ(number.getText(), "1234");
    EXPECT_EQ(name.getText(), "h\xC3\xA9llo") << "the field without the keyboard takes nothing";
    // The clipboard belongs to the whole desktop and outlives the test, so the pasted text is not
    // left in it.
    glfwSetClipboardString(window->getGlfwWindow(), "");
}

} // namespace
