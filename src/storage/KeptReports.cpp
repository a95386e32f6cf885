/*
 * Turns the list of unsent reports into an encrypted JSON document and back. Read answers a
 * missing, unreadable or malformed document with an empty list and skips entries that are not
 * objects. Both Read and Write hold the list to kMaxReports, dropping from the front, where the
 * oldest are.
 */
#include "storage/KeptReports.h"

#include "engine/Log.h"
#include "storage/FailureCount.h"
#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"

std::filesystem::path KeptReports::DocumentPath()
{
    return ZRFileManager::OutputDir() / "fleet.bin";
}

std::vector<KeptReports::Json> KeptReports::Read(const std::filesystem::path& path)
{
    const LibAES256::Stored stored = LibAES256::ReadStored(path);
    if (stored.status == LibAES256::Stored::Status::Missing) {
        return {};
    }
    if (stored.status != LibAES256::Stored::Status::Ok) {
        engine::Log::Warning("The kept status reports {} cannot be read: {}", path.string(), stored.reason);
        return {};
    }
    // With exceptions off, text that is not JSON parses to a discarded value, which is no object
    // and so ends in the damaged branch below.
    const Json document = Json::parse(stored.text, nullptr, false);
    const auto reports = document.is_object() ? document.find("reports") : document.end();
    if (!document.is_object() || reports == document.end() || !reports->is_array()) {
        FailureCount::Add(FailureKind::Storage);
        engine::Log::Warning("The kept status reports {} is damaged: not a list of reports", path.string());
        return {};
    }
    std::vector<Json> kept;
    for (const Json& report : *reports) {
        if (report.is_object()) {
            kept.push_back(report);
        }
    }
    // Adding nothing still trims a document that holds more than kMaxReports.
    Keep(kept, {});
    return kept;
}

bool KeptReports::Write(const std::filesystem::path& path, const std::vector<Json>& reports)
{
    // With 53 reports first is 3, so entries 3 to 52 are stored.
    const std::size_t first = reports.size() > kMaxReports ? reports.size() - kMaxReports : 0;
    Json document = Json::object();
    document["reports"] = Json::array();
    for (std::size_t i = first; i < reports.size(); ++i) {
        document["reports"].push_back(reports[i]);
    }
    return ZRFileManager::WriteAndWait(path, document);
}

void KeptReports::Keep(std::vector<Json>& kept, const std::vector<Json>& more)
{
    kept.insert(kept.end(), more.begin(), more.end());
    if (kept.size() > kMaxReports) {
        kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(kMaxReports));
    }
}
