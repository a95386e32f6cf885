#include "host/ContentServer.h"

#include <cstdio>

namespace host {
namespace {

// Names reach the address as one path segment: blanks become "_" (the server's file names), and
// every byte that is not plainly safe in a segment is percent-encoded, so a name can never add a
// folder or a query to the address.
std::string PathSegment(const std::string& name)
{
    // "SNIPER RANGE" becomes "SNIPER_RANGE" and "a/b" becomes "a%2Fb". A "%" in the name is
    // escaped too, so a name that is already encoded gets encoded twice.
    std::string out;
    for (const char ch : name) {
        // Where char is signed, a byte above 0x7F would widen to a negative int and %02X would
        // print eight digits; the unsigned value keeps it at two.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == ' ') {
            out += '_';
        } else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                   ch == '-' || ch == '_' || ch == '.' || ch == '~' || ch == '(' || ch == ')') {
            out += ch;
        } else {
            // Room for "%", two hex digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    return out;
}

}  // namespace

// The client is held by reference, so it must outlive this object.
ContentServer::ContentServer(HttpClient& http, std::string baseAddress, std::string os, std::string serialNumber)
    : m_http(http), m_baseAddress(std::move(baseAddress)), m_os(std::move(os)), m_serialNumber(std::move(serialNumber))
{
    while (!m_baseAddress.empty() && m_baseAddress.back() == '/') {
        m_baseAddress.pop_back();
    }
}

std::shared_ptr<HttpRequest> ContentServer::Netcheck()
{
    return m_http.Get(Url("/vlx/core/VLX.Netcheck.php"), HttpBody::Text);
}

std::shared_ptr<HttpRequest> ContentServer::GetPackages()
{
    return m_http.PostForm(Url("/vlx/device/VLX.GetPackages.php"), {{"mb_os", m_os}});
}

std::shared_ptr<HttpRequest> ContentServer::BaseCheck()
{
    return m_http.PostForm(Url("/vlx/device/VLX.BaseCheck.php"), {{"mb_pcbserial", m_serialNumber}, {"mb_os", m_os}});
}

std::shared_ptr<HttpRequest> ContentServer::GetInstallItem(const std::string& game)
{
    return m_http.PostForm(Url("/vlx/device/VLX.GetInstallItem.php"), {{"mb_game", game}, {"mb_os", m_os}});
}

std::shared_ptr<HttpRequest> ContentServer::InstallCheck(const std::string& item)
{
    return m_http.PostForm(Url("/vlx/device/VLX.InstallCheck.php"), {{"mb_pcbserial", m_serialNumber}, {"mb_item", item}});
}

std::shared_ptr<HttpRequest> ContentServer::LauncherCheck()
{
    return m_http.PostForm(Url("/vlx/device/VLX.LauncherCheck.php"), {{"mb_os", m_os}});
}

// The address is used as given, without Url, so it has to be a complete one.
std::shared_ptr<HttpRequest> ContentServer::DownloadInstaller(const std::string& uri, const std::filesystem::path& target)
{
    return m_http.Download(uri, target);
}

std::shared_ptr<HttpRequest> ContentServer::Icon(const std::string& iconBase, const std::string& game)
{
    std::shared_ptr<HttpRequest> request = m_http.Get(IconUrl(iconBase, game, false), HttpBody::Picture);
    request->LimitPictureSide(kMaxIconSide);
    return request;
}

std::shared_ptr<HttpRequest> ContentServer::Thumbnail(const std::string& iconBase, const std::string& game)
{
    std::shared_ptr<HttpRequest> request = m_http.Get(IconUrl(iconBase, game, true), HttpBody::Picture);
    request->LimitPictureSide(kMaxIconSide);
    return request;
}

std::shared_ptr<HttpRequest> ContentServer::NoticeText()
{
    return m_http.Get(Url("/vlx/notice/Notice.txt"), HttpBody::Text);
}

std::shared_ptr<HttpRequest> ContentServer::NoticePicture(int n)
{
    return m_http.Get(Url("/vlx/notice/Notice" + std::to_string(n) + ".png"), HttpBody::Picture);
}

std::string ContentServer::IconUrl(const std::string& iconBase, const std::string& game, bool thumbnail)
{
    std::string base = iconBase;
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base + (thumbnail ? "/img/apkicons/thumbnail/" : "/img/apkicons/") + PathSegment(game) + ".png";
}

std::string ContentServer::InstallerSaveName(const std::string& uri)
{
    // Only the address's path names the file: a query or fragment may hold any "/" and "..".
    const std::string path = uri.substr(0, uri.find_first_of("?#"));
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    return name.substr(0, name.find('_'));
}

}  // namespace host
