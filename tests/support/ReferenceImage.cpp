/*
 * Measures how far a frame's colours are from a stored picture, pixel by pixel, and leaves the
 * verdict to the caller. CompareWithReference rewrites the picture first if asked to, loads it
 * from disk, and counts differing pixels only once the sizes agree. Matches then weighs that count
 * against the share the caller allows.
 */
#include "support/ReferenceImage.h"

#include "engine/Texture.h"

#include <algorithm>
#include <cstdlib>

bool ReferenceComparison::Matches(double allowedFraction) const
{
    // Without the loaded check a missing picture would pass: differing and pixels are then both 0,
    // and 0 <= 0 holds.
    return loaded && static_cast<double>(differing) <= allowedFraction * static_cast<double>(pixels);
}

ReferenceComparison CompareWithReference(const engine::Texture& frame, const std::filesystem::path& reference,
                                         int tolerance)
{
    ReferenceComparison result;
    if (std::getenv("VLX_UPDATE_REFERENCES")) {
        frame.SavePng(reference);
    }
    const std::shared_ptr<engine::Texture> stored = engine::Texture::LoadFile(reference);
    if (!stored) {
        result.message = "no reference picture " + reference.string();
        return result;
    }
    if (stored->Width() != frame.Width() || stored->Height() != frame.Height()) {
        result.message = "the reference " + reference.string() + " is " + std::to_string(stored->Width()) + " x " +
                         std::to_string(stored->Height());
        return result;
    }
    result.loaded = true;
    const auto& a = frame.Pixels();
    const auto& b = stored->Pixels();
    result.pixels = static_cast<std::size_t>(frame.Width()) * static_cast<std::size_t>(frame.Height());
    for (std::size_t i = 0; i < result.pixels; ++i) {
        int worst = 0;
        // Alpha, the fourth byte, is left out. The worst channel decides, so with tolerance 2 a
        // pixel off by 1, 3 and 0 counts once.
        for (std::size_t channel = 0; channel < 3; ++channel) {
            worst = std::max(worst, std::abs(int{a[i * 4 + channel]} - int{b[i * 4 + channel]}));
        }
        result.largest = std::max(result.largest, worst);
        if (worst > tolerance) {
            ++result.differing;
        }
    }
    result.message = std::to_string(result.differing) + " of " + std::to_string(result.pixels) +
                     " pixels differ from " + reference.filename().string() + " by more than " +
                     std::to_string(tolerance) + " (largest " + std::to_string(result.largest) + ")";
    return result;
}
