#pragma once
// A game as scripts see it when they control it: a console, a game and a data manager started from a
// small main data file whose per-user folder lies in a temporary folder, on an Os that records the
// programs and documents it is asked to start and open. Actions are read from built records with the
// engine's factory and run on a script.

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "script/action_factory.h"
#include "script/script_support.h"
#include "support/main_data_builder.h"
#include "support/recording_backend.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bramble::test {

class ControlOs : public RecordingOs {
public:
    std::string appData;
    std::vector<std::string> started;
    std::vector<std::string> opened;
    // Makes every flush fail, as a full or failing disk does.
    bool syncFails = false;
    int syncs = 0;

    std::string userDataFolder() override { return appData; }
    bool createFolder(const std::string& path) override {
        std::error_code ec;
        std::filesystem::create_directory(path, ec);
        return std::filesystem::is_directory(path, ec);
    }
    bool deleteFile(const std::string& path) override {
        std::error_code ec;
        return std::filesystem::remove(path, ec);
    }
    bool startProgram(const std::string& path) override {
        started.push_back(path);
        return true;
    }
    bool openWithSystemHandler(const std::string& target) override {
        opened.push_back(target);
        return true;
    }
    bool syncFile(const std::string& path) override {
        ++syncs;
        return !syncFails && !path.empty();
    }
};

class ControlBackend : public RecordingBackend {
public:
    ControlOs control;
    sys::Os& os() override { return control; }
};

// A count and that many texts, as action data stores lists.
inline Bytes& texts(Bytes& b, const std::vector<std::string>& list) {
    b.i32(static_cast<std::int32_t>(list.size()));
    for (const std::string& t : list) str(b, t);
    return b;
}

class ControlTest : public ScriptTest {
protected:
    ControlTest() {
        auto owned = std::make_unique<ControlBackend>();
        backend = owned.get();
        scope = std::make_unique<sys::ScopedBackend>(std::move(owned));
        backend->control.appData = (temp.path() / "appdata").string();
        std::filesystem::create_directories(backend->control.appData);
        Singletons& s = singletons();
        s.console = &console;
        s.game = &game;
    }
    ~ControlTest() override { singletons() = Singletons{}; }

    // Reads the main data file `tables` (as packed content) and makes it the data manager.
    void startData(const MainData& tables = MainData()) {
        writeFile(temp.path() / "game/Content/Data.gdx", tables.build(true));
        manager = std::make_unique<Data>((temp.path() / "game").string() + "/");
        singletons().data = manager.get();
        manager->initialise();
    }

    // Reads one action record (type index and fields) with the engine's factory.
    ActionDataPtr action(const Bytes& record) { return createActionData(*files.open(record)); }
    // Runs one action record on `script` (`self` by default) with the script as the other script.
    ActionResult run(const Bytes& record, Script* script = nullptr) {
        Script& target = script ? *script : self;
        return runList(target, {action(record)}, &target);
    }

    // A top-level variable of `script`, as the add-variable action makes it.
    Var& variable(Script& script, const std::string& name, const std::string& value) {
        script.variables.push_back(std::make_unique<Var>(name, value));
        return *script.variables.back();
    }

    TempFolder temp;
    StreamFiles files;
    ControlBackend* backend = nullptr;
    std::unique_ptr<sys::ScopedBackend> scope;
    Console console;
    Game game;
    std::unique_ptr<Data> manager;
    Script self{ScriptKind::Item};
};

} // namespace bramble::test
