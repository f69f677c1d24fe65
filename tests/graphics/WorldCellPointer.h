// The player's hand bringing the pointer onto a thing in the world of a
// windowed game hosted in the test process: the camera projects the world
// onto the screen, so the screen point of a cell is found by moving the
// pointer and reading the ground point the renderer picks under it. Main
// thread only.
#pragma once

#include "HexWorldManager.h"
#include "geometry/HexCoord.h"
#include "graphics/interface/DebugInterface.h"
#include "graphics/renderer/DebugDraw.h"
#include "graphics/renderer/IsoCamera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

struct WorldCellPointer {
    // POINTER_TO moves the pointer to an interface point (y growing upward)
    // and runs one frame; ONE_FRAME runs one more.
    WorldCellPointer(HexWorldManager& game, std::function<void(HexDraw::vec2d)> pointerTo,
                     std::function<void()> oneFrame)
        : manager(game), pointAt(std::move(pointerTo)), frame(std::move(oneFrame)) {}

    // Moves the pointer over the world until PICKED holds: a few Newton steps
    // bring the ground point under the pointer to the cell's centre (each
    // measuring how the ground point moves with the pointer there), then
    // widening rings around that point are tried. Each tried point gets a
    // frame after the pointer's move, so that the game has read it before
    // PICKED is asked.
    bool search(const HexCoord& cell, const std::function<bool()>& picked) {
        const HexDraw::vec2d size = manager.getInterface()->getSize();
        DebugDraw* renderer = manager.getRenderer();
        const auto xy = HexCoord2d(cell).toXY();
        target = {xy[0], xy[1]};
        visited.clear();
        const auto groundAt = [&](HexDraw::vec2d point) {
            pointAt(point);
            frame();
            const auto& w = renderer->getMouseWorldPos();
            return std::array<double, 3>{w[0], w[1], w[2]};
        };
        const auto clampToScreen = [&](HexDraw::vec2d point) {
            return HexDraw::vec2d{std::clamp(point.x, 5.0, size.x - 5), std::clamp(point.y, 5.0, size.y - 5)};
        };
        const double step = 15;
        estimate = {size.x / 2, size.y / 2};
        ground = {};
        for (int iteration = 0; iteration < 4; ++iteration) {
            ground[0] = groundAt(estimate);
            if (picked()) return true;
            ground[1] = groundAt({estimate.x + step, estimate.y});
            ground[2] = groundAt({estimate.x, estimate.y + step});
            const double a = (ground[1][0] - ground[0][0]) / step;
            const double c = (ground[1][1] - ground[0][1]) / step;
            const double b = (ground[2][0] - ground[0][0]) / step;
            const double d = (ground[2][1] - ground[0][1]) / step;
            // The cell's top seen through the pointer: the ground point at
            // the height the pointer's ray hit that lies on the same line of sight.
            const IsoCamera& camera = renderer->getCamera();
            const HexDraw::vec2d sight = camera.toIsoXYZ({xy[0], xy[1], static_cast<double>(cell.z)});
            const HexDraw::vec2d aim = camera.fromIsoXYZ(sight, static_cast<float>(ground[0][2]));
            const double tx = aim.x - ground[0][0];
            const double ty = aim.y - ground[0][1];
            const double det = a * d - b * c;
            if (std::abs(det) < 1e-9) break;
            HexDraw::vec2d move{(d * tx - b * ty) / det, (-c * tx + a * ty) / det};
            const double length = std::hypot(move.x, move.y);
            if (length > 250) move = {move.x * 250 / length, move.y * 250 / length};
            estimate = clampToScreen({estimate.x + move.x, estimate.y + move.y});
            if (length < 3) break;
        }
        for (int ring = 0; ring <= 3; ++ring) {
            const int r = ring * 9;
            for (int dx = -r; dx <= r; dx += 9) {
                for (int dy = -r; dy <= r; dy += 9) {
                    if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                    pointAt(clampToScreen({estimate.x + dx, estimate.y + dy}));
                    frame();
                    if (picked()) return true;
                    if (ring <= 1) visited += renderer->getMouseCell().toStr() + " ";
                }
            }
        }
        return false;
    }

    HexWorldManager& manager;
    std::function<void(HexDraw::vec2d)> pointAt;
    std::function<void()> frame;

    // What the last search saw, for the report of a failed one: the ground
    // points of its last Newton step, the cell's centre, where the rings
    // were centred and the cells under the inner rings' points.
    std::array<std::array<double, 3>, 3> ground{};
    HexDraw::vec2d target{};
    HexDraw::vec2d estimate{};
    std::string visited;
};
