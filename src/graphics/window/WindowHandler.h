// The one application window and its OpenGL context (GLFW 3, entry points
// loaded by GLEW). It turns GLFW's per-window input notifications into six
// replaceable callbacks (key, character, cursor position, mouse button,
// scroll and framebuffer resize), keeps the window and framebuffer sizes,
// switches between four standard cursors and one custom cursor, sets the
// window icons, and answers whether the user asked to close the window. The
// world manager opens it when graphics are enabled, polls it once per tick,
// swaps its buffers once per frame and asks it for close requests; the window
// input handler registers the input callbacks.
//
// A window that cannot be opened (no display, no OpenGL) prints its reason
// and leaves the handler without a window (isOpen() false); nothing is
// thrown, and the window operations then do nothing.
//
// Threads: main thread only. Every GL call of the program runs on the main
// thread with this window's context current; the callbacks run inside
// handleInputs. This header names no window library, so that it stays light.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct GLFWwindow;
struct GLFWcursor;

class WindowHandler {
public:
    // One icon image: 4 bytes a pixel (red, green, blue, alpha), rows from the top.
    struct Icon {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint8_t> pixels;
    };

    // Standard cursors, by index.
    enum CursorType : int32_t {
        ARROW_CURSOR = 0,
        CROSSHAIR_CURSOR = 1,
        HORIZONTAL_RESIZE_CURSOR = 2,
        VERTICAL_RESIZE_CURSOR = 3,
    };

    using KeyCallback = std::function<void(int key, int scancode, int action, int mods)>;
    using CharacterCallback = std::function<void(unsigned int codePoint)>;
    using CursorPosCallback = std::function<void(double x, double y)>;
    using MouseButtonCallback = std::function<void(int button, int action, int mods)>;
    using ScrollCallback = std::function<void(double xOffset, double yOffset)>;
    using ResizeCallback =
        std::function<void(int windowWidth, int windowHeight, int frameBufferWidth, int frameBufferHeight)>;

    // Opens a window of the size (screen coordinates) with the title and
    // makes its context current.
    WindowHandler(unsigned width, unsigned height, const std::string& title);
    virtual ~WindowHandler();
    WindowHandler(const WindowHandler&) = delete;
    WindowHandler& operator=(const WindowHandler&) = delete;

    // Whether a usable window (with its context and GL entry points) exists.
    bool isOpen() const { return window != nullptr; }

    uint32_t getWindowWidth() const { return windowWidth; }
    uint32_t getWindowHeight() const { return windowHeight; }
    int32_t getFrameBufferWidth() const { return frameBufferWidth; }
    int32_t getFrameBufferHeight() const { return frameBufferHeight; }

    void swapBuffers();
    // Polls the pending window events once; the callbacks run inside.
    void handleInputs();
    // The user asked to close the window.
    bool hasCloseRequest() const;

    // Shows the standard cursor of the index; a negative index, one past the
    // last cursor or the one already current is ignored.
    void setCursorType(int32_t type);
    int32_t getCursorType() const { return cursorType; }
    // Replaces the custom cursor by one made from the pixels (icon layout),
    // its hot spot at the image centre; no pixels: back to the standard cursor.
    void setCustomCursor(const unsigned char* pixels, unsigned width, unsigned height);
    bool hasCustomCursor() const { return customCursor != nullptr; }
    // The window's icon set, in order (the system picks the size it needs);
    // an empty list restores the default icon.
    void setIcons(const std::vector<Icon>& icons);

    // Each replaces the callback of its kind.
    void registerKeyCallback(KeyCallback callback);
    void registerCharacterCallback(CharacterCallback callback);
    void registerCursorPosCallback(CursorPosCallback callback);
    void registerMouseButtonCallback(MouseButtonCallback callback);
    void registerScrollCallback(ScrollCallback callback);
    void registerResizeCallback(ResizeCallback callback);

    // What the window does with each notification: forwards it to the
    // registered callback. Public so that a test can inject input as the
    // window would deliver it.
    // The key goes on unchanged; Control+V (pressed, not repeated) then
    // pastes the clipboard text, byte by byte, into the character callback.
    void keyCallback(int key, int scancode, int action, int mods);
    void characterCallback(unsigned int codePoint);
    // y is turned to count upwards from the window's bottom edge.
    void cursorPosCallback(double x, double y);
    void mouseButtonCallback(int button, int action, int mods);
    void scrollCallback(double xOffset, double yOffset);
    // A framebuffer size change: both sizes are stored, then handed on.
    void windowSizeCallback(int width, int height);

    // The GLFW window, for the few sources that call GLFW themselves (and
    // tests); null when none was opened.
    GLFWwindow* getGlfwWindow() const { return window; }

private:
    static void error_callback(int error, const char* description);
    static void staticKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void staticCharacterCallback(GLFWwindow* window, unsigned int codePoint);
    static void staticCursorPosCallback(GLFWwindow* window, double x, double y);
    static void staticMouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
    static void staticScrollCallback(GLFWwindow* window, double xOffset, double yOffset);
    static void staticWindowSizeCallback(GLFWwindow* window, int width, int height);
    // Reads the window size from GLFW into windowWidth and windowHeight.
    void readWindowSize();

    GLFWwindow* window = nullptr;         // none when opening failed
    uint32_t windowWidth = 0;             // screen coordinates
    uint32_t windowHeight = 0;
    int32_t frameBufferWidth = 0;         // pixels
    int32_t frameBufferHeight = 0;
    int32_t cursorType = ARROW_CURSOR;    // index of the current standard cursor
    std::vector<GLFWcursor*> cursors;     // the standard cursors, owned
    GLFWcursor* customCursor = nullptr;   // owned; none at start
    KeyCallback onKey;
    CharacterCallback onCharacter;
    CursorPosCallback onCursorPos;
    MouseButtonCallback onMouseButton;
    ScrollCallback onScroll;
    ResizeCallback onResize;
};
