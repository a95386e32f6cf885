#include "packages/InstallReport.h"

#include "engine/Log.h"
#include "host/ContentServer.h"
#include "host/HttpRequest.h"
#include "storage/FailureCount.h"

#include <algorithm>

InstallReport::InstallReport(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks)
    : m_owner(owner), m_outside(outside), m_hooks(hooks)
{
}

void InstallReport::OnSendInstallItem(const Json& records)
{
    if (!(m_hooks.IsInternet && m_hooks.IsInternet()) || !m_outside.server) {
        return;
    }
    Json copy = records;
    for (Json& record : copy) {
        if (record.is_object()) {
            record.erase("package");
        }
    }
    std::string text = Json{{"item", copy}}.dump();
    std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t'; });
    m_owner.StartRoutine(OnInstallDataUpdate(std::move(text)));
}

engine::Routine InstallReport::OnInstallDataUpdate(std::string mb_item)
{
    std::shared_ptr<host::HttpRequest> request = m_outside.server->InstallCheck(mb_item);
    auto answered = engine::WaitUntil([request] { return request->IsDone(); });
    co_await answered;
    if (!request->IsSuccess()) {
        FailureCount::Add(FailureKind::Server);
        engine::Log::Warning("get load error");
    }
}
