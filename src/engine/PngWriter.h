#pragma once
// Encodes RGBA8 pixels as a PNG file in memory with libpng, tuned for frames of the canvas:
// fast compression without row filters, which for these pictures is both quicker and smaller
// than trying every filter.

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

class PngWriter {
public:
    // Empty when libpng fails (out of memory); the pixels must hold width x height x 4 bytes.
    static std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> rgba, int width, int height);
};

}  // namespace engine
