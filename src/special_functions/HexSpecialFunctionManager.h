// Owns the world's special functions (hard-wired rules). Server only.
#pragma once

#include <memory>
#include <vector>

class HexSpecialFunction;
class HexWorld;

class HexSpecialFunctionManager {
public:
    // Creates every special function of the world.
    explicit HexSpecialFunctionManager(HexWorld* world);
    // Destroys them in list order.
    virtual ~HexSpecialFunctionManager();
    HexSpecialFunctionManager(const HexSpecialFunctionManager&) = delete;
    HexSpecialFunctionManager& operator=(const HexSpecialFunctionManager&) = delete;

    const std::vector<std::unique_ptr<HexSpecialFunction>>& getSpecialFunctions() const { return functions; }

private:
    std::vector<std::unique_ptr<HexSpecialFunction>> functions;
};
