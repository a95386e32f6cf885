/*
 * Turns RGBA bytes into a PNG in a vector by giving libpng a callback that appends to it. Encode
 * checks the input and owns the libpng structs, while Write makes the calls that may fail and
 * returns false, so that Encode can free the structs and drop partial output.
 */
#include "engine/PngWriter.h"

#include <png.h>

#include <csetjmp>

namespace engine {
namespace {

constexpr int kCompressionLevel = 3;

void Append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The vector needs no flushing, but with a null flush function libpng would use its default, which
// treats the io pointer as a FILE.
void Flush(png_structp /*png*/) {}

// libpng reports errors by jumping back here; this function keeps no object with a destructor
// in its frame, so the jump skips none.
bool Write(png_structp png, png_infop info, const std::uint8_t* rgba, int width, int height,
           std::vector<std::uint8_t>* out)
{
    // This must come before the calls below, since an error in one of them returns here with a
    // non-zero value.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, out, Append, Flush);
    png_set_compression_level(png, kCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < height; ++row) {
        // Rows are packed without padding: at width 100, row 2 starts at byte 800.
        png_write_row(png, rgba + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 4);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> PngWriter::Encode(std::span<const std::uint8_t> rgba, int width, int height)
{
    std::vector<std::uint8_t> out;
    // The casts come before the multiplication because the byte count can exceed an int: 20000 x
    // 30000 x 4 is 2,400,000,000.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return out;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    const bool written = Write(png, info, rgba.data(), width, height, &out);
    png_destroy_write_struct(&png, &info);
    if (!written) {
        out.clear();
    }
    return out;
}

}  // namespace engine
