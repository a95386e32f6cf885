#pragma once
// Compares a rendered frame with a stored reference picture, so that a change to the renderer
// cannot change what the operator sees without a test saying so. Setting VLX_UPDATE_REFERENCES
// writes the frame as the new reference instead (for a deliberate change of the look; the new
// picture is then reviewed by eye and committed).

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {
class Texture;
}

struct ReferenceComparison {
    bool loaded = false;     // the reference exists and has the frame's size
    std::size_t differing = 0;  // pixels with a channel further off than the tolerance
    int largest = 0;         // the largest channel difference seen
    std::size_t pixels = 0;
    std::string message;     // what went wrong, for the test's output

    // True when at most `allowedFraction` of the pixels are off by more than the tolerance.
    bool Matches(double allowedFraction) const;
};

// `tolerance` is the channel difference (0 to 255) still counted as the same colour.
ReferenceComparison CompareWithReference(const engine::Texture& frame, const std::filesystem::path& reference,
                                         int tolerance);
