#pragma once
// A packaged sound clip: its name (the file name without extension) and file. The audio back end
// decodes it on first use and keeps what it needs in the clip.

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

struct AudioClip {
    std::string name;
    std::filesystem::path file;
    // Owned by the audio back end that decoded the clip.
    mutable std::shared_ptr<void> backendData;
};

}  // namespace engine
