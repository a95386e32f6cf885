#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "engine/World.h"
#include "host/sdl/FontLibrary.h"
#include "host/sdl/HeadlessFrontend.h"
#include "host/sdl/OffscreenRenderer.h"
#include "host/sdl/SceneRenderer.h"
#include "host/sdl/TextTextureCache.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

std::ostream& operator<<(std::ostream& out, Rgb c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

// Ink bounds of a frame in world units (origin at the canvas centre, y up).
struct Bounds {
    float left = 1e9f;
    float right = -1e9f;
    float bottom = 1e9f;
    float top = -1e9f;
    int pixels = 0;
};

class SceneRendererTest : public ::testing::Test {
protected:
    SceneRendererTest()
        : world(std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend)
    {
        GameObject* camera = world.CreateObject("Main Camera");
        camera->AddComponent<engine::Camera>();
        canvas = world.CreateObject("Canvas");
        canvas->SetSize({1080, 1920});
    }

    GameObject* Box(const char* name, Vector2 position, Vector2 size, Color color, GameObject* parent = nullptr)
    {
        GameObject* object = world.CreateObject(name, parent ? parent : canvas);
        object->SetLocalPosition({position.x, position.y, 0});
        object->SetSize(size);
        engine::Image* image = object->AddComponent<engine::Image>();
        image->color = color;
        images[object] = image;
        return object;
    }

    engine::Image& ImageOf(GameObject* object) { return *images.at(object); }

    engine::Text* Label(const char* text, Vector2 size, engine::TextAnchor alignment, int fontSize = 40)
    {
        GameObject* object = world.CreateObject("Label", canvas);
        object->SetSize(size);
        auto* label = object->AddComponent<engine::Text>();
        label->text = text;
        label->fontSize = fontSize;
        label->alignment = alignment;
        return label;
    }

    void Draw()
    {
        frame = frontend.Capture(world);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->Width(), 1080);
        ASSERT_EQ(frame->Height(), 1920);
        // Set VLX_RENDER_DUMP to a folder to look at what the tests draw.
        if (const char* dump = std::getenv("VLX_RENDER_DUMP")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            frame->SavePng(std::filesystem::path(dump) /
                           (std::string(info->name()) + "-" + std::to_string(++dumped) + ".png"));
        }
    }

    // The colour at a world point (the pixel whose centre is nearest).
    Rgb At(float x, float y) const
    {
        const int column = static_cast<int>(std::floor(540 + x));
        const int row = static_cast<int>(std::floor(960 - y));
        const auto& p = frame->Pixels();
        const std::size_t i = (static_cast<std::size_t>(row) * 1080 + column) * 4;
        return {p[i], p[i + 1], p[i + 2]};
    }

    Bounds Ink() const
    {
        Bounds bounds;
        const auto& p = frame->Pixels();
        for (int row = 0; row < 1920; ++row) {
            for (int column = 0; column < 1080; ++column) {
                const std::size_t i = (static_cast<std::size_t>(row) * 1080 + column) * 4;
                if (p[i] + p[i + 1] + p[i + 2] > 0) {
                    bounds.left = std::min(bounds.left, column - 540.0f);
                    bounds.right = std::max(bounds.right, column - 540.0f + 1);
                    bounds.top = std::max(bounds.top, 960.0f - row);
                    bounds.bottom = std::min(bounds.bottom, 960.0f - row - 1);
                    ++bounds.pixels;
                }
            }
        }
        return bounds;
    }

    host::sdl::HeadlessFrontend frontend;
    engine::World world;
    GameObject* canvas = nullptr;
    std::shared_ptr<engine::Texture> frame;
    std::map<GameObject*, engine::Image*> images;
    int dumped = 0;
};

// A 2 x 2 picture: red on top, blue below, the top-right texel green, to tell orientation.
std::shared_ptr<engine::Texture> Quadrants()
{
    return std::make_shared<engine::Texture>(
        2, 2, std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}, "quadrants");
}

TEST_F(SceneRendererTest, FlatAndTintedImagesLandOnTheirPixels)
{
    Box("Red", {100, 200}, {50, 40}, {1, 0, 0, 1});
    GameObject* sprite = Box("Sprite", {-200, -300}, {100, 100}, {1, 1, 1, 1});
    ImageOf(sprite).sprite = Quadrants();
    GameObject* tinted = Box("Tinted", {-200, 300}, {100, 100}, {0, 1, 0, 0.5f});
    ImageOf(tinted).sprite = std::make_shared<engine::Texture>(
        1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    engine::Image& wide = ImageOf(Box("Wide", {300, -300}, {100, 100}, {0, 0, 1, 1}));
    wide.sprite = std::make_shared<engine::Texture>(2, 1, std::vector<std::uint8_t>(8, 255));
    wide.preserveAspect = true;
    Draw();

    // The red box covers x 75..125 and y 180..220 exactly.
    EXPECT_EQ(At(100, 200), kRed);
    EXPECT_EQ(At(75.5f, 180.5f), kRed);
    EXPECT_EQ(At(124.5f, 219.5f), kRed);
    EXPECT_EQ(At(74.5f, 200), kBlack);
    EXPECT_EQ(At(125.5f, 200), kBlack);
    EXPECT_EQ(At(100, 220.5f), kBlack);
    EXPECT_EQ(At(100, 179.5f), kBlack);
    // The picture is upright and not mirrored.
    EXPECT_EQ(At(-240, -260), kRed);
    EXPECT_EQ(At(-160, -260), kGreen);
    EXPECT_EQ(At(-200, -340), kBlue);
    // Half-transparent green over black.
    EXPECT_EQ(At(-200, 300), (Rgb{0, 128, 0}));
    // A 2:1 picture keeping its aspect fills the middle 100 x 50 of its square.
    EXPECT_EQ(At(300, -276), kBlue);
    EXPECT_EQ(At(300, -324), kBlue);
    EXPECT_EQ(At(300, -270), kBlack);
    EXPECT_EQ(At(300, -330), kBlack);
}

// Drawn at its own size, a picture of odd width with a different value in every channel comes
// back texel for texel: no channel swapped, no row shifted; a fully transparent texel shows the
// black behind it.
TEST_F(SceneRendererTest, APictureAtItsOwnSizeKeepsEveryTexel)
{
    GameObject* sprite = Box("Sprite", {0.5f, 0}, {3, 2}, {1, 1, 1, 1});
    ImageOf(sprite).sprite = std::make_shared<engine::Texture>(
        3, 2,
        std::vector<std::uint8_t>{10, 20, 30, 255, 200, 100, 50, 255, 1, 2, 3, 255,
                                  60, 70, 80, 255, 255, 128, 0, 255, 90, 90, 90, 0},
        "texels");
    Draw();

    EXPECT_EQ(At(-0.5f, 0.5f), (Rgb{10, 20, 30}));
    EXPECT_EQ(At(0.5f, 0.5f), (Rgb{200, 100, 50}));
    EXPECT_EQ(At(1.5f, 0.5f), (Rgb{1, 2, 3}));
    EXPECT_EQ(At(-0.5f, -0.5f), (Rgb{60, 70, 80}));
    EXPECT_EQ(At(0.5f, -0.5f), (Rgb{255, 128, 0}));
    EXPECT_EQ(At(1.5f, -0.5f), kBlack);
    EXPECT_EQ(At(2.5f, 0.5f), kBlack);
}

TEST_F(SceneRendererTest, RotationAndScaleComeFromTheWorldMatrix)
{
    GameObject* bar = Box("Bar", {0, 0}, {200, 20}, {1, 0, 0, 1});
    bar->SetLocalRotation(90);
    GameObject* scaled = world.CreateObject("Scaled", canvas);
    scaled->SetLocalPosition({0, -500, 0});
    scaled->SetLocalScale({2, 2, 1});
    Box("Child", {50, 0}, {50, 50}, {0, 0, 1, 1}, scaled);
    GameObject* mirrored = Box("Mirrored", {300, 300}, {100, 100}, {1, 1, 1, 1});
    ImageOf(mirrored).sprite = Quadrants();
    mirrored->SetLocalScale({-1, 1, 1});
    Draw();

    // Turned a quarter, the bar stands upright: 20 wide, 200 high.
    EXPECT_EQ(At(0, 90), kRed);
    EXPECT_EQ(At(0, -90), kRed);
    EXPECT_EQ(At(8, 0), kRed);
    EXPECT_EQ(At(15, 0), kBlack);
    EXPECT_EQ(At(90, 0), kBlack);
    // The child's 50 units at local x 50 become 100 units at x 100.
    EXPECT_EQ(At(100, -500), kBlue);
    EXPECT_EQ(At(145, -545), kBlue);
    EXPECT_EQ(At(155, -500), kBlack);
    EXPECT_EQ(At(40, -500), kBlack);
    // A negative scale mirrors: the green texel moves to the left.
    EXPECT_EQ(At(260, 340), kGreen);
    EXPECT_EQ(At(340, 340), kRed);
}

// A picture turned by a quarter keeps its orientation (the software renderer once drew it
// unturned at +90 degrees and upside down at -90).
TEST_F(SceneRendererTest, QuarterTurnsTurnThePicture)
{
    // The quadrants picture at 16 x 16 texels, as real pictures have many.
    std::vector<std::uint8_t> texels;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const bool top = row < 8;
            const bool green = top && column >= 8;
            texels.insert(texels.end(), {static_cast<std::uint8_t>(top && !green ? 255 : 0),
                                         static_cast<std::uint8_t>(green ? 255 : 0),
                                         static_cast<std::uint8_t>(top ? 0 : 255), 255});
        }
    }
    const auto picture = std::make_shared<engine::Texture>(16, 16, texels, "quadrants16");
    GameObject* left = Box("Left", {-200, 0}, {100, 100}, {1, 1, 1, 1});
    ImageOf(left).sprite = picture;
    left->SetLocalRotation(90);
    GameObject* right = Box("Right", {200, 0}, {100, 100}, {1, 1, 1, 1});
    ImageOf(right).sprite = picture;
    right->SetLocalRotation(-90);
    Draw();

    // Anticlockwise: the red top goes to the left side, the green top-right texel to the top left.
    EXPECT_EQ(At(-240, 40), kGreen);
    EXPECT_EQ(At(-240, -40), kRed);
    EXPECT_EQ(At(-160, 40), kBlue);
    EXPECT_EQ(At(-160, -40), kBlue);
    // Clockwise: the red top goes to the right side, the green texel to the bottom right.
    EXPECT_EQ(At(240, 40), kRed);
    EXPECT_EQ(At(240, -40), kGreen);
    EXPECT_EQ(At(160, 40), kBlue);
    EXPECT_EQ(At(160, -40), kBlue);
}

// A picture turned by any angle keeps its texels where the turn puts them, and nothing shows in
// the corners of the turned square's bounds; turns are drawn to the nearest 3 degrees, so 31
// degrees looks as 30 and 33 does not.
TEST_F(SceneRendererTest, TurnedPicturesShowTheirTexelsWhereTheTurnPutsThem)
{
    std::vector<std::uint8_t> texels;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const bool top = row < 8;
            const bool green = top && column >= 8;
            texels.insert(texels.end(), {static_cast<std::uint8_t>(top && !green ? 255 : 0),
                                         static_cast<std::uint8_t>(green ? 255 : 0),
                                         static_cast<std::uint8_t>(top ? 0 : 255), 255});
        }
    }
    GameObject* square = Box("Square", {0, 0}, {200, 200}, {1, 1, 1, 1});
    ImageOf(square).sprite = std::make_shared<engine::Texture>(16, 16, texels, "quadrants16");
    // Local points and what shows there: the quadrants' middles, and a point beyond the top edge
    // that still lies inside the turned square's bounds.
    const std::vector<std::pair<Vector2, Rgb>> points{
        {{-50, 50}, kRed}, {{50, 50}, kGreen}, {{-50, -50}, kBlue}, {{50, -50}, kBlue}, {{0, 125}, kBlack}};
    for (const float degrees : {30.0f, -45.0f, 135.0f, 201.0f}) {
        SCOPED_TRACE(degrees);
        square->SetLocalRotation(degrees);
        Draw();
        const float radians = degrees * 3.14159265f / 180.0f;
        for (const auto& [local, colour] : points) {
            const float x = local.x * std::cos(radians) - local.y * std::sin(radians);
            const float y = local.x * std::sin(radians) + local.y * std::cos(radians);
            EXPECT_EQ(At(x, y), colour) << "local " << local.x << ", " << local.y;
        }
    }
    square->SetLocalRotation(30);
    Draw();
    const auto thirty = frame->Pixels();
    square->SetLocalRotation(31);
    Draw();
    EXPECT_TRUE(frame->Pixels() == thirty) << "31 degrees drawn as 30";
    square->SetLocalRotation(33);
    Draw();
    EXPECT_FALSE(frame->Pixels() == thirty) << "33 degrees is the next step";
}

struct FillCase {
    const char* name;
    engine::FillMethod method;
    float amount;
    bool fromEnd;
    std::vector<Vector2> filled;
    std::vector<Vector2> empty;
};

TEST_F(SceneRendererTest, FillsDrawOnlyTheirPart)
{
    // A 200 x 200 square at the origin for each case.
    const std::vector<FillCase> cases{
        {"horizontal quarter", engine::FillMethod::Horizontal, 0.25f, false,
         {{-90, 0}, {-55, 90}}, {{-45, 0}, {90, 0}}},
        {"horizontal from the right", engine::FillMethod::Horizontal, 0.25f, true,
         {{90, 0}, {55, -90}}, {{45, 0}, {-90, 0}}},
        {"vertical half", engine::FillMethod::Vertical, 0.5f, false, {{0, -50}, {90, -5}}, {{0, 5}, {0, 90}}},
        {"vertical from the top", engine::FillMethod::Vertical, 0.5f, true, {{0, 50}}, {{0, -50}}},
        {"radial quarter", engine::FillMethod::Radial360, 0.25f, false,
         {{50, 50}, {90, 10}, {10, 90}}, {{-50, 50}, {50, -50}, {-50, -50}}},
        {"radial three quarters back", engine::FillMethod::Radial360, 0.75f, true,
         {{-50, 50}, {-50, -50}, {50, -50}}, {{50, 50}}},
        {"radial an eighth", engine::FillMethod::Radial360, 0.125f, false, {{20, 90}}, {{90, 20}, {-20, 90}}},
        {"nothing", engine::FillMethod::Horizontal, 0.0f, false, {}, {{-90, 0}, {0, 0}}},
    };
    GameObject* square = Box("Square", {0, 0}, {200, 200}, {0, 1, 0, 1});
    engine::Image* image = &ImageOf(square);
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        image->fillMethod = c.method;
        image->fillAmount = c.amount;
        image->fillFromEnd = c.fromEnd;
        Draw();
        for (const Vector2 p : c.filled) {
            EXPECT_EQ(At(p.x, p.y), kGreen) << p.x << "," << p.y;
        }
        for (const Vector2 p : c.empty) {
            EXPECT_EQ(At(p.x, p.y), kBlack) << p.x << "," << p.y;
        }
    }
}

TEST_F(SceneRendererTest, MasksClipTheirChildrenAndNestedMasksIntersect)
{
    GameObject* outer = Box("Outer", {0, 0}, {100, 100}, {1, 0, 0, 1});
    outer->AddComponent<engine::Mask>()->showMaskGraphic = false;
    Box("Child", {0, 0}, {600, 600}, {0, 1, 0, 1}, outer);
    GameObject* shown = Box("Shown", {0, 400}, {100, 100}, {1, 0, 0, 1});
    shown->AddComponent<engine::Mask>();
    GameObject* inner = Box("Inner", {50, 0}, {100, 100}, {0, 0, 1, 1}, shown);
    inner->AddComponent<engine::Mask>()->showMaskGraphic = false;
    Box("Grandchild", {0, 0}, {600, 600}, {0, 1, 0, 1}, inner);
    // A turned picture is cut by the same rectangle.
    GameObject* turnedMask = Box("Turned mask", {0, -400}, {100, 100}, {1, 0, 0, 1});
    turnedMask->AddComponent<engine::Mask>()->showMaskGraphic = false;
    GameObject* turned = Box("Turned", {0, 0}, {400, 400}, {0, 1, 0, 1}, turnedMask);
    ImageOf(turned).sprite = std::make_shared<engine::Texture>(
        1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    turned->SetLocalRotation(30);
    Draw();

    // The child shows exactly within x, y -50..50.
    EXPECT_EQ(At(0, 0), kGreen);
    EXPECT_EQ(At(49.5f, 49.5f), kGreen);
    EXPECT_EQ(At(-49.5f, -49.5f), kGreen);
    EXPECT_EQ(At(50.5f, 0), kBlack);
    EXPECT_EQ(At(0, -50.5f), kBlack);
    EXPECT_EQ(At(200, 200), kBlack);
    // Inside the shown mask: its own picture, and the grandchild only where both masks overlap.
    EXPECT_EQ(At(-25, 400), kRed);
    EXPECT_EQ(At(25, 400), kGreen);
    EXPECT_EQ(At(49.5f, 400), kGreen);
    EXPECT_EQ(At(75, 400), kBlack);
    EXPECT_EQ(At(45, -355), kGreen);
    EXPECT_EQ(At(-45, -445), kGreen);
    EXPECT_EQ(At(55, -400), kBlack);
    EXPECT_EQ(At(0, -455), kBlack);
}

TEST_F(SceneRendererTest, InactiveObjectsAreSkippedAndLaterSiblingsLieOnTop)
{
    GameObject* below = Box("Below", {0, 0}, {100, 100}, {1, 0, 0, 1});
    Box("Above", {50, 0}, {100, 100}, {0, 0, 1, 1});
    Box("Hidden child", {0, 0}, {20, 20}, {0, 1, 0, 1}, below)->SetActive(true);
    GameObject* hidden = Box("Hidden", {-300, 0}, {100, 100}, {0, 1, 0, 1});
    hidden->SetActive(false);
    GameObject* disabled = Box("Disabled", {300, 0}, {100, 100}, {0, 1, 0, 1});
    ImageOf(disabled).SetEnabled(false);
    Draw();

    EXPECT_EQ(At(-25, 30), kRed);
    EXPECT_EQ(At(25, 30), kBlue);
    // The child of "Below" is drawn after it but under the later sibling.
    EXPECT_EQ(At(-5, 0), kGreen);
    EXPECT_EQ(At(5, 0), kBlue);
    EXPECT_EQ(At(-300, 0), kBlack);
    EXPECT_EQ(At(300, 0), kBlack);
}

struct AlignCase {
    engine::TextAnchor anchor;
    int column;  // 0 left, 1 centre, 2 right
    int row;     // 0 upper, 1 middle, 2 lower
};

TEST_F(SceneRendererTest, TextIsDrawnInsideItsRectangleAtItsAlignment)
{
    const float width = 600;
    const float height = 300;
    engine::Text* label = Label("Align me", {width, height}, engine::TextAnchor::UpperLeft);
    const std::vector<AlignCase> cases{
        {engine::TextAnchor::UpperLeft, 0, 0},   {engine::TextAnchor::UpperCenter, 1, 0},
        {engine::TextAnchor::MiddleRight, 2, 1}, {engine::TextAnchor::MiddleCenter, 1, 1},
        {engine::TextAnchor::LowerLeft, 0, 2},   {engine::TextAnchor::LowerRight, 2, 2},
    };
    const float textWidth = label->PreferredWidth();
    ASSERT_GT(textWidth, 100);
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        label->alignment = c.anchor;
        Draw();
        const Bounds ink = Ink();
        ASSERT_GT(ink.pixels, 500);
        // Nothing outside the rectangle.
        EXPECT_GE(ink.left, -width / 2);
        EXPECT_LE(ink.right, width / 2);
        EXPECT_GE(ink.bottom, -height / 2);
        EXPECT_LE(ink.top, height / 2);
        // The measured width is the drawn width (glyph side bearings aside).
        EXPECT_NEAR(ink.right - ink.left, textWidth, 8);
        const float expectedLeft = c.column == 0 ? -width / 2 : c.column == 1 ? -textWidth / 2 : width / 2 - textWidth;
        EXPECT_NEAR(ink.left, expectedLeft, 6);
        const float middle = (ink.top + ink.bottom) / 2;
        const float expectedMiddle = c.row == 0 ? height / 2 - 23 : c.row == 1 ? 0 : -height / 2 + 23;
        EXPECT_NEAR(middle, expectedMiddle, 12);
    }
}

TEST_F(SceneRendererTest, WrappedLinesAndRichTextRunsKeepTheirColours)
{
    engine::Text* label = Label("<color=#FF0000>RED</color> <color=#0000FF>BLUE</color>", {140, 200},
                                engine::TextAnchor::UpperLeft);
    label->color = {0, 1, 0, 1};
    Draw();
    // Wrapped at 140 units, "RED" is on the first line and "BLUE" on the second, both at the left.
    int red = 0;
    int blue = 0;
    int green = 0;
    for (float y = 100; y > -100; y -= 1) {
        for (float x = -70; x < 70; x += 1) {
            const Rgb c = At(x, y);
            red += c.r > 200 && c.g < 50 && c.b < 50 && y > 100 - 46;
            blue += c.b > 200 && c.r < 50 && c.g < 50 && y <= 100 - 46 && y > 100 - 92;
            green += c.g > 100;
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(label->PreferredHeight(), 2 * frontend.Metrics().LineHeight(40));
}

TEST_F(SceneRendererTest, KoreanTextIsDrawnWithRealGlyphs)
{
    const host::sdl::FontLibrary fonts;
    TTF_Font* font = fonts.Get(40, false);
    ASSERT_NE(font, nullptr) << "fonts-nanum is not installed";
    for (const Uint32 syllable : {0xC778u, 0xD130u, 0xB137u, 0xC5F0u, 0xACB0u}) {  // 인터넷 연결
        EXPECT_NE(TTF_GlyphIsProvided32(font, syllable), 0) << std::hex << syllable;
    }
    EXPECT_NE(TTF_GlyphIsProvided32(fonts.Get(40, true), 0xC778u), 0);

    engine::Text* label = Label("인터넷 연결이 필요합니다.", {1000, 100}, engine::TextAnchor::MiddleCenter);
    Draw();
    const Bounds ink = Ink();
    // A missing glyph is an empty box: a hollow outline. Real syllables fill far more pixels.
    EXPECT_GT(ink.pixels, 3000);
    EXPECT_NEAR(ink.right - ink.left, label->PreferredWidth(), 8);
    EXPECT_NEAR((ink.left + ink.right) / 2, 0, 4);
}

TEST(OffscreenRendererTest, PicturesUploadOnceAndTextPiecesAreFreedWhenUnused)
{
    auto fonts = std::make_shared<host::sdl::FontLibrary>();
    host::sdl::HeadlessFrontend frontend(fonts);
    engine::World world(std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend);
    host::sdl::OffscreenRenderer offscreen(fonts);
    ASSERT_TRUE(offscreen.IsReady());

    GameObject* picture = world.CreateObject("Picture");
    picture->SetSize({10, 10});
    auto texture = std::make_shared<engine::Texture>(1, 1, std::vector<std::uint8_t>{255, 0, 0, 255});
    engine::Image* pictureImage = picture->AddComponent<engine::Image>();
    pictureImage->sprite = texture;
    GameObject* label = world.CreateObject("Label");
    label->SetLocalPosition({0, 300, 0});
    label->SetSize({400, 60});
    label->AddComponent<engine::Text>()->text = "Cached";

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(offscreen.Render(world));
    }
    EXPECT_EQ(offscreen.Scene().UploadedTextures(), 1u);
    EXPECT_EQ(offscreen.Scene().CachedTextPieces(), 1u);
    EXPECT_EQ(offscreen.Capture()->Pixels()[(960ull * 1080 + 540) * 4], 255);

    // New pixels replace the copy instead of adding one.
    texture->SetPixels(1, 1, {0, 0, 255, 255});
    offscreen.Render(world);
    EXPECT_EQ(offscreen.Scene().UploadedTextures(), 1u);
    const auto frame = offscreen.Capture();
    EXPECT_EQ(frame->Pixels()[(960ull * 1080 + 540) * 4 + 2], 255);

    // A second renderer keeps its own copy; the first one's stays valid.
    frontend.Capture(world);
    offscreen.Render(world);
    EXPECT_EQ(offscreen.Scene().UploadedTextures(), 1u);

    label->SetActive(false);
    for (std::uint64_t i = 0; i <= host::sdl::TextTextureCache::kIdleFrames; ++i) {
        offscreen.Render(world);
    }
    EXPECT_EQ(offscreen.Scene().CachedTextPieces(), 0u);

    // The picture going away frees the renderer's copy.
    pictureImage->sprite.reset();
    texture.reset();
    EXPECT_EQ(offscreen.Scene().UploadedTextures(), 0u);
}

TEST(TextTextureCacheTest, TextsChangingEveryFrameStayWithinTheMemoryBudget)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        constexpr std::size_t kBudget = 200 * 1024;
        host::sdl::TextTextureCache cache(renderer, std::make_shared<host::sdl::FontLibrary>(), kBudget);
        const SDL_Texture* title = cache.Get("Title", 40, false).texture;
        ASSERT_NE(title, nullptr);
        for (int frame = 0; frame < 300; ++frame) {
            EXPECT_EQ(cache.Get("Title", 40, false).texture, title);
            EXPECT_NE(cache.Get("Progress " + std::to_string(frame) + " %", 40, false).texture, nullptr);
            cache.EndFrame();
            ASSERT_LE(cache.BytesHeld(), kBudget);
        }
        EXPECT_GT(cache.Size(), 2u);  // recent pieces are kept while they fit
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

TEST(HeadlessFrontendTest, ScreenshotIsAFullSizePngAndABadPathFails)
{
    host::sdl::HeadlessFrontend frontend;
    engine::World world(std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend);
    GameObject* box = world.CreateObject("Box");
    box->AddComponent<engine::Image>()->color = {1, 0, 0, 1};
    const TempDir folder;
    const auto file = folder.Path() / "vlx_headless_screenshot.png";
    ASSERT_TRUE(world.SaveScreenshot(file));
    const auto loaded = engine::Texture::LoadFile(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Width(), 1080);
    EXPECT_EQ(loaded->Height(), 1920);
    EXPECT_EQ(loaded->Pixels()[(960ull * 1080 + 540) * 4], 255);
    std::filesystem::remove(file);
    EXPECT_FALSE(world.SaveScreenshot("/nonexistent-folder/shot.png"));
}

TEST(HeadlessFrontendTest, QueuedWindowEventsReachTheWorldOnePerFrame)
{
    struct FocusProbe : engine::Component {
        std::vector<bool> seen;
        void OnApplicationFocus(bool focused) override { seen.push_back(focused); }
    };
    host::sdl::HeadlessFrontend frontend;
    engine::World world(std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend);
    auto* probe = world.CreateObject("Probe")->AddComponent<FocusProbe>();
    frontend.QueueFocusChange(false);
    frontend.QueueFocusChange(true);
    world.Frame();
    EXPECT_EQ(probe->seen, std::vector<bool>{false});
    world.Frame();
    EXPECT_EQ(probe->seen, (std::vector<bool>{false, true}));
    EXPECT_FALSE(world.QuitRequested());
    frontend.QueueQuit();
    world.Frame();
    EXPECT_TRUE(world.QuitRequested());
}

// A list of 500 rows under a masked viewport, 165 units apart, as the command post holds its
// contents; the rows hang under a bare container whose own rectangle lies outside the viewport.
TEST_F(SceneRendererTest, RowsOutsideAMaskAreSkippedAndTheRestStillDrawn)
{
    GameObject* viewport = Box("Viewport", {0, 0}, {1000, 1500}, {0.1f, 0.1f, 0.1f, 1});
    viewport->AddComponent<engine::Mask>();
    GameObject* content = world.CreateObject("Content", viewport);
    content->SetLocalPosition({0, 800, 0});
    for (int i = 0; i < 500; ++i) {
        GameObject* row = Box("Row", {0, -165.0f * static_cast<float>(i + 1)}, {900, 150},
                              i % 2 == 0 ? Color{1, 0, 0, 1} : Color{0, 1, 0, 1}, content);
        GameObject* name = world.CreateObject("Name", row);
        name->SetSize({800, 60});
        name->AddComponent<engine::Text>()->text = "CONTENT " + std::to_string(i);
    }
    host::sdl::OffscreenRenderer offscreen(std::make_shared<host::sdl::FontLibrary>());
    ASSERT_TRUE(offscreen.Render(world));
    const std::size_t culled = offscreen.Scene().CulledObjects();
    const auto withCulling = offscreen.Capture();
    offscreen.Scene().SetMaskCulling(false);
    ASSERT_TRUE(offscreen.Render(world));
    EXPECT_EQ(offscreen.Scene().CulledObjects(), 0u);
    const auto everything = offscreen.Capture();

    // Row k is centred at 800 - 165 (k + 1), 150 high; the viewport spans -750..750. Rows 0
    // (635) to 8 (-685) reach into it; row 9's top edge is at -775.
    EXPECT_EQ(culled, 500u - 9u);
    EXPECT_TRUE(withCulling->Pixels() == everything->Pixels()) << "culling changed the picture";
    frame = withCulling;
    EXPECT_EQ(At(-440, 635), kRed);             // row 0, left of its text
    EXPECT_EQ(At(-440, 800 - 165 * 2), kGreen);  // row 1
    EXPECT_EQ(At(-440, 800 - 165 * 9), kRed);    // row 8
    EXPECT_EQ(At(-440, 552), (Rgb{26, 26, 26})) << "the viewport between rows 0 and 1";
}

// Only a picture that is opaque everywhere, with an opaque tint, hides what lies below it.
TEST_F(SceneRendererTest, WhatLiesBelowAFullCanvasPictureShowsWhereItIsSeeThrough)
{
    Box("Below", {-500, 900}, {40, 40}, {1, 0, 0, 1});
    Box("Also below", {0, 0}, {100, 100}, {1, 0, 0, 1});
    // Transparent top-left texel; the others opaque blue.
    GameObject* holed = Box("Holed", {0, 0}, {1080, 1920}, {1, 1, 1, 1});
    ImageOf(holed).sprite = std::make_shared<engine::Texture>(
        2, 2, std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255});
    Draw();
    EXPECT_EQ(At(-500, 900), kRed);

    ImageOf(holed).sprite = std::make_shared<engine::Texture>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    ImageOf(holed).color = {1, 1, 1, 0.5f};
    Draw();
    EXPECT_EQ(At(0, 0), (Rgb{255, 128, 128}));

    ImageOf(holed).color = {1, 1, 1, 1};
    Draw();
    EXPECT_EQ(At(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(-500, 900), (Rgb{255, 255, 255}));
}

// The software renderer keeps a picture stretched once for a steady size; a translucent, tinted
// picture drawn large must look the same from that copy as when stretched in the frame.
TEST_F(SceneRendererTest, APictureStretchedOnceLooksAsWhenStretchedEachFrame)
{
    Box("Below", {0, 0}, {1080, 400}, {0, 0.5f, 1, 1});
    GameObject* picture = Box("Picture", {0, 100}, {640, 600}, {1, 0.8f, 0.6f, 0.9f});
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 32 * 32; ++i) {
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i / 4), 90,
                                     static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 128 + i % 128)});
    }
    ImageOf(picture).sprite = std::make_shared<engine::Texture>(32, 32, std::move(pixels));
    host::sdl::OffscreenRenderer offscreen(std::make_shared<host::sdl::FontLibrary>());
    // Each frame drawn whole, so the picture is drawn in every one of them.
    offscreen.Scene().SetPartialFrames(false);
    std::vector<std::vector<std::uint8_t>> drawings;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(offscreen.Render(world));
        drawings.push_back(offscreen.Capture()->Pixels());
    }
    EXPECT_TRUE(drawings[0] == drawings[1]);
    EXPECT_TRUE(drawings[0] == drawings[2]);
    EXPECT_EQ(offscreen.Scene().UploadedTextures(), 2u) << "the picture and its stretched copy";
}

// A picture from a file that the cache dropped (pixels and the renderer's copies, the stretched
// one included) is read and uploaded again when it is drawn again.
TEST_F(SceneRendererTest, APictureTheCacheDroppedIsDrawnAgainFromItsFile)
{
    const TempDir folder;
    std::filesystem::create_directories(folder.Path() / "Image");
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 64 * 64; ++i) {
        pixels.insert(pixels.end(), {0, 255, 0, 255});
    }
    ASSERT_TRUE(engine::Texture(64, 64, std::move(pixels)).SavePng(folder.Path() / "Image" / "Green.png"));
    world.GetResources().AddRoot(folder.Path());
    world.GetResources().Pictures().SetBudget(0);
    GameObject* picture = Box("Picture", {0, 0}, {640, 640}, {1, 1, 1, 1});
    ImageOf(picture).sprite = world.GetResources().LoadImage("Image/Green");
    const std::shared_ptr<engine::Texture> green = ImageOf(picture).sprite;
    ASSERT_TRUE(green);
    EXPECT_FALSE(green->IsResident()) << "opened, not decoded";

    Draw();
    Draw();  // the stretched copy is made
    EXPECT_EQ(At(0, 0), kGreen);
    EXPECT_TRUE(green->IsResident());
    EXPECT_FALSE(green->HasPixels()) << "the renderer's copy is the only one kept";

    picture->SetActive(false);
    Draw();
    EXPECT_FALSE(green->IsResident()) << "not drawn in the last frame, over the budget";
    EXPECT_EQ(At(0, 0), kBlack);

    picture->SetActive(true);
    Draw();
    EXPECT_EQ(At(0, 0), kGreen);
    EXPECT_EQ(At(319, 319), kGreen);
}

}  // namespace
