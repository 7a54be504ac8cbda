#pragma once

// The whole application on the test doubles, in an AppFolder with the real pictures, made
// afresh for each input so that no input sees another's state.

#include "fuzz/FuzzSupport.h"
#include "support/Doubles.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace quavero::fuzz {

class FuzzApp {
public:
    FuzzApp() : folder_(ScratchFolder() + "/app") {
        std::filesystem::create_directories(folder_);
        test::CopyPictures(QUAVERO_ASSET_DIR, folder_);
    }

    // A new application whose AppFolder holds these bytes as `name`; its start-up has run.
    Application& start(const std::string& name, std::string_view bytes) {
        app.reset();
        // An engine's signals are not copied: a new engine is made in place of the old.
        engine.emplace();
        dialogs = test::ScriptedDialogs{};
        WriteRaw(file(name), bytes);
        app = std::make_unique<Application>(Application::Services{
                *engine, dialogs, printer, shell, screen, nullptr, folder_.string(), [] {}});
        app->main().setOuterSize(529 * 15 + 30, 198 * 15 + 400);
        app->load();
        return *app;
    }

    std::string file(const std::string& name) const { return (folder_ / name).string(); }
    void remove(const std::string& name) const { std::filesystem::remove(folder_ / name); }

    std::optional<test::FakeEngine> engine;
    test::ScriptedDialogs dialogs;
    test::FakePrinter printer;
    test::FakeShell shell;
    test::FakeScreen screen;
    std::unique_ptr<Application> app;

private:
    std::filesystem::path folder_;
};

}  // namespace quavero::fuzz
