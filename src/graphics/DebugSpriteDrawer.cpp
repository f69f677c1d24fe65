/*
 * Turns a sprite sheet file into an OpenGL texture and draws its frames as flat quads, sliced
 * sprites, hexagons, walls, doors and window skins. loadImage has to succeed first, since it fills
 * the texture name, frame grid and aspect ratio from which the drawing methods work. Flat quads go
 * to the shared batch while it is collecting; the other shapes are drawn at once between
 * beginDrawing, which flushes that batch to keep the painting order, and endDrawing. Wall variants
 * and the skin are built from the file again on first use and then kept. Loading and drawing need
 * a current GL context.
 */
#include "graphics/DebugSpriteDrawer.h"

#include "graphics/drawing/HexDraw.h"
#include "graphics/drawing/SpriteBatch.h"
#include "graphics/sprites/MenuSkin.h"
#include "graphics/sprites/SpriteSheetImage.h"

#include <GL/glew.h>

#include <cmath>
#include <map>
#include <utility>
#include <stdexcept>

// Shared by all drawers: while true, endDrawing leaves texturing enabled for whatever is drawn
// next.
bool DebugSpriteDrawer::keep_texture_enabled = false;
// Not owned. Null means that flat quads are drawn immediately.
SpriteBatch* DebugSpriteDrawer::active_batch = nullptr;

namespace {

// Per-direction normals of a shaded hexagon: each tilts towards its side.
constexpr float NORMAL_DIRECTION_LOOKUP[6][3] = {
    {0.433f, -0.25f, 0.866f}, {0.433f, 0.25f, 0.866f},   {0.0f, 0.5f, 0.866f},
    {-0.433f, 0.25f, 0.866f}, {-0.433f, -0.25f, 0.866f}, {0.0f, -0.5f, 0.866f},
};

// Texture scale of the hexagons: a flat edge at y = 0.8660254 times this gives 0.5, half a frame
// from the centre, so the hexagon is exactly one frame tall.
constexpr double INV_SQRT3 = 0.5773502691896258;

} // namespace

DebugSpriteDrawer::DebugSpriteDrawer() = default;

DebugSpriteDrawer::~DebugSpriteDrawer() = default;

void DebugSpriteDrawer::setKeepTextureEnabled(bool keep) {
    keep_texture_enabled = keep;
}

// Quads still waiting in the old batch are drawn before it is let go, so they stay beneath what
// follows. Setting the same batch again flushes nothing, and null returns to immediate drawing.
void DebugSpriteDrawer::setBatch(SpriteBatch* batch) {
    if (active_batch != nullptr && active_batch != batch) active_batch->flush();
    active_batch = batch;
}

// The steps depend on their order: the layout is read while the markers are still in the image,
// then the markers are cleared, the palette is replaced and the shadow rows are worked in, and
// only then are the pixels uploaded. Throws on an empty image or one without usable frames. The
// new texture stays bound on return.
void DebugSpriteDrawer::loadImage(const std::string& path, const std::vector<Color>& colors) {
    image_path = path;
    GLuint name = 0;
    glGenTextures(1, &name);
    texture_id = name;
    glBindTexture(GL_TEXTURE_2D, texture_id);
    // Repeating lets u run past 1, as it can in drawHexagonBase, where it grows with the length
    // walked around the rim. Nearest filtering keeps pixels sharp and does not blend them with the
    // next frame.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    PngLoader::Image image = PngLoader::loadPng(path);
    // Both tests are needed before image[0].size() is read below: no rows at all, or rows without
    // pixels.
    if (image.empty() || image[0].empty()) throw std::runtime_error("Sprite image is empty: " + path);
    img_width = image[0].size();
    img_height = image.size();

    const SpriteSheetImage::ImageMetadata metadata = SpriteSheetImage::readImageMetadata(image);
    // At least one row must remain that is not a shadow row: of 4 rows 3 may be shadows, 4 may
    // not. A sheet of 0 rows fails here as well, since 0 >= 0.
    if (metadata.shadow_rows.size() >= static_cast<size_t>(metadata.num_rows))
        throw std::runtime_error("Sprite image has no frame rows: " + path);
    if (metadata.num_columns < 1) throw std::runtime_error("Sprite image has no frame columns: " + path);
    num_columns = metadata.num_columns;
    num_rows = metadata.num_rows;
    custom_palette_size = static_cast<uint32_t>(metadata.base_palette.size());
    centered = metadata.centered;
    // Uses the size and grid of the file as read, before applyShadows can change the height and
    // the row count.
    calculateAspectRatio();

    SpriteSheetImage::clearMarkers(image, metadata);
    SpriteSheetImage::recolour(image, metadata.base_palette, colors);
    // applyShadows may change the number of rows and the height of the image. Both are taken over
    // afterwards, or the frame rectangles would be cut from a grid the texture does not have.
    int rows = num_rows;
    SpriteSheetImage::applyShadows(image, metadata.shadow_rows, rows);
    num_rows = rows;
    img_height = image.size();

    // The conversion also fills average_color. GL copies the bytes during the upload, so the local
    // buffer may go at the end.
    const std::vector<uint8_t> bytes = SpriteSheetImage::textureBytes(image, average_color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(img_width), static_cast<GLsizei>(img_height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    // Loaded through GLEW: absent when the context never initialised it.
    if (glGenerateMipmap != nullptr) glGenerateMipmap(GL_TEXTURE_2D);
}

// The ratio is width over height of a drawn frame: callers give a height and multiply it by this
// to get the width.
void DebugSpriteDrawer::calculateAspectRatio() {
    aspect_ratio = SpriteSheetImage::aspectRatio(img_width, img_height, num_columns, num_rows);
}

// Reads the whole sheet back from GL and cuts one frame out of it, so a call costs the full sheet
// however small the frame is. Returns nothing when no image is loaded or the texture does not have
// the sheet's size. The binding and the pack alignment are the same afterwards as before.
std::vector<uint8_t> DebugSpriteDrawer::getSpritePixelData(unsigned column, unsigned row) const {
    if (texture_id == 0 || img_width == 0 || img_height == 0) return {};
    // Four bytes per pixel: a sheet of 64 x 32 needs 8192 bytes.
    std::vector<uint8_t> texture(img_width * img_height * 4);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Rows must follow each other without gaps. With an alignment of 8, a row of 3 pixels would
    // take 16 bytes instead of 12 and the read would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture_id);
    // The read writes as many bytes as the texture holds: a name that no
    // longer stands for this sheet's texture (one of another context) is
    // not read into a buffer sized for the sheet.
    GLint width = 0;
    // Starting at 0 means that a query which writes nothing counts as no match, since the sheet's
    // own size is not 0 here.
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    const bool matches = static_cast<uint64_t>(width) == img_width && static_cast<uint64_t>(height) == img_height;
    if (matches) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture.data());
    // Restored before the mismatch is returned, so both ways out leave GL as it was.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (!matches) return {};
    return SpriteSheetImage::frameBytes(texture, img_width, img_height, num_columns, num_rows, column, row);
}

void DebugSpriteDrawer::beginDrawing(uint32_t texture) const {
    // Quads waiting in the batch lie under this shape.
    if (active_batch != nullptr) active_batch->flush();
    // The bracket around each immediate shape. White as the current colour keeps an earlier
    // glColor from tinting the texture under GL's default modulation.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3f(1.0f, 1.0f, 1.0f);
}

// The texture stays bound; only texturing is switched off, and not even that while the keep flag
// is set.
void DebugSpriteDrawer::endDrawing() {
    if (!keep_texture_enabled) glDisable(GL_TEXTURE_2D);
}

// Draws a frame centred on the origin, size units tall. The texture may be another than the
// sheet's own, as with wall variants, but must have the same layout, because the frame is located
// with this drawer's dimensions.
void DebugSpriteDrawer::draw2dWithTexture(uint32_t texture, unsigned column, unsigned row, double size) {
    const auto f = SpriteSheetImage::frameRect(img_width, img_height, num_columns, num_rows, column, row);
    const float h = static_cast<float>(size);
    const float w = static_cast<float>(static_cast<double>(h) * aspect_ratio);
    // An odd frame width has no middle pixel column: move half a pixel left
    // so that the middle of the sprite's left half lands on the anchor.
    const float shift = (f.fw % 2 != 0) ? -(w / static_cast<float>(f.fw)) / 2.0f : 0.0f;
    // The batch receives the same quad as the immediate path below, with the half-pixel shift
    // already added to x, since no matrix is pushed for it. A change to one path has to be made in
    // the other.
    if (active_batch != nullptr && active_batch->isCollecting()) {
        // The pads pull the corners slightly inwards so that sampling at the border does not pick
        // up the neighbouring frame.
        const float uL = f.uL + f.upad, uR = f.uR - f.upad, vB = f.vB + f.vpad, vT = f.vT - f.vpad;
        const float x0 = shift + -w / 2, x1 = shift + w / 2;
        active_batch->addQuad(texture, {{{uL, vB, x0, -h / 2}, {uL, vT, x0, h / 2}, {uR, vT, x1, h / 2},
                                         {uR, vB, x1, -h / 2}}});
        return;
    }
    // Reached without a batch or while it is not collecting; beginDrawing flushes what it still
    // holds.
    beginDrawing(texture);
    // The shift lives in a pushed matrix and is gone again for the next shape.
    glPushMatrix();
    glTranslatef(shift, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glTexCoord2f(f.uL + f.upad, f.vB + f.vpad);
    glVertex3f(-w / 2, -h / 2, 0);
    glNormal3f(0, 0, 1);
    glTexCoord2f(f.uL + f.upad, f.vT - f.vpad);
    glVertex3f(-w / 2, h / 2, 0);
    glNormal3f(0, 0, 1);
    glTexCoord2f(f.uR - f.upad, f.vT - f.vpad);
    glVertex3f(w / 2, h / 2, 0);
    glNormal3f(0, 0, 1);
    glTexCoord2f(f.uR - f.upad, f.vB + f.vpad);
    glVertex3f(w / 2, -h / 2, 0);
    glEnd();
    glPopMatrix();
    endDrawing();
}

void DebugSpriteDrawer::draw2d(unsigned column, unsigned row, double size) {
    draw2dWithTexture(texture_id, column, row, size);
}

// Unlike draw2d, the frame stands on y = 0, is one unit tall and is centred on x only. It bypasses
// the batch and uses the frame's full rectangle without pads.
void DebugSpriteDrawer::draw(unsigned column, unsigned row) {
    const auto f = SpriteSheetImage::frameRect(img_width, img_height, num_columns, num_rows, column, row);
    const float a = static_cast<float>(aspect_ratio);
    beginDrawing(texture_id);
    glPushMatrix();
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glTexCoord2f(f.uL, f.vB);
    glVertex3f(-a / 2, 0, 0);
    glTexCoord2f(f.uL, f.vT);
    glVertex3f(-a / 2, 1, 0);
    glTexCoord2f(f.uR, f.vT);
    glVertex3f(a / 2, 1, 0);
    glTexCoord2f(f.uR, f.vB);
    glVertex3f(a / 2, 0, 0);
    glEnd();
    glPopMatrix();
    endDrawing();
}

// Cuts the frame into horizontal slices of 8 image pixels and draws them from the bottom up, each
// one layer nearer in z than the one below once above the lowest layer. depth moves the cuts: its
// remainder within one slice becomes a partial slice at the bottom, and its whole slices change
// the starting layer. slices limits the full slices only; the partial one is drawn regardless.
void DebugSpriteDrawer::draw2dWithHeightDepth(unsigned column, unsigned row, double size, int slices, bool flag,
                                              double depth) {
    const auto f = SpriteSheetImage::frameRect(img_width, img_height, num_columns, num_rows, column, row);
    // Ahead of the division by the frame height below.
    if (f.fh <= 0 || f.fw <= 0) return;
    const float h = static_cast<float>(size);
    const float w = static_cast<float>(size * aspect_ratio);
    // Height of 8 pixels in drawing units: size 4 and a frame 32 pixels high give 1.0.
    // sliceTexture is the same step as a share of the sheet's height.
    const float sliceHeight = static_cast<float>(size * (8.0 / f.fh));
    const double sliceTexture = 8.0 / static_cast<double>(img_height);
    // fmod keeps the sign of depth, so a negative remainder is moved up by one slice. With slices
    // 1.0 high, depth 2.5 and depth -2.5 both give 0.5.
    double phase = std::fmod(depth, static_cast<double>(sliceHeight));
    if (phase < 0) phase += sliceHeight;
    // The same remainder as a share of the texture, so that picture and geometry are cut at the
    // same place.
    const double phaseTexture = (static_cast<double>(f.fh) / static_cast<double>(img_height)) * phase / size;
    // The starting layer falls as depth grows: with slices 1.0 high, depth 2.5 starts at -3, depth
    // 0 at 0 and depth -2.5 at 2.
    int slice = depth > 0 ? -static_cast<int>(std::trunc(depth / sliceHeight)) - 1
                          : -static_cast<int>(std::trunc(depth / sliceHeight));
    const double vTop = f.vT - f.vpad;

    auto quad = [&](double y0, double v0, double y1, double v1) {
        // Clamps a slice to the top of the sprite. A frame 12 pixels high at size 3 has slices 2.0
        // high; its second would span 0.5 to 2.5 and is cut at 1.5. Slices lying wholly above the
        // top collapse to no height.
        y1 = std::min(y1, static_cast<double>(h) / 2);
        v0 = std::min(v0, vTop);
        v1 = std::min(v1, vTop);
        y0 = std::min(y0, static_cast<double>(h) / 2);
        glPushMatrix();
        // Layers are 0.8660254 apart, and slices below layer 1 are raised to it: layer 3 lies at
        // 2.598, layer -2 at 0.866.
        glTranslated(0, 0, (slice > static_cast<int>(flag) ? slice : 1) * 0.8660254);
        glBegin(GL_QUADS);
        glNormal3f(0, 0, 1);
        glTexCoord2d(f.uL + f.upad, v0);
        glVertex3d(-w / 2.0, y0, 0);
        glNormal3f(0, 0, 1);
        glTexCoord2d(f.uL + f.upad, v1);
        glVertex3d(-w / 2.0, y1, 0);
        glNormal3f(0, 0, 1);
        glTexCoord2d(f.uR - f.upad, v1);
        glVertex3d(w / 2.0, y1, 0);
        glNormal3f(0, 0, 1);
        glTexCoord2d(f.uR - f.upad, v0);
        glVertex3d(w / 2.0, y0, 0);
        glEnd();
        glPopMatrix();
    };

    beginDrawing(texture_id);
    glPushMatrix();
    // The same half-pixel correction for odd frame widths as in draw2dWithTexture.
    if (f.fw % 2 != 0) glTranslatef(-(w / static_cast<float>(f.fw)) / 2.0f, 0.0f, 0.0f);
    const double bottom = -static_cast<double>(h) / 2;
    // The partial slice fills the gap between the sprite's bottom and the first full cut, and
    // takes up one layer of its own.
    if (depth != 0) {
        quad(bottom, f.vB + f.vpad, phase + bottom, f.vB - f.vpad + phaseTexture);
        ++slice;
    }
    // The division rounds up, so that a frame of 33 pixels gets 5 slices and its last pixel row is
    // drawn. A count of 0 or less draws no full slice.
    if (slices > 0)
        for (int i = 0; i < (f.fh + 7) / 8 && i != slices; ++i) {
            quad(phase + bottom + i * sliceHeight, f.vB + f.vpad + phaseTexture + i * sliceTexture,
                 phase + bottom + (i + 1) * sliceHeight, f.vB - f.vpad + phaseTexture + (i + 1) * sliceTexture);
            ++slice;
        }
    glPopMatrix();
    endDrawing();
}

// Draws a textured hexagon as a fan around the origin. scale says how much of the frame one unit
// covers. GL does not close a fan by itself, so the seventh point has to repeat the first. A null
// normal means straight up.
void DebugSpriteDrawer::drawHexagonFan(unsigned column, unsigned row, const std::array<HexDraw::vec2d, 7>& points,
                                       double scale, bool inset, bool centreNormal, const float* normal) {
    const auto f = SpriteSheetImage::frameRect(img_width, img_height, num_columns, num_rows, column, row);
    const float uc = (f.uL + f.uR) / 2;
    const float vc = (f.vB + f.vT) / 2;
    // With inset the sampled area loses one pad on each side; without it the full frame is used.
    const float uE = inset ? f.uR - 2 * f.upad - f.uL : f.uR - f.uL;
    const float vE = inset ? f.vT - 2 * f.vpad - f.vB : f.vT - f.vB;
    // Converts frame widths to frame heights, so that frame pixels stay square.
    const float k = f.fw == 0 ? 0.0f : static_cast<float>(f.fh) / static_cast<float>(f.fw);
    static constexpr float UP[3] = {0, 0, 1};
    const float* rimNormal = normal != nullptr ? normal : UP;
    beginDrawing(texture_id);
    glBegin(GL_TRIANGLE_FAN);
    // Without this the centre is lit with whichever normal was last set in GL.
    if (centreNormal) glNormal3fv(rimNormal);
    glTexCoord2f(uc, vc);
    glVertex3f(0, 0, 0);
    for (const HexDraw::vec2d& p : points) {
        glNormal3fv(rimNormal);
        glTexCoord2d(uc + p.x * k * uE * scale, vc + p.y * vE * scale);
        glVertex3d(p.x, p.y, 0);
    }
    glEnd();
    endDrawing();
}

void DebugSpriteDrawer::draw2dHexagon(unsigned column, unsigned row) {
    drawHexagonFan(column, row, HexDraw::HEX_POINTS, INV_SQRT3, true, true, nullptr);
}

void DebugSpriteDrawer::draw2dHexagonShaded(unsigned column, unsigned row, HexCoord2d::HexDirection direction) {
    // The unsigned comparison also catches negative values, as -1 becomes 4294967295; anything
    // outside 0 to 5 takes the first normal.
    const float* normal = NORMAL_DIRECTION_LOOKUP[static_cast<uint32_t>(direction) < 6u ? direction : 0];
    drawHexagonFan(column, row, HexDraw::HEX_POINTS, INV_SQRT3, false, true, normal);
}

void DebugSpriteDrawer::draw2dHexagonPointyTop(unsigned column, unsigned row) {
    drawHexagonFan(column, row, HexDraw::POINTY_TOP_HEX_POINTS, INV_SQRT3, false, false, nullptr);
}

// A larger scale enlarges the picture: 2 maps one unit to half a frame, and about 1.732 matches
// the overload without a scale. It must not be 0.
void DebugSpriteDrawer::draw2dHexagonPointyTop(unsigned column, unsigned row, double scale) {
    drawHexagonFan(column, row, HexDraw::POINTY_TOP_HEX_POINTS, 1.0 / scale, false, false, nullptr);
}

void DebugSpriteDrawer::drawAsTileMaskStamp() {
    // The stamp draws under its own alpha test, straight away.
    const SpriteBatch::Pause pause(active_batch);
    // Fully transparent pixels are discarded, so they leave no trace in the depth or stencil
    // buffer either. A quad left in the batch would be drawn only after this test is off again,
    // hence the pause above.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glPushMatrix();
    glTranslatef(0.0f, 0.5714286f, 0.0f);
    draw2dWithTexture(texture_id, 0, 0, 4.0);
    glPopMatrix();
    glDisable(GL_ALPHA_TEST);
}

float DebugSpriteDrawer::getBottomTileOffset(float height) const {
    // Sprites without the centred marker stand with their bottom edge 6/7
    // below the tile's point, whatever their height.
    if (centered) return 0.2857143f;
    // 1.7142857 is twice 6/7. For height 4 the offset is 1.142857, and the bottom edge, 2 below
    // the middle, ends at -0.857143.
    return static_cast<float>((static_cast<double>(height) - 1.7142857142857142) * 0.5);
}

// --- Window skin -----------------------------------------------------------

namespace {

// The mask colour that removes a wall pixel only where two present
// connections mark it.
constexpr Color MULTI_REMOVE_COLOR{255, 0, 0, 255};

// Makes image pixels transparent where the mask says so. Transparent mask pixels do nothing,
// ordinary ones remove at once, and those of MULTI_REMOVE_COLOR remove on their second mark. The
// caller passes the same marks for all masks of one connection set; a fresh map per mask would
// never reach a second mark.
void subtractFromImage(PngLoader::Image& image, const PngLoader::Image& mask,
                       std::map<std::pair<uint64_t, uint64_t>, int>& marks) {
    // Only the area common to both images is visited, so a smaller mask is no error here.
    for (size_t j = 0; j < image.size() && j < mask.size(); ++j) {
        std::vector<Color>& row = image[j];
        const std::vector<Color>& maskRow = mask[j];
        for (size_t k = 0; k < row.size() && k < maskRow.size(); ++k) {
            const Color& m = maskRow[k];
            if (m.a == 0) continue;
            // The match is exact, alpha included: a slightly different red removes the pixel right
            // away.
            if (!(m == MULTI_REMOVE_COLOR)) {
                row[k].a = 0;
                continue;
            }
            // A first mark creates the entry as 0 and raises it to 1, leaving the pixel; when
            // another connection's mask marks the same row and column, the count is above 0 and
            // the pixel goes.
            int& count = marks[{j, k}];
            if (count > 0) {
                row[k].a = 0;
            } else {
                count = 1;
            }
        }
    }
}

} // namespace

// Needs loadImage before it, since each mask must have the sheet's size. It also belongs before
// the first drawWall: wall textures are cached per connection set and are not rebuilt for new
// masks. If a mask does not fit, the ones loaded before it stay in place.
void DebugSpriteDrawer::setWallMasks(WallMasks masks) {
    wall_masks = std::make_unique<std::map<WallConnections, PngLoader::Image>>();
    for (const auto& [connection, file] : masks) {
        PngLoader::Image image = PngLoader::loadPng(file);
        if (image.size() != img_height || image.empty() || image[0].size() != img_width) {
            throw std::runtime_error("Wall mask " + file + " size does not match " + image_path);
        }
        (*wall_masks)[connection] = std::move(image);
    }
}

// Bit i of connections selects the mask of the enumerator with value i; a connection without a
// mask is passed over. The order of the masks does not affect the result, because a pixel goes by
// a plain mark or by two special ones, whichever come first.
void DebugSpriteDrawer::applyConnectivityMasks(PngLoader::Image& image,
                                               const std::map<WallConnections, PngLoader::Image>& masks,
                                               int connections) {
    std::map<std::pair<uint64_t, uint64_t>, int> marks;
    for (int i = WALL_TOP; i <= WALL_BOTTOM; ++i) {
        if ((connections & (1 << i)) == 0) continue;
        const auto found = masks.find(static_cast<WallConnections>(i));
        if (found != masks.end()) subtractFromImage(image, found->second, marks);
    }
}

void DebugSpriteDrawer::applyConnectivityMasks(PngLoader::Image& image, int connections) const {
    // Without masks the image stays as it is, and each connection set shows the full wall.
    if (wall_masks == nullptr) return;
    applyConnectivityMasks(image, *wall_masks, connections);
}

// Builds the texture for one connection set. The pixels are not kept after loadImage, so the file
// is read again and must still have the size and grid the drawer knows, because drawWall cuts
// frames with the old numbers.
void DebugSpriteDrawer::loadWallImage(int connections) {
    if (wall_textures == nullptr) wall_textures = std::make_unique<std::map<int, uint32_t>>();
    PngLoader::Image image = PngLoader::loadPng(image_path);
    // The tests run from left to right, so image[0] is only touched once the image is known to
    // have rows.
    bool matches = !image.empty() && !image[0].empty() && image.size() == img_height && image[0].size() == img_width;
    SpriteSheetImage::ImageMetadata metadata;
    if (matches) {
        metadata = SpriteSheetImage::readImageMetadata(image);
        matches = metadata.num_columns == num_columns && metadata.num_rows == num_rows;
    }
    if (!matches) {
        // The plain sheet stands in for this set from now on, so that a
        // changed file is reported once, not on every frame.
        (*wall_textures)[connections] = texture_id;
        throw std::runtime_error("Wall outline mask size does not match " + image_path);
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    // The binding is put back at the end, since drawWall can come here in the middle of a frame.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    int rows = metadata.num_rows;
    // The shadows come first, so mask positions refer to the image as it looks after them.
    SpriteSheetImage::applyShadows(image, metadata.shadow_rows, rows);
    applyConnectivityMasks(image, connections);
    // Wall images keep the file's own colours and markers: no recolouring.
    std::array<float, 3> unusedAverage{};
    // The average goes to a throwaway, so average_color keeps the value of the plain sheet.
    const std::vector<uint8_t> bytes = SpriteSheetImage::textureBytes(image, unusedAverage);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(img_width), static_cast<GLsizei>(image.size()), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    if (glGenerateMipmap != nullptr) glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    (*wall_textures)[connections] = name;
}

// Builds each variant the first time it is needed and reuses it from then on. Connections of 0x103
// are masked to 3 and share that entry.
void DebugSpriteDrawer::drawWall(unsigned column, unsigned row, double size, unsigned connections) {
    // Only the eight connection bits select an image.
    const int key = static_cast<int>(connections & 0xFFu);
    if (wall_textures == nullptr) wall_textures = std::make_unique<std::map<int, uint32_t>>();
    auto found = wall_textures->find(key);
    if (found == wall_textures->end()) {
        // Can throw when the file has changed; the entry is set before that, so the next call for
        // this set finds the plain sheet and draws it.
        loadWallImage(key);
        found = wall_textures->find(key);
    }
    // Goes through the same path as draw2d, so walls are batched as well.
    draw2dWithTexture(found->second, column, row, size);
}

// Reads the file from disk again, so callers keep the result in skin_config.
std::unique_ptr<SkinConfig> DebugSpriteDrawer::createSkinConfig() const {
    return std::make_unique<SkinConfig>(MenuSkin::createSkinConfig(PngLoader::loadPng(image_path)));
}

TextureRegion DebugSpriteDrawer::crawTextureRegion(const PngLoader::Image& image, int x, int y) {
    return MenuSkin::crawTextureRegion(image, x, y);
}

// The frame arguments are ignored: the skin is taken from the sheet as a whole, and only the
// height of frame (0, 0) enters the layout.
void DebugSpriteDrawer::drawMenuBackground(unsigned /*column*/, unsigned /*row*/, double width, double height,
                                           double scale) {
    // Prepared before beginDrawing, so that a failure to read the file does not leave a drawing
    // bracket open.
    if (!skin_config) skin_config = createSkinConfig();
    const int frameHeight = SpriteSheetImage::frameRect(img_width, img_height, num_columns, num_rows, 0, 0).fh;
    const auto quads = MenuSkin::backgroundQuads(*skin_config, static_cast<double>(img_width),
                                                 static_cast<double>(img_height), frameHeight, width, height, scale);
    beginDrawing(texture_id);
    glBegin(GL_QUADS);
    for (const MenuSkin::Quad& piece : quads) {
        // Only the texture coordinates are pulled in; the pieces keep their corners and still meet
        // without gaps.
        const MenuSkin::Quad q = MenuSkin::insetTexture(piece, MenuSkin::SAMPLE_MARGIN);
        glNormal3f(0, 0, 1);
        glTexCoord2d(q.u0, q.v0);
        glVertex2d(q.x0, q.y0);
        glNormal3f(0, 0, 1);
        glTexCoord2d(q.u0, q.v1);
        glVertex2d(q.x0, q.y1);
        glNormal3f(0, 0, 1);
        glTexCoord2d(q.u1, q.v1);
        glVertex2d(q.x1, q.y1);
        glNormal3f(0, 0, 1);
        glTexCoord2d(q.u1, q.v0);
        glVertex2d(q.x1, q.y0);
    }
    glEnd();
    endDrawing();
}

// Shares the lazily built skin with drawMenuBackground, so whichever is called first reads the
// file. A frame without height gives four zero borders.
std::array<double, 4> DebugSpriteDrawer::getMenuBackgroundBorderSize(double scale) {
    if (!skin_config) skin_config = createSkinConfig();
    const int frameHeight = SpriteSheetImage::frameRect(img_width, img_height, num_columns, num_rows, 0, 0).fh;
    if (frameHeight <= 0) return {0, 0, 0, 0};
    return MenuSkin::borderSize(*skin_config, static_cast<double>(img_width), static_cast<double>(img_height),
                                frameHeight, scale);
}

// --- Stepped hexagons and extruded shapes -----------------------------------

namespace {

using Rect4 = std::array<HexDraw::vec2d, 4>;

// A hexagon built of five axis-aligned rectangles with stepped flanks.
const std::array<Rect4, 5> HEX_QUAD_POINTS = {{
    {{{-0.4330127, -0.8660254}, {0.4330127, -0.8660254}, {0.4330127, 0.8660254}, {-0.4330127, 0.8660254}}},
    {{{0.4330127, -0.4330127}, {0.6495191, -0.4330127}, {0.6495191, 0.4330127}, {0.4330127, 0.4330127}}},
    {{{-0.6495191, -0.4330127}, {-0.4330127, -0.4330127}, {-0.4330127, 0.4330127}, {-0.6495191, 0.4330127}}},
    {{{0.6495191, -0.2165064}, {0.8660254, -0.2165064}, {0.8660254, 0.2165064}, {0.6495191, 0.2165064}}},
    {{{-0.8660254, -0.2165064}, {-0.6495191, -0.2165064}, {-0.6495191, 0.2165064}, {-0.8660254, 0.2165064}}},
}};

// Corners in order around the rectangle, starting at (x0, y0), as GL_QUADS needs them.
Rect4 square(double x0, double x1, double y0, double y1) {
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

// The small squares along the upper right flank that fill the steps towards
// a neighbour; other flanks use them mirrored.
const std::array<Rect4, 6> ALIAS_QUADS = {{
    square(0.8660254, 1.0825318, 0, 0.2165064),
    square(0.8660254, 1.0825318, 0.2165064, 0.4330127),
    square(0.6495191, 0.8660254, 0.2165064, 0.4330127),
    square(0.6495191, 0.8660254, 0.4330127, 0.6495191),
    square(0.4330127, 0.6495191, 0.4330127, 0.6495191),
    square(0.4330127, 0.6495191, 0.6495191, 0.8660254),
}};

// Which edges of the hexagon get a side wall for each facing.
constexpr int BASE_DIRECTION_LOOKUP[6][3] = {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {4, 5, 0}, {5, 0, 1}, {0, 1, 2}};

double length(const HexDraw::vec2d& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Side d joins points d - 1 and d: side 1 starts at point 0, and side 0 starts at point 5 and ends
// at the closing point 6.
HexDraw::vec2d edgeMidpoint(HexCoord2d::HexDirection side) {
    const int start = (static_cast<int>(side) % 6 + 5) % 6;
    return (HexDraw::HEX_POINTS[start] + HexDraw::HEX_POINTS[start + 1]) * 0.5;
}

} // namespace

// Decides which of two neighbouring cells draws a given small square between them. Swapping a and
// b always gives the opposite answer for two different cells, so each can ask on its own and
// exactly one of them draws it. The pattern depends only on the coordinates and is the same in
// every frame.
bool DebugSpriteDrawer::hexAliasHash(const HexCoord& a, const HexCoord& b, int bit) {
    // Sorting first gives both callers the same hash; the arithmetic is unsigned, so it wraps
    // without overflow.
    const HexCoord& lo = a < b ? a : b;
    const HexCoord& hi = a < b ? b : a;
    const bool flip = a < b;
    uint32_t h = (static_cast<uint32_t>(lo.q) + 0x12345678u) ^ (static_cast<uint32_t>(hi.q) - 0x5431BD8Au) ^
                 (static_cast<uint32_t>(lo.r) + 0x1B6D8E0Fu) ^ (static_cast<uint32_t>(hi.r) - 0x0A6C2EF4u);
    // Inverting all bits for one of the two orders is what makes the answers opposite.
    if (flip) h = ~h;
    // The bit number is wrapped into 0 to 31, so that the shift is valid for any input: 33 becomes
    // 1 and -1 becomes 31.
    return ((h >> (((bit % 32) + 32) % 32)) & 1u) == 0;
}

// Draws the stepped hexagon and then treats each side by its flag: set, the steps towards that
// neighbour are filled with squares shared out by hexAliasHash; not set, the side gets its
// straight edge.
void DebugSpriteDrawer::draw2dHexagonAliased(unsigned column, unsigned row, const HexCoord& cell,
                                             const std::array<bool, 6>& flags) {
    const auto f = SpriteSheetImage::frameRect(img_width, img_height, num_columns, num_rows, column, row);
    const double uc = (f.uL + f.uR) / 2.0, vc = (f.vB + f.vT) / 2.0;
    const double k = f.fw == 0 ? 0.0 : static_cast<double>(f.fh) / f.fw;
    const double uE = f.uR - f.uL, vE = f.vT - f.vB;
    // Body, squares and triangles use one mapping from position to texture, so the picture runs on
    // across their borders.
    auto vertex = [&](double x, double y) {
        glNormal3f(0, 0, 1);
        glTexCoord2d(uc + x * k * uE * INV_SQRT3, vc + y * vE * INV_SQRT3);
        glVertex3d(x, y, 0);
    };
    beginDrawing(texture_id);
    glBegin(GL_QUADS);
    for (const Rect4& rect : HEX_QUAD_POINTS)
        for (const HexDraw::vec2d& p : rect) vertex(p.x, p.y);
    glEnd();
    for (HexCoord2d::HexDirection d : HexCoord2d::DIRECTIONS) {
        int slot = 0;
        for (const Rect4& rect : ALIAS_QUADS) {
            // A triangle from the centre to both ends of the side covers the steps of the body
            // with a true hexagon flank.
            if (!flags[d]) {
                const HexDraw::vec2d& p = HexDraw::HEX_POINTS[(d + 5) % 6];
                const HexDraw::vec2d& q = HexDraw::HEX_POINTS[d];
                glBegin(GL_TRIANGLE_FAN);
                vertex(0, 0);
                vertex(p.x, p.y);
                vertex(q.x, q.y);
                glEnd();
                ++slot;
                continue;
            }
            // Straight up and down the hexagon has flat edges: nothing to step.
            if (d == HexCoord2d::DIRECTION_2 || d == HexCoord2d::DIRECTION_5) continue;
            const HexCoord neighbour = cell + HexCoord(HexCoord2d::HexCoord2dFromDirection(d));
            // Seen from the neighbour, the squares of a shared side run in reverse. Directions 1
            // and 3 count up and their opposites 4 and 0 count down, so square 2 of one cell and
            // square 3 of the other ask for the same bit.
            const int bit = (d == HexCoord2d::DIRECTION_1 || d == HexCoord2d::DIRECTION_3) ? slot : 5 - slot;
            if (hexAliasHash(cell, neighbour, bit)) {
                // The squares are given for direction 1; directions 3 and 4 mirror them in x,
                // directions 0 and 4 in y.
                const double sx = (d == HexCoord2d::DIRECTION_3 || d == HexCoord2d::DIRECTION_4) ? -1 : 1;
                const double sy = (d == HexCoord2d::DIRECTION_0 || d == HexCoord2d::DIRECTION_4) ? -1 : 1;
                glBegin(GL_QUADS);
                for (const HexDraw::vec2d& p : rect) vertex(sx * p.x, sy * p.y);
                glEnd();
            }
            ++slot;
        }
    }
    endDrawing();
}

// Draws the three side walls belonging to a facing, from z = 0 down to z = -1, without the top.
// The wall's height shows the lower half of the frame.
void DebugSpriteDrawer::drawHexagonBase(unsigned column, unsigned row, HexCoord2d::HexDirection direction) {
    const auto f = SpriteSheetImage::frameRect(img_width, img_height, num_columns, num_rows, column, row);
    const double k = f.fw == 0 ? 0.0 : static_cast<double>(f.fh) / f.fw;
    // One unit along the rim covers half a frame height in pixels, as one unit down the wall does,
    // so pixels stay square. A square frame on a one-column sheet gives 0.5.
    const double perUnit = 0.5 * k * (f.uR - f.uL);
    const double vc = (f.vB + f.vT) / 2.0;
    // A direction outside 0 to 5 is treated as 0, as in draw2dHexagonShaded.
    const int facing = static_cast<uint32_t>(direction) < 6u ? direction : 0;
    beginDrawing(texture_id);
    glBegin(GL_QUADS);
    double run = 0;
    for (int edge = 0; edge < 6; ++edge) {
        const HexDraw::vec2d& p = HexDraw::HEX_POINTS[edge];
        const HexDraw::vec2d& q = HexDraw::HEX_POINTS[edge + 1];
        const double next = run + length(q - p);
        const int* walls = BASE_DIRECTION_LOOKUP[facing];
        if (walls[0] == edge || walls[1] == edge || walls[2] == edge) {
            const HexDraw::vec2d along = q - p;
            // Points to the right of the walking direction, which is outwards for points in
            // counter-clockwise order: walking along (0, 1) gives (1, 0). It is as long as the
            // edge, not of unit length.
            glNormal3d(along.y, -along.x, 0);
            glTexCoord2d(run * perUnit, vc);
            glVertex3d(p.x, p.y, 0);
            glTexCoord2d(run * perUnit, f.vB);
            glVertex3d(p.x, p.y, -1);
            glTexCoord2d(next * perUnit, f.vB);
            glVertex3d(q.x, q.y, -1);
            glTexCoord2d(next * perUnit, vc);
            glVertex3d(q.x, q.y, 0);
        }
        // Advances over skipped edges too, so an edge shows the same part of the texture for every
        // facing that includes it.
        run = next;
    }
    glEnd();
    endDrawing();
}

// Draws a block of one unit depth: four sides below z = 0 and a top at z = 0. The fifth point must
// repeat the first, or the last side would not close the block.
void DebugSpriteDrawer::drawRectangle(unsigned column, unsigned row, const std::array<HexDraw::vec2d, 5>& points) {
    const auto f = SpriteSheetImage::frameRect(img_width, img_height, num_columns, num_rows, column, row);
    const double k = f.fw == 0 ? 0.0 : static_cast<double>(f.fh) / f.fw;
    const double vc = (f.vB + f.vT) / 2.0;
    beginDrawing(texture_id);
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        const HexDraw::vec2d& p = points[i];
        const HexDraw::vec2d& q = points[i + 1];
        const HexDraw::vec2d along = q - p;
        // Each side starts again at the frame's left edge and covers half a frame height in pixels
        // per unit of its length.
        const double u = f.uL + length(along) * 0.5 * k * (f.uR - f.uL);
        glNormal3d(along.y, -along.x, 0);
        glTexCoord2d(f.uL, vc);
        glVertex3d(p.x, p.y, 0);
        glTexCoord2d(f.uL, f.vB);
        glVertex3d(p.x, p.y, -1);
        glTexCoord2d(u, f.vB);
        glVertex3d(q.x, q.y, -1);
        glTexCoord2d(u, vc);
        glVertex3d(q.x, q.y, 0);
    }
    const HexDraw::vec2d a = points[1] - points[0];
    const HexDraw::vec2d b = points[3] - points[0];
    const double topU = a.x * 0.5 * (f.uR - f.uL) * k;
    // The cross product of the two edges at the first corner: its sign follows the winding, so the
    // top faces up only for counter-clockwise points. Edges (1, 0) and (0, 1) give 1.
    glNormal3d(0, 0, a.x * b.y - a.y * b.x);
    glTexCoord2d(0, vc);
    glVertex3d(points[0].x, points[0].y, 0);
    glTexCoord2d(0, f.vB);
    glVertex3d(points[1].x, points[1].y, 0);
    glTexCoord2d(topU, f.vB);
    glVertex3d(points[2].x, points[2].y, 0);
    glTexCoord2d(topU, vc);
    glVertex3d(points[3].x, points[3].y, 0);
    glEnd();
    endDrawing();
}

void DebugSpriteDrawer::drawPillar(unsigned column, unsigned row) {
    drawRectangle(column, row, HexDraw::PILLAR_SQUARE_POINTS);
}

void DebugSpriteDrawer::drawHalfWall(unsigned column, unsigned row) {
    drawRectangle(column, row, HexDraw::HALF_WALL_SQUARE_POINTS);
}

// Outline of a slab 0.4 thick from the middle of one side to the middle of the other. The sides
// must differ, since the direction is divided by the distance between the middles.
std::array<HexDraw::vec2d, 5> DebugSpriteDrawer::doorPoints(HexCoord2d::HexDirection a, HexCoord2d::HexDirection b) {
    const HexDraw::vec2d mA = edgeMidpoint(a), mB = edgeMidpoint(b);
    const HexDraw::vec2d t = (mB - mA) / length(mB - mA);
    // The direction turned a quarter clockwise: (0, 1) becomes (1, 0). The corners below then run
    // counter-clockwise, as drawRectangle needs for its top to face up.
    const HexDraw::vec2d n{t.y, -t.x};
    return {mA - n * 0.2, mA + n * 0.2, mB + n * 0.2, mB - n * 0.2, mA - n * 0.2};
}

// Two posts, each 0.4 wide and 0.2 deep, standing at the ends of the line that doorPoints fills
// and reaching inwards from there. The second starts at the opposite corner, which keeps both
// counter-clockwise.
std::array<std::array<HexDraw::vec2d, 5>, 2> DebugSpriteDrawer::framePoints(HexCoord2d::HexDirection a,
                                                                           HexCoord2d::HexDirection b) {
    const HexDraw::vec2d mA = edgeMidpoint(a), mB = edgeMidpoint(b);
    const HexDraw::vec2d t = (mB - mA) / length(mB - mA);
    const HexDraw::vec2d n{t.y, -t.x};
    return {{{mA - n * 0.2, mA + n * 0.2, mA + t * 0.2 + n * 0.2, mA + t * 0.2 - n * 0.2, mA - n * 0.2},
             {mB + n * 0.2, mB - n * 0.2, mB - t * 0.2 - n * 0.2, mB - t * 0.2 + n * 0.2, mB + n * 0.2}}};
}

void DebugSpriteDrawer::drawDoor(unsigned column, unsigned row, HexCoord2d::HexDirection a,
                                 HexCoord2d::HexDirection b) {
    // One side twice has no doorway to span; drawing it would divide by zero.
    if (length(edgeMidpoint(b) - edgeMidpoint(a)) == 0) return;
    drawRectangle(column, row, doorPoints(a, b));
}

void DebugSpriteDrawer::drawFrame(unsigned column, unsigned row, HexCoord2d::HexDirection a,
                                  HexCoord2d::HexDirection b) {
    // framePoints divides by the same distance as doorPoints, so equal sides have to be turned
    // away here as well.
    if (length(edgeMidpoint(b) - edgeMidpoint(a)) == 0) return;
    for (const auto& post : framePoints(a, b)) drawRectangle(column, row, post);
}
