// The installers and icons behind a standard web server: nginx publishes a copy of the sample
// catalogue's apk/ and img/ folders, the development server answers the launcher's requests with
// addresses on nginx, and a fresh device's update run installs every content from there. nginx
// stopped in the middle of a large installer and started again: the download resumes with a 206.

#include "UpdateRunFixture.h"

#include "host/ContentBundle.h"
#include "host/PartialDownloads.h"
#include "support/NginxServer.h"

#include <random>

namespace {

using namespace updaterun;

class UpdateRunNginxTest : public UpdateRunFixture {
protected:
    void SetUp() override
    {
        for (const char* folder : {"apk", "img"}) {
            std::filesystem::copy(hosttest::SourceCatalogue() / folder, files.Path() / folder,
                                  std::filesystem::copy_options::recursive);
        }
        nginx = std::make_unique<NginxServer>(files.Path());
        ASSERT_TRUE(nginx->Started()) << nginx->Failure();
        server = std::make_unique<contentstest::ServerLink>(std::function<void(const std::filesystem::path&)>{},
                                                            "DEV-0001", limits, nginx->Address());
    }

    hosttest::TempDir files;
    std::unique_ptr<NginxServer> nginx;
};

TEST_F(UpdateRunNginxTest, AFreshDeviceInstallsEveryContentFromTheWebServer)
{
    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    UpdateAndWait();
    EXPECT_EQ(PopupText(), kComplete);
    const Names ids{"com.kestrion.game001", "com.kestrion.game002", "com.kestrion.game003",
                    "com.kestrion.game004", "com.kestrion.game005", "com.kestrion.game006",
                    "com.kestrion.game007", "com.kestrion.game010", "com.kestrion.game011"};
    EXPECT_EQ(InstalledIds(), ids);

    // Every installer came whole from nginx, and none from the development server.
    const std::string log = nginx->AccessLog();
    for (const char* installer : {"game001_1.0.2", "game002_1.1.0", "game003_1.0.5", "game004_2.0.1", "game005_1.2.10",
                                  "game006_1.0.0", "game007_1.3.0", "game010_1.0.0", "game011_1.0.0"}) {
        EXPECT_NE(log.find(std::string("GET /apk/") + installer + ".apk 200"), std::string::npos) << installer << "\n"
                                                                                                   << log;
    }
    EXPECT_NE(log.find("GET /img/apkicons/"), std::string::npos) << "the icons too\n" << log;
    for (const auto& request : server->catalogue.Server().SeenRequests()) {
        EXPECT_NE(request.path.rfind("/apk/", 0), 0u) << request.path;
        EXPECT_NE(request.path.rfind("/img/", 0), 0u) << request.path;
    }
}

TEST_F(UpdateRunNginxTest, AnInstallerCutOffByAStoppedServerResumesWhenItIsBack)
{
    // A large TARGET PRACTICE, signed as the maker signs, in the folder of an nginx that sends at
    // 1 MB a second, so that it can be stopped in the middle of the download.
    const std::string data = [] {
        // Random, so that the bundle's compression leaves it as large.
        std::mt19937 random(20);
        std::string bytes(3 * 1024 * 1024, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        return bytes;
    }();
    const host::BundleManifest manifest{"TARGET PRACTICE", "com.kestrion.game005", "1.2.10", "bin/start.sh", std::nullopt};
    const std::vector<host::BundleFile> bundleFiles{{"bin/start.sh", "#!/bin/sh\nsleep 1\n", {}, true},
                                                    {"data/levels.bin", data, {}, false}};
    std::string error;
    const std::filesystem::path bundle = files.Path() / "apk/game005_1.2.10.apk";
    ASSERT_TRUE(host::ContentBundle::Create(manifest, bundleFiles,
                                            hosttest::ReadFile(hosttest::SourceCatalogue() / "keys/development-private.pem"),
                                            bundle, error))
        << error;
    const std::string whole = hosttest::ReadFile(bundle);
    ASSERT_GT(whole.size(), data.size());
    nginx = std::make_unique<NginxServer>(files.Path(), "1m");
    ASSERT_TRUE(nginx->Started()) << nginx->Failure();
    server.reset();  // the new link registers itself as the content server
    server = std::make_unique<contentstest::ServerLink>(
        EditCatalogue([](Json& catalogue) { catalogue["devices"]["DEV-0002"] = Json{"game005"}; }), "DEV-0002", limits,
        nginx->Address());

    ASSERT_NO_FATAL_FAILURE(OpenUpdatePopup());
    Key("S");
    const std::filesystem::path partial = host::PartialDownloads::PartialFor(*ZRFileManager::DownloadPath("game005"));
    ASSERT_TRUE(StepUntil(*launcher, [&] {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(partial, ec);
        return !ec && size > whole.size() / 4;
    }, 200000));
    nginx->Stop();
    nginx->Start();
    ASSERT_TRUE(nginx->Started()) << nginx->Failure();
    ASSERT_NO_FATAL_FAILURE(WaitForClosingPopup());
    EXPECT_EQ(PopupText(), kComplete);
    EXPECT_EQ(InstalledIds(), Names{"com.kestrion.game005"});
    EXPECT_EQ(hosttest::ReadFile(device.settings.contentsDir / "com.kestrion.game005/data/levels.bin") == data, true)
        << "the installed content is the signed one, whole";
    const std::string log = nginx->AccessLog();
    EXPECT_NE(log.find("GET /apk/game005_1.2.10.apk 206"), std::string::npos) << log;
}

}  // namespace
