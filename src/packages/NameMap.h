#pragma once
// The content name map ("nameList.bin"): the server's "appName" object, which names the
// contents of the desktop's games folder and decides which install records are still known. A
// failed request falls back to the saved map, and a damaged saved map to the packaged one.

#include "engine/Routine.h"

#include <nlohmann/json.hpp>

#include <string>

namespace host {
class ContentServer;
}

class NameMap {
public:
    using Json = nlohmann::ordered_json;

    // Asks server (none: the saved map) and keeps what it names.
    engine::Routine GetPackagesName(host::ContentServer* server);
    const Json& jObjectGameName() const { return m_jObjectGameName; }
    // The map came from the server in this run; until it does, desktop contents that the saved
    // map does not know are named by their manifests.
    bool FromServer() const { return bIsNameMapFromServer; }
    // A name the map gives to some content.
    bool Names(const std::string& name) const;

    static void SaveLocalWindowsList(const std::string& v);
    static std::string GetLocalWindowsList();

private:
    Json m_jObjectGameName;
    bool bIsNameMapFromServer = false;
};
