#pragma once
// The install records ("thumbnail.bin"): which contents the operator wants on this device. They
// are reloaded at start-up and after every finished update run, every installed content is
// marked as wanted, records of contents the name map no longer names are pruned, and the records
// are saved after every change and reported to the server (only when the boot network check
// succeeded; InstallReport). The package manager page shows them with their thumbnails
// (InstallRecordRows).

#include "engine/Component.h"
#include "engine/Routine.h"
#include "packages/InstallRecordRows.h"
#include "packages/InstallReport.h"
#include "packages/PackageHooks.h"
#include "packages/PackageInstallInformation.h"
#include "packages/PackageOutside.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

class IconService;
class PackageRecords;

class InstallRecords {
public:
    using Json = nlohmann::ordered_json;

    InstallRecords(engine::Component& owner, const PackageOutside& outside, const PackageHooks& hooks,
                   PackageRecords& records, IconService& icons);

    // Starts the reload (at start-up and after a finished update run).
    void OnInstallDataCheck();
    bool Loading() const { return m_owner.IsRoutineRunning(coInstallDataCheck); }
    const Json& jObjectUserData() const { return m_jObjectUserData; }
    const std::vector<PackageInstallInformation>& List() const { return m_rows.List(); }

    // The record of a content, or nullptr.
    Json* FindRecord(const std::string& name);
    bool HasRecord(const std::string& name) const;
    // The install test: the operator's record decides, else the server's "install".
    bool PassesInstallTest(const Json& entry) const;
    // The content wanted or not any more, in the record and on the page; saved and reported.
    void SetWanted(const std::string& name, bool wanted);
    // The record of a content that the synchronisation removed is dropped; saved and reported.
    void Drop(const std::string& name);
    // After a factory reset: what is installed is wanted; what was wanted and is not among the
    // factory set is marked "factoryReset", so that the next update check offers it again.
    void FixUpAfterReset(const std::set<std::string>& installed);
    void SaveAndReportRecords();

    static void OnInstallDataSave(const std::string& v);
    static std::optional<std::string> OnInstallDataLoad();

private:
    engine::Routine CoOnInstallDataCheck();
    void OnGetDeviceInstallData();
    void SetInstallPackagNameClear();

    engine::Component& m_owner;
    const PackageOutside& m_outside;
    PackageRecords& m_records;
    InstallReport m_report;
    InstallRecordRows m_rows;
    Json m_jObjectUserData = Json::object();
    engine::RoutineHandle coInstallDataCheck;
};
