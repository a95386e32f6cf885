#pragma once
// Draws a world onto an SDL renderer: the roots depth first in child order (a later sibling on
// top), images with tint, fill and aspect, raw images, texts laid out exactly as they are
// measured, each through its object's world matrix (position, rotation, scale) and the main
// camera, and children of a mask clipped to the mask's rectangle.
//
// It spends as little of the frame as the picture allows: what the topmost opaque image covering
// the whole canvas hides (the clear, a canvas fill, a page behind the current one) is not drawn;
// opaque pictures are copied without blending, and drawn without filtering where they land pixel
// for pixel; under a mask, an object that draws something and lies wholly outside the mask is
// skipped with its children (a list's rows hold their parts, so a row out of view hides them
// all; a bare container is never judged by its own rectangle).
//
// It keeps the frame it drew last on its target and draws again only the rectangles where
// something changed (FrameDamage): objects that meet them, clipped to them. The frame looks
// exactly as one drawn whole. On the software renderer a turned picture is blended from a copy turned
// once per 3 degree step (TextureStore::Turned) instead of being drawn as triangles.

#include "engine/Math.h"
#include "engine/TextLayout.h"
#include "host/sdl/FrameDamage.h"

#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class GameObject;
class Image;
class Component;
class RawImage;
class Text;
class Texture;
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

    // Draws the world into the viewport's part of an output of this size, over the frame this
    // renderer drew there last: only the rectangles where something changed, each cleared
    // first where the scene leaves it uncovered (and, on a whole frame, the bars beside the
    // canvas). Returns the rectangles drawn, none when nothing changed; presenting is the
    // caller's.
    const std::vector<SDL_Rect>& DrawFrame(const engine::World& world, const CanvasViewport& viewport,
                                           int outputWidth, int outputHeight);
    // The next frame is drawn whole: the target lost its pixels or is another one.
    void Invalidate() { m_wholeFrame = true; }
    // Draws only what changed (on by default); off draws every frame whole, for comparison.
    void SetPartialFrames(bool enabled) { m_partialFrames = enabled; }

    // Skipping rows outside a mask (on by default); off draws every object, for comparison.
    void SetMaskCulling(bool enabled)
    {
        m_maskCulling = enabled;
        m_wholeFrame = true;
    }
    // Objects skipped whole under masks in the last frame.
    std::size_t CulledObjects() const { return m_culled; }
    // Objects whose drawing is tracked: those that draw something and are not culled.
    std::size_t TrackedObjects() const { return m_damage.Records(); }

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
        int minFontSize = 0;
        bool ellipsis = false;
        friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
    };
    struct CachedLayout {
        LayoutKey key;
        engine::TextLayoutResult layout;
        std::uint64_t lastUsed = 0;
    };

    // Records each drawn object's signature and, where it changed, where it draws now.
    void Survey(const engine::GameObject& object, const engine::Affine2D& parent, const SDL_Rect& clip, bool masked,
                std::uint64_t place);
    SDL_Rect BoundsOf(const engine::GameObject& object, const engine::Affine2D& toOutput, const SDL_Rect& clip,
                      std::size_t firstDrawn, bool showsGraphic);
    void DrawArea(const engine::World& world, const engine::Affine2D& view, const SDL_Rect& area,
                  const engine::Component* cover);
    // The pieces of a text as they are drawn: each with its rectangle in local units.
    using PieceVisitor = std::function<void(SDL_Texture* piece, const engine::Rect& rect, engine::Color color)>;
    void PlaceText(const engine::Text& text, const engine::Affine2D& toOutput, const SDL_Rect& clip,
                   const PieceVisitor& visit);
    // The object being drawn does it in a way whose pixels change when a rectangle cuts it.
    void MarkClipSensitive();
    const engine::Component* FindCanvasCover(const engine::World& world, const CanvasViewport& viewport);
    void DrawObject(const engine::GameObject& object, const engine::Affine2D& parent, const SDL_Rect& clip,
                    bool masked);
    // The topmost image that covers the whole canvas with opaque pixels, searched from the top
    // of the drawing order down; nullptr when none does.
    const engine::Component* FindCover(const engine::GameObject& object, const engine::Affine2D& parent,
                                       bool clipIsCanvas, const SDL_Rect& canvas);
    bool CoversCanvas(const engine::Component& component, const engine::Affine2D& toOutput, const SDL_Rect& canvas);
    bool IsOutsideMask(const engine::GameObject& object, const engine::Affine2D& toOutput, const SDL_Rect& clip) const;
    void DrawImage(const engine::Image& image, const engine::Affine2D& toOutput, const SDL_Rect& clip);
    void DrawRawImage(const engine::RawImage& image, const engine::Affine2D& toOutput, const SDL_Rect& clip);
    void DrawText(const engine::Text& text, const engine::Affine2D& toOutput, const SDL_Rect& clip);
    // `opaque`: the picture has no transparent pixel, so with a fully opaque tint it needs no
    // blending.
    void DrawPolygon(SDL_Texture* texture, const TexturedPolygon& polygon, const engine::Affine2D& toOutput,
                     engine::Color color, const SDL_Rect& clip, bool snapToPixels, bool opaque);
    bool DrawTurned(const engine::Texture& picture, const TexturedPolygon& polygon, const engine::Affine2D& toOutput,
                    engine::Color color, const SDL_Rect& clip);
    void DrawRectangle(SDL_Texture* texture, const TexturedPolygon& polygon, const engine::Affine2D& toOutput,
                       SDL_Color tint, const SDL_Rect& clip, bool snapToPixels);
    SDL_Texture* PictureOf(const engine::Texture* texture);
    std::optional<SDL_Texture*> StretchedCopy(const engine::Texture& picture, const TexturedPolygon& polygon,
                                              const engine::Affine2D& toOutput);
    const engine::TextLayoutResult& LayoutOf(const engine::Text& text);

    SDL_Renderer* m_renderer;
    std::unique_ptr<TextureStore> m_textures;
    std::unique_ptr<TextTextureCache> m_texts;
    std::unordered_map<const engine::Text*, CachedLayout> m_layouts;
    const engine::TextMetrics* m_metrics = nullptr;
    // Drawing waits for this component: everything before it is hidden under it.
    const engine::Component* m_cover = nullptr;
    std::uint64_t m_frame = 0;
    std::size_t m_culled = 0;
    bool m_maskCulling = true;
    FrameDamage m_damage;
    // The rectangle being drawn now, and the record of the object being drawn.
    SDL_Rect m_area{};
    FrameDamage::Drawn* m_drawing = nullptr;
    SDL_Rect m_lastCanvas{};
    int m_lastOutputWidth = 0;
    int m_lastOutputHeight = 0;
    bool m_wholeFrame = true;
    bool m_partialFrames = true;
    bool m_software = false;
};

}  // namespace host::sdl
