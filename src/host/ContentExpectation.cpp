#include "host/ContentExpectation.h"

#include "host/ContentBundle.h"

namespace host {

bool ContentExpectation::Admits(const BundleManifest& manifest, std::string& error) const
{
    if (manifest.package == kLauncherPackage) {
        error = "the bundle carries the launcher's own id " + manifest.package;
        return false;
    }
    if (!name.empty() && manifest.name != name) {
        error = "the bundle holds " + manifest.name + ", not " + name;
        return false;
    }
    const auto dot = manifest.package.rfind('.');
    const std::string tail = dot == std::string::npos ? manifest.package : manifest.package.substr(dot + 1);
    if (!idTail.empty() && tail != idTail) {
        error = "the bundle holds " + manifest.package + ", not the content " + idTail;
        return false;
    }
    return true;
}

}  // namespace host
