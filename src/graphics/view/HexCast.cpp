/*
 * Turns a window position into a ray through the world and intersects that ray with horizontal
 * levels. setWindowPos inverts the product of projection and model-view and maps the position back
 * at depth 0 and depth 1, giving the near and far points. setRay supplies the same two points
 * directly. findCastAtHeight reads whichever pair was stored last, so one of the two setters has
 * to come first.
 */
#include "graphics/view/HexCast.h"

#include <cmath>
#include <optional>
#include <utility>

namespace {

using Matrix = std::array<double, 16>; // column-major: element (row i, column j) at j * 4 + i

// The right factor acts first on a point, so the order of the arguments matters: projection times
// model-view takes world coordinates to clip coordinates.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + i] * b[j * 4 + k];
            }
            product[j * 4 + i] = sum;
        }
    }
    return product;
}

// Gauss-Jordan elimination with partial pivoting; nothing for a singular matrix.
std::optional<Matrix> invert(const Matrix& m) {
    // The left half starts as the matrix and the right half as the identity; once the left half is
    // reduced to the identity, the right half holds the inverse.
    double work[4][8];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            work[i][j] = m[j * 4 + i];
            work[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    }
    for (int column = 0; column < 4; ++column) {
        int pivot = column;
        for (int i = column + 1; i < 4; ++i) {
            if (std::abs(work[i][column]) > std::abs(work[pivot][column])) {
                pivot = i;
            }
        }
        // The pivot is the largest entry left in the column, so a zero means there is nothing to
        // divide by. Only an exact zero counts as singular.
        if (work[pivot][column] == 0.0) {
            return std::nullopt;
        }
        if (pivot != column) {
            for (int j = 0; j < 8; ++j) {
                std::swap(work[pivot][j], work[column][j]);
            }
        }
        const double scale = 1.0 / work[column][column];
        for (int j = 0; j < 8; ++j) {
            work[column][j] *= scale;
        }
        for (int i = 0; i < 4; ++i) {
            if (i != column && work[i][column] != 0.0) {
                // Copied first because the loop overwrites work[i][column] while later columns
                // still need it.
                const double factor = work[i][column];
                for (int j = 0; j < 8; ++j) {
                    work[i][j] -= factor * work[column][j];
                }
            }
        }
    }
    Matrix inverse{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            inverse[j * 4 + i] = work[i][j + 4];
        }
    }
    return inverse;
}

std::optional<WorldPoint> unproject(const Matrix& inverse, double x, double y, double depth,
                                    const std::array<int, 4>& viewport) {
    // Maps the viewport and the depth range to -1 to 1. In a viewport of 800 × 600 at the origin,
    // (600, 150) at depth 0 becomes (0.5, -0.5, -1).
    const double in[4] = {(x - viewport[0]) / viewport[2] * 2.0 - 1.0, (y - viewport[1]) / viewport[3] * 2.0 - 1.0,
                          depth * 2.0 - 1.0, 1.0};
    double out[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) {
            out[i] += inverse[k * 4 + i] * in[k];
        }
    }
    // A zero fourth coordinate is a point at infinity, which the division below cannot express.
    if (out[3] == 0.0) {
        return std::nullopt;
    }
    return WorldPoint{out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

} // namespace

bool HexCast::setWindowPos(float x, float y, const std::array<double, 16>& modelView,
                           const std::array<double, 16>& projection, const std::array<int, 4>& viewport) {
    // unproject divides by the viewport's width and height.
    if (viewport[2] == 0 || viewport[3] == 0) {
        return false;
    }
    const std::optional<Matrix> inverse = invert(multiply(projection, modelView));
    if (!inverse) {
        return false;
    }
    const std::optional<WorldPoint> nearHit = unproject(*inverse, x, y, 0.0, viewport);
    const std::optional<WorldPoint> farHit = unproject(*inverse, x, y, 1.0, viewport);
    if (!nearHit || !farHit) {
        return false;
    }
    // Both points are stored only after both succeeded, so a failed call never leaves a new near
    // point with an old far point.
    nearPoint = *nearHit;
    farPoint = *farHit;
    return true;
}

void HexCast::setRay(const WorldPoint& nearValue, const WorldPoint& farValue) {
    nearPoint = nearValue;
    farPoint = farValue;
}

WorldPoint HexCast::findCastAtHeight(int level) const {
    // The share t is not limited to 0 to 1. With near z 10 and far z -10, level 1 gives t = 0.5,
    // while level 16 gives -0.25, a point behind the near end; a caller that needs a hit within
    // the view has to check for that.
    const double t = (level - 1 - nearPoint.z) / (farPoint.z - nearPoint.z);
    return {nearPoint.x + t * (farPoint.x - nearPoint.x), nearPoint.y + t * (farPoint.y - nearPoint.y),
            t * (farPoint.z - nearPoint.z) + nearPoint.z};
}
