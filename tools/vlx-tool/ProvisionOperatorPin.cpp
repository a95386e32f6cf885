/*
 * Splits the setting of a PIN into a question before provisioning and a write after it. Prepare
 * decides whether provisioning may go on and hashes a newly typed PIN into the plan; Finish stores
 * that hash. Nothing is written in between, so a provisioning run that fails leaves the settings
 * without the new PIN.
 */
#include "ProvisionOperatorPin.h"

#include "OperatorCommands.h"
#include "OperatorSettingsFile.h"

#include <ostream>

// The order of the checks matters. A PIN already stored wins over the flag and needs no terminal;
// the flag comes next and lets even unusable settings pass; only then do a failed load or a
// missing terminal refuse. A plan without a hash means go on and store nothing, unlike nullopt.
std::optional<ProvisionOperatorPin::Plan> ProvisionOperatorPin::Prepare(const std::filesystem::path& settingsFile,
                                                                       bool noOperatorPin, std::istream& input,
                                                                       bool fromTerminal, std::ostream& out,
                                                                       std::ostream& err)
{
    Plan plan {settingsFile, std::nullopt};
    std::string error;
    const std::optional<OperatorSettingsFile> file = OperatorSettingsFile::Load(settingsFile, error);
    if (file && !file->PinHash().empty()) {
        out << "operator PIN kept in " << settingsFile.string() << "\n";
        return plan;
    }
    if (noOperatorPin) {
        out << "no operator PIN is set (--no-operator-pin): the settings, the resets and the power-off are open to "
               "anyone at the keypad\n";
        return plan;
    }
    if (!file) {
        err << "vlx-tool: " << error << "\n";
        return std::nullopt;
    }
    if (!fromTerminal) {
        err << "vlx-tool: provision asks for the operator PIN on a terminal, and standard input is not one; run it "
               "in a terminal, or give --no-operator-pin to leave the device without a PIN\n";
        return std::nullopt;
    }
    plan.pinHash = OperatorCommands::AskPinHash(input, fromTerminal, err);
    if (!plan.pinHash) {
        return std::nullopt;
    }
    return plan;
}

bool ProvisionOperatorPin::Finish(const Plan& plan, std::ostream& out, std::ostream& err)
{
    if (!plan.pinHash) {
        return true;
    }
    // Loads the file again, so the text read in Prepare is not what gets written back.
    if (!OperatorCommands::StorePinHash(plan.settingsFile, *plan.pinHash, err)) {
        return false;
    }
    out << "operator PIN set in " << plan.settingsFile.string() << "\n";
    return true;
}
