/*
 * Runs the SDL window frontend end to end against SDL's dummy drivers and checks input, joysticks,
 * screenshots and redraw behaviour. The input tests put synthetic SDL events in the queue or
 * change a virtual joystick, then poll the frontend once, which fills the fixture's input object
 * and returns the focus and quit events to check. The drawing tests instead hand the frontend to a
 * world and run frames, then look at frame counters or pixels. SDL's event queue and device list
 * are shared by the whole process, so the joystick tests detach what they attach.
 */
#include "engine/Camera.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Text.h"
#include "engine/Texture.h"
#include "engine/World.h"
#include "host/sdl/FontLibrary.h"
#include "host/sdl/JoystickSet.h"
#include "host/sdl/OffscreenRenderer.h"
#include "host/sdl/SceneRenderer.h"
#include "host/sdl/WindowFrontend.h"
#include "support/TempDir.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using engine::GameObject;
using host::sdl::WindowFrontend;

// The window runs on SDL's dummy video driver: a real window and renderer without a display.
class WindowFrontendTest : public ::testing::Test {
protected:
    // GoogleTest calls this once, before it constructs the first fixture. The order matters
    // because the frontend member opens its window during construction, and SDL picks its drivers
    // from these variables when its subsystems start. The final 1 replaces a value already set in
    // the environment.
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    WindowFrontendTest() : frontend(host::sdl::WindowOptions{false, "vlx test"}) {}

    // SDL copies the event into its queue, so passing a local is fine. SDL_PushEvent returns 1
    // when queued, 0 when filtered out and a negative value on error. A failed ASSERT here leaves
    // only this helper, and the calling test goes on.
    void Push(SDL_Event event)
    {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    void PushWindowEvent(SDL_WindowEventID id)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(frontend.Window());
        event.window.event = static_cast<Uint8>(id);
        Push(event);
    }

    // Coordinates are window pixels counted from the top left, as SDL reports them, not canvas
    // pixels.
    void PushButton(bool down, int x, int y)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = SDL_GetWindowID(frontend.Window());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        Push(event);
    }

    // Only the scancode is filled in and the keycode stays 0, so the key has to be recognised by
    // its physical position.
    void PushKey(bool down, SDL_Scancode code)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(frontend.Window());
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        Push(event);
    }

    // One call stands for one frame of input. BeginFrame has to come first: it starts the new
    // frame, and the poll then writes into it what the test reads afterwards. The events object is
    // fresh each time, so nothing carries over from the previous call.
    engine::FrontendEvents Poll()
    {
        input.BeginFrame();
        engine::FrontendEvents events;
        frontend.PollEvents(input, events);
        return events;
    }

    WindowFrontend frontend;
    engine::Input input;
};

TEST_F(WindowFrontendTest, OpensA9By16WindowWithHiddenCursor)
{
    ASSERT_TRUE(frontend.IsOpen());
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(frontend.Window(), &width, &height);
    // Window sizes are whole pixels, so the ratio can miss slightly: 607 by 1080 gives 0.5620
    // against 0.5625.
    EXPECT_NEAR(static_cast<double>(width) / height, 9.0 / 16.0, 0.01);
    EXPECT_LE(height, 1920);
    // SDL_QUERY asks for the cursor state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    EXPECT_TRUE(SDL_GetWindowFlags(frontend.Window()) & SDL_WINDOW_RESIZABLE);
}

TEST_F(WindowFrontendTest, MouseClicksArriveInCanvasPixelsThroughTheLetterbox)
{
    ASSERT_TRUE(frontend.IsOpen());
    SDL_SetWindowSize(frontend.Window(), 540, 960);
    Poll();
    PushButton(true, 270, 480);
    Poll();
    // At 540 by 960 the canvas of 1080 by 1920 is shown at half size, so window positions double.
    // Canvas y counts upwards: 480 becomes 1920 - 2 * 480 = 960.
    EXPECT_EQ(input.MousePosition(), (engine::Vector2{540, 960}));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    PushButton(false, 10, 950);
    Poll();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    // The release moves the pointer too: x is 2 * 10 = 20 and y is 1920 - 2 * 950 = 20.
    EXPECT_EQ(input.MousePosition(), (engine::Vector2{20, 20}));

    // Wider than 9:16: bars of 130 pixels on each side.
    SDL_SetWindowSize(frontend.Window(), 800, 960);
    Poll();
    // A height of 960 leaves room for a picture 540 wide, and (800 - 540) / 2 = 130.
    EXPECT_EQ(frontend.Viewport().x, 130);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(frontend.Window());
    motion.motion.x = 130;
    motion.motion.y = 0;
    Push(motion);
    Poll();
    // Window x 130 is the picture's left edge, so the bar is subtracted before scaling: (130 -
    // 130) * 2 = 0. The top row maps to the highest canvas y.
    EXPECT_EQ(input.MousePosition(), (engine::Vector2{0, 1920}));
}

TEST_F(WindowFrontendTest, KeysFocusAndQuitAreReported)
{
    ASSERT_TRUE(frontend.IsOpen());
    PushKey(true, SDL_SCANCODE_LALT);
    PushKey(true, SDL_SCANCODE_LCTRL);
    PushKey(true, SDL_SCANCODE_F1);  // not one of the launcher's keys
    Poll();
    EXPECT_TRUE(input.GetKey(engine::Key::LeftAlt));
    EXPECT_TRUE(input.GetKeyDown(engine::Key::LeftControl));
    PushKey(false, SDL_SCANCODE_LCTRL);
    Poll();
    EXPECT_FALSE(input.GetKey(engine::Key::LeftControl));
    // Left Alt got no new event in this poll, so a held key must stay down across frames until its
    // own release arrives.
    EXPECT_TRUE(input.GetKey(engine::Key::LeftAlt));

    // A content app starts and ends within one frame: both changes arrive, one per frame.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // A repeated gain is no change. The three queued events therefore give two reports, lost and
    // then gained, and the third poll reports nothing.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    engine::FrontendEvents events = Poll();
    EXPECT_TRUE(events.focusChanged);
    EXPECT_FALSE(events.focused);
    events = Poll();
    EXPECT_TRUE(events.focusChanged);
    EXPECT_TRUE(events.focused);
    events = Poll();
    EXPECT_FALSE(events.focusChanged);
    EXPECT_FALSE(events.quitRequested);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_TRUE(Poll().quitRequested);
}

TEST_F(WindowFrontendTest, JoysticksArePluggedReadAndUnplugged)
{
    ASSERT_TRUE(frontend.IsOpen());
    Poll();
    EXPECT_TRUE(input.GetJoystickNames().empty());
    // The virtual stick has 2 axes, 4 buttons and 1 hat. The result is a device index, or negative
    // on failure.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_ARCADE_STICK, 2, 4, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    Poll();
    ASSERT_EQ(input.GetJoystickNames().size(), 1u);

    // The setters below need an open handle. SDL counts opens per device, so this one is closed
    // separately at the end. Values set on a virtual stick take effect at SDL's next joystick
    // update, hence the poll before each group of checks.
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualAxis(stick, 0, -32768);  // left
    SDL_JoystickSetVirtualAxis(stick, 1, -32768);  // SDL's up
    SDL_JoystickSetVirtualButton(stick, host::sdl::JoystickSet::kFire3Button, SDL_PRESSED);
    Poll();
    EXPECT_EQ(input.GetAxis("Horizontal"), -1.0f);
    // SDL's vertical axis grows downwards and the engine's grows upwards, so -32768 must read as
    // exactly 1.
    EXPECT_EQ(input.GetAxis("Vertical"), 1.0f);
    EXPECT_TRUE(input.GetButton("Fire3"));
    EXPECT_FALSE(input.GetButton("Fire2"));

    // A stick resting a little off centre reads as centred; the hat still steers.
    SDL_JoystickSetVirtualAxis(stick, 0, 3000);
    SDL_JoystickSetVirtualAxis(stick, 1, -3000);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_DOWN);
    SDL_JoystickSetVirtualButton(stick, host::sdl::JoystickSet::kFire3Button, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(stick, host::sdl::JoystickSet::kFire2Button, SDL_PRESSED);
    Poll();
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    // The stick's -3000 is about 9 percent of full travel upwards and counts as nothing, so the
    // hat alone decides and gives a full -1.
    EXPECT_EQ(input.GetAxis("Vertical"), -1.0f);
    EXPECT_TRUE(input.GetButton("Fire2"));
    EXPECT_FALSE(input.GetButton("Fire3"));

    SDL_JoystickClose(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    Poll();
    EXPECT_TRUE(input.GetJoystickNames().empty());
    // The hat was still held down when the stick was detached, so a zero here shows that the
    // direction goes away with the device.
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
}

TEST_F(WindowFrontendTest, AGameControllerIsReadThroughItsMapping)
{
    ASSERT_TRUE(frontend.IsOpen());
    // With the full set of controller axes and buttons, the SDL_CONTROLLER constants serve
    // directly as indices on the virtual device. It has no hats, so the directional pad arrives as
    // buttons.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device));
    Poll();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 32767);  // SDL's down
    Poll();
    EXPECT_TRUE(input.GetButton("Fire2"));
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(input.GetAxis("Vertical"), -1.0f);
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    Poll();
    EXPECT_TRUE(input.GetJoystickNames().empty());
}

TEST_F(WindowFrontendTest, DrawsFramesAndSavesFullSizeScreenshots)
{
    ASSERT_TRUE(frontend.IsOpen());
    // The world gets a plain pointer to the fixture's frontend. As a local of the test, the world
    // is destroyed before the frontend.
    engine::World world(std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend);
    world.CreateObject("Box")->AddComponent<engine::Image>()->color = {0, 0, 1, 1};
    world.RunFrames(2);
    const TempDir folder;
    const auto file = folder.Path() / "vlx_window_screenshot.png";
    ASSERT_TRUE(world.SaveScreenshot(file));
    const auto shot = engine::Texture::LoadFile(file);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Width(), 1080);
    EXPECT_EQ(shot->Height(), 1920);
    // Picks the blue byte of the pixel in row 960, column 540, the middle of the picture: (960 *
    // 1080 + 540) * 4 + 2 = 4149362. The box is pure blue, so 255 shows it was drawn.
    EXPECT_EQ(shot->Pixels()[(960ull * 1080 + 540) * 4 + 2], 255);
    std::filesystem::remove(file);
}

// Counts its updates, to show the frame runs whether or not it is drawn.
struct UpdateCounter : engine::Component {
    int updates = 0;
    void Update() override { ++updates; }
};

// A frame that would look like the one on screen is not drawn; a change made by assigning a
// field, or the window being exposed or resized, draws the next one. Components keep updating
// every frame either way.
TEST_F(WindowFrontendTest, PresentsOnlyFramesThatChanged)
{
    ASSERT_TRUE(frontend.IsOpen());
    engine::World world(std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend);
    GameObject* object = world.CreateObject("Label");
    auto* label = object->AddComponent<engine::Text>();
    auto* counter = object->AddComponent<UpdateCounter>();
    label->text = "0";
    world.Frame();
    ASSERT_EQ(frontend.PresentedFrames(), 1u);

    world.RunFrames(10);
    EXPECT_EQ(frontend.PresentedFrames(), 1u);
    EXPECT_EQ(frontend.UnchangedFrames(), 10u);
    // One first frame plus ten unchanged ones make 11 updates, although only one was presented.
    EXPECT_EQ(counter->updates, 11);

    label->text = "1";
    world.RunFrames(3);
    // Of the three frames, the first shows the new text and the other two match it, so the count
    // rises by one.
    EXPECT_EQ(frontend.PresentedFrames(), 2u);

    // The scene stays the same here, so the window event alone must cause the redraw, and just
    // once in two frames. The frames collect the pushed event themselves, without Poll().
    for (const SDL_WindowEventID event : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        const std::uint64_t before = frontend.PresentedFrames();
        PushWindowEvent(event);
        world.RunFrames(2);
        EXPECT_EQ(frontend.PresentedFrames(), before + 1) << "window event " << static_cast<int>(event);
    }
}

// The window keeps the frame on screen and draws over it only what changed: what it shows after
// each change is the frame drawn whole.
TEST_F(WindowFrontendTest, FramesDrawnOverTheOneOnScreenMatchFramesDrawnWhole)
{
    ASSERT_TRUE(frontend.IsOpen());
    // At canvas size, one window pixel is one canvas pixel and there are no bars, so both pictures
    // can be compared byte for byte.
    SDL_SetWindowSize(frontend.Window(), 1080, 1920);
    engine::World world(std::make_unique<engine::FixedClock>(), engine::Resources{}, &frontend);
    world.CreateObject("Main Camera")->AddComponent<engine::Camera>();
    GameObject* page = world.CreateObject("Page");
    page->SetSize({1080, 1920});
    page->AddComponent<engine::Image>()->color = {0.1f, 0.2f, 0.3f, 1};
    GameObject* box = world.CreateObject("Box", page);
    box->SetSize({200, 120});
    // The box is translucent, so painting it again without restoring the page beneath would show.
    // Red over the page's 0.1 is 0.8 + 0.2 * 0.1 = 0.82 once, but 0.8 + 0.2 * 0.82 = 0.964 twice.
    box->AddComponent<engine::Image>()->color = {1, 0.5f, 0, 0.8f};
    GameObject* label = world.CreateObject("Label", page);
    label->SetLocalPosition({0, -600, 0});
    label->SetSize({900, 80});
    auto* text = label->AddComponent<engine::Text>();
    text->text = "TICKER";
    text->fontSize = 48;
    host::sdl::OffscreenRenderer whole(std::make_shared<host::sdl::FontLibrary>());
    // With partial frames off, the reference picture never depends on what was drawn before.
    whole.Scene().SetPartialFrames(false);
    SDL_Renderer* renderer = SDL_GetRenderer(frontend.Window());
    ASSERT_NE(renderer, nullptr);

    // The steps build on each other and must run in this order, as the world is not reset between
    // them. The lambdas hold references to the locals above.
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"the first frame", [] {}},
        {"the box moves", [&] { box->SetLocalPosition({37.5f, 210, 0}); }},
        {"the text runs", [&] { label->SetLocalPosition({-3, -600, 0}); }},
        {"the text changes and the box goes", [&] {
             // Two separate areas change at once. The box leaves nothing to draw in its old place,
             // so the page has to be painted there again.
             text->text = "TICKER RUNS ON";
             box->SetActive(false);
         }},
    };
    for (const auto& [name, change] : steps) {
        change();
        // The first frame draws the change, and the second has nothing new and must leave the
        // picture as it is.
        world.RunFrames(2);
        std::vector<std::uint8_t> shown(1080u * 1920u * 4u);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shown.data(), 1080 * 4), 0) << name;
        // Alpha is every fourth byte, starting at 3. Setting it to 255 makes the comparison one of
        // colours, against an opaque capture.
        for (std::size_t i = 3; i < shown.size(); i += 4) {
            shown[i] = 255;
        }
        ASSERT_TRUE(whole.Render(world));
        // Comparing inside EXPECT_TRUE keeps a failure from printing two buffers of over 8 million
        // bytes; the step's name is shown instead.
        EXPECT_TRUE(shown == whole.Capture()->Pixels()) << name;
    }
}

}  // namespace
