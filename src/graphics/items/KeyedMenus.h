// The windows of one kind that a window handler holds, keyed by the id of
// the object each shows and always walked in ascending id: drawn in that
// order (the largest id on top), asked for the focus from the largest id
// down, their close requests collected before any is closed so that no walk
// meets a map that changed under it. The container, crafting, book and
// creature information handlers keep their windows in one.
//
// Main thread only.
#pragma once

#include "graphics/drawing/HexDraw.h"
#include "graphics/interface/DebugInterfaceMenuI.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

template <typename Menu>
class KeyedMenus {
public:
    bool contains(uint64_t key) const { return menus.count(key) != 0; }
    Menu* find(uint64_t key) const {
        auto it = menus.find(key);
        return it == menus.end() ? nullptr : it->second.get();
    }
    void add(uint64_t key, std::unique_ptr<Menu> menu) { menus[key] = std::move(menu); }
    // Destroys the window of the key; false when there is none.
    bool erase(uint64_t key) { return menus.erase(key) != 0; }
    std::size_t size() const { return menus.size(); }
    bool empty() const { return menus.empty(); }
    std::vector<uint64_t> keys() const {
        std::vector<uint64_t> result;
        result.reserve(menus.size());
        for (const auto& entry : menus) result.push_back(entry.first);
        return result;
    }

    // The keys whose windows ask to be closed, in ascending order.
    std::vector<uint64_t> closeRequests() const {
        std::vector<uint64_t> result;
        for (const auto& entry : menus) {
            if (entry.second->hasCloseRequest()) result.push_back(entry.first);
        }
        return result;
    }
    void draw() {
        for (auto& entry : menus) entry.second->draw();
    }
    // The window under the point nearest the front takes the focus; the ones
    // behind it lose theirs.
    bool checkFocus(HexDraw::vec2d point) {
        bool taken = false;
        for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
            if (taken) {
                it->second->removeFocus();
            } else {
                taken = it->second->checkFocus(point);
            }
        }
        return taken;
    }
    void removeFocus() {
        for (auto& entry : menus) entry.second->removeFocus();
    }
    std::vector<DebugInterfaceMenuI::Area> occupiedAreas() const {
        std::vector<DebugInterfaceMenuI::Area> areas;
        for (const auto& entry : menus) areas.emplace_back(entry.second->getCenter(), entry.second->getSize());
        return areas;
    }
    void clear() { menus.clear(); }

private:
    std::map<uint64_t, std::unique_ptr<Menu>> menus; // by the shown object's id
};
