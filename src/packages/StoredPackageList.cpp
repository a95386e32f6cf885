/*
 * Keeps the installed contents in two values: the whole document and a separate copy of its array.
 * The edits work on the array, and SaveJsonData puts it back into the document before writing.
 * Merging, dropping and erasing change memory only and reach the file with a later save, while
 * setting a bookmark or clearing the "new" marks saves at once. The merges match entries by exact
 * name, so a content keeps its bookmark across updates.
 */
#include "packages/StoredPackageList.h"

#include "engine/Log.h"
#include "host/DevicePlugin.h"
#include "packages/DesktopGames.h"
#include "packages/PackageNames.h"
#include "storage/StoredDocuments.h"
#include "storage/ZRFileManager.h"

#include <algorithm>
#include <filesystem>
#include <set>

using packagenames::TextMember;

StoredPackageList::StoredPackageList(const PackageOutside& outside) : m_outside(outside) {}

// A damaged list is kept beside the file as "package.bin.bad" (the newest one only) rather than
// deleted, so that the operator's bookmarks can still be recovered by hand.
void StoredPackageList::LoadListFile(bool forSync)
{
    StoredDocuments::Loaded loaded = StoredDocuments::Load(ZRFileManager::PackageListPath(), "an empty list is used");
    // No file is not an error: both values start empty, and nothing is written until the next
    // save.
    if (loaded.status == StoredDocuments::Loaded::Status::Missing) {
        m_jArrayList = Json::array();
        m_jObjectPackageInformation = Json::object();
        m_jObjectPackageInformation[key] = m_jArrayList;
        return;
    }
    Json document = std::move(loaded.document);
    if (loaded.status == StoredDocuments::Loaded::Status::Damaged) {
        if (loaded.keptAs.empty()) {
            engine::Log::Error("Output/package.bin Remove Fail");
        } else {
            engine::Log::Info("Output/package.bin Remove Ok");
        }
        engine::Log::Error(forSync ? "object formet error" : "jsonfile formet error");
    }
    // SaveJsonData's assignment by key would throw on a document such as 5 or [], so an empty
    // object replaces it. The other members of a real object stay and are written back.
    if (!document.is_object()) {
        document = Json::object();
    }
    m_jObjectPackageInformation = std::move(document);
    if (auto found = m_jObjectPackageInformation.find(key);
        found != m_jObjectPackageInformation.end() && found->is_array()) {
        // This is a copy, so the document's own array is out of date after the first edit until
        // SaveJsonData overwrites it.
        m_jArrayList = *found;
        engine::Log::Info(forSync ? "load object" : "load jarrayList");
    } else {
        m_jArrayList = Json::array();
        engine::Log::Info(forSync ? "new object" : "new jarrayList");
    }
    // Clearing the marks also saves, so an ordinary load of a list with entries writes the file;
    // an empty list is not written.
    if (!forSync && !m_jArrayList.empty()) {
        AllUndisableNew();
    }
}

void StoredPackageList::SaveJsonData()
{
    m_jObjectPackageInformation[key] = m_jArrayList;
    ZRFileManager::Write(ZRFileManager::PackageListPath(), m_jObjectPackageInformation.dump(2));
}

// The document is rebuilt with this key alone, so its other members go too. The file keeps the old
// list until SaveJsonData runs.
void StoredPackageList::Clear()
{
    m_jArrayList = Json::array();
    m_jObjectPackageInformation = Json{{key, Json::array()}};
}

std::vector<std::pair<int, StoredPackageList::Json>> StoredPackageList::GetInstallPackageIndex()
{
    engine::Log::Info("GetInstallPackageIndex Loop");
    std::vector<std::pair<int, Json>> contents;
    if (m_outside.IsAndroid()) {
        for (const int handle : m_outside.plugin->Packages().GetList(kContentIdPrefix)) {
            // Parsing does not throw: a broken description stays in the result as a discarded
            // value, so readers must test is_object() first.
            contents.emplace_back(handle, Json::parse(m_outside.plugin->Packages().GetAPPInfo(handle), nullptr, false));
        }
    }
    return contents;
}

void StoredPackageList::GetInstallPackageInformation(const NameMap& names)
{
    const std::vector<std::pair<int, Json>> contents = GetInstallPackageIndex();
    engine::Log::Info("GetInstallPackageInformation Loop");
    if (!m_outside.IsAndroid()) {
        // The games folder is the desktop's report: a content installed there since the boot joins.
        MergeDesktopGames(names);
        return;
    }
    for (const auto& [handle, described] : contents) {
        // Without this test, all descriptions without a name would count as one content, as
        // TextMember gives "" for each.
        if (!described.is_object() || TextMember(described, "name").empty()) {
            engine::Log::Error("GetAPPInfo {} is not a content description", handle);
            continue;
        }
        // Only the version is taken over: an entry with ver 1.0.9 and book true that is reported
        // as 1.1.0 becomes 1.1.0 and keeps its bookmark.
        if (Json* entry = packagenames::FindByName(m_jArrayList, TextMember(described, "name"))) {
            (*entry)["ver"] = TextMember(described, "ver");
            continue;
        }
        Json info = described;
        info["book"] = false;
        info["new"] = true;
        m_jArrayList.push_back(std::move(info));
    }
}

// Call this only with the plugin: without one the report is empty and every entry would go.
void StoredPackageList::DropUninstalled()
{
    std::set<std::string> installed;
    for (const auto& [handle, described] : GetInstallPackageIndex()) {
        // A content whose description cannot be parsed counts as not installed, so its entry is
        // dropped below.
        if (described.is_object()) {
            installed.insert(TextMember(described, "name"));
        }
    }
    // By name, as the merge matches the device's report with the list.
    for (auto i = m_jArrayList.size(); i-- > 0;) {
        // The loop runs from the end, so an erase moves only entries that were already visited.
        const std::string name = TextMember(m_jArrayList[i], "name");
        if (!installed.contains(name)) {
            engine::Log::Error("{} is listed but not installed; it leaves the list", name);
            m_jArrayList.erase(i);
        }
    }
}

// The games folder holds one folder per content; its name is the key of the name map, and the
// content's own manifest names its program and version.
void StoredPackageList::MergeDesktopGames(const NameMap& names)
{
    const auto games = DesktopGames::Scan(m_outside.gamesDir, names.jObjectGameName(), !names.FromServer());
    for (const DesktopGames::Game& game : games) {
        if (Json* entry = packagenames::FindByName(m_jArrayList, game.name)) {
            (*entry)["ver"] = game.ver;
            continue;
        }
        Json entry = Json::object();
        // On the desktop "package" holds the program's path, so Erase by "package" must be given
        // the same text.
        entry["package"] = game.program.string();
        entry["ver"] = game.ver;
        entry["name"] = game.name;
        entry["book"] = false;
        entry["new"] = true;
        m_jArrayList.push_back(std::move(entry));
    }
}

// An unknown game changes no entry, but the file is written all the same.
void StoredPackageList::SetBookmark(const std::string& game, bool bookmark)
{
    if (Json* entry = packagenames::FindByName(m_jArrayList, game)) {
        (*entry)["book"] = bookmark;
    }
    SaveJsonData();
}

void StoredPackageList::AllUndisableNew()
{
    for (Json& entry : m_jArrayList) {
        // An entry without the member does not get one.
        if (entry.is_object() && entry.contains("new")) {
            entry["new"] = false;
        }
    }
    SaveJsonData();
}

void StoredPackageList::Erase(const char* member, const std::string& value)
{
    // The test comes before the decrement, so five entries are visited from 4 down to 0 and an
    // empty list not at all. If entries 1 and 3 both match, 3 goes and 1 stays.
    for (auto i = m_jArrayList.size(); i-- > 0;) {
        if (TextMember(m_jArrayList[i], member) == value) {
            m_jArrayList.erase(i);
            return;
        }
    }
}

bool StoredPackageList::Contains(const std::string& name) const
{
    // Without the is_object() test, an entry that is no object would read as the name "" and match
    // an empty name.
    return std::any_of(m_jArrayList.begin(), m_jArrayList.end(),
                       [&](const Json& entry) { return entry.is_object() && TextMember(entry, "name") == name; });
}
