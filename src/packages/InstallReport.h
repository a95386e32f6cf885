#pragma once
// The install records reported to the server: without the application ids and without white
// space, and only when the boot network check succeeded and there is a content server.

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/PackageHooks.h"
#include "packages/PackageOutside.h"

#include <nlohmann/json.hpp>

#include <string>

class InstallReport {
public:
    using Json = nlohmann::ordered_json;

    InstallReport(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks);

    // records: the "item" array of the install records.
    void OnSendInstallItem(const Json& records);

private:
    engine::Routine OnInstallDataUpdate(std::string mb_item);

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    const PackageHooks& m_hooks;
};
