/*
 * Answers each size question through a replaceable function when one is set, and otherwise through
 * a default that asks the text drawer or the sprite sheets. The functions sit in one static
 * Sources object shared by the whole process. The default frame size and skin border both look
 * their sheet up with getSheet, so a sheet source alone changes them too. The width of "_" is the
 * one answer kept between calls, and setTextWidthSource drops it.
 */
#include "graphics/interface/InterfaceMetrics.h"

#include "graphics/DebugSpriteDrawer.h"
#include "graphics/SpriteManager.h"
#include "graphics/SpriteSheets.h"
#include "graphics/text/DebugTextDrawer.h"

#include <optional>

namespace {

float defaultTextWidth(const std::string& text) {
    return DebugTextDrawer::isReady() ? DebugTextDrawer::getText2dSize(text)[0] : 0.0f;
}

HexDraw::vec2d defaultFrameSize(const std::string& imageName) {
    const DebugSpriteDrawer* sheet = InterfaceMetrics::getSheet(imageName);
    // The column and row counts are divisors below, so a sheet without frames reports no size,
    // just like a missing one.
    if (sheet == nullptr || sheet->getNumColumns() <= 0 || sheet->getNumRows() <= 0) return {0, 0};
    // Sheets carry a marker row and column and one-pixel lines between frames.
    const int columns = sheet->getNumColumns();
    const int rows = sheet->getNumRows();
    // Each column has one line pixel and the marker takes one more: an image 133 wide with 4
    // columns gives (133 - 4 - 1) / 4 = 32.
    return {static_cast<double>((sheet->getImgWidth() - columns - 1) / columns),
            static_cast<double>((sheet->getImgHeight() - rows - 1) / rows)};
}

std::array<double, 4> defaultSkinBorder(double pixelScale) {
    DebugSpriteDrawer* sheet = InterfaceMetrics::getSheet(InterfaceMetrics::MENU_SKIN_IMAGE_NAME);
    if (sheet == nullptr) return {0, 0, 0, 0};
    return sheet->getMenuBackgroundBorderSize(pixelScale);
}

// An empty function means that the default answers.
struct Sources {
    InterfaceMetrics::TextWidthSource textWidth;
    InterfaceMetrics::FrameSizeSource frameSize;
    InterfaceMetrics::SkinBorderSource skinBorder;
    InterfaceMetrics::SheetSource sheet;
    std::optional<float> referenceTextWidth; // "_", measured once per source
};

Sources& sources() {
    // Built at the first call, so the sources can be set or asked at any point of the program's
    // start.
    static Sources instance;
    return instance;
}

} // namespace

float InterfaceMetrics::getTextWidth(const std::string& text) {
    const auto& source = sources().textWidth;
    return source ? source(text) : defaultTextWidth(text);
}

float InterfaceMetrics::getReferenceTextWidth() {
    auto& cached = sources().referenceTextWidth;
    if (cached) return *cached;
    // Measured once the font is there, never before (a 0 kept for the
    // process would leave every text field empty).
    if (!sources().textWidth && !DebugTextDrawer::isReady()) return 0;
    // Asked through getTextWidth so that a source that was set is honoured. Whatever it returns is
    // kept, a 0 included.
    cached = getTextWidth("_");
    return *cached;
}

DebugSpriteDrawer* InterfaceMetrics::getSheet(const std::string& imageName) {
    // A source that is set replaces the lookup completely: a null from it is returned as it is,
    // without trying the sprite sheets.
    if (sources().sheet) return sources().sheet(imageName);
    return SpriteSheets::getInstance()->getSprite(SpriteManager::getInstance()->getImageId(imageName));
}

HexDraw::vec2d InterfaceMetrics::getFrameSize(const std::string& imageName) {
    const auto& source = sources().frameSize;
    return source ? source(imageName) : defaultFrameSize(imageName);
}

double InterfaceMetrics::getSkinFrameHeight() { return getFrameSize(MENU_SKIN_IMAGE_NAME).y; }

std::array<double, 4> InterfaceMetrics::getSkinBorderSize(double pixelScale) {
    const auto& source = sources().skinBorder;
    return source ? source(pixelScale) : defaultSkinBorder(pixelScale);
}

void InterfaceMetrics::setTextWidthSource(TextWidthSource source) {
    sources().textWidth = std::move(source);
    // Without this the width measured by the previous source would go on sizing the text fields.
    sources().referenceTextWidth.reset();
}

void InterfaceMetrics::setFrameSizeSource(FrameSizeSource source) { sources().frameSize = std::move(source); }

void InterfaceMetrics::setSkinBorderSource(SkinBorderSource source) { sources().skinBorder = std::move(source); }

void InterfaceMetrics::setSheetSource(SheetSource source) { sources().sheet = std::move(source); }
