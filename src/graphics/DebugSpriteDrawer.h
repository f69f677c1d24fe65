// One loaded sprite sheet of the renderer: a PNG cut into a grid of equally
// sized frames, uploaded as one OpenGL texture, with the facts its marker
// pixels give (frame columns and rows, the centred flag, the base palette,
// shadow rows) and a few derived values. The sprite sheets (SpriteSheets)
// own one per sprite id once a window exists; the tile masks own theirs.
// It draws its frames as flat textured shapes at the origin of the current
// model-view matrix: rectangles, hexagons, tile-mask stamps, the window skin,
// stepped hexagons and extruded blocks.
//
// Every drawing operation enables 2D texturing, binds the texture, sets the
// colour to white and, at its end, disables 2D texturing again unless
// setKeepTextureEnabled(true) holds it on (the terrain walk draws many
// sprites in a row); drawAsTileMaskStamp also sets and clears the alpha test.
// Matrices are pushed and popped around any move. While a sprite batch is
// set (setBatch), the upright rectangles of draw2d, draw2dWithTexture and
// drawWall go into it instead (the world walk); every other operation draws
// what the batch holds first, so that the draw order stays.
//
// Threads: main thread only, with the window's GL context current.
#pragma once

#include "geometry/HexCoord.h"
#include "graphics/Color.h"
#include "graphics/PngLoader.h"
#include "graphics/SpriteWalls.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SpriteBatch;
struct SkinConfig;
struct TextureRegion;
namespace HexDraw {
struct vec2d;
}

// The wall connections and masks (WallConnections, WALL_TOP, WallMasks) come
// from SpriteWalls, under their old names here.
class DebugSpriteDrawer : public SpriteWalls {
public:
    // An empty sheet: no texture, zero sizes, not centred.
    DebugSpriteDrawer();
    DebugSpriteDrawer(const DebugSpriteDrawer&) = delete;
    DebugSpriteDrawer& operator=(const DebugSpriteDrawer&) = delete;
    // Frees the skin layout and the wall maps; the textures stay with the context.
    virtual ~DebugSpriteDrawer();

    // Loads the file, reads its markers, replaces base palette entry i by
    // colors[i], lays shadow rows over their ordinary rows and uploads the
    // texture. Raises "Sprite image is empty: ", "Sprite image has no frame
    // rows: " or "Sprite image has no frame columns: " with the path, or "Too
    // many shadow rows."; the sheet is then not usable.
    void loadImage(const std::string& path, const std::vector<Color>& colors);
    // Recomputes the aspect ratio from the current sizes and counts.
    void calculateAspectRatio();
    // The RGBA bytes of one frame read back from the texture, its bottom row first.
    std::vector<uint8_t> getSpritePixelData(unsigned column, unsigned row) const;

    int getNumRows() const { return num_rows; }
    int getNumColumns() const { return num_columns; }
    int getImgWidth() const { return static_cast<int>(img_width); }
    int getImgHeight() const { return static_cast<int>(img_height); }
    double getAspectRatio() const { return aspect_ratio; }
    unsigned getCustomPaletteSize() const { return custom_palette_size; }
    bool isCentered() const { return centered; }
    const std::array<float, 3>& getAverageColor() const { return average_color; }
    uint32_t getTextureId() const { return texture_id; }
    const std::string& getImagePath() const { return image_path; }

    // Keeps 2D texturing on after each drawing operation, process-wide.
    static void setKeepTextureEnabled(bool keep);
    // Sends the upright rectangles of every sheet to the batch (not owned)
    // until it is set back to null, process-wide. Use it only while 2D
    // texturing is kept on: the batch draws with texturing on.
    static void setBatch(SpriteBatch* batch);
    static SpriteBatch* getBatch() { return active_batch; }

    // --- Sprite quads and hexagons (frame row counted from the sheet's top).
    // The frame as an upright rectangle of height size and width size × aspect
    // ratio centred on the origin, from another texture of the same layout.
    void draw2dWithTexture(uint32_t texture, unsigned column, unsigned row, double size);
    void draw2d(unsigned column, unsigned row, double size);
    // The frame as a rectangle of height 1 standing on the origin.
    void draw(unsigned column, unsigned row);
    // The rectangle of draw2d cut into slices of eight frame pixel rows at
    // increasing depth.
    void draw2dWithHeightDepth(unsigned column, unsigned row, double size, int slices, bool flag, double depth);
    // The frame on the flat-top hexagon of radius 1: its flat-to-flat height
    // spans the frame's height.
    void draw2dHexagon(unsigned column, unsigned row);
    // The same without insets, lit with the normal of a direction.
    void draw2dHexagonShaded(unsigned column, unsigned row, HexCoord2d::HexDirection direction);
    // The frame on the pointy-top hexagon of radius 1.
    void draw2dHexagonPointyTop(unsigned column, unsigned row);
    // The same with texture = centre + point × extent / scale.
    void draw2dHexagonPointyTop(unsigned column, unsigned row, double scale);
    // Frame (0, 0) as a stamp of its opaque texels (alpha test on while drawn).
    void drawAsTileMaskStamp();
    // The height at which to centre a sprite of that height so that it stands on its tile.
    float getBottomTileOffset(float height) const;

    // --- Wall images. A wall outline sheet carries one mask image per
    // connection; the image drawn for a set of present connections is the
    // sheet cut by their masks, made once per set and kept as a texture.
    // Replaces the masks by the images of the files, in ascending connection
    // order. Raises "Wall mask <file> size does not match <sheet>" on a mask
    // of another size than the sheet; the masks stored before it stay.
    void setWallMasks(WallMasks masks);
    // Draws the frame of the wall image for the connection bit set (bit i
    // for connection i, bits above 7 ignored) as draw2d does, making the
    // image on first use. Raises "Wall outline mask size does not match
    // <sheet>" when the sheet's file no longer matches the sheet; the plain
    // sheet is drawn for that set from then on.
    void drawWall(unsigned column, unsigned row, double size, unsigned connections);
    // Builds, uploads and keeps the wall image of a connection bit set.
    void loadWallImage(int connections);
    // Cuts the image by the masks of the present connections.
    void applyConnectivityMasks(PngLoader::Image& image, int connections) const;
    // The cut itself: a mask pixel with alpha removes the image pixel under
    // it, except the red marking colour, which removes it only where a
    // second present connection marks it red too.
    static void applyConnectivityMasks(PngLoader::Image& image,
                                       const std::map<WallConnections, PngLoader::Image>& masks, int connections);
    bool hasWallMasks() const { return wall_masks != nullptr && !wall_masks->empty(); }

    // --- Window skin.
    // The skin over a width × height rectangle centred on the origin; scale
    // is the on-screen size of frame-height skin pixels. Column and row unused.
    // Each piece's texture is read a hair inside its edges, so that no pixel
    // of the rectangle shows the transparent gaps between the pieces.
    void drawMenuBackground(unsigned column, unsigned row, double width, double height, double scale);
    // Left, right, top and bottom border sizes at that scale.
    std::array<double, 4> getMenuBackgroundBorderSize(double scale);
    // Builds the skin layout from the sheet's file (caller owns it).
    std::unique_ptr<SkinConfig> createSkinConfig() const;
    static TextureRegion crawTextureRegion(const PngLoader::Image& image, int x, int y);

    // --- Stepped hexagons and extruded shapes.
    // For two different cells, (a, b, n) and (b, a, n) give opposite answers,
    // so neighbours agree on which of them draws a shared edge square.
    static bool hexAliasHash(const HexCoord& a, const HexCoord& b, int bit);
    // A hexagon with stepped edges: towards a flagged direction the edge's
    // squares are chosen by hexAliasHash; towards the others the full wedge.
    void draw2dHexagonAliased(unsigned column, unsigned row, const HexCoord& cell, const std::array<bool, 6>& flags);
    // Three side walls of a hexagonal column from height 0 down to -1.
    void drawHexagonBase(unsigned column, unsigned row, HexCoord2d::HexDirection direction);
    // An upright block from 0 down to -1 over a closed quadrilateral.
    void drawRectangle(unsigned column, unsigned row, const std::array<HexDraw::vec2d, 5>& points);
    void drawPillar(unsigned column, unsigned row);
    void drawHalfWall(unsigned column, unsigned row);
    // A slab 0.4 thick joining the midpoints of two different sides.
    void drawDoor(unsigned column, unsigned row, HexCoord2d::HexDirection a, HexCoord2d::HexDirection b);
    // Two posts at the ends of the doorway between two different sides.
    void drawFrame(unsigned column, unsigned row, HexCoord2d::HexDirection a, HexCoord2d::HexDirection b);
    // The points drawDoor and drawFrame hand to drawRectangle.
    static std::array<HexDraw::vec2d, 5> doorPoints(HexCoord2d::HexDirection a, HexCoord2d::HexDirection b);
    static std::array<std::array<HexDraw::vec2d, 5>, 2> framePoints(HexCoord2d::HexDirection a,
                                                                    HexCoord2d::HexDirection b);

private:
    // Enables texturing, binds the texture and sets white; endDrawing undoes
    // the texturing unless it is kept on.
    void beginDrawing(uint32_t texture) const;
    static void endDrawing();
    void drawHexagonFan(unsigned column, unsigned row, const std::array<HexDraw::vec2d, 7>& points, double scale,
                        bool inset, bool centreNormal, const float* normal);

    uint32_t texture_id = 0;              // GL texture name of the sheet; 0 until loaded
    uint64_t img_width = 0;               // pixels
    uint64_t img_height = 0;              // pixels, shadow rows removed
    int32_t num_columns = 0;              // frame columns
    int32_t num_rows = 0;                 // frame rows, shadow rows removed once loaded
    uint32_t custom_palette_size = 0;     // length of the base palette found in the sheet
    bool centered = false;                // the centred marker was present
    double aspect_ratio = 0;              // width over height of one frame
    std::array<float, 3> average_color{}; // red, green, blue of the opaque pixels, 0 to just under 1
    std::string image_path;               // the file loaded, read again for walls and the skin
    std::unique_ptr<std::map<WallConnections, PngLoader::Image>> wall_masks; // connection -> mask image
    std::unique_ptr<std::map<int, uint32_t>> wall_textures;                  // connection bit set -> GL texture name
    std::unique_ptr<SkinConfig> skin_config;                                 // the nine skin pieces, made on first use

    static bool keep_texture_enabled; // leave 2D texturing on after drawing
    static SpriteBatch* active_batch; // where upright rectangles go; null: straight to OpenGL
};
