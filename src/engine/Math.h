#pragma once
// Small value types of the scene: vectors, colours and the 2D affine transform that places an
// object on the canvas. World units are canvas units; y grows upwards.

#include <cmath>
#include <cstdint>

namespace engine {

struct Vector2 {
    float x = 0;
    float y = 0;

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr bool operator==(Vector2, Vector2) = default;
};

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr bool operator==(Vector3, Vector3) = default;
};

// Colour with channels from 0 to 1, as the scene files and tints use them.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color FromRgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
    {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    friend constexpr Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
    friend constexpr bool operator==(Color, Color) = default;
};

// Axis-aligned rectangle: x, y of the lower-left corner, then width and height.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr bool Contains(Vector2 p) const
    {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    friend constexpr bool operator==(Rect, Rect) = default;
};

// Row-major 2D affine transform [a b tx; c d ty].
struct Affine2D {
    float a = 1, b = 0, tx = 0;
    float c = 0, d = 1, ty = 0;

    static Affine2D Trs(Vector2 translation, float degrees, Vector2 scale)
    {
        const float radians = degrees * 3.14159265358979f / 180.0f;
        const float cs = std::cos(radians);
        const float sn = std::sin(radians);
        return {cs * scale.x, -sn * scale.y, translation.x, sn * scale.x, cs * scale.y, translation.y};
    }

    Vector2 Apply(Vector2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    Vector2 ApplyVector(Vector2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }

    float Determinant() const { return a * d - b * c; }

    // The inverse, or nullopt-like identity flag when the transform collapses (scale 0).
    bool Invert(Affine2D& out) const
    {
        const float det = Determinant();
        if (std::fabs(det) < 1e-12f) {
            return false;
        }
        const float inv = 1.0f / det;
        out.a = d * inv;
        out.b = -b * inv;
        out.c = -c * inv;
        out.d = a * inv;
        out.tx = -(out.a * tx + out.b * ty);
        out.ty = -(out.c * tx + out.d * ty);
        return true;
    }

    friend Affine2D operator*(const Affine2D& l, const Affine2D& r)
    {
        return {l.a * r.a + l.b * r.c, l.a * r.b + l.b * r.d, l.a * r.tx + l.b * r.ty + l.tx,
                l.c * r.a + l.d * r.c, l.c * r.b + l.d * r.d, l.c * r.tx + l.d * r.ty + l.ty};
    }

    // Rotation in degrees and scale factors, for a renderer that draws rotated, scaled quads.
    float RotationDegrees() const { return std::atan2(c, a) * 180.0f / 3.14159265358979f; }
    Vector2 Scale() const
    {
        const float sx = std::sqrt(a * a + c * c);
        const float sy = Determinant() / (sx == 0 ? 1 : sx);
        return {sx, sy};
    }
};

}  // namespace engine
