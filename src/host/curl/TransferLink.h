#pragma once
// What the HTTP client's worker and the frame loop share about one running transfer: its progress
// and the wish to stop it, all atomic, so that the frame reads progress without waiting on the
// worker. The ending itself travels as a TransferResult, handed over once.

#include "host/HttpRequest.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace host::curl {

struct TransferLink {
    std::atomic<std::int64_t> downloaded{0};
    std::atomic<std::int64_t> total{-1};
    // Bytes a resumed download already held on disk when its answer began.
    std::atomic<std::int64_t> resumed{0};
    std::atomic<bool> stop{false};
};

// How a transfer ended, made on the worker and applied to its request by the frame loop.
struct TransferResult {
    std::shared_ptr<HttpRequest> request;
    HttpRequest::Outcome outcome = HttpRequest::Outcome::NetworkError;
    long responseCode = 0;
    long retryAfterSeconds = 0;
    std::string errorText;
    std::string body;  // Text and Picture answers
    // A File answer that arrived whole: the partial file the frame loop moves onto the target,
    // unless its request was stopped meanwhile.
    std::filesystem::path finishedFile;
    std::int64_t downloaded = 0;
    std::int64_t total = -1;
    std::int64_t resumed = 0;
};

}  // namespace host::curl
