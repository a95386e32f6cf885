#pragma once
// The pictures that the laid-out rows of a list show. A picture that no row shows any more has its
// pixels and its renderer's copy dropped, so that the memory of a long list follows the rows near
// its view; it is read again (on the decoder's thread) when a row shows it once more. The picture
// rows show while theirs is decoded is shared by many and never dropped.

#include "engine/Texture.h"

#include <memory>
#include <vector>

class ShownPictures {
public:
    void SetWaitingPicture(std::shared_ptr<engine::Texture> picture) { m_waiting = std::move(picture); }
    // The rows now show these; the pictures shown before and not among them are dropped.
    void Keep(std::vector<std::shared_ptr<engine::Texture>> shown);
    std::size_t Count() const { return m_shown.size(); }

private:
    std::shared_ptr<engine::Texture> m_waiting;
    std::vector<std::shared_ptr<engine::Texture>> m_shown;  // sorted, without repeats
};
