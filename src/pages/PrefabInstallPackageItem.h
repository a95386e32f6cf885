#pragma once
// One row of the package manager page: a content's thumbnail and name, and an icon that tells
// whether the content is on the device (a bin to uninstall it, a download arrow to install it),
// with the focus frame. Rows are made on demand from "Prefab/UserInstallPackageGame" and reused;
// a row that is not needed is reset and hidden. The thumbnail is drawn once its pixels are ready
// (decoded on the decoder's thread, never in the frame); until then the template's own picture
// stands in its place.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Texture.h"
#include "packages/PackageInstallInformation.h"

#include <array>
#include <memory>
#include <string>

namespace engine {
class Image;
class Text;
}  // namespace engine

class PrefabInstallPackageItem : public engine::Component {
public:
    using Pictures = std::array<std::shared_ptr<engine::Texture>, 2>;

    // The thumbnail keeps its own size up to the slot the row leaves for it.
    static constexpr engine::Vector2 kThumbnailSlot{260, 146};

    // installed: whether the device holds the content (not what the records want).
    void SetItem(int i, const PackageInstallInformation& packageInformation, bool installed);
    // change false: the icon shows install. change true: the job goes to the progress page; the
    // icon stays as it is, because it follows the device once the page is shown again.
    void InstallCheck(bool installFlag, bool change);
    void ResetItem();
    void SelectItem();
    void UnSelectItem();
    void SetSprite(const Pictures& installPictures, const Pictures& backgrounds);
    void SetBackground(int i);
    // A thumbnail that had not arrived when the row was set.
    void SetThumbnail(std::shared_ptr<engine::Texture> picture);

    // The row shows its content's own thumbnail.
    bool HasThumbnail() const;
    // The content's thumbnail given to the row (shown, or shown once its pixels are ready).
    const std::shared_ptr<engine::Texture>& GivenThumbnail() const { return sprite; }
    bool IsShown() const;
    bool Selected() const;
    const std::string& strName() const { return m_strName; }
    const std::string& Package() const { return package; }
    // The icon's picture: installImages[1] ("Uninstall") for an installed content.
    const engine::Image* Icon() const { return InstallIcon; }
    int index = 0;
    bool install = false;

    void Update() override;
    void OnDestroy() override;

private:
    void SetUI();
    void ShowThumbnail();

    bool bIsUI = false;
    engine::Image* Thumbnail = nullptr;
    engine::Image* InstallIcon = nullptr;
    engine::Image* Background = nullptr;
    engine::Text* text = nullptr;
    engine::GameObject* ActionImage = nullptr;
    std::string package;
    std::string m_strName;
    Pictures backgroundImages;
    Pictures installImages;
    std::shared_ptr<engine::Texture> sprite;
    // The template's own picture, shown until the content's thumbnail is there.
    std::shared_ptr<engine::Texture> emptyThumbnail;
};
