#pragma once
// What the world needs from the outside each frame: the input of the frame, the window events,
// drawing, sound and text metrics. The SDL window and the headless host implement it.

#include <filesystem>

namespace engine {

class AudioBackend;
class Input;
class TextMetrics;
class World;

struct FrontendEvents {
    bool focusChanged = false;
    bool focused = true;
    bool quitRequested = false;
};

class Frontend {
public:
    virtual ~Frontend() = default;
    // Fills this frame's input and reports focus and quit events.
    virtual void PollEvents(Input& input, FrontendEvents& events) = 0;
    // Draws the scene; a headless host may skip it.
    virtual void Render(const World& world) = 0;
    // Draws the scene and writes it as a PNG file.
    virtual bool SaveScreenshot(const World& world, const std::filesystem::path& file) = 0;
    virtual AudioBackend& Audio() = 0;
    virtual const TextMetrics& Metrics() const = 0;
};

}  // namespace engine
