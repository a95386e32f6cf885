#include "support/LayoutCheck.h"

#include "engine/BoxCollider2D.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>

namespace layoutcheck {
namespace {

// Less than this much overlap in either direction is a touch, not a cover.
constexpr float kSlack = 1.0f;

// A flat plate at least this opaque hides what lies under it.
constexpr float kHidingAlpha = 0.7f;

// The shot marks lie over everything on purpose, wherever the shots landed.
constexpr std::string_view kLeftOut = "InputDisplay";

struct Box {
    float left = 0, bottom = 0, right = 0, top = 0;

    bool Empty() const { return right - left <= kSlack || top - bottom <= kSlack; }
    Box Within(const Box& clip) const
    {
        return {std::max(left, clip.left), std::max(bottom, clip.bottom), std::min(right, clip.right),
                std::min(top, clip.top)};
    }
    bool Overlaps(const Box& other) const { return !Within(other).Empty(); }
    bool Holds(const Box& other) const
    {
        return other.left >= left - kSlack && other.right <= right + kSlack && other.bottom >= bottom - kSlack &&
               other.top <= top + kSlack;
    }
};

// The rectangle as if upright: a turning picture (a spinner, the gear) is round, and its corners
// sweeping round would say nothing about what it covers.
Box WorldBox(const engine::GameObject& object, const engine::Rect& local)
{
    const engine::Affine2D matrix = object.WorldMatrix();
    const float scaleX = std::hypot(matrix.a, matrix.c);
    const float scaleY = std::hypot(matrix.b, matrix.d);
    const engine::Vector2 centre = matrix.Apply({local.x + local.width / 2, local.y + local.height / 2});
    const float halfWidth = local.width * scaleX / 2;
    const float halfHeight = local.height * scaleY / 2;
    return {centre.x - halfWidth, centre.y - halfHeight, centre.x + halfWidth, centre.y + halfHeight};
}

Box ObjectBox(const engine::GameObject& object)
{
    const engine::Vector2 size = object.Size();
    return WorldBox(object, {-size.x / 2, -size.y / 2, size.x, size.y});
}

// One thing drawn, in drawing order: a text's lines or an image's rectangle, as far as its masks
// let it show.
struct Drawn {
    const engine::GameObject* object = nullptr;
    const engine::Text* text = nullptr;
    Box box;
    bool control = false;
    // An opaque picture over the whole canvas: nothing drawn before it shows.
    bool cover = false;
    // A flat plate or dim of little transparency: what it wholly holds and drew before it is
    // out of sight (a busy overlay over its page, a notice over the tab strip).
    bool hides = false;
};

bool IsCover(const engine::Image& image, const Box& box, const Box& canvas)
{
    return image.fillMethod == engine::FillMethod::None && !image.preserveAspect && image.color.a >= 1.0f &&
           box.Holds(canvas) && (!image.sprite || image.sprite->IsOpaque());
}

class Walk {
public:
    Walk(std::vector<Drawn>& out, const Box& canvas) : m_out(out), m_canvas(canvas) {}

    void Visit(const engine::GameObject& object, const Box& clip)
    {
        if (!object.ActiveSelf() || object.Name() == kLeftOut) {
            return;
        }
        const bool control = object.GetComponent<engine::BoxCollider2D>() != nullptr;
        for (const auto& component : object.Components()) {
            if (!component->Enabled()) {
                continue;
            }
            if (const auto* text = dynamic_cast<const engine::Text*>(component.get())) {
                if (!text->text.empty() && text->color.a > 0) {
                    Add({&object, text, WorldBox(object, text->DrawnRect()).Within(clip), control});
                }
            } else if (const auto* picture = dynamic_cast<const engine::Image*>(component.get())) {
                if (picture->color.a > 0 && !object.GetComponent<engine::Mask>()) {
                    const Box box = ObjectBox(object).Within(clip);
                    Add({&object, nullptr, box, control, IsCover(*picture, box, m_canvas),
                         !picture->sprite && !control && picture->color.a >= kHidingAlpha});
                }
            } else if (const auto* raw = dynamic_cast<const engine::RawImage*>(component.get())) {
                if (raw->color.a > 0) {
                    Add({&object, nullptr, ObjectBox(object).Within(clip), control});
                }
            }
        }
        Box inner = clip;
        if (const auto* mask = object.GetComponent<engine::Mask>(); mask && mask->Enabled()) {
            inner = ObjectBox(object).Within(clip);
        }
        for (const auto& child : object.Children()) {
            Visit(*child, inner);
        }
    }

private:
    void Add(Drawn drawn)
    {
        if (!drawn.box.Empty()) {
            m_out.push_back(drawn);
        }
    }

    std::vector<Drawn>& m_out;
    Box m_canvas;
};

bool IsAncestor(const engine::GameObject* ancestor, const engine::GameObject* object)
{
    for (const engine::GameObject* up = object->Parent(); up; up = up->Parent()) {
        if (up == ancestor) {
            return true;
        }
    }
    return false;
}

std::string Name(const Drawn& drawn)
{
    std::ostringstream name;
    name << "\"" << drawn.object->Path() << "\"";
    if (drawn.text) {
        name << " (\"" << drawn.text->text << "\")";
    }
    name << " [" << drawn.box.left << ", " << drawn.box.bottom << " .. " << drawn.box.right << ", " << drawn.box.top
         << "]";
    return name.str();
}

// Why the other thing hides the text, or nothing when it does not.
std::optional<std::string> Covers(const Drawn& text, bool otherDrawnLater, const Drawn& other)
{
    if (other.object == text.object || IsAncestor(other.object, text.object) ||
        IsAncestor(text.object, other.object) || !text.box.Overlaps(other.box)) {
        return std::nullopt;
    }
    if (other.text) {
        return "overlaps the text";
    }
    if (other.control && otherDrawnLater) {
        return "lies under the control";
    }
    if (!other.box.Holds(text.box)) {
        return other.control ? "runs off the control" : "runs off the picture";
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> Faults(const engine::World& world, const engine::GameObject* root)
{
    std::vector<Drawn> drawn;
    const engine::GameObject* canvas = world.FindPath("Canvas");
    const Box screen = canvas ? ObjectBox(*canvas) : Box{};
    Walk walk(drawn, screen);
    constexpr float kFar = 1e9f;
    const Box everywhere{-kFar, -kFar, kFar, kFar};
    if (root) {
        if (root->ActiveInHierarchy()) {
            walk.Visit(*root, everywhere);
        }
    } else {
        for (const auto& object : world.Roots()) {
            walk.Visit(*object, everywhere);
        }
    }
    const auto lastCover = std::find_if(drawn.rbegin(), drawn.rend(), [](const Drawn& d) { return d.cover; });
    if (lastCover != drawn.rend()) {
        drawn.erase(drawn.begin(), std::prev(lastCover.base()));
    }
    std::vector<bool> hidden(drawn.size(), false);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        for (std::size_t p = i + 1; p < drawn.size() && !hidden[i]; ++p) {
            hidden[i] = drawn[p].hides && !IsAncestor(drawn[p].object, drawn[i].object) &&
                        drawn[p].box.Holds(drawn[i].box);
        }
    }
    std::vector<Drawn> shown;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (!hidden[i]) {
            shown.push_back(drawn[i]);
        }
    }
    drawn = std::move(shown);
    std::vector<std::string> faults;
    for (std::size_t t = 0; t < drawn.size(); ++t) {
        const Drawn& text = drawn[t];
        if (!text.text) {
            continue;
        }
        // A text placed in its parent (its rectangle's centre inside the parent's) must be drawn
        // inside it; a caption placed beside an icon only must not lie under anything.
        const engine::GameObject* parent = text.object->Parent();
        const Box parentBox = parent ? ObjectBox(*parent) : Box{};
        const engine::Vector2 centre = text.object->WorldPosition();
        const bool placedInside = !parentBox.Empty() && centre.x > parentBox.left && centre.x < parentBox.right &&
                                  centre.y > parentBox.bottom && centre.y < parentBox.top;
        if (placedInside && !parentBox.Holds(text.box)) {
            faults.push_back(Name(text) + " leaves its parent \"" + parent->Path() + "\"");
        }
        for (std::size_t o = 0; o < drawn.size(); ++o) {
            // A pair of texts is named once.
            if (o == t || (drawn[o].text && o < t)) {
                continue;
            }
            if (const std::optional<std::string> why = Covers(text, o > t, drawn[o])) {
                faults.push_back(Name(text) + " " + *why + " " + Name(drawn[o]));
            }
        }
    }
    return faults;
}

std::string Report(const engine::World& world, const engine::GameObject* root)
{
    std::ostringstream out;
    for (const std::string& fault : Faults(world, root)) {
        out << fault << "\n";
    }
    return out.str();
}

}  // namespace layoutcheck
