/*
 * Decides whether two picture files look alike, reading both through SDL_image. LoadRgba brings
 * each to the same four-byte layout, so CompareWithReference can subtract bytes whatever the
 * files' own formats. Unreadable files and unequal sizes end early, with matches still false and a
 * reason in why; otherwise the share of differing pixels decides.
 */
#include "support/ReferencePicture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <memory>

namespace {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Null when the file cannot be read or cannot be converted; the caller reports both the same way.
Surface LoadRgba(const std::filesystem::path& file)
{
    Surface loaded(IMG_Load(file.c_str()), &SDL_FreeSurface);
    if (!loaded) {
        return {nullptr, &SDL_FreeSurface};
    }
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), &SDL_FreeSurface);
}

}  // namespace

PictureComparison CompareWithReference(const std::filesystem::path& actual, const std::filesystem::path& reference,
                                       PictureTolerance tolerance)
{
    PictureComparison result;
    const Surface a = LoadRgba(actual);
    const Surface b = LoadRgba(reference);
    if (!a || !b) {
        result.why = "cannot read " + (!a ? actual : reference).string() + " as a picture";
        return result;
    }
    if (a->w != b->w || a->h != b->h) {
        result.why = actual.filename().string() + " is " + std::to_string(a->w) + "x" + std::to_string(a->h) +
                     ", the reference " + std::to_string(b->w) + "x" + std::to_string(b->h);
        return result;
    }
    long differing = 0;
    int worst = 0;
    for (int y = 0; y < a->h; ++y) {
        // Rows are found by pitch, which is in bytes, because SDL may pad a row beyond 4 * w.
        const auto* rowA = static_cast<const unsigned char*>(a->pixels) + static_cast<std::ptrdiff_t>(y) * a->pitch;
        const auto* rowB = static_cast<const unsigned char*>(b->pixels) + static_cast<std::ptrdiff_t>(y) * b->pitch;
        for (int x = 0; x < a->w; ++x) {
            int delta = 0;
            // Alpha counts too, so a change in transparency alone can make a pixel differ.
            for (int c = 0; c < 4; ++c) {
                delta = std::max(delta, std::abs(rowA[4 * x + c] - rowB[4 * x + c]));
            }
            worst = std::max(worst, delta);
            differing += delta > tolerance.channelDelta ? 1 : 0;
        }
    }
    const double fraction = static_cast<double>(differing) / (static_cast<double>(a->w) * a->h);
    // The limit itself still passes: at the default 0.002 a 100 x 100 picture may have 20
    // differing pixels, while 21 fail.
    result.matches = fraction <= tolerance.differingFraction;
    if (!result.matches) {
        result.why = actual.filename().string() + ": " + std::to_string(differing) + " pixels (" +
                     std::to_string(100 * fraction) + " %) differ from " + reference.string() +
                     " by more than " + std::to_string(tolerance.channelDelta) + " levels (worst " +
                     std::to_string(worst) + ")";
    }
    return result;
}
