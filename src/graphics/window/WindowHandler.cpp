/*
 * Opens the window and its GL context, then relays GLFW's input notifications to registered
 * functions. A notification arrives in a static function, which finds the handler through the
 * window's user pointer and calls the matching member; that member adjusts the values where needed
 * and calls the registered function if there is one. The window member is set only when the whole
 * opening has succeeded, and the operations that need GLFW test it first. Setup order matters: the
 * context must be current before GLEW starts, and the user pointer is set before the callbacks
 * that read it.
 */
#include "graphics/window/WindowHandler.h"

#include "Diagnostics.h"
#include "HexUtf8.h"
#include "kinds/InputKinds.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <string_view>

// Key and button actions pass from the window into events unchanged.
static_assert(InputKinds::KEY_RELEASE == GLFW_RELEASE && InputKinds::KEY_PRESS == GLFW_PRESS &&
              InputKinds::KEY_REPEAT == GLFW_REPEAT);

namespace {

// The standard cursors in index order.
constexpr int STANDARD_CURSOR_SHAPES[] = {GLFW_ARROW_CURSOR, GLFW_CROSSHAIR_CURSOR, GLFW_HRESIZE_CURSOR,
                                          GLFW_VRESIZE_CURSOR};
// Must match the length of the list above, whose order must follow CursorType: setCursorType
// checks an index against this count and then uses it to pick from cursors.
constexpr int32_t STANDARD_CURSOR_COUNT = 4;

// Gives null once the destructor has cleared the pointer; the static callbacks then drop the
// notification.
WindowHandler* handlerOf(GLFWwindow* window) { return static_cast<WindowHandler*>(glfwGetWindowUserPointer(window)); }

} // namespace

// Each early return leaves window null, so isOpen() reports the failure. The sizes start as the
// requested ones, and the framebuffer size keeps that value until the first resize notification.
WindowHandler::WindowHandler(unsigned width, unsigned height, const std::string& title)
    : windowWidth(width), windowHeight(height), frameBufferWidth(static_cast<int32_t>(width)),
      frameBufferHeight(static_cast<int32_t>(height)) {
    // GLFW allows this call before glfwInit, and making it first lets errors during initialisation
    // be reported too.
    glfwSetErrorCallback(&WindowHandler::error_callback);
    // GLFW 3.3 chooses its platform when it is built (X11 here), so there is
    // no platform to pick for a desktop that offers both Wayland and X11.
    if (glfwInit() != GLFW_TRUE) {
        std::printf("Failed to initialize GLFW\n");
        std::fflush(stdout);
        return;
    }
    // Hints persist between window creations, so they are reset before the ones below are set.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_COCOA_RETINA_FRAMEBUFFER, GLFW_FALSE);
    // Tile masks clip drawing through the stencil buffer.
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    GLFWwindow* opened =
        glfwCreateWindow(static_cast<int>(width), static_cast<int>(height), title.c_str(), nullptr, nullptr);
    if (opened == nullptr) {
        std::printf("Failed to open GLFW window\n");
        std::fflush(stdout);
        return;
    }
    // GLEW looks up the GL entry points through the current context, so glewInit would fail
    // without this.
    glfwMakeContextCurrent(opened);
    const GLenum glewResult = glewInit();
    if (glewResult != GLEW_OK) {
        std::printf("Failed to initialize GLEW: %s\n", reinterpret_cast<const char*>(glewGetErrorString(glewResult)));
        std::printf("glew error code: %d\n", static_cast<int>(glewResult));
        std::fflush(stdout);
        // A window without its GL entry points is of no use to anyone.
        glfwDestroyWindow(opened);
        return;
    }
    window = opened;
    // Frames are paced by the main loop, not by the display's refresh.
    glfwSwapInterval(0);
    // The static callbacks reach this object through the user pointer, so it is in place before
    // they are installed.
    glfwSetWindowUserPointer(window, this);
    glfwSetKeyCallback(window, &WindowHandler::staticKeyCallback);
    glfwSetCharCallback(window, &WindowHandler::staticCharacterCallback);
    glfwSetCursorPosCallback(window, &WindowHandler::staticCursorPosCallback);
    glfwSetMouseButtonCallback(window, &WindowHandler::staticMouseButtonCallback);
    glfwSetScrollCallback(window, &WindowHandler::staticScrollCallback);
    glfwSetFramebufferSizeCallback(window, &WindowHandler::staticWindowSizeCallback);
    for (int shape : STANDARD_CURSOR_SHAPES) {
        // A cursor GLFW could not create is stored as null rather than skipped, which keeps
        // positions equal to CursorType values. Setting a null cursor shows the default arrow.
        cursors.push_back(glfwCreateStandardCursor(shape));
    }
    // The system may grant another size than the one requested, so the real one is read back.
    readWindowSize();
}

WindowHandler::~WindowHandler() {
    for (GLFWcursor* cursor : cursors) {
        if (cursor != nullptr) glfwDestroyCursor(cursor);
    }
    if (customCursor != nullptr) {
        glfwDestroyCursor(customCursor);
    }
    onResize = nullptr;
    onScroll = nullptr;
    onMouseButton = nullptr;
    onCursorPos = nullptr;
    onCharacter = nullptr;
    onKey = nullptr;
    // The window goes with its handler: left open, its notifications would
    // find a handler that no longer exists.
    if (window != nullptr) {
        // Cleared before the window is destroyed, so that a notification sent during the
        // destruction finds no handler.
        glfwSetWindowUserPointer(window, nullptr);
        glfwDestroyWindow(window);
    }
}

void WindowHandler::error_callback(int, const char* description) {
    DiagnosticLine("WindowHandler", "error_callback", 14) << "GLFW Error: " << description;
}

// Needs an open window; both callers make sure of that.
void WindowHandler::readWindowSize() {
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    windowWidth = static_cast<uint32_t>(width);
    windowHeight = static_cast<uint32_t>(height);
}

void WindowHandler::swapBuffers() {
    if (window != nullptr) glfwSwapBuffers(window);
}

void WindowHandler::handleInputs() {
    if (window != nullptr) glfwPollEvents();
}

bool WindowHandler::hasCloseRequest() const { return window != nullptr && glfwWindowShouldClose(window) == GLFW_TRUE; }

void WindowHandler::setCursorType(int32_t type) {
    if (type == cursorType || type < 0 || type >= STANDARD_CURSOR_COUNT) {
        return;
    }
    // The index is stored even without a window, so getCursorType still reports the chosen type.
    cursorType = type;
    if (window != nullptr && static_cast<size_t>(type) < cursors.size()) {
        glfwSetCursor(window, cursors[static_cast<size_t>(type)]);
    }
}

void WindowHandler::setCustomCursor(const unsigned char* pixels, unsigned width, unsigned height) {
    // The old custom cursor goes first in every case, also when there is no window or no new
    // image. GLFW puts a window back to the default arrow when its current cursor is destroyed, so
    // that arrow remains if creating the new one fails.
    if (customCursor != nullptr) {
        glfwDestroyCursor(customCursor);
        customCursor = nullptr;
    }
    if (window == nullptr) {
        return;
    }
    if (pixels == nullptr) {
        // With the custom cursor gone, the standard cursor last chosen has to be set again
        // explicitly.
        if (static_cast<size_t>(cursorType) < cursors.size()) {
            glfwSetCursor(window, cursors[static_cast<size_t>(cursorType)]);
        }
        return;
    }
    GLFWimage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    // GLFW only reads the pixels.
    image.pixels = const_cast<unsigned char*>(pixels);
    // The hot spot is halved in whole pixels: a 32 x 32 image has it at (16, 16), and so does a 33
    // x 33 one. GLFW copies the image, so the caller may release the pixels afterwards.
    customCursor = glfwCreateCursor(&image, static_cast<int>(width / 2), static_cast<int>(height / 2));
    if (customCursor != nullptr) {
        glfwSetCursor(window, customCursor);
    }
}

void WindowHandler::setIcons(const std::vector<Icon>& icons) {
    if (window == nullptr) {
        return;
    }
    // These entries only point into the pixels of icons, which must stay unchanged until
    // glfwSetWindowIcon has copied them.
    std::vector<GLFWimage> images;
    for (const Icon& icon : icons) {
        // An image that could not be read has no pixels; GLFW must not read past them.
        const size_t expected = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4;
        // A 16 x 16 icon must carry exactly 1024 bytes. An icon that does not match is left out
        // and the others are still used.
        if (icon.width <= 0 || icon.height <= 0 || icon.pixels.size() != expected) {
            continue;
        }
        GLFWimage image;
        image.width = icon.width;
        image.height = icon.height;
        image.pixels = const_cast<unsigned char*>(icon.pixels.data());
        images.push_back(image);
    }
    // If every icon was left out, this passes a count of 0, which restores the default icon just
    // as an empty list does.
    glfwSetWindowIcon(window, static_cast<int>(images.size()), images.empty() ? nullptr : images.data());
}

// Registering an empty function turns a kind of notification off, because the forwarding members
// test for one before calling.
void WindowHandler::registerKeyCallback(KeyCallback callback) { onKey = std::move(callback); }
void WindowHandler::registerCharacterCallback(CharacterCallback callback) { onCharacter = std::move(callback); }
void WindowHandler::registerCursorPosCallback(CursorPosCallback callback) { onCursorPos = std::move(callback); }
void WindowHandler::registerMouseButtonCallback(MouseButtonCallback callback) { onMouseButton = std::move(callback); }
void WindowHandler::registerScrollCallback(ScrollCallback callback) { onScroll = std::move(callback); }
void WindowHandler::registerResizeCallback(ResizeCallback callback) { onResize = std::move(callback); }

// The key handler runs before the paste, so whatever it changes, including the character callback,
// is already in effect when the text is delivered.
void WindowHandler::keyCallback(int key, int scancode, int action, int mods) {
    if (onKey) {
        onKey(key, scancode, action, mods);
    }
    // Control+V pastes into whatever takes characters (a text field). The
    // text arrives as code points, as typed characters do.
    if (key == GLFW_KEY_V && action == GLFW_PRESS && (mods & GLFW_MOD_CONTROL) != 0 && onCharacter &&
        window != nullptr) {
        const char* clipboard = glfwGetClipboardString(window);
        // GLFW returns null when the clipboard holds nothing it can give as text; nothing is
        // pasted then.
        if (clipboard != nullptr) {
            for (uint32_t codePoint : HexUtf8::decode(std::string_view(clipboard))) {
                onCharacter(codePoint);
            }
        }
    }
}

void WindowHandler::characterCallback(unsigned int codePoint) {
    if (onCharacter) onCharacter(codePoint);
}

// GLFW counts y downwards from the top edge. In a window 600 high, y = 580 becomes 20. The window
// height is used rather than the framebuffer height because cursor positions are in screen
// coordinates.
void WindowHandler::cursorPosCallback(double x, double y) {
    if (onCursorPos) onCursorPos(x, static_cast<double>(windowHeight) - y);
}

void WindowHandler::mouseButtonCallback(int button, int action, int mods) {
    if (onMouseButton) onMouseButton(button, action, mods);
}

void WindowHandler::scrollCallback(double xOffset, double yOffset) {
    if (onScroll) onScroll(xOffset, yOffset);
}

// The arguments are the framebuffer size in pixels, so the window size, which may differ, is read
// separately. Everything is stored before onResize runs, and the getters already give the new
// sizes inside it. Without a window the last known window size is passed on.
void WindowHandler::windowSizeCallback(int width, int height) {
    frameBufferWidth = width;
    frameBufferHeight = height;
    if (window != nullptr) {
        readWindowSize();
    }
    if (onResize) {
        onResize(static_cast<int>(windowWidth), static_cast<int>(windowHeight), width, height);
    }
}

// GLFW takes plain function pointers, which cannot carry an object, so each kind of notification
// has a static function like this one in front of its member.
void WindowHandler::staticKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods) {
    if (WindowHandler* handler = handlerOf(window)) handler->keyCallback(key, scancode, action, mods);
}

void WindowHandler::staticCharacterCallback(GLFWwindow* window, unsigned int codePoint) {
    if (WindowHandler* handler = handlerOf(window)) handler->characterCallback(codePoint);
}

void WindowHandler::staticCursorPosCallback(GLFWwindow* window, double x, double y) {
    if (WindowHandler* handler = handlerOf(window)) handler->cursorPosCallback(x, y);
}

void WindowHandler::staticMouseButtonCallback(GLFWwindow* window, int button, int action, int mods) {
    if (WindowHandler* handler = handlerOf(window)) handler->mouseButtonCallback(button, action, mods);
}

void WindowHandler::staticScrollCallback(GLFWwindow* window, double xOffset, double yOffset) {
    if (WindowHandler* handler = handlerOf(window)) handler->scrollCallback(xOffset, yOffset);
}

// Installed as the framebuffer size callback, so width and height are pixels despite the name.
void WindowHandler::staticWindowSizeCallback(GLFWwindow* window, int width, int height) {
    if (WindowHandler* handler = handlerOf(window)) handler->windowSizeCallback(width, height);
}
