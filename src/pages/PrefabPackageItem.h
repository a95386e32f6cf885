#pragma once
// One row of the command post's list: a content's thumbnail, name, bookmark icon and "new" mark,
// with the focus frame. Rows are created on demand and reused when the list changes; a row that
// is not needed is reset and hidden. A network title's row stands for both of its variants.
// The thumbnail is drawn only once its pixels are ready (decoded on the decoder's thread, never
// in the frame); until then the row shows the waiting picture in its place.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Texture.h"
#include "packages/PackageInformation.h"

#include <array>
#include <memory>
#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

class PrefabPackageItem : public engine::Component {
public:
    using Pictures = std::array<std::shared_ptr<engine::Texture>, 2>;

    static constexpr engine::Vector3 vector3Select{1.1f, 1, 1};
    static constexpr engine::Vector3 vector3BookMarkSelect{0.9f, 1, 1};
    static constexpr engine::Vector3 vector3NewMarkSelect{1, 1.1f, 1};
    static constexpr engine::Vector3 vector3NewIconMovePosition{409, 14.5f, 0};
    static constexpr engine::Vector3 vector3NewIconPosition{409, 19.25f, 0};
    // The thumbnail keeps its own size up to the slot the row leaves for it.
    static constexpr engine::Vector2 kThumbnailSlot{360, 140};

    void SetItem(int i, const PackageInformation& packageInformation);
    void BookMakrCheck(bool isBookmark, bool change);
    void SelectItem();
    void UnSelectItem();
    void ResetItem();
    void SetBackground(int i);
    void SetSprite(const Pictures& bookmarks, const Pictures& backgrounds);
    // Shown while the row's own thumbnail is decoded.
    void SetWaitingPicture(std::shared_ptr<engine::Texture> picture) { waitingPicture = std::move(picture); }
    // The content's thumbnail (what the row shows once it is ready).
    const std::shared_ptr<engine::Texture>& Icon() const { return icon; }
    void RunItem();

    const std::string& strName() const { return m_strName; }
    const std::string& Package() const { return package; }
    bool IsShown() const;
    // The hit object is this row's bookmark star.
    bool IsStar(const engine::GameObject* hit) const;
    bool bookmark = false;
    int index_ = 0;
    int type = 0;  // 0 an ordinary content, 1 a network title
    std::string key;

    void Update() override;
    void OnDestroy() override;

private:
    void LookUp();
    void ShowIcon();

    bool bIsUI = false;
    engine::Image* Thumbnail = nullptr;
    engine::Image* BookMarkIcon = nullptr;
    engine::GameObject* NewIcon = nullptr;
    engine::Image* Background = nullptr;
    engine::Text* text = nullptr;
    engine::Text* versionText = nullptr;
    engine::GameObject* ActionImage = nullptr;
    std::string package;
    std::string m_strName;
    Pictures bookmarkImages;
    Pictures backgroundImages;
    std::shared_ptr<engine::Texture> icon;
    std::shared_ptr<engine::Texture> waitingPicture;
};
