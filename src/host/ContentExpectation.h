#pragma once
// The content an installer was downloaded for. A bundle is signed by the maker, yet the address
// that fetched it comes from the server's list, so a wrong address on an entry would replace
// another content with its own: an install refuses a bundle whose manifest names another content
// than the entry, and any content bundle that carries the launcher's own application id.

#include <string>

namespace host {

struct BundleManifest;

struct ContentExpectation {
    // The launcher's own application id; only the launcher's update may carry it.
    static constexpr const char* kLauncherPackage = "com.kestrion.vlx";

    std::string name;    // the display name of the entry ("SNIPER RANGE"); empty when unknown
    std::string idTail;  // the entry's short name, its id after the last "." ("game001"); empty when unknown

    // True when the manifest may be installed for this entry; otherwise false and why.
    bool Admits(const BundleManifest& manifest, std::string& error) const;
};

}  // namespace host
