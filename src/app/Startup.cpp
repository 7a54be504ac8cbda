/*
 * Puts the main window into its starting state and handles the exit question. RunStartup has two
 * separately trapped parts, and in the first the data folder is made before the options file is
 * read or created.
 */
#include "app/Startup.h"

#include "core/TextFile.h"
#include "formats/OptionsFile.h"

#include <cmath>

namespace quavero {

void CentreMainWindow(AppContext& ctx) {
    FrmMain& f = ctx.main;
    // For example, a screen 15000 units wide and a window 9000 wide give 7500 - 4500 = 3000. A
    // window larger than the screen gets a negative position.
    float left = static_cast<float>(ctx.screen.widthUnits()) / 2.0f -
                 static_cast<float>(f.width()) / 2.0f;
    float top = static_cast<float>(ctx.screen.heightUnits()) / 2.0f -
                static_cast<float>(f.height()) / 2.0f;
    f.move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
}

void RunStartup(AppContext& ctx) {
    ctx.trap.run([&ctx] {
        ctx.state.ButtonStyle = "standard";
        CentreMainWindow(ctx);
        // The installed form's first start makes the user's data folder.
        EnsureDataFolder(ctx.folders);
        const std::string options = ctx.dataFile(kOptionsFileName);
        if (FileExists(options)) {
            const std::string first = TextItem(ReadOptionLines(options, 1, &ctx.unread)[0]);
            ctx.engine.setAutoStart(first == "1");
        } else {
            // This branch leaves the engine's auto-start setting as it was.
            WriteOptionsFile(options, OptionFlags{}, &ctx.unread);
        }
    });
    ctx.trap.run([&ctx] {
        if (ctx.links.LoadPlaylist) ctx.links.LoadPlaylist();
    });
}

void ExitCommand(AppContext& ctx) {
    if (ctx.ask("Are You Sure?", "Exit") == MsgResult::Yes && ctx.links.EndProgram)
        ctx.links.EndProgram();
}

}  // namespace quavero
