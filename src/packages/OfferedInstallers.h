#pragma once
// The installers a run is to fetch, in order (apkList), beside the list entry that offered each,
// and the server's last content list (GetUserPackageData) that names them. Taking a new list also
// ends the partial downloads of what it no longer offers, so that none outlives its entry.

#include "host/ContentExpectation.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <optional>
#include <string>
#include <utility>

class OfferedInstallers {
public:
    using Json = nlohmann::ordered_json;

    void Clear()
    {
        apkList.clear();
        m_offeredFor.clear();
    }
    // An installer address and the content of the list entry that offers it (empty when unknown,
    // as for the factory reset's copies).
    void Add(std::string uri, host::ContentExpectation offeredFor = {})
    {
        apkList.push_back(std::move(uri));
        m_offeredFor.push_back(std::move(offeredFor));
    }
    bool Empty() const { return apkList.empty(); }
    // The first address with the content that offered it.
    std::pair<std::string, host::ContentExpectation> TakeFirst();

    // The server's list and the launcher's own installer address (empty when none is offered).
    void SetOffered(Json offered, const std::string& launcherUri);
    // The content the server's list fetches at uri: its entry with that address, or failing
    // that the entry whose "name" is the save name; its "fullname" is the name the run shows.
    host::ContentExpectation ExpectedFor(const std::string& uri, const std::string& saveName) const;

private:
    std::deque<std::string> apkList;
    // Beside apkList, in its order: two entries may offer the same address, so the address alone
    // does not say which content it was queued for.
    std::deque<host::ContentExpectation> m_offeredFor;
    Json GetUserPackageData;
};
