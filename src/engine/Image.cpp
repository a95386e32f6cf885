/*
 * Fills image components from the JSON fields of a scene, taking pictures from the world's
 * resources through one shared helper, and starts the decoding of a subtree's pictures ahead of
 * time. Configure has to run after the component is attached to an object in a world, or its
 * picture stays empty without an error.
 */
#include "engine/Image.h"

#include "engine/GameObject.h"
#include "engine/JsonFields.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace engine {
namespace {

std::shared_ptr<Texture> LoadPicture(Component& component, const std::string& path)
{
    if (path.empty() || !component.HasObject() || !component.Object().GetWorld()) {
        return nullptr;
    }
    auto texture = component.GetWorld().GetResources().LoadImage(path);
    if (!texture) {
        Log::Error("{}: no picture {}", component.Object().Path(), path);
    }
    return texture;
}

FillMethod ParseFill(const std::string& text)
{
    if (text == "horizontal") {
        return FillMethod::Horizontal;
    }
    if (text == "vertical") {
        return FillMethod::Vertical;
    }
    if (text == "radial") {
        return FillMethod::Radial360;
    }
    // An unknown word, or one in other letter case, means no partial fill and is not logged.
    return FillMethod::None;
}

}  // namespace

void Image::Configure(const nlohmann::ordered_json& j)
{
    // Sprite and fill method are set afresh on each call, so a missing field clears them; the
    // other fields keep their current value.
    sprite = LoadPicture(*this, fields::String(j, "sprite"));
    color = fields::ColorField(j, "color", color);
    fillMethod = ParseFill(fields::String(j, "fill"));
    fillAmount = fields::Float(j, "fillAmount", fillAmount);
    fillFromEnd = fields::Bool(j, "fillFromEnd", fillFromEnd);
    preserveAspect = fields::Bool(j, "preserveAspect", preserveAspect);
    raycastTarget = fields::Bool(j, "raycastTarget", raycastTarget);
}

void PrefetchPictures(const GameObject& root)
{
    std::vector<Image*> images;
    root.GetComponentsInChildren<Image>(images, true);
    for (const Image* image : images) {
        // Null where no picture was named or loading it failed.
        if (image->sprite) {
            image->sprite->Prefetch();
        }
    }
    std::vector<RawImage*> raws;
    root.GetComponentsInChildren<RawImage>(raws, true);
    for (const RawImage* raw : raws) {
        if (raw->texture) {
            raw->texture->Prefetch();
        }
    }
}

void RawImage::Configure(const nlohmann::ordered_json& j)
{
    texture = LoadPicture(*this, fields::String(j, "texture"));
    color = fields::ColorField(j, "color", color);
}

}  // namespace engine
