#include "graphics/interface/InterfaceMetrics.h"

#include <optional>

namespace {

// LOCAL PLACEHOLDER: the defaults ask the text drawer and the sprite registry once their branch is merged.
float defaultTextWidth(const std::string&) { return 0; }
HexDraw::vec2d defaultFrameSize(const std::string&) { return {0, 0}; }
std::array<double, 4> defaultSkinBorder(double) { return {0, 0, 0, 0}; }

struct Sources {
    InterfaceMetrics::TextWidthSource textWidth;
    InterfaceMetrics::FrameSizeSource frameSize;
    InterfaceMetrics::SkinBorderSource skinBorder;
    std::optional<float> referenceTextWidth; // "_", measured once per source
};

Sources& sources() {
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
    if (!cached) cached = getTextWidth("_");
    return *cached;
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
    sources().referenceTextWidth.reset();
}

void InterfaceMetrics::setFrameSizeSource(FrameSizeSource source) { sources().frameSize = std::move(source); }

void InterfaceMetrics::setSkinBorderSource(SkinBorderSource source) { sources().skinBorder = std::move(source); }
