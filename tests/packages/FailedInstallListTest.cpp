// The contents that failed are those of the last run only: an update run, a page's install and a
// factory reset each start with none, so the closing popup never names an earlier run's failure.

#include "PackagePartsFixture.h"

namespace {

using Texts = std::vector<std::string>;

class FailedInstallListTest : public PackagePartsFixture {
protected:
    void Start()
    {
        StoreInstallRecords(Json::array({Json{{"name", "ALPHA"}, {"install", true}}}));
        Build();
        Records().LoadThisPackageList(true);
        ASSERT_TRUE(StepUntil([this] { return !handedOver.empty(); }));
        Update().Records().OnInstallDataCheck();
        ASSERT_TRUE(StepUntil([this] { return Pending("VLX.GetPackages.php") != nullptr; }));
        Answer("VLX.GetPackages.php", R"({"appName":{"game001":"ALPHA"}})");
        ASSERT_TRUE(StepUntil([this] { return !Update().Records().Loading(); }));
    }

    // An update check whose content list offers ALPHA.
    void CheckOffersAlpha()
    {
        Update().UpdateCheck(true, false);
        ASSERT_TRUE(Answer("VLX.LauncherCheck.php", R"({"ver":"1.0.0"})"));
        ASSERT_TRUE(StepUntil([this] { return Pending("VLX.BaseCheck.php") != nullptr; }));
        ASSERT_TRUE(Answer("VLX.BaseCheck.php", R"({"package":[{"name":"game001","fullname":"ALPHA","ver":"1.0.0",)"
                                                R"("uri":"http://content.test/apk/game001.apk","install":true}]})"));
        ASSERT_TRUE(StepUntil([this] { return !Update().Sync().Running(); }));
    }

    // An update run that fetches ALPHA and installs it with this result.
    void RunOnce(const std::string& result)
    {
        ASSERT_NO_FATAL_FAILURE(CheckOffersAlpha());
        Update().UpdateStart();
        ASSERT_TRUE(StepUntil([this] { return Pending("/apk/game001") != nullptr; }));
        ASSERT_TRUE(Answer("/apk/game001", ""));
        ASSERT_TRUE(StepUntil([this] { return !plugin.packages.installs.empty(); }));
        plugin.packages.installs.clear();
        Update().Installs().GetInstallSuccess(result);
        ASSERT_TRUE(StepUntil([this] { return !Update().UpdateRunning(); }, 600));
    }
};

TEST_F(FailedInstallListTest, EachRunStartsWithNoFailures)
{
    const struct {
        const char* what;
        std::function<void()> next;
    } cases[] = {
        {"an update run",
         [this] {
             CheckOffersAlpha();
             Update().UpdateStart();
         }},
        {"a page's install", [this] { Update().InstallItem("ALPHA"); }},
        {"a factory reset", [this] { Update().RemoveAllPackage(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDownParts();
        Start();
        ASSERT_NO_FATAL_FAILURE(RunOnce("Failure: no space left"));
        ASSERT_EQ(Update().Failed().Names(), Texts{"ALPHA"});
        c.next();
        ASSERT_TRUE(StepUntil([this] { return Update().Failed().Names().empty(); }, 5));
    }
}

}  // namespace
