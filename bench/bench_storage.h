/*
 * Construction points the process-wide LibAES256 key and ZRFileManager root at a fresh temporary
 * directory, so an instance must exist before a benchmark touches storage and outlive that use.
 */
#pragma once
// A private storage root with a throwaway key for the storage benchmarks, removed at the end.

#include "storage/LibAES256.h"
#include "storage/ZRFileManager.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class BenchStorage {
public:
    BenchStorage()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vlx-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            m_dir = pattern;
        }
        LibAES256::SetKey(std::string(64, '3'), std::string(32, '5'));
        ZRFileManager::SetStorageRoot(m_dir);
    }
    ~BenchStorage()
    {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    BenchStorage(const BenchStorage&) = delete;
    BenchStorage& operator=(const BenchStorage&) = delete;

    const std::filesystem::path& Dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
};
