#pragma once
// Draws a world onto an SDL renderer: the roots depth first in child order (a later sibling on
// top), images with tint, fill and aspect, raw images, texts laid out exactly as they are
// measured, each through its object's world matrix (position, rotation, scale) and the main
// camera, and children of a mask clipped to the mask's rectangle.

#include "engine/Math.h"
#include "engine/TextLayout.h"

#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class GameObject;
class Image;
class RawImage;
class Text;
class TextMetrics;
class World;
}  // namespace engine

namespace host::sdl {

class FontLibrary;
class TextTextureCache;
class TextureStore;
struct CanvasViewport;
struct TexturedPolygon;

class SceneRenderer {
public:
    SceneRenderer(SDL_Renderer* renderer, std::shared_ptr<const FontLibrary> fonts);
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();

    // Draws the world into the viewport's part of the target; clearing and presenting are the
    // caller's.
    void Draw(const engine::World& world, const CanvasViewport& viewport);

    std::size_t CachedTextPieces() const;
    std::size_t UploadedTextures() const;

private:
    struct LayoutKey {
        std::string text;
        const engine::TextMetrics* metrics = nullptr;
        engine::Color color;
        int fontSize = 0;
        bool bold = false;
        bool richText = false;
        bool wrap = false;
        float width = 0;
        float lineSpacing = 0;
        friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
    };
    struct CachedLayout {
        LayoutKey key;
        engine::TextLayoutResult layout;
        std::uint64_t lastUsed = 0;
    };

    void DrawObject(const engine::GameObject& object, const engine::Affine2D& parent, const SDL_Rect& clip);
    void DrawImage(const engine::Image& image, const engine::Affine2D& toOutput, const SDL_Rect& clip);
    void DrawRawImage(const engine::RawImage& image, const engine::Affine2D& toOutput, const SDL_Rect& clip);
    void DrawText(const engine::Text& text, const engine::Affine2D& toOutput, const SDL_Rect& clip);
    void DrawPolygon(SDL_Texture* texture, const TexturedPolygon& polygon, const engine::Affine2D& toOutput,
                     engine::Color color, const SDL_Rect& clip, bool snapToPixels);
    void DrawRectangle(SDL_Texture* texture, const TexturedPolygon& polygon, const engine::Affine2D& toOutput,
                       SDL_Color tint, const SDL_Rect& clip, bool snapToPixels);
    const engine::TextLayoutResult& LayoutOf(const engine::Text& text);

    SDL_Renderer* m_renderer;
    std::unique_ptr<TextureStore> m_textures;
    std::unique_ptr<TextTextureCache> m_texts;
    std::unordered_map<const engine::Text*, CachedLayout> m_layouts;
    const engine::TextMetrics* m_metrics = nullptr;
    std::uint64_t m_frame = 0;
};

}  // namespace host::sdl
