#pragma once
// The writers of the stored documents, one per file, so that a document is written in the order
// its saves were asked while the documents do not wait for each other. A reader of a document
// waits for its pending write first (LibAES256::ReadStored does), so a read after a save sees the
// save. FinishAll is called where every document must be on the disk: at quit, before the factory
// reset deletes documents and before the settings reset deletes them.

#include "storage/DocumentWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>

class DocumentWriters {
public:
    using Path = std::filesystem::path;

    // Hands the content to file's writer, made with store at the file's first write (every call
    // for one file passes the same kind of store); store runs on the writer's thread.
    static void Queue(const Path& file, std::string text, const DocumentWriter::Store& store);
    // Waits for file's pending write; returns whether its newest write was stored (true when it
    // has none).
    static bool WaitFor(const Path& file);
    // Waits for every document's pending write.
    static void FinishAll();
    // Writes of file stored in this run.
    static std::uint64_t Stored(const Path& file);
};
