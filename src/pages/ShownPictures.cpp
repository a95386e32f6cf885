/*
 * Unloads the pictures that left the list since the last call, then remembers the new set for the
 * next one.
 */
#include "pages/ShownPictures.h"

#include <algorithm>

void ShownPictures::Keep(std::vector<std::shared_ptr<engine::Texture>> shown)
{
    std::erase(shown, nullptr);
    // Both unique and binary_search rely on this order.
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    for (const std::shared_ptr<engine::Texture>& picture : m_shown) {
        if (picture != m_waiting && !std::binary_search(shown.begin(), shown.end(), picture)) {
            picture->Unload();
        }
    }
    m_shown = std::move(shown);
}
