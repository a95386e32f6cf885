// The installers and icons behind a standard web server: nginx publishes a copy of the sample
// catalogue's apk/ and img/ folders, the development server answers the launcher's requests with
// addresses on nginx, and a fresh device's update run installs every content from there.

#include "UpdateRunFixture.h"

#include "support/NginxServer.h"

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

}  // namespace
