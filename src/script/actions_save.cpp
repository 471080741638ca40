/*
 * Registers save-data and load-data, which share one stream layout: a kind and a list of argument
 * texts, the first usually resolving to a variable. Save-data writes, by kind, the main save file
 * (clearing it, appending a variable record or the wide-variable record), a variable or the wide
 * variables to a file named by a script, or the profile list and numbered profile files, and
 * reports the outcome as "Ok" or "Failed" in the status register. Load-data reads the same places
 * back; its kinds follow save's order without the clearing kind, and only its single-variable
 * kinds set the status register.
 */
#include "script/actions_save.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/save.h"
#include "content/text.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "script/script.h"
#include "system/os.h"
#include "system/system.h"

#include <algorithm>

namespace bramble {

namespace {

// Both actions read a kind and its arguments.
class ActionDataSaveFields : public ActionData {
public:
    // Kind is read before arguments because it is declared first; the member declaration order,
    // not this list, fixes the stream order.
    explicit ActionDataSaveFields(FileStream& stream)
        : kind(readInt(stream)), arguments(readTextList(stream)) {}
    std::int32_t kind;
    TextList arguments;
};

// A profile count from a script, within what is ever looked at.
std::int32_t profileCount(std::string_view text, Script& self, Script* other) {
    // A count of -3 becomes 0 and one above kMaxProfiles becomes kMaxProfiles, so loops over
    // profile numbers stay within 1 to kMaxProfiles.
    return std::clamp(textToInt(resolveValue(text, &self, other)), 0, kMaxProfiles);
}

// The first wide variable with exactly this name, or null when none matches.
const VarUnicode* findWide(const std::vector<VarUnicode>& vars, std::string_view name) {
    for (const VarUnicode& v : vars)
        if (v.name == name) return &v;
    return nullptr;
}

class ActionDataSaveData : public ActionDataSaveFields {
public:
    using ActionDataSaveFields::ActionDataSaveFields;
    ActionPtr createAction(Script* other) const override;
};

class ActionSaveData : public ActionOf<ActionDataSaveData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        // Without loaded data the status register is left as it was.
        if (!singletons().data) return ActionResult::Finished;
        // A script can tell a save that was kept from one that was not (a folder it may not write,
        // a full disk): a save is never taken for done when it was not.
        const bool saved = !bramble::data().readOnly() && saveData(self);
        setValueRegister(kStatusRegister, saved ? "Ok" : "Failed");
        return ActionResult::Finished;
    }

private:
    bool saveData(Script& self) {
        Data& manager = bramble::data();
        const TextList& a = data().arguments;
        Var* const var = a.empty() ? nullptr : resolveVariable(a[0], &self, other());
        switch (data().kind) {
        case 0:
            commitSaves(); // records of this frame go with the file
            sys::os().deleteFile(manager.saveFilePath());
            // Success is judged by the file being gone afterwards, so a file that was already
            // missing also counts as saved.
            return !fileExists(manager.saveFilePath());
        case 1:
            return var && appendVariableRecord(manager.saveFilePath(), *var);
        case 2:
            return appendWideVariablesRecord(manager.saveFilePath(), manager.wideVariables);
        case 3: {
            if (a.size() < 2 || !var) return false;
            // An argument that gives no user file path makes this kind report failure without
            // writing anything.
            const auto path = userFilePath(a[1]);
            return path && writeVariableFile(*path, *var);
        }
        case 4: {
            if (a.empty()) return false;
            const auto path = userFilePath(a[0]);
            return path && writeWideVariablesFile(*path, manager.wideVariables);
        }
        case 5:
            return a.size() >= 3 && var && saveProfiles(*var, a[1], profileCount(a[2], self, other()));
        default:
            return false;
        }
    }

    // The new profiles replace the old ones file by file, and only the numbers beyond the new
    // list are deleted, so a failure part way leaves every profile readable.
    static bool saveProfiles(const Var& list, std::string_view listName, std::int32_t oldCount) {
        const auto listPath = userFilePath(listName);
        if (!listPath) return false;
        const std::vector<VarUnicode>& players = bramble::data().wideVariables;
        bool saved = writeProfileListFile(*listPath, list);
        std::int32_t n = 0;
        for (const auto& profile : list.children()) {
            if (n == kMaxProfiles) break;
            // The write comes before && saved so every profile is still written after an earlier
            // failure; profiles are numbered from 1, and a profile with no matching wide variable
            // passes null.
            saved = writeProfileFile(profileFilePath(++n), findWide(players, profile->value()), *profile) &&
                    saved;
        }
        // With 5 old profiles and 3 new ones, files 1 to 3 are rewritten and 4 and 5 deleted; a
        // new list at least as long as the old count deletes nothing.
        for (std::int32_t i = n + 1; i <= oldCount; ++i) sys::os().deleteFile(profileFilePath(i));
        return saved;
    }
};

ActionPtr ActionDataSaveData::createAction(Script* other) const {
    return std::make_shared<ActionSaveData>(*this, other);
}

class ActionDataLoadData : public ActionDataSaveFields {
public:
    using ActionDataSaveFields::ActionDataSaveFields;
    ActionPtr createAction(Script* other) const override;
};

class ActionLoadData : public ActionOf<ActionDataLoadData> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        if (singletons().data) loadData(self);
        return ActionResult::Finished;
    }

private:
    void loadData(Script& self) {
        Data& manager = bramble::data();
        const TextList& a = data().arguments;
        Var* const var = a.empty() ? nullptr : resolveVariable(a[0], &self, other());
        switch (data().kind) {
        case 0:
            if (a.empty()) break;
            // Failed is set first so any miss below leaves it; the record is looked up under the
            // unresolved first argument.
            setValueRegister(kStatusRegister, "Failed");
            // A save without the record has nothing to give: that is no success either.
            if (var && loadVariableRecord(manager.saveFilePath(), a[0], *var))
                setValueRegister(kStatusRegister, "Ok");
            break;
        case 1:
            // The wide-variable loads and the profile load report no status, so the register keeps
            // its previous value.
            loadWideVariablesRecord(manager.saveFilePath(), manager.wideVariables);
            break;
        case 2: {
            if (a.size() < 2) break;
            setValueRegister(kStatusRegister, "Failed");
            const auto path = userFilePath(a[1]);
            if (var && path && readVariableFile(*path, *var)) setValueRegister(kStatusRegister, "Ok");
            break;
        }
        case 3:
            if (a.empty()) break;
            if (const auto path = userFilePath(a[0])) readWideVariablesFile(*path, manager.wideVariables);
            break;
        case 4: {
            if (a.size() < 3 || !var) break;
            // The list file is read only when its name gives a path, but profile files 1 to count
            // are read either way, each into both the wide variables and the list variable.
            if (const auto listPath = userFilePath(a[1])) readProfileListFile(*listPath, *var);
            const std::int32_t count = profileCount(a[2], self, other());
            for (std::int32_t i = 1; i <= count; ++i)
                readProfileFile(profileFilePath(i), manager.wideVariables, *var);
            break;
        }
        default:
            break;
        }
    }
};

ActionPtr ActionDataLoadData::createAction(Script* other) const {
    return std::make_shared<ActionLoadData>(*this, other);
}

} // namespace

void registerSaveActions(ActionFactory& factory) {
    factory.add<ActionDataSaveData>(14);
    factory.add<ActionDataLoadData>(43);
}

} // namespace bramble
