#include "host/sdl/SceneRenderer.h"

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/DrawSignature.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "host/sdl/CanvasViewport.h"
#include "host/sdl/FillGeometry.h"
#include "host/sdl/TextTextureCache.h"
#include "host/sdl/TextureStore.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace host::sdl {
namespace {

using engine::Affine2D;
using engine::Vector2;

// With this size one world unit is exactly one canvas pixel, because height / (2 * height / 2) is
// 1.
constexpr float kDefaultOrthographicSize = CanvasViewport::kCanvasHeight / 2.0f;

// Clamping comes before scaling, so out-of-range colours saturate instead of wrapping in the cast.
// Rounding to nearest makes 0.5 become 128, and an alpha of 0.999 become 255, which then counts as
// opaque.
std::uint8_t Channel(float value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

SDL_Color ToSdl(engine::Color color)
{
    return {Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
}

// The tolerance is relative, so it works at any scale: with a larger diagonal term of 2, the other
// two may reach 0.00002. Signs are ignored, so callers have to cope with mirrored rectangles
// themselves.
bool AxisAligned(const Affine2D& m)
{
    const float size = std::max(std::fabs(m.a), std::fabs(m.d));
    return std::fabs(m.b) <= size * 1e-5f && std::fabs(m.c) <= size * 1e-5f;
}

// Canvas pixels (origin bottom-left, y up) to the target's pixels (origin top-left, y down).
Affine2D CanvasToOutput(const CanvasViewport& viewport)
{
    // The negative scale turns y over: canvas height lands on viewport.y, and canvas 0 lands
    // height * scale pixels further down.
    return {viewport.scale, 0, static_cast<float>(viewport.x),
            0, -viewport.scale, viewport.y + CanvasViewport::kCanvasHeight * viewport.scale};
}

// World units to canvas pixels through the main camera: its position is the canvas centre and
// it shows orthographicSize units above and below it.
Affine2D WorldToCanvas(const engine::World& world)
{
    Vector2 centre;
    float orthographicSize = kDefaultOrthographicSize;
    if (const engine::Camera* camera = world.MainCamera()) {
        centre = camera->Object().WorldPosition();
        // A zero or negative size keeps the default, since it would otherwise divide by zero or
        // turn the scene over below.
        if (camera->orthographicSize > 0) {
            orthographicSize = camera->orthographicSize;
        }
    }
    // A size of 5 shows 10 units from bottom to top, so a unit is a tenth of the canvas height.
    const float pixelsPerUnit = CanvasViewport::kCanvasHeight / (2.0f * orthographicSize);
    // The offsets put the camera's position in the middle: centre.x * pixelsPerUnit cancels out
    // and half the canvas width is left.
    return {pixelsPerUnit, 0, CanvasViewport::kCanvasWidth / 2.0f - centre.x * pixelsPerUnit,
            0, pixelsPerUnit, CanvasViewport::kCanvasHeight / 2.0f - centre.y * pixelsPerUnit};
}

// The rectangle is centred on the object's origin, and x, y is its lower-left corner while y
// points up: a size of 100 by 40 gives -50, -20, 100, 40.
engine::Rect LocalRect(const engine::GameObject& object)
{
    const Vector2 size = object.Size();
    return {-size.x / 2, -size.y / 2, size.x, size.y};
}

// The smallest whole-pixel rectangle round the transformed local rectangle.
SDL_Rect OutputBounds(const engine::Rect& rect, const Affine2D& toOutput)
{
    // All four corners are needed, because under a rotation any of them can be the outermost one.
    const std::array<Vector2, 4> corners{
        toOutput.Apply({rect.x, rect.y}), toOutput.Apply({rect.x + rect.width, rect.y}),
        toOutput.Apply({rect.x + rect.width, rect.y + rect.height}), toOutput.Apply({rect.x, rect.y + rect.height})};
    float minX = corners[0].x;
    float maxX = corners[0].x;
    float minY = corners[0].y;
    float maxY = corners[0].y;
    for (const Vector2 p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Edges go to the nearest pixel, not outwards, and the size is the difference of the rounded
    // edges: 10.4 to 20.6 gives left 10 and width 11. A sliver from 10.1 to 10.4 gets width 0, so
    // callers must expect empty bounds.
    const int left = static_cast<int>(std::lround(minX));
    const int top = static_cast<int>(std::lround(minY));
    return {left, top, static_cast<int>(std::lround(maxX)) - left, static_cast<int>(std::lround(maxY)) - top};
}

// Merely touching the clip counts as outside, since the clip's right and bottom edges are
// exclusive.
bool Outside(float minX, float minY, float maxX, float maxY, const SDL_Rect& clip)
{
    return maxX <= static_cast<float>(clip.x) || maxY <= static_cast<float>(clip.y) ||
           minX >= static_cast<float>(clip.x + clip.w) || minY >= static_cast<float>(clip.y + clip.h);
}

// Where a piece may land once SDL has rounded its corners: a pixel more on every side.
constexpr int kRoundingMargin = 2;

SDL_Rect Inflated(SDL_Rect rect)
{
    return {rect.x - kRoundingMargin, rect.y - kRoundingMargin, rect.w + 2 * kRoundingMargin,
            rect.h + 2 * kRoundingMargin};
}

bool Within(const SDL_Rect& inner, const SDL_Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

std::uint64_t Combine(std::uint64_t hash, float value)
{
    return engine::DrawSignature::Combine(hash, std::bit_cast<std::uint32_t>(value));
}

std::uint64_t Combine(std::uint64_t hash, const SDL_Rect& rect)
{
    for (const int value : {rect.x, rect.y, rect.w, rect.h}) {
        hash = engine::DrawSignature::Combine(hash, static_cast<std::uint32_t>(value));
    }
    return hash;
}

std::uint64_t Identity(const void* object)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, std::shared_ptr<const FontLibrary> fonts)
    : m_renderer(renderer),
      m_textures(std::make_unique<TextureStore>(renderer)),
      m_texts(std::make_unique<TextTextureCache>(renderer, std::move(fonts)))
{
    // If the query fails, m_software stays false and images are drawn without the pre-stretched
    // copies.
    SDL_RendererInfo info{};
    m_software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Defined here because the header only forward declares the two caches, and unique_ptr needs their
// full types to delete them.
SceneRenderer::~SceneRenderer() = default;

std::size_t SceneRenderer::CachedTextPieces() const
{
    return m_texts->Size();
}

std::size_t SceneRenderer::UploadedTextures() const
{
    return m_textures->LiveCount();
}

// Roots are tried from last to first, the reverse of drawing, so the first hit is the topmost
// cover.
const engine::Component* SceneRenderer::FindCanvasCover(const engine::World& world, const CanvasViewport& viewport)
{
    // The right-hand matrix applies first: world to canvas, then canvas to output. It has to be
    // the same product as in Draw, or the cover would be judged at a place where it is not drawn.
    const Affine2D view = CanvasToOutput(viewport) * WorldToCanvas(world);
    const SDL_Rect canvas{viewport.x, viewport.y, viewport.width, viewport.height};
    for (auto root = world.Roots().rbegin(); root != world.Roots().rend(); ++root) {
        if (const engine::Component* cover = FindCover(**root, view, true, canvas)) {
            return cover;
        }
    }
    return nullptr;
}

const std::vector<SDL_Rect>& SceneRenderer::DrawFrame(const engine::World& world, const CanvasViewport& viewport,
                                                      int outputWidth, int outputHeight)
{
    ++m_frame;
    m_culled = 0;
    m_metrics = &world.Metrics();
    const Affine2D view = CanvasToOutput(viewport) * WorldToCanvas(world);
    // Nothing is drawn on the bars beside the canvas.
    const SDL_Rect canvas{viewport.x, viewport.y, viewport.width, viewport.height};
    const bool whole = m_wholeFrame || !m_partialFrames || !SDL_RectEquals(&canvas, &m_lastCanvas) ||
                       outputWidth != m_lastOutputWidth || outputHeight != m_lastOutputHeight;
    m_wholeFrame = false;
    m_lastCanvas = canvas;
    m_lastOutputWidth = outputWidth;
    m_lastOutputHeight = outputHeight;

    const engine::Component* cover = FindCanvasCover(world, viewport);
    m_damage.Begin(canvas, whole);
    m_cover = cover;
    std::uint64_t place = 0x5C3Eull;
    for (const auto& root : world.Roots()) {
        place = engine::DrawSignature::Combine(place, Identity(root.get()));
        Survey(*root, view, canvas, false, place);
    }
    m_damage.End();

    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    if (whole) {
        const std::array<SDL_Rect, 4> bars{{
            {0, 0, outputWidth, viewport.y},
            {0, viewport.y + viewport.height, outputWidth, outputHeight - viewport.y - viewport.height},
            {0, viewport.y, viewport.x, viewport.height},
            {viewport.x + viewport.width, viewport.y, outputWidth - viewport.x - viewport.width, viewport.height},
        }};
        for (const SDL_Rect& bar : bars) {
            if (bar.w > 0 && bar.h > 0) {
                SDL_RenderFillRect(m_renderer, &bar);
            }
        }
    }
    for (const SDL_Rect& area : m_damage.Areas()) {
        // Cleared only where the scene leaves the canvas uncovered.
        if (!cover) {
            SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
            SDL_RenderFillRect(m_renderer, &area);
        }
        DrawArea(world, view, area, cover);
    }
    m_drawing = nullptr;
    m_texts->EndFrame();
    std::erase_if(m_layouts, [this](const auto& entry) { return entry.second.lastUsed != m_frame; });
    // Pictures not shown now may go, least recently shown first, when the budget is exceeded.
    world.GetResources().Pictures().Trim();
    return m_damage.Areas();
}

void SceneRenderer::DrawArea(const engine::World& world, const Affine2D& view, const SDL_Rect& area,
                             const engine::Component* cover)
{
    m_area = area;
    m_cover = cover;
    SDL_RenderSetClipRect(m_renderer, &area);
    for (const auto& root : world.Roots()) {
        DrawObject(*root, view, m_lastCanvas, false);
    }
    SDL_RenderSetClipRect(m_renderer, nullptr);
}

// Walks the world as DrawObject does (the same culling, the same cover), so the records are
// those of the objects a whole frame would draw. An object's signature holds what it draws, where
// (its matrix to the output and its clip) and its place in the drawing order: the identities of
// the siblings before it and before each of its parents, so an object added or removed changes
// the place of those drawn after it under the same parent, and of nothing drawn before.
void SceneRenderer::Survey(const engine::GameObject& object, const Affine2D& parent, const SDL_Rect& clip,
                           bool masked, std::uint64_t place)
{
    if (!object.ActiveSelf()) {
        return;
    }
    const Affine2D toOutput = parent * object.LocalMatrix();
    if (masked && m_maskCulling && !m_cover && IsOutsideMask(object, toOutput, clip)) {
        ++m_culled;
        return;
    }
    const engine::Mask* mask = object.GetComponent<engine::Mask>();
    if (mask && !mask->Enabled()) {
        mask = nullptr;
    }
    const bool showsGraphic = !mask || mask->showMaskGraphic;
    std::size_t firstDrawn = 0;
    bool draws = false;
    const auto& components = object.Components();
    for (std::size_t i = 0; i < components.size(); ++i) {
        const engine::Component* component = components[i].get();
        if (!component->Enabled()) {
            continue;
        }
        if (m_cover) {
            if (component != m_cover) {
                continue;
            }
            m_cover = nullptr;
            firstDrawn = i;
        }
        // A picture on screen is in use even when this frame does not draw it again.
        if (const auto* image = dynamic_cast<const engine::Image*>(component)) {
            draws = draws || showsGraphic;
            if (image->sprite && showsGraphic) {
                image->sprite->MarkUsed();
            }
        } else if (const auto* raw = dynamic_cast<const engine::RawImage*>(component)) {
            draws = draws || showsGraphic;
            if (raw->texture && showsGraphic) {
                raw->texture->MarkUsed();
            }
        } else if (const auto* text = dynamic_cast<const engine::Text*>(component)) {
            draws = true;
            if (const auto layout = m_layouts.find(text); layout != m_layouts.end()) {
                layout->second.lastUsed = m_frame;
            }
        }
    }
    if (draws) {
        std::uint64_t signature = engine::DrawSignature::Combine(engine::DrawSignature::OfParts(object), place);
        for (const float value : {toOutput.a, toOutput.b, toOutput.tx, toOutput.c, toOutput.d, toOutput.ty}) {
            signature = Combine(signature, value);
        }
        signature = Combine(signature, clip);
        signature = engine::DrawSignature::Combine(signature, firstDrawn);
        FrameDamage::Drawn* record = nullptr;
        if (m_damage.Visit(&object, signature, record)) {
            m_damage.Changed(*record, BoundsOf(object, toOutput, clip, firstDrawn, showsGraphic));
        }
    }
    if (object.Children().empty()) {
        return;
    }
    SDL_Rect childClip = clip;
    if (mask) {
        const SDL_Rect bounds = OutputBounds(LocalRect(object), toOutput);
        if (!SDL_IntersectRect(&clip, &bounds, &childClip)) {
            return;
        }
    }
    std::uint64_t childPlace = place;
    for (const auto& child : object.Children()) {
        childPlace = engine::DrawSignature::Combine(childPlace, Identity(child.get()));
        Survey(*child, toOutput, childClip, masked || mask != nullptr, childPlace);
    }
}

// Where the object's own parts may draw: the rectangles of its images, the pieces of its texts.
SDL_Rect SceneRenderer::BoundsOf(const engine::GameObject& object, const Affine2D& toOutput, const SDL_Rect& clip,
                                 std::size_t firstDrawn, bool showsGraphic)
{
    SDL_Rect bounds{};
    const auto unite = [&](const SDL_Rect& part) { SDL_UnionRect(&bounds, &part, &bounds); };
    const auto& components = object.Components();
    for (std::size_t i = firstDrawn; i < components.size(); ++i) {
        const engine::Component* component = components[i].get();
        if (!component->Enabled()) {
            continue;
        }
        if (dynamic_cast<const engine::Image*>(component) || dynamic_cast<const engine::RawImage*>(component)) {
            if (showsGraphic) {
                unite(Inflated(OutputBounds(LocalRect(object), toOutput)));
            }
        } else if (const auto* text = dynamic_cast<const engine::Text*>(component)) {
            PlaceText(*text, toOutput, clip, [&](SDL_Texture*, const engine::Rect& rect, engine::Color) {
                unite(Inflated(OutputBounds(rect, toOutput)));
            });
        }
    }
    SDL_Rect clipped{};
    return SDL_IntersectRect(&bounds, &clip, &clipped) ? clipped : SDL_Rect{};
}

void SceneRenderer::MarkClipSensitive()
{
    if (m_software && m_drawing) {
        m_drawing->clipSensitive = true;
    }
}

const engine::Component* SceneRenderer::FindCover(const engine::GameObject& object, const Affine2D& parent,
                                                  bool clipIsCanvas, const SDL_Rect& canvas)
{
    if (!object.ActiveSelf()) {
        return nullptr;
    }
    const Affine2D toOutput = parent * object.LocalMatrix();
    const engine::Mask* mask = object.GetComponent<engine::Mask>();
    if (mask && !mask->Enabled()) {
        mask = nullptr;
    }
    if (!object.Children().empty()) {
        bool childClipIsCanvas = clipIsCanvas;
        if (mask) {
            SDL_Rect bounds = OutputBounds(LocalRect(object), toOutput);
            SDL_Rect within{};
            childClipIsCanvas = clipIsCanvas && SDL_IntersectRect(&bounds, &canvas, &within) &&
                                SDL_RectEquals(&within, &canvas);
        }
        // Under a mask that leaves part of the canvas out nothing covers it, so a long list
        // is not searched row by row.
        for (auto child = object.Children().rbegin(); childClipIsCanvas && child != object.Children().rend();
             ++child) {
            if (const engine::Component* found = FindCover(**child, toOutput, childClipIsCanvas, canvas)) {
                return found;
            }
        }
    }
    if (!clipIsCanvas || (mask && !mask->showMaskGraphic)) {
        return nullptr;
    }
    for (auto component = object.Components().rbegin(); component != object.Components().rend(); ++component) {
        if ((*component)->Enabled() && CoversCanvas(**component, toOutput, canvas)) {
            return component->get();
        }
    }
    return nullptr;
}

// An image hides everything below it when it is a plain upright rectangle over the whole canvas,
// with a fully opaque tint and a picture without transparent pixels (or none: a flat colour).
bool SceneRenderer::CoversCanvas(const engine::Component& component, const Affine2D& toOutput, const SDL_Rect& canvas)
{
    // Stays null for a flat colour, which can cover too. A picture that is set but yields no
    // texture does not count, because nothing would be painted over the skipped parts.
    const engine::Texture* picture = nullptr;
    engine::Color color;
    if (const auto* image = dynamic_cast<const engine::Image*>(&component)) {
        // A filled image is drawn as a polygon even when full, whose seams need not cover every
        // pixel.
        if (image->fillMethod != engine::FillMethod::None || image->preserveAspect) {
            return false;
        }
        picture = image->sprite.get();
        color = image->color;
    } else if (const auto* raw = dynamic_cast<const engine::RawImage*>(&component)) {
        picture = raw->texture.get();
        color = raw->color;
    } else {
        return false;
    }
    // Tested on the converted byte, the same value DrawPolygon blends with, so both agree on which
    // tints are opaque.
    if (ToSdl(color).a != 255 || !AxisAligned(toOutput)) {
        return false;
    }
    const engine::Rect rect = LocalRect(component.Object());
    const Vector2 a = toOutput.Apply({rect.x, rect.y});
    const Vector2 b = toOutput.Apply({rect.x + rect.width, rect.y + rect.height});
    // Two opposite corners are enough for an upright rectangle, and min and max absorb the turned
    // y axis and any mirroring. An edge lying exactly on the canvas edge still covers it.
    const bool covers = std::min(a.x, b.x) <= static_cast<float>(canvas.x) &&
                        std::max(a.x, b.x) >= static_cast<float>(canvas.x + canvas.w) &&
                        std::min(a.y, b.y) <= static_cast<float>(canvas.y) &&
                        std::max(a.y, b.y) >= static_cast<float>(canvas.y + canvas.h);
    // Only now is the picture itself looked at, which may decode it.
    return covers && (!picture || (PictureOf(picture) && picture->IsOpaque()));
}

bool SceneRenderer::IsOutsideMask(const engine::GameObject& object, const Affine2D& toOutput,
                                  const SDL_Rect& clip) const
{
    // An object without an enabled image, raw image or text is reported as not outside, since its
    // children may lie anywhere relative to its rectangle.
    bool draws = false;
    for (const auto& component : object.Components()) {
        draws = draws || (component->Enabled() && (dynamic_cast<const engine::Image*>(component.get()) ||
                                                   dynamic_cast<const engine::RawImage*>(component.get()) ||
                                                   dynamic_cast<const engine::Text*>(component.get())));
    }
    if (!draws) {
        return false;
    }
    // An empty rectangle says nothing about where a text overflowing it lands.
    const SDL_Rect bounds = OutputBounds(LocalRect(object), toOutput);
    // The size test must stand beside the intersection test, because SDL reports no intersection
    // for an empty rectangle and such objects would be skipped.
    return bounds.w > 0 && bounds.h > 0 && !SDL_HasIntersection(&bounds, &clip);
}

void SceneRenderer::DrawObject(const engine::GameObject& object, const Affine2D& parent, const SDL_Rect& clip,
                               bool masked)
{
    if (!object.ActiveSelf()) {
        return;
    }
    const Affine2D toOutput = parent * object.LocalMatrix();
    if (masked && m_maskCulling && !m_cover && IsOutsideMask(object, toOutput, clip)) {
        return;
    }
    const engine::Mask* mask = object.GetComponent<engine::Mask>();
    if (mask && !mask->Enabled()) {
        mask = nullptr;
    }
    // An object that draws nothing in this rectangle is passed over; one drawn whole learns
    // afresh whether it is clip-sensitive.
    FrameDamage::Drawn* record = m_damage.Find(&object);
    const bool elsewhere = record && !m_cover && !SDL_HasIntersection(&record->bounds, &m_area);
    if (record && !elsewhere && Within(record->bounds, m_area)) {
        record->clipSensitive = false;
    }
    m_drawing = record;
    for (const auto& component : object.Components()) {
        if (elsewhere) {
            break;
        }
        if (!component->Enabled()) {
            continue;
        }
        if (m_cover) {
            // Hidden under the cover; drawing starts again with the cover itself.
            if (component.get() != m_cover) {
                continue;
            }
            m_cover = nullptr;
        }
        if (const auto* image = dynamic_cast<const engine::Image*>(component.get())) {
            if (!mask || mask->showMaskGraphic) {
                DrawImage(*image, toOutput, clip);
            }
        } else if (const auto* raw = dynamic_cast<const engine::RawImage*>(component.get())) {
            if (!mask || mask->showMaskGraphic) {
                DrawRawImage(*raw, toOutput, clip);
            }
        } else if (const auto* text = dynamic_cast<const engine::Text*>(component.get())) {
            DrawText(*text, toOutput, clip);
        }
    }
    if (object.Children().empty()) {
        return;
    }
    SDL_Rect childClip = clip;
    if (mask) {
        // Children show only inside the mask's rectangle (its axis-aligned bounds on screen);
        // masks inside masks see the intersection.
        const SDL_Rect bounds = OutputBounds(LocalRect(object), toOutput);
        SDL_Rect inArea{};
        if (!SDL_IntersectRect(&clip, &bounds, &childClip) || !SDL_IntersectRect(&childClip, &m_area, &inArea)) {
            return;
        }
        SDL_RenderSetClipRect(m_renderer, &inArea);
    }
    for (const auto& child : object.Children()) {
        DrawObject(*child, toOutput, childClip, masked || mask != nullptr);
    }
    if (mask) {
        SDL_Rect inArea{};
        SDL_IntersectRect(&clip, &m_area, &inArea);
        SDL_RenderSetClipRect(m_renderer, &inArea);
    }
}

// A missing picture is drawn with the white texture, so its tint shows as a flat colour. Marking
// comes before the Trim at the end of Draw, which goes by what was drawn recently. The result can
// be null, and DrawPolygon then draws nothing.
SDL_Texture* SceneRenderer::PictureOf(const engine::Texture* texture)
{
    if (!texture) {
        return m_textures->White();
    }
    texture->MarkUsed();
    return m_textures->Get(*texture);
}

void SceneRenderer::DrawImage(const engine::Image& image, const Affine2D& toOutput, const SDL_Rect& clip)
{
    SDL_Texture* texture = PictureOf(image.sprite.get());
    FillRequest request;
    request.rect = LocalRect(image.Object());
    request.method = image.fillMethod;
    request.amount = image.fillAmount;
    request.fromEnd = image.fillFromEnd;
    request.preserveAspect = image.preserveAspect;
    if (image.sprite) {
        request.pictureSize =
            Vector2{static_cast<float>(image.sprite->Width()), static_cast<float>(image.sprite->Height())};
    }
    const bool opaque = !image.sprite || (texture && image.sprite->IsOpaque());
    const TexturedPolygon polygon = FillGeometry::Build(request);
    if (image.sprite && m_software && polygon.isRectangle && AxisAligned(toOutput)) {
        texture = StretchedCopy(*image.sprite, polygon, toOutput).value_or(texture);
    }
    if (image.sprite && texture && m_software && polygon.isRectangle && !AxisAligned(toOutput) &&
        DrawTurned(*image.sprite, polygon, toOutput, image.color, clip)) {
        return;
    }
    DrawPolygon(texture, polygon, toOutput, image.color, clip, false, opaque);
}

// The software renderer draws a turned picture as triangles, testing and blending pixel by
// pixel (6 to 8 ms a frame for the progress page's largest circle). Instead the picture is
// turned once per step of kTurnStepDegrees into a scratch picture, nearest texel as the
// triangles take them, and that is blended as it is: a turn that stays within a step costs a
// copy, one that moves on a pass over the turned rectangle. Taken for a whole picture turned
// and scaled alike along both axes, not mirrored.
bool SceneRenderer::DrawTurned(const engine::Texture& picture, const TexturedPolygon& polygon,
                               const Affine2D& toOutput, engine::Color color, const SDL_Rect& clip)
{
    constexpr double kTurnStepDegrees = 3.0;
    constexpr double kRadiansPerDegree = 3.14159265358979 / 180.0;
    const bool wholePicture = polygon.uvs[0] == Vector2{0, 1} && polygon.uvs[2] == Vector2{1, 0};
    const float scaleX = std::hypot(toOutput.a, toOutput.c);
    const float scaleY = std::hypot(toOutput.b, toOutput.d);
    const float square = toOutput.a * toOutput.b + toOutput.c * toOutput.d;
    // On the output y runs down, so a picture that is not mirrored has a negative determinant.
    const float determinant = toOutput.a * toOutput.d - toOutput.b * toOutput.c;
    if (!wholePicture || scaleX <= 0 || scaleY <= 0 || std::fabs(square) > 1e-3f * scaleX * scaleY ||
        determinant >= 0) {
        return false;
    }
    const SDL_Color tint = ToSdl(color);
    const Vector2 corner = polygon.points[0];
    const Vector2 opposite = polygon.points[2];
    const SDL_Rect bounds = OutputBounds({corner.x, corner.y, opposite.x - corner.x, opposite.y - corner.y}, toOutput);
    if (tint.a == 0 || !SDL_HasIntersection(&bounds, &clip) || !SDL_HasIntersection(&bounds, &m_area)) {
        return true;
    }
    const Vector2 centre = toOutput.Apply({(corner.x + opposite.x) / 2, (corner.y + opposite.y) / 2});
    const double width = (opposite.x - corner.x) * scaleX;
    const double height = (opposite.y - corner.y) * scaleY;
    // The picture's x axis on the output, turning clockwise (y runs down), to the nearest step.
    const double degrees = std::atan2(toOutput.c, toOutput.a) / kRadiansPerDegree;
    const double stepped = std::round(degrees / kTurnStepDegrees) * kTurnStepDegrees * kRadiansPerDegree;
    const double cosine = std::cos(stepped);
    const double sine = std::sin(stepped);
    const double halfWidth = (std::fabs(cosine) * width + std::fabs(sine) * height) / 2;
    const double halfHeight = (std::fabs(sine) * width + std::fabs(cosine) * height) / 2;
    const int left = static_cast<int>(std::floor(centre.x - halfWidth));
    const int top = static_cast<int>(std::floor(centre.y - halfHeight));
    const int right = static_cast<int>(std::ceil(centre.x + halfWidth));
    const int bottom = static_cast<int>(std::ceil(centre.y + halfHeight));
    // Output pixel centres back to texels: along the picture's axes, scaled to its texels.
    const double texelsX = picture.Width() / width;
    const double texelsY = picture.Height() / height;
    const double dx = left + 0.5 - centre.x;
    const double dy = top + 0.5 - centre.y;
    TextureStore::Turn turn;
    turn.width = right - left;
    turn.height = bottom - top;
    turn.originX = static_cast<float>((dx * cosine + dy * sine) * texelsX + picture.Width() / 2.0);
    turn.originY = static_cast<float>((-dx * sine + dy * cosine) * texelsY + picture.Height() / 2.0);
    turn.stepXx = static_cast<float>(cosine * texelsX);
    turn.stepXy = static_cast<float>(-sine * texelsY);
    turn.stepYx = static_cast<float>(sine * texelsX);
    turn.stepYy = static_cast<float>(cosine * texelsY);
    SDL_Texture* turned = m_textures->Turned(picture, turn);
    if (!turned) {
        return false;
    }
    SDL_SetTextureColorMod(turned, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(turned, tint.a);
    const SDL_Rect target{left, top, turn.width, turn.height};
    SDL_RenderCopy(m_renderer, turned, nullptr, &target);
    return true;
}

// The software renderer stretches with linear filtering on the processor (a full-screen
// background costs it 4 ms a frame), and a picture with transparent pixels it stretches into a
// scratch picture first and blends that. A whole picture drawn upright at a steady whole-pixel
// size is stretched once instead, in the same way, and then copied (or blended, tinted) pixel
// for pixel.
std::optional<SDL_Texture*> SceneRenderer::StretchedCopy(const engine::Texture& picture, const TexturedPolygon& polygon,
                                                         const Affine2D& toOutput)
{
    const Vector2 a = toOutput.Apply(polygon.points[0]);
    const Vector2 b = toOutput.Apply(polygon.points[2]);
    // Points 0 and 2 are bottom-left and top-right, and v runs downwards in the texture, so the
    // whole picture has v 1 at the bottom and 0 at the top.
    const bool wholePicture = polygon.uvs[0] == Vector2{0, 1} && polygon.uvs[2] == Vector2{1, 0};
    const auto whole = [](float v) { return std::fabs(v - std::round(v)) < 0.01f; };
    // Upright and not mirrored: bottom-left lies left of and below top-right on the output.
    if (!wholePicture || a.x >= b.x || a.y <= b.y || !whole(a.x) || !whole(a.y) || !whole(b.x) || !whole(b.y)) {
        return std::nullopt;
    }
    // Corners a = (0, 1080) and b = (1920, 0) give 1920 by 1080, about two million pixels and well
    // above the limit; 256 by 255 falls just below it and is stretched by SDL as usual.
    const int width = static_cast<int>(std::lround(b.x - a.x));
    const int height = static_cast<int>(std::lround(a.y - b.y));
    // Small stretches cost little, and a one-texel picture is copied as it is.
    constexpr int kWorthKeepingPixels = 256 * 256;
    if ((width == picture.Width() && height == picture.Height()) || width * height < kWorthKeepingPixels ||
        picture.Width() * picture.Height() == 1) {
        return std::nullopt;
    }
    if (SDL_Texture* stretched = m_textures->Stretched(picture, width, height)) {
        return stretched;
    }
    return std::nullopt;
}

void SceneRenderer::DrawRawImage(const engine::RawImage& image, const Affine2D& toOutput, const SDL_Rect& clip)
{
    SDL_Texture* texture = PictureOf(image.texture.get());
    // Only the rectangle is filled in; the fill method, amount and aspect keep the defaults of
    // FillRequest.
    FillRequest request;
    request.rect = LocalRect(image.Object());
    const bool opaque = !image.texture || (texture && image.texture->IsOpaque());
    DrawPolygon(texture, FillGeometry::Build(request), toOutput, image.color, clip, false, opaque);
}

const engine::TextLayoutResult& SceneRenderer::LayoutOf(const engine::Text& text)
{
    LayoutKey key{text.text,     m_metrics,  text.color,       text.fontSize,     text.bold,
                  text.richText, text.wrap, text.Object().Size().x, text.lineSpacing, text.minFontSize,
                  text.ellipsis};
    CachedLayout& cached = m_layouts[&text];
    if (cached.lastUsed == 0 || !(cached.key == key)) {
        const engine::TextLayoutOptions options{key.fontSize, key.bold,     key.richText,   key.wrap,
                                                key.width,    key.lineSpacing, key.minFontSize, key.ellipsis};
        cached.layout = engine::LayOutText(key.text, key.color, options, *m_metrics);
        cached.key = std::move(key);
    }
    cached.lastUsed = m_frame;
    return cached.layout;
}

void SceneRenderer::DrawText(const engine::Text& text, const Affine2D& toOutput, const SDL_Rect& clip)
{
    const bool straight = AxisAligned(toOutput);
    PlaceText(text, toOutput, clip, [&](SDL_Texture* piece, const engine::Rect& rect, engine::Color color) {
        FillRequest request;
        request.rect = rect;
        DrawPolygon(piece, FillGeometry::Build(request), toOutput, color, clip, straight, false);
    });
}

void SceneRenderer::PlaceText(const engine::Text& text, const Affine2D& toOutput, const SDL_Rect& clip,
                              const PieceVisitor& visit)
{
    if (text.text.empty() || text.color.a <= 0) {
        return;
    }
    const engine::TextLayoutResult& layout = LayoutOf(text);
    const engine::Rect rect = LocalRect(text.Object());


    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const engine::LaidOutLine& line = layout.lines[i];
        const Vector2 corner = engine::LineTopLeft(layout, rect, text.alignment, i);
        const float lineTop = corner.y;
        const float lineLeft = corner.x;
        for (const engine::LaidOutRun& run : line.runs) {
            if (run.color.a <= 0) {
                continue;
            }
            // Pieces wholly outside the clip are neither rendered nor drawn.
            const engine::Rect approximate{lineLeft + run.x, lineTop - layout.lineHeight, run.width, layout.lineHeight};
            const SDL_Rect bounds = OutputBounds(approximate, toOutput);
            if (!SDL_HasIntersection(&bounds, &clip)) {
                continue;
            }
            const TextTextureCache::Piece& piece = m_texts->Get(run.text, layout.fontSize, run.bold);
            if (!piece.texture) {
                continue;
            }
            visit(piece.texture,
                  {lineLeft + run.x, lineTop - static_cast<float>(piece.height), static_cast<float>(piece.width),
                   static_cast<float>(piece.height)},
                  run.color);
        }
    }
}

void SceneRenderer::DrawPolygon(SDL_Texture* texture, const TexturedPolygon& polygon, const Affine2D& toOutput,
                                engine::Color color, const SDL_Rect& clip, bool snapToPixels, bool opaque)
{
    const SDL_Color tint = ToSdl(color);
    if (!texture || polygon.points.size() < 3 || tint.a == 0) {
        return;
    }
    // Blending an opaque picture changes nothing but costs most of a software renderer's copy.
    if (texture != m_textures->White()) {
        SDL_SetTextureBlendMode(texture, opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    }
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(polygon.points.size());
    float minX = INFINITY;
    float minY = INFINITY;
    float maxX = -INFINITY;
    float maxY = -INFINITY;
    for (std::size_t i = 0; i < polygon.points.size(); ++i) {
        const Vector2 p = toOutput.Apply(polygon.points[i]);
        vertices.push_back({{p.x, p.y}, tint, {polygon.uvs[i].x, polygon.uvs[i].y}});
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const SDL_Rect nearArea = Inflated(m_area);
    if (Outside(minX, minY, maxX, maxY, clip) || Outside(minX, minY, maxX, maxY, nearArea) || maxX - minX < 1e-3f ||
        maxY - minY < 1e-3f) {
        return;
    }

    if (polygon.isRectangle && AxisAligned(toOutput)) {
        DrawRectangle(texture, polygon, toOutput, tint, clip, snapToPixels);
        return;
    }

    MarkClipSensitive();
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    if (vertices.size() == 4) {
        // SDL's software renderer draws two triangles that form an upright rectangle as a plain
        // copy and so loses a quarter turn of the texture; four triangles round the centre are
        // never taken for one.
        std::array<SDL_Vertex, 5> fan{vertices[0], vertices[1], vertices[2], vertices[3], {{0, 0}, tint, {0, 0}}};
        for (std::size_t i = 0; i < 4; ++i) {
            fan[4].position.x += fan[i].position.x / 4;
            fan[4].position.y += fan[i].position.y / 4;
            fan[4].tex_coord.x += fan[i].tex_coord.x / 4;
            fan[4].tex_coord.y += fan[i].tex_coord.y / 4;
        }
        static constexpr std::array<int, 12> kFan{4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0};
        SDL_RenderGeometry(m_renderer, texture, fan.data(), static_cast<int>(fan.size()), kFan.data(),
                           static_cast<int>(kFan.size()));
        return;
    }
    std::vector<int> indices;
    indices.reserve((vertices.size() - 2) * 3);
    for (int i = 1; i + 1 < static_cast<int>(vertices.size()); ++i) {
        indices.insert(indices.end(), {0, i, i + 1});
    }
    SDL_RenderGeometry(m_renderer, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

// An upright rectangle is clipped here rather than by SDL: a scaled copy clipped by SDL shrinks
// its source rectangle to whole texels, so a small picture stretched large and cut by a mask
// would lose its source altogether. Whole-texel sources are copied; others are drawn as two
// triangles with exact texture coordinates.
void SceneRenderer::DrawRectangle(SDL_Texture* texture, const TexturedPolygon& polygon, const Affine2D& toOutput,
                                  SDL_Color tint, const SDL_Rect& clip, bool snapToPixels)
{
    const Vector2 a = toOutput.Apply(polygon.points[0]);  // bottom-left of the picture
    const Vector2 b = toOutput.Apply(polygon.points[2]);  // top-right
    // Texture coordinates at the output's left, right, top and bottom edges; a mirrored
    // picture has them swapped.
    float left = a.x;
    float right = b.x;
    float uLeft = polygon.uvs[0].x;
    float uRight = polygon.uvs[2].x;
    if (left > right) {
        std::swap(left, right);
        std::swap(uLeft, uRight);
    }
    float top = b.y;
    float bottom = a.y;
    float vTop = polygon.uvs[2].y;
    float vBottom = polygon.uvs[0].y;
    if (top > bottom) {
        std::swap(top, bottom);
        std::swap(vTop, vBottom);
    }
    if (snapToPixels) {
        const float width = std::round(right - left);
        const float height = std::round(bottom - top);
        left = std::round(left);
        top = std::round(top);
        right = left + width;
        bottom = top + height;
    }
    const auto cut = [](float& low, float& high, float& tLow, float& tHigh, float clipLow, float clipHigh) {
        const float span = high - low;
        const float perUnit = (tHigh - tLow) / span;
        if (low < clipLow) {
            tLow += (clipLow - low) * perUnit;
            low = clipLow;
        }
        if (high > clipHigh) {
            tHigh -= (high - clipHigh) * perUnit;
            high = clipHigh;
        }
        return high > low;
    };
    if (!cut(left, right, uLeft, uRight, static_cast<float>(clip.x), static_cast<float>(clip.x + clip.w)) ||
        !cut(top, bottom, vTop, vBottom, static_cast<float>(clip.y), static_cast<float>(clip.y + clip.h))) {
        return;
    }
    const SDL_FRect target{left, top, right - left, bottom - top};
    // A flat colour rectangle is a fill, far cheaper than stretching a texel.
    if (texture == m_textures->White()) {
        SDL_SetRenderDrawBlendMode(m_renderer, tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(m_renderer, tint.r, tint.g, tint.b, tint.a);
        SDL_RenderFillRectF(m_renderer, &target);
        return;
    }
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, tint.a);

    int width = 0;
    int height = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
    // A one-texel picture is the same everywhere, so any part of it serves.
    if (width == 1 && height == 1) {
        MarkClipSensitive();
        SDL_RenderCopyF(m_renderer, texture, nullptr, &target);
        return;
    }
    const float x0 = std::min(uLeft, uRight) * static_cast<float>(width);
    const float x1 = std::max(uLeft, uRight) * static_cast<float>(width);
    const float y0 = std::min(vTop, vBottom) * static_cast<float>(height);
    const float y1 = std::max(vTop, vBottom) * static_cast<float>(height);
    const auto whole = [](float v) { return std::fabs(v - std::round(v)) < 0.01f; };
    if (whole(x0) && whole(x1) && whole(y0) && whole(y1)) {
        const SDL_Rect source{static_cast<int>(std::round(x0)), static_cast<int>(std::round(y0)),
                              std::max(1, static_cast<int>(std::round(x1 - x0))),
                              std::max(1, static_cast<int>(std::round(y1 - y0)))};
        int flip = SDL_FLIP_NONE;
        if (uLeft > uRight) {
            flip |= SDL_FLIP_HORIZONTAL;
        }
        if (vTop > vBottom) {
            flip |= SDL_FLIP_VERTICAL;
        }
        // Only a copy pixel for pixel is cut by a rectangle as it would be drawn whole.
        if (flip != SDL_FLIP_NONE || std::fabs(target.w - static_cast<float>(source.w)) > 0.01f ||
            std::fabs(target.h - static_cast<float>(source.h)) > 0.01f) {
            MarkClipSensitive();
        }
        SDL_RenderCopyExF(m_renderer, texture, &source, &target, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    const std::array<SDL_Vertex, 4> corners{{
        {{left, top}, tint, {uLeft, vTop}},
        {{right, top}, tint, {uRight, vTop}},
        {{right, bottom}, tint, {uRight, vBottom}},
        {{left, bottom}, tint, {uLeft, vBottom}},
    }};
    const std::array<int, 6> indices{0, 1, 2, 0, 2, 3};
    MarkClipSensitive();
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_RenderGeometry(m_renderer, texture, corners.data(), 4, indices.data(), 6);
}

}  // namespace host::sdl
