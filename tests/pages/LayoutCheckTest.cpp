// The layout check itself, on small scenes whose faults are known by construction: each scene
// holds one way a text can be hidden or cut, or one way it rightly sits on another object.

#include "support/LayoutCheck.h"

#include "engine/BoxCollider2D.h"
#include "engine/FrameClock.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::GameObject;

// One small world per case: a canvas, a page on it, and helpers that hang texts, pictures and
// buttons under a chosen parent. Creation order is part of a scene, because a case lays one object
// over another by creating it later.
struct Scene {
    engine::World world{std::make_unique<engine::FixedClock>(), engine::Resources()};
    GameObject* panel = nullptr;

    Scene()
    {
        GameObject* canvas = world.CreateObject("Canvas");
        canvas->SetSize({1080, 1920});
        // These two names start the paths the cases expect, such as "Canvas/Page/Row/Name Text";
        // renaming either breaks the expected faults.
        panel = world.CreateObject("Page", canvas);
        panel->SetSize({1080, 1920});
        // The page is a picture too, so the cases without faults also show that a text may lie on
        // its own background.
        panel->AddComponent<engine::Image>();
    }

    // The position is relative to the parent, so moving a parent moves everything below it.
    GameObject* Object(const char* name, GameObject* parent, engine::Vector2 at, engine::Vector2 size)
    {
        GameObject* object = world.CreateObject(name, parent);
        object->SetLocalPosition({at.x, at.y, 0});
        object->SetSize(size);
        return object;
    }
    GameObject* Button(const char* name, GameObject* parent, engine::Vector2 at, engine::Vector2 size)
    {
        GameObject* button = Object(name, parent, at, size);
        button->AddComponent<engine::Image>();
        // The collider is all that sets a button apart from a Picture; the expected faults call
        // the one a control and the other a picture.
        button->AddComponent<engine::BoxCollider2D>();
        return button;
    }
    GameObject* Picture(const char* name, GameObject* parent, engine::Vector2 at, engine::Vector2 size)
    {
        GameObject* picture = Object(name, parent, at, size);
        picture->AddComponent<engine::Image>();
        return picture;
    }
    engine::Text* Label(const char* name, GameObject* parent, engine::Vector2 at, engine::Vector2 size,
                        const char* value)
    {
        auto* text = Object(name, parent, at, size)->AddComponent<engine::Text>();
        text->text = value;
        text->fontSize = 36;
        // Without wrapping, a long value stays on one line and can run out of its box, which the
        // cut-text cases rely on.
        text->wrap = false;
        text->alignment = engine::TextAnchor::MiddleLeft;
        return text;
    }
};

struct Case {
    const char* what;
    std::function<void(Scene&)> build;
    // Each fault must hold all of its parts; no fault is expected when the list is empty.
    std::vector<std::vector<std::string>> faults;
};

// The number of entries in a case's fault list is exact: an extra fault fails the case as much as
// a missing one.
const Case kCases[] = {
    {"a text under a button drawn over it",
     [](Scene& s) {
         s.Label("Name Text", s.panel, {0, 0}, {400, 50}, "TACTICAL DRILL");
         s.Button("Down Arrow", s.panel, {60, -10}, {150, 64});
     },
     {{"Canvas/Page/Name Text", "\"TACTICAL DRILL\"", "lies under the control", "Canvas/Page/Down Arrow"}}},
    {"a text running past its row",
     [](Scene& s) {
         GameObject* row = s.Picture("Row", s.panel, {0, 0}, {300, 80});
         // The 280 wide box fits the 300 wide row; it is the unwrapped line at size 36 that leaves
         // it.
         s.Label("Name Text", row, {0, 0}, {280, 50}, "JOYSTICK PACKAGE AND MORE");
     },
     {{"Canvas/Page/Row/Name Text", "leaves its parent", "\"Canvas/Page/Row\""}}},
    {"a text running under a star beside it",
     [](Scene& s) {
         GameObject* row = s.Picture("Row", s.panel, {0, 0}, {900, 150});
         s.Label("Name Text", row, {0, 0}, {320, 50}, "JOYSTICK PACKAGE");
         // The row is 900 wide, so the name stays inside its parent and only the star is in its
         // way.
         s.Picture("Bookmark Image", row, {180, 0}, {76, 76});
     },
     {{"Canvas/Page/Row/Name Text", "runs off the picture", "Canvas/Page/Row/Bookmark Image"}}},
    {"two texts on each other",
     [](Scene& s) {
         s.Label("Save Text", s.panel, {0, 0}, {600, 34}, "SAVING THE SETTINGS");
         // The labels are 20 apart but 34 and 40 high, so their boxes overlap.
         s.Label("Preview Label", s.panel, {0, -20}, {600, 40}, "SHOT MARK PREVIEW");
     },
     {{"Canvas/Page/Save Text", "overlaps the text", "Canvas/Page/Preview Label"}}},
    {"a caption on its button, a text on its plate and a long name cut inside its row",
     [](Scene& s) {
         GameObject* button = s.Button("Back Image", s.panel, {0, 300}, {320, 110});
         s.Label("Label", button, {0, 0}, {296, 100}, "BACK")->alignment = engine::TextAnchor::MiddleCenter;
         s.Picture("Plate", s.panel, {0, 0}, {500, 120});
         s.Label("Count Text", s.panel, {0, 0}, {400, 100}, "DETECTION COUNT");
         GameObject* row = s.Picture("Row", s.panel, {0, -300}, {300, 80});
         engine::Text* name = s.Label("Name Text", row, {0, 0}, {280, 50}, "JOYSTICK PACKAGE AND MORE");
         // Same text, box and row as the faulty case above; shrinking down to 28 and the ellipsis
         // make the difference.
         name->minFontSize = 28;
         name->ellipsis = true;
     },
     {}},
    {"a text in a list, scrolled out of its mask under a button",
     [](Scene& s) {
         GameObject* view = s.Object("Viewport", s.panel, {0, 0}, {900, 300});
         view->AddComponent<engine::Mask>();
         // The offset of 400 is more than the viewport's height of 300, so the text lies wholly
         // outside the mask and is not expected to be reported.
         GameObject* root = s.Object("Root", view, {0, 400}, {900, 300});
         s.Label("Name Text", root, {0, 0}, {400, 50}, "QUICK DRAW");
         s.Button("Up Arrow", s.panel, {0, 300}, {150, 64});
     },
     {}},
    {"a caption beside its icon, and a page under a busy dim",
     [](Scene& s) {
         GameObject* sensor = s.Picture("Sensor", s.panel, {0, 500}, {150, 150});
         // The caption hangs below its parent's picture and is wider than it (180 against 150),
         // yet this must not count as leaving the parent.
         s.Label("Caption", sensor, {0, -100}, {180, 40}, "SENSOR 1");
         s.Label("Name Text", s.panel, {0, 0}, {400, 50}, "TACTICAL DRILL");
         s.Button("Down Arrow", s.panel, {60, -10}, {150, 64});
         // The name and arrow repeat the first case's fault, but the dim, created after them at
         // 0.85 opacity, covers both, so nothing is expected. The text created after the dim stays
         // on top.
         s.Picture("Dim", s.panel, {0, 0}, {1080, 1000})->GetComponent<engine::Image>()->color = {0, 0, 0, 0.85f};
         s.Label("Checking Text", s.panel, {0, 200}, {900, 60}, "CONNECTING TO THE SERVER");
     },
     {}},
};

TEST(LayoutCheckTest, FindsHiddenAndCutTextsAndNamesBothObjects)
{
    for (const Case& c : kCases) {
        Scene scene;
        c.build(scene);
        const std::vector<std::string> faults = layoutcheck::Faults(scene.world);
        // This must stop the test, since the loop below indexes the expected list by the found
        // faults. It also means that later cases do not run after a wrong count.
        ASSERT_EQ(faults.size(), c.faults.size()) << c.what << "\n" << layoutcheck::Report(scene.world);
        for (std::size_t i = 0; i < faults.size(); ++i) {
            for (const std::string& part : c.faults[i]) {
                // Faults are matched by position, so their order counts; the parts of one fault
                // may appear anywhere in its message.
                EXPECT_NE(faults[i].find(part), std::string::npos) << c.what << ": " << faults[i] << " lacks " << part;
            }
        }
    }
}

}  // namespace
