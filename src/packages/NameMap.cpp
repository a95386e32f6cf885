#include "packages/NameMap.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "packages/ServerAnswer.h"
#include "storage/FailureCount.h"
#include "storage/StoredDocuments.h"
#include "storage/ZRFileManager.h"

#include <algorithm>
#include <filesystem>

engine::Routine NameMap::GetPackagesName(host::ContentServer* server)
{
    if (server) {
        std::shared_ptr<host::HttpRequest> request = server->GetPackages();
        auto answered = engine::WaitUntil([request] { return request->IsDone(); });
        co_await answered;
        if (request->IsSuccess()) {
            const Json answer = ServerAnswer::Parse(request->Text(), "VLX.GetPackages.php");
            const auto names = answer.is_object() ? answer.find("appName") : answer.end();
            if (answer.is_object() && names != answer.end() && names->is_object() && !names->empty()) {
                m_jObjectGameName = *names;
                bIsNameMapFromServer = true;
                SaveLocalWindowsList(names->dump());
                co_return;
            }
            engine::Log::Warning("catch");
        } else {
            FailureCount::Add(FailureKind::Server);
            engine::Log::Warning("get load error");
        }
    }
    bIsNameMapFromServer = false;
    m_jObjectGameName = Json::parse(GetLocalWindowsList(), nullptr, false);
    if (!m_jObjectGameName.is_object()) {
        m_jObjectGameName = Json::object();
    }
}

bool NameMap::Names(const std::string& name) const
{
    return std::any_of(m_jObjectGameName.begin(), m_jObjectGameName.end(),
                       [&](const Json& value) { return value.is_string() && value == name; });
}

void NameMap::SaveLocalWindowsList(const std::string& v)
{
    // Saved whenever the server answers, without reading the old map first.
    StoredDocuments::ClearWayFor(ZRFileManager::NameListPath());
    ZRFileManager::Write(ZRFileManager::NameListPath(), v);
}

// A saved map that does not parse counts as missing: the packaged default takes its place, so
// the name map is never left empty by a damaged file.
std::string NameMap::GetLocalWindowsList()
{
    const StoredDocuments::Loaded saved =
        StoredDocuments::Load(ZRFileManager::NameListPath(), "the packaged name list is used");
    if (saved.status == StoredDocuments::Loaded::Status::Ok) {
        return saved.document.dump();
    }
    if (saved.status == StoredDocuments::Loaded::Status::Damaged) {
        engine::Log::Error("Output/nameList.bin is damaged; the packaged name list is used");
    }
    std::string packaged = ZRFileManager::LoadResourceTextfile("nameList").value_or("{}");
    SaveLocalWindowsList(packaged);
    return packaged;
}
