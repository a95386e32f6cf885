#pragma once
// The maker's content server, one method per request the launcher makes. It builds every address
// from the base address (no trailing slash) and fills the form fields (mb_os, mb_pcbserial, ...),
// so that pages and the package manager never build server addresses themselves. The answers are
// read by the callers from the returned request.

#include "host/HttpClient.h"

#include <filesystem>
#include <memory>
#include <string>

namespace host {

class ContentServer {
public:
    // os is the launcher's OS code (strOS, "0"); serialNumber is sent as mb_pcbserial.
    ContentServer(HttpClient& http, std::string baseAddress, std::string os, std::string serialNumber);

    const std::string& BaseAddress() const { return m_baseAddress; }
    const std::string& Os() const { return m_os; }
    const std::string& SerialNumber() const { return m_serialNumber; }

    // The body of a good connectivity check.
    static constexpr const char* kNetcheckOk = "web check ok";

    // GET {B}/vlx/core/VLX.Netcheck.php: online when it succeeds (body "web check ok").
    std::shared_ptr<HttpRequest> Netcheck();
    // POST {B}/vlx/device/VLX.GetPackages.php, mb_os: JSON object with "appName".
    std::shared_ptr<HttpRequest> GetPackages();
    // POST {B}/vlx/device/VLX.BaseCheck.php, mb_pcbserial and mb_os: JSON object with "package",
    // the device's content entries ("name", "fullname", "ver", "uri", "install").
    std::shared_ptr<HttpRequest> BaseCheck();
    // POST {B}/vlx/device/VLX.GetInstallItem.php, mb_game and mb_os: JSON object with "uri", "fullname".
    std::shared_ptr<HttpRequest> GetInstallItem(const std::string& game);
    // POST {B}/vlx/device/VLX.InstallCheck.php, mb_pcbserial and mb_item (the records' JSON text).
    std::shared_ptr<HttpRequest> InstallCheck(const std::string& item);
    // POST {B}/vlx/device/VLX.LauncherCheck.php, mb_os: JSON object with "ver", "icon", "uri".
    std::shared_ptr<HttpRequest> LauncherCheck();
    // GET of an installer address taken from an answer above, streamed to target.
    std::shared_ptr<HttpRequest> DownloadInstaller(const std::string& uri, const std::filesystem::path& target);
    // GET picture {I}/img/apkicons/{0}.png (icon) or {I}/img/apkicons/thumbnail/{0}.png
    // (thumbnail): {0} is game with blanks as "_", iconBase is I (B until a launcher check gives one).
    // Icons and thumbnails are shown a few hundred pixels wide; a larger one is refused unseen.
    static constexpr int kMaxIconSide = 1024;
    std::shared_ptr<HttpRequest> Icon(const std::string& iconBase, const std::string& game);
    std::shared_ptr<HttpRequest> Thumbnail(const std::string& iconBase, const std::string& game);
    // GET {B}/vlx/notice/Notice.txt, the ticker text.
    std::shared_ptr<HttpRequest> NoticeText();
    // GET picture {B}/vlx/notice/Notice{n}.png, announcement page n (also the banner's probe, n = 0).
    std::shared_ptr<HttpRequest> NoticePicture(int n);

    // The addresses, for logs and tests.
    std::string Url(const std::string& path) const { return m_baseAddress + path; }
    static std::string IconUrl(const std::string& iconBase, const std::string& game, bool thumbnail);
    // The save name of a downloaded installer: the last "/"-separated part of the address's path
    // (never of its query or fragment) cut before its first "." and then before its first "_"
    // ("http://h/apk/Sniper_1.2.apk" gives "Sniper").
    static std::string InstallerSaveName(const std::string& uri);

private:
    HttpClient& m_http;
    std::string m_baseAddress;
    std::string m_os;
    std::string m_serialNumber;
};

}  // namespace host
