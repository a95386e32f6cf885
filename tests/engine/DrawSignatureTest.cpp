// The draw signature must change with every change a renderer would show, however the change is
// made (a setter, or a page assigning a component's field directly), and stay the same for
// changes it would not show; otherwise a window skipping unchanged frames would leave a stale
// picture on screen, or redraw for nothing.

#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/DrawSignature.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using engine::GameObject;

// Each call makes a separate texture object, even for the same red value. Two table rows rely on
// this: they replace a picture with a pixel-for-pixel copy and still expect a different signature.
std::shared_ptr<engine::Texture> Pixel(std::uint8_t red)
{
    return std::make_shared<engine::Texture>(1, 1, std::vector<std::uint8_t>{red, 0, 0, 255});
}

// Members are initialised in the order they are declared, so the world comes first, then the
// panel, then the objects placed under it. Moving a line above one it uses would read a pointer
// not yet set.
struct Scene {
    engine::World world{std::make_unique<engine::FixedClock>(), engine::Resources{}};
    GameObject* camera = world.CreateObject("Main Camera");
    GameObject* panel = world.CreateObject("Panel");
    GameObject* box = world.CreateObject("Box", panel);
    GameObject* label = world.CreateObject("Label", panel);
    GameObject* hidden = world.CreateObject("Hidden", panel);
    engine::Image* image = box->AddComponent<engine::Image>();
    engine::Text* text = label->AddComponent<engine::Text>();
    engine::RawImage* raw = world.CreateObject("Raw", panel)->AddComponent<engine::RawImage>();
    engine::Image* hiddenImage = hidden->AddComponent<engine::Image>();
    engine::BoxCollider2D* collider = box->AddComponent<engine::BoxCollider2D>();
    engine::Mask* mask = panel->AddComponent<engine::Mask>();

    Scene()
    {
        camera->AddComponent<engine::Camera>();
        image->sprite = Pixel(10);
        text->text = "READY";
        raw->texture = Pixel(20);
        // Switched off only after its image was added, so the tree holds a component that is not
        // drawn. The "shown" row turns it on, and the last test alters it while it stays off.
        hidden->SetActive(false);
    }
};

// One table row. The text serves both as the failure message and, with spaces replaced, as the
// test's name, so it must be unique and hold only letters, digits and spaces.
struct Change {
    const char* what;
    std::function<void(Scene&)> apply;
};

class VisibleChange : public ::testing::TestWithParam<Change> {};

// Every row gets its own scene, so changes cannot add up. Two frames run before the change to show
// that passing time leaves the signature alone; otherwise the inequality at the end would prove
// nothing about the change itself.
TEST_P(VisibleChange, ChangesTheSignature)
{
    Scene scene;
    const std::uint64_t before = engine::DrawSignature::Of(scene.world);
    scene.world.RunFrames(2);
    ASSERT_EQ(engine::DrawSignature::Of(scene.world), before) << "frames alone change nothing";
    GetParam().apply(scene);
    EXPECT_NE(engine::DrawSignature::Of(scene.world), before) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    DrawSignature, VisibleChange,
    ::testing::Values(
        Change{"hidden", [](Scene& s) { s.box->SetActive(false); }},
        Change{"shown", [](Scene& s) { s.hidden->SetActive(true); }},
        Change{"moved", [](Scene& s) { s.box->SetLocalPosition({1, 0, 0}); }},
        Change{"parent moved", [](Scene& s) { s.panel->SetLocalPosition({0, -3, 0}); }},
        Change{"turned", [](Scene& s) { s.box->SetLocalRotation(5); }},
        Change{"scaled", [](Scene& s) { s.box->SetLocalScale({2, 1, 1}); }},
        Change{"resized", [](Scene& s) { s.box->SetSize({10, 10}); }},
        Change{"tint assigned", [](Scene& s) { s.image->color.a = 0.5f; }},
        Change{"sprite assigned", [](Scene& s) { s.image->sprite = Pixel(10); }},
        Change{"sprite removed", [](Scene& s) { s.image->sprite = nullptr; }},
        Change{"sprite pixels replaced", [](Scene& s) { s.image->sprite->SetPixels(1, 1, {0, 0, 0, 255}); }},
        Change{"fill amount assigned", [](Scene& s) { s.image->fillAmount = 0.5f; }},
        Change{"fill method assigned", [](Scene& s) { s.image->fillMethod = engine::FillMethod::Radial360; }},
        Change{"aspect kept", [](Scene& s) { s.image->preserveAspect = true; }},
        Change{"image disabled", [](Scene& s) { s.image->SetEnabled(false); }},
        Change{"text assigned", [](Scene& s) { s.text->text = "READY!"; }},
        Change{"text colour assigned", [](Scene& s) { s.text->color = engine::Color::Black(); }},
        Change{"font size assigned", [](Scene& s) { s.text->fontSize = 41; }},
        Change{"bold assigned", [](Scene& s) { s.text->bold = true; }},
        Change{"alignment assigned", [](Scene& s) { s.text->alignment = engine::TextAnchor::LowerRight; }},
        Change{"raw picture assigned", [](Scene& s) { s.raw->texture = Pixel(20); }},
        Change{"mask graphic hidden", [](Scene& s) { s.mask->showMaskGraphic = false; }},
        Change{"mask disabled", [](Scene& s) { s.mask->SetEnabled(false); }},
        Change{"drawing order", [](Scene& s) { s.label->SetSiblingIndex(0); }},
        Change{"object added", [](Scene& s) { s.world.CreateObject("Mark", s.panel); }},
        Change{"object destroyed", [](Scene& s) {
                   // Destroy leaves the object in the tree until the end of a frame. No frame runs
                   // between the change and the second signature, so the removal has to be flushed
                   // by hand.
                   s.label->Destroy();
                   s.world.FlushDestroyed();
               }},
        Change{"camera moved", [](Scene& s) { s.camera->SetLocalPosition({0, 100, 0}); }}),
    [](const auto& param) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "parent
        // moved" becomes "parent_moved".
        std::string name = param.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The opposite direction of the table: all four edits are made before the signature is taken
// again, so a single one that leaks into it fails the test.
TEST(DrawSignatureTest, ChangesNothingDrawsStayUnseen)
{
    Scene scene;
    const std::uint64_t before = engine::DrawSignature::Of(scene.world);
    // Inside an inactive object, and on a component that draws nothing.
    scene.hiddenImage->color = engine::Color::Black();
    scene.hidden->SetLocalPosition({50, 50, 0});
    scene.collider->offset = {3, 3};
    // Unlike the hidden one, this image is being drawn; it is the field alone that must not count.
    scene.image->raycastTarget = false;
    EXPECT_EQ(engine::DrawSignature::Of(scene.world), before);
}

}  // namespace
