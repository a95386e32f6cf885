/*
 * Runs a cycle of waiting, gathering and sending that moves on by at most one stage per Frame
 * call. Gather takes the quick facts on the calling thread and leaves the slow ones to the worker,
 * which hands the finished report back under m_gatherMutex. Send posts it behind the kept ones;
 * Finished then empties or rebuilds the kept list and sets the next due time.
 */
#include "packages/FleetReporter.h"

#include "engine/Log.h"
#include "host/HttpClient.h"
#include "storage/FailureCount.h"
#include "storage/KeptReports.h"

// m_kept is read through the member m_keptPath, since the parameter has been moved from by then;
// this relies on m_keptPath being declared before m_kept.
FleetReporter::FleetReporter(host::HttpClient& http, std::string url, double everySeconds,
                             std::filesystem::path keptPath, Sources sources)
    : m_http(http),
      m_url(std::move(url)),
      m_everySeconds(everySeconds),
      m_keptPath(std::move(keptPath)),
      m_sources(std::move(sources)),
      m_kept(KeptReports::Read(m_keptPath))
{
    if (!m_sources.uniform) {
        m_sources.uniform = [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(m_random); };
    }
}

// A report still on its way when the launcher ends may not have arrived: it is kept with the
// others (the server may then see it twice, which is better than never).
FleetReporter::~FleetReporter()
{
    if (m_stage == Stage::Sending && !m_request->IsSuccess()) {
        m_request->Stop();
        // m_sending begins with the kept reports, so the list is rebuilt from it alone.
        m_kept.clear();
        KeptReports::Keep(m_kept, m_sending);
        StoreKept();
    }
}

void FleetReporter::Frame(double now)
{
    switch (m_stage) {
    case Stage::Waiting:
        if (now >= m_nextAt) {
            Gather();
        }
        return;
    case Stage::Gathering:
        if (m_gatherDone) {
            std::lock_guard lock(m_gatherMutex);
            m_gatherDone = false;
            Send(std::move(*m_gathered));
            m_gathered.reset();
        }
        return;
    case Stage::Sending:
        if (m_request->IsDone()) {
            Finished(now);
        }
        return;
    }
}

void FleetReporter::Flush()
{
    while (m_worker.IsBusy()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FleetReporter::Gather()
{
    Json report = m_sources.facts ? m_sources.facts() : Json::object();
    report["report_every_s"] = m_everySeconds;
    m_stage = Stage::Gathering;
    m_worker.Queue([this, report = std::move(report)]() mutable {
        if (m_sources.slowFacts) {
            m_sources.slowFacts(report);
        }
        std::lock_guard lock(m_gatherMutex);
        m_gathered = std::move(report);
        m_gatherDone = true;
    });
}

void FleetReporter::Send(Json report)
{
    m_sending = m_kept;
    m_sending.push_back(std::move(report));
    Json body = Json::object();
    body["reports"] = Json(m_sending);
    m_request = m_http.PostJson(m_url, body.dump());
    m_stage = Stage::Sending;
}

void FleetReporter::Finished(double now)
{
    const bool delivered = m_request->IsSuccess();
    if (delivered) {
        // The file is rewritten only if reports had been kept; an ordinary delivery causes no disk
        // write.
        const bool hadKept = !m_kept.empty();
        m_kept.clear();
        if (hadKept) {
            StoreKept();
        }
        engine::Log::Info("status report sent to {} ({} in one post)", m_url, m_sending.size());
    } else {
        m_kept.clear();
        KeptReports::Keep(m_kept, m_sending);
        StoreKept();
        FailureCount::Add(FailureKind::Report);
        engine::Log::Warning("fleet report to {} failed: {}; {} kept for the next one", m_url,
                             m_request->ErrorText().empty() ? "no answer" : m_request->ErrorText(), m_kept.size());
    }
    m_sending.clear();
    m_request.reset();
    m_stage = Stage::Waiting;
    // Counted from the end of this post, not from its due time. With an interval of 600 s, a
    // uniform of 0 gives 540 s, 0.5 gives 600 s, and values near 1 approach 660 s.
    m_nextAt = now + m_everySeconds * (1.0 + kJitter * (2.0 * m_sources.uniform() - 1.0));
}

void FleetReporter::StoreKept()
{
    // The job gets copies of the path and the list, so the worker does not read m_kept while the
    // calling thread changes it.
    m_worker.Queue([path = m_keptPath, kept = m_kept] { KeptReports::Write(path, kept); });
}
