#pragma once
// The operator PIN that provisioning sets, so that a new device does not leave its settings, its
// resets and its power-off to anyone at the keypad. It is asked on a terminal (twice, not echoed)
// before anything is provisioned; without a terminal provisioning is refused unless the technician
// said --no-operator-pin. A PIN the settings already hold is kept: provisioning runs again at
// every upgrade, with nobody to ask.

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

class ProvisionOperatorPin {
public:
    struct Plan {
        std::filesystem::path settingsFile;
        std::optional<std::string> pinHash;  // to store once the device is provisioned
    };

    // nullopt, with the reason on err, when provisioning must not go on.
    static std::optional<Plan> Prepare(const std::filesystem::path& settingsFile, bool noOperatorPin,
                                       std::istream& input, bool fromTerminal, std::ostream& out, std::ostream& err);
    // Stores the PIN's hash, when there is one to store.
    static bool Finish(const Plan& plan, std::ostream& out, std::ostream& err);
};
