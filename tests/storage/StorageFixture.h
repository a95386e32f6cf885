#pragma once
// A private storage for one test: a fresh folder standing for the shared storage root, a test key
// (not the deployment's), and the packaged default documents encrypted with that key from the
// plain sources in resources/Config. The save thread of the detection log and the settings
// singleton are reset around every test, and the documents' writers finish before the folder goes.

#include "engine/Log.h"
#include "storage/Config.h"
#include "storage/LibAES256.h"
#include "storage/StoredDocuments.h"
#include "storage/ZRFileManager.h"
#include "storage/ZRJsonParser.h"
#include "storage/ZRLogManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class StorageFixture : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;
    static constexpr const char* kKeyHex = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
    static constexpr const char* kIvHex = "000102030405060708090a0b0c0d0e0f";

    void SetUp() override
    {
        ZRLogManager::Release();
        ResetSingletons();
        std::string pattern = (std::filesystem::temp_directory_path() / "vlx-storage-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        ASSERT_TRUE(LibAES256::SetKey(kKeyHex, kIvHex));
        ZRFileManager::SetStorageRoot(m_dir / "shared");
        ZRFileManager::SetResourceRoots({m_dir / "resources"});
        const std::filesystem::path sources = std::filesystem::path(VLX_SOURCE_DIR) / "resources" / "Config";
        for (const auto& entry : std::filesystem::directory_iterator(sources)) {
            if (entry.path().extension() == ".json") {
                InstallDefault(entry.path().stem().string(), ReadPlain(entry.path()));
            }
        }
    }

    void TearDown() override
    {
        ZRLogManager::Release();
        ResetSingletons();
        // A save still with its writer must not land in the removed folder.
        ZRFileManager::FinishWrites();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    static void ResetSingletons()
    {
        engine::SingletonA<Config>::ResetInstance();
        StoredDocuments::Reset();
        ZRLogManager::SetSaveInterval(ZRLogManager::kSaveInterval);
    }

    // Replaces (or adds) a packaged default document.
    void InstallDefault(const std::string& name, const std::string& text)
    {
        const auto file = m_dir / "resources" / "Config" / (name + ".bytes");
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(LibAES256::Write(file, text));
    }

    static std::string ReadPlain(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static Json PlainDefault(const std::string& name)
    {
        return Json::parse(ReadPlain(std::filesystem::path(VLX_SOURCE_DIR) / "resources" / "Config" / (name + ".json")));
    }

    static void Store(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(LibAES256::Write(file, text));
    }

    // The stored document at file, or a null value when it does not decrypt to JSON.
    static Json Stored(const std::filesystem::path& file)
    {
        const auto text = LibAES256::Read(file);
        Json document = text ? Json::parse(*text, nullptr, false) : Json();
        return document.is_discarded() ? Json() : document;
    }

    std::filesystem::path m_dir;
};
