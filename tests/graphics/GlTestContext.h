// A small hidden GLFW window with a stencil buffer and a current OpenGL
// context, for tests that draw and read the pixels back. Tests that need it
// start with GL_TEST_CONTEXT(name, width, height), which skips the test when
// no display is set or no context can be made. The projection maps window
// pixels one to one, y upwards, origin at the bottom left.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

class GlTestContext {
public:
    using Rgba = std::array<uint8_t, 4>;

    GlTestContext(int width, int height) : width(width), height(height) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            problem = "DISPLAY is not set; no window to draw in";
            return;
        }
        // GLFW is initialised once per process and left running: later tests reuse it.
        static const bool initialised = glfwInit() == GLFW_TRUE;
        if (!initialised) {
            problem = "GLFW cannot start on this display";
            return;
        }
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_STENCIL_BITS, 8);
        glfwWindowHint(GLFW_DEPTH_BITS, 24);
        window = glfwCreateWindow(width, height, "quillmarsh test", nullptr, nullptr);
        if (window == nullptr) {
            problem = "no OpenGL window could be made";
            return;
        }
        glfwMakeContextCurrent(window);
        glewExperimental = GL_TRUE;
        if (glewInit() != GLEW_OK) {
            problem = "GLEW cannot load the OpenGL entry points";
            return;
        }
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -200, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        clear(0, 0, 0);
    }
    ~GlTestContext() {
        if (window != nullptr) {
            glfwMakeContextCurrent(nullptr);
            glfwDestroyWindow(window);
        }
    }
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    // Empty when the context is usable, else why not.
    const std::string& skipReason() const { return problem; }

    void clear(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The pixel at (x, y), y counted from the bottom row.
    Rgba pixel(int x, int y) const {
        Rgba value{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, value.data());
        return value;
    }
    // All pixels, bottom row first.
    std::vector<Rgba> pixels() const {
        std::vector<Rgba> all(static_cast<size_t>(width) * height);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
        return all;
    }
    static bool rgbEquals(const Rgba& p, uint8_t r, uint8_t g, uint8_t b) {
        return p[0] == r && p[1] == g && p[2] == b;
    }

    const int width;
    const int height;

private:
    GLFWwindow* window = nullptr;
    std::string problem;
};

#define GL_TEST_CONTEXT(name, w, h)                                                                         \
    GlTestContext name(w, h);                                                                               \
    if (!name.skipReason().empty()) GTEST_SKIP() << name.skipReason()
