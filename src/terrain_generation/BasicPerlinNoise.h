// Improved Perlin noise (the 2002 reference algorithm) over a 512-entry
// permutation table: the first 256 entries a permutation of 0..255, the next
// 256 a copy, so that hashing never needs a second mask. The surface
// generator owns the one instance and reseeds it from the world's random
// sequence at every world creation, which is why the table is handed in
// rather than drawn here.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace siv {

template <typename Float>
class BasicPerlinNoise {
public:
    // permutation: a permutation of 0..255 (not checked).
    explicit BasicPerlinNoise(const std::array<uint8_t, 256>& permutation) {
        for (int i = 0; i < 256; ++i) {
            table[static_cast<std::size_t>(i)] = permutation[static_cast<std::size_t>(i)];
            table[static_cast<std::size_t>(i + 256)] = permutation[static_cast<std::size_t>(i)];
        }
    }

    // About -1 to 1; 0 at every integer lattice point.
    Float noise3D(Float x, Float y, Float z) const {
        const Float floorX = std::floor(x);
        const Float floorY = std::floor(y);
        const Float floorZ = std::floor(z);
        const int32_t X = static_cast<int32_t>(floorX) & 255;
        const int32_t Y = static_cast<int32_t>(floorY) & 255;
        const int32_t Z = static_cast<int32_t>(floorZ) & 255;
        x -= floorX;
        y -= floorY;
        z -= floorZ;
        const Float u = fade(x);
        const Float v = fade(y);
        const Float w = fade(z);
        const int32_t A = at(X) + Y;
        const int32_t AA = at(A) + Z;
        const int32_t AB = at(A + 1) + Z;
        const int32_t B = at(X + 1) + Y;
        const int32_t BA = at(B) + Z;
        const int32_t BB = at(B + 1) + Z;
        return lerp(w,
                    lerp(v, lerp(u, grad(at(AA), x, y, z), grad(at(BA), x - 1, y, z)),
                         lerp(u, grad(at(AB), x, y - 1, z), grad(at(BB), x - 1, y - 1, z))),
                    lerp(v, lerp(u, grad(at(AA + 1), x, y, z - 1), grad(at(BA + 1), x - 1, y, z - 1)),
                         lerp(u, grad(at(AB + 1), x, y - 1, z - 1), grad(at(BB + 1), x - 1, y - 1, z - 1))));
    }

    const std::array<uint8_t, 512>& getTable() const { return table; }

private:
    int32_t at(int32_t i) const { return table[static_cast<std::size_t>(i)]; }

    static Float fade(Float t) { return (t * t) * (t * (t * (6 * t - 15) + 10)); }
    static Float lerp(Float t, Float a, Float b) { return a + t * (b - a); }
    // One of twelve gradient directions (sixteen with repeats) picked by the hash.
    static Float grad(int32_t hash, Float x, Float y, Float z) {
        const int32_t h = hash & 15;
        const Float first = h < 8 ? x : y;
        const Float second = h < 4 ? y : (h == 12 || h == 14 ? x : z);
        return ((h & 1) == 0 ? first : -first) + ((h & 2) == 0 ? second : -second);
    }

    std::array<uint8_t, 512> table{}; // permutation, then its copy
};

} // namespace siv
