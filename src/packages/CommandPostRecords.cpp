/*
 * Keeps the command post's package records in step with the stored list. A rebuild stops the icon
 * wait, removes records whose name is no longer stored, appends entries with new names, then
 * clears and requests the pictures again and gives the records to the network titles. Surviving
 * records keep their order, and pictures arrive through callbacks that find their record by name.
 */
#include "packages/CommandPostRecords.h"

#include "packages/IconService.h"
#include "packages/NetworkTitles.h"
#include "packages/PackageNames.h"
#include "packages/StoredPackageList.h"

#include <algorithm>
#include <set>

using packagenames::TextMember;

CommandPostRecords::CommandPostRecords(engine::Component& owner, const PackageHooks& hooks, IconService& icons,
                                       NetworkTitles& titles, StoredPackageList& stored)
    : m_icons(icons),
      m_titles(titles),
      m_stored(stored),
      m_handOver(owner, hooks, icons, titles, m_listPackageInformation)
{
}

void CommandPostRecords::SetPackageStruct()
{
    m_handOver.StopIconWait();

    const StoredPackageList::Json& entries = m_stored.jArrayList();
    std::vector<std::string> gone;
    for (const PackageInformation& record : m_listPackageInformation) {
        if (!m_stored.Contains(record.name)) {
            gone.push_back(record.name);
        }
    }
    // A name is in gone once per record, and each pass erases the last record still bearing it.
    // With records A, B, A and only B stored, gone is A, A: index 2 goes first, then index 0,
    // leaving B.
    for (auto name = gone.rbegin(); name != gone.rend(); ++name) {
        auto last = std::find_if(m_listPackageInformation.rbegin(), m_listPackageInformation.rend(),
                                 [&](const PackageInformation& record) { return record.name == *name; });
        if (last != m_listPackageInformation.rend()) {
            m_listPackageInformation.erase(std::next(last).base());
        }
    }

    // Names already listed are skipped, so their records keep their fields; adding each new name
    // as well keeps a repeated entry from being listed twice.
    std::set<std::string> known;
    for (const PackageInformation& record : m_listPackageInformation) {
        known.insert(record.name);
    }
    for (const StoredPackageList::Json& entry : entries) {
        if (!entry.is_object() || known.contains(TextMember(entry, "name"))) {
            continue;
        }
        PackageInformation record;
        record.name = TextMember(entry, "name");
        record.package = TextMember(entry, "package");
        record.ver = TextMember(entry, "ver");
        record.book = entry.value("book", false);
        record.newGame = entry.value("new", false);
        known.insert(record.name);
        m_listPackageInformation.push_back(std::move(record));
    }

    // Every rebuild asks for every icon again; unchanged files come back from the loader's cache.
    m_icons.CancelPending();
    // Cleared before the requests go out, so that a picture delivered during AskIcons is not wiped
    // again.
    for (PackageInformation& record : m_listPackageInformation) {
        record.texture.reset();
        record.sprite.reset();
    }
    AskIcons();
    m_titles.SetNetworkPackages(m_listPackageInformation);
}

void CommandPostRecords::AskIcons()
{
    std::vector<std::string> names;
    for (const PackageInformation& record : m_listPackageInformation) {
        names.push_back(record.name);
    }
    for (const std::string& name : names) {
        m_icons.Request(packagenames::CommandPostIconName(name), IconLoader::Target::CommandPost,
                        [this, name](std::shared_ptr<engine::Texture> picture) {
                            // Looked up by name because a rebuild may have moved or removed the
                            // record; with no match the picture is dropped.
                            for (PackageInformation& record : m_listPackageInformation) {
                                if (record.name == name) {
                                    record.texture = picture;
                                    record.sprite = picture;
                                    return;
                                }
                            }
                        });
    }
}

void CommandPostRecords::BookmarkCheck(const std::string& game, bool bookmark)
{
    for (PackageInformation& record : m_listPackageInformation) {
        if (record.name == game) {
            record.book = bookmark;
            break;
        }
    }
    // The stored list is told even when no record matched.
    m_stored.SetBookmark(game, bookmark);
}

// Returns a copy, which stays valid when a rebuild changes the list.
std::optional<PackageInformation> CommandPostRecords::Find(const std::string& name) const
{
    for (const PackageInformation& record : m_listPackageInformation) {
        if (record.name == name) {
            return record;
        }
    }
    return std::nullopt;
}
