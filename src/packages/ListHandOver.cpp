#include "packages/ListHandOver.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "packages/IconService.h"
#include "packages/NameCollator.h"
#include "packages/NetworkTitles.h"

#include <algorithm>

ListHandOver::ListHandOver(engine::Component& owner, const PackageHooks& hooks, IconService& icons,
                           NetworkTitles& titles, std::vector<PackageInformation>& list)
    : m_owner(owner), m_icons(icons), m_titles(titles), m_listPackageInformation(list), m_handed(hooks)
{
}

void ListHandOver::StopIconWait()
{
    m_owner.StopRoutine(CoCheckTexture);
    CoCheckTexture = {};
}

// A new sort replaces the running one and its icon wait, so a tab change during a refresh never
// hands over the order of the tab that was left.
void ListHandOver::SortPackageList(int sort)
{
    m_owner.StopRoutine(coSortPackageList);
    m_owner.StopRoutine(CoCheckTexture);
    CoCheckTexture = {};
    coSortPackageList = m_owner.StartRoutine(CoSortPackageList(sort));
}

engine::Routine ListHandOver::CoSortPackageList(int sort)
{
    co_await engine::NextFrame{};
    m_sortIndex = sort;
    {
        static const NameCollator collator;
        std::vector<std::string> names;
        names.reserve(m_listPackageInformation.size());
        for (const PackageInformation& record : m_listPackageInformation) {
            names.push_back(record.name);
        }
        std::vector<PackageInformation> sorted;
        sorted.reserve(names.size());
        for (const std::size_t i : collator.Order(names)) {
            sorted.push_back(std::move(m_listPackageInformation[i]));
        }
        m_listPackageInformation = std::move(sorted);
    }
    co_await engine::NextFrame{};
    if (sort == 0) {
        std::stable_partition(m_listPackageInformation.begin(), m_listPackageInformation.end(),
                              [](const PackageInformation& record) { return record.newGame; });
    } else if (sort == 1) {
        std::stable_partition(m_listPackageInformation.begin(), m_listPackageInformation.end(),
                              [](const PackageInformation& record) { return record.book; });
    }
    co_await engine::NextFrame{};
    m_owner.StopRoutine(CoCheckTexture);
    CoCheckTexture = m_owner.StartRoutine(CheckTexture());
}

bool ListHandOver::ListComplete() const
{
    return std::all_of(m_listPackageInformation.begin(), m_listPackageInformation.end(),
                       [](const PackageInformation& record) { return record.texture && record.sprite; });
}

// Icons arrive from disk within a few frames and from the server later. A picture that has not
// come from the server after kIconWaitSeconds (a server that stalls) gets the fallback, so the
// list is never held back for ever. The network pictures share the same deadline: the whole wait
// is bounded, not each part.
engine::Routine ListHandOver::CheckTexture()
{
    m_textureCheck = true;
    co_await engine::NextFrame{};
    const double started = m_owner.GetWorld().Time();
    // Files on disk always decode (or fail) on the loader's worker; only the server can stall.
    const auto givenUp = [&] {
        return m_owner.GetWorld().Time() - started >= kIconWaitSeconds && m_icons.PendingCount() == 0;
    };
    while (!ListComplete()) {
        if (givenUp()) {
            for (PackageInformation& record : m_listPackageInformation) {
                if (!record.texture || !record.sprite) {
                    engine::Log::Error("{}: no icon after {} s, the fallback picture is shown", record.name,
                                       kIconWaitSeconds);
                    record.texture = m_icons.FallbackIcon(record.name);
                    record.sprite = record.texture;
                }
            }
            break;
        }
        co_await engine::NextFrame{};
    }
    co_await engine::NextFrame{};
    while (!m_titles.Complete()) {
        if (givenUp()) {
            m_titles.UseFallbacks(kIconWaitSeconds);
            break;
        }
        co_await engine::NextFrame{};
    }
    m_textureCheck = false;
    m_handed.HandOver(m_listPackageInformation);
    co_await engine::NextFrame{};
}
