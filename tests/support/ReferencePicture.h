#pragma once
// Compares a picture the renderer wrote with a stored reference picture, allowing a small
// difference (the text renderer's anti-aliasing may move a shade between library versions):
// the pictures must have the same size, and only a small share of pixels may differ by more than
// a few levels in any channel. Used by the screenshot tests of the pages and of the renderer.

#include <filesystem>
#include <string>

struct PictureTolerance {
    int channelDelta = 8;            // levels (of 255) a channel may differ by and still match
    double differingFraction = 0.002;  // share of pixels allowed beyond channelDelta
};

struct PictureComparison {
    bool matches = false;
    std::string why;  // what differs, for the test's message
};

PictureComparison CompareWithReference(const std::filesystem::path& actual, const std::filesystem::path& reference,
                                       PictureTolerance tolerance = {});
