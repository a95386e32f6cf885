#include "storage/DocumentWriters.h"

#include "engine/Log.h"
#include "storage/DocumentKey.h"

#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Path = DocumentWriters::Path;

struct Registry {
    std::mutex mutex;
    // Writers are never removed: a reader may be waiting on one, and an idle one holds no thread.
    std::map<Path, std::unique_ptr<DocumentWriter>> writers;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// Set once the exit handler has run: a save asked after it (by a destructor of the program's end)
// is waited for, as nothing would wait for it later.
std::atomic<bool> s_ending {false};

void FinishAtExit()
{
    s_ending = true;
    DocumentWriters::FinishAll();
}

DocumentWriter* Find(const Path& file)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.writers.find(DocumentKey(file));
    return it == registry.writers.end() ? nullptr : it->second.get();
}

}  // namespace

void DocumentWriters::Queue(const Path& file, std::string text, const DocumentWriter::Store& store)
{
    // A program that ends without FinishAll (a tool, a test) still gets its documents written:
    // the handler is registered after the registry, the log and the cipher library are made, so
    // it runs before they are torn down.
    static const bool registered = [] {
        GetRegistry();
        engine::Log::Prepare();
        OPENSSL_init_crypto(0, nullptr);
        return std::atexit(FinishAtExit) == 0;
    }();
    (void)registered;
    DocumentWriter* writer = nullptr;
    {
        Registry& registry = GetRegistry();
        std::lock_guard lock(registry.mutex);
        std::unique_ptr<DocumentWriter>& slot = registry.writers[DocumentKey(file)];
        if (!slot) {
            slot = std::make_unique<DocumentWriter>(store);
        }
        writer = slot.get();
    }
    writer->Queue(std::move(text));
    if (s_ending) {
        writer->Wait();
    }
}

bool DocumentWriters::WaitFor(const Path& file)
{
    DocumentWriter* writer = Find(file);
    return writer == nullptr || writer->Wait();
}

void DocumentWriters::FinishAll()
{
    std::vector<DocumentWriter*> writers;
    {
        Registry& registry = GetRegistry();
        std::lock_guard lock(registry.mutex);
        for (const auto& [file, writer] : registry.writers) {
            writers.push_back(writer.get());
        }
    }
    for (DocumentWriter* writer : writers) {
        writer->Wait();
    }
}

std::uint64_t DocumentWriters::Stored(const Path& file)
{
    const DocumentWriter* writer = Find(file);
    return writer == nullptr ? 0 : writer->Stored();
}
