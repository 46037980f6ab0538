// Renders every option dialog into build/screenshots/ so a reviewer can look at them.
#include <filesystem>

#include "pixmill/front/dialogs/dialog_parts.h"
#include "tests/gui/gui_support.h"
#include "tests/support/temp_dir.h"

namespace pixmill::testing {
namespace {

TEST_F(DialogTest, ScreenshotsOfEveryDialog) {
    TempDir dir;
    for (const char* name : {"harbour.cl8", "sunset.cl8", "title.cl7", "menu.d", "back.d"})
        WriteFileBytes(dir.file(name), {0});
    std::filesystem::create_directory(dir.path() / "palettes");
    // The previous current directory is kept here and put back at the end, so later tests do not
    // see the temporary directory.
    const std::string saved = dialogs::DirectoryList::CurrentDirectory();
    dialogs::DirectoryList::CurrentDirectory() = dir.path().string();
    Options().scaleOn = 1;
    Options().ovlBackground = dir.file("back.d");

    // Each dialog kind in the table gets one screenshot, named after its template name.
    for (const dialogs::OptionDialogInfo& info : dialogs::OptionDialogTable()) {
        auto dialog = dialogs::CreateOptionDialog(info.kind, 1);
        SaveScreenshot(dialog.get(), QString::fromLatin1(info.templateName));
    }
    // The FindClut dialog is shown a second time with a file chosen and an elimination range of
    // 250 to 255, which gives the FCLUT_OPT_file screenshot.
    Options().clutUseFile = 1;
    Options().clutFile = dir.file("sunset.cl8");
    Options().clutElimFirst = 250;
    Options().clutElimLast = 255;
    auto fileMode = dialogs::CreateOptionDialog(dialogs::OptionDialogKind::FindClut, 1);
    SaveScreenshot(fileMode.get(), QStringLiteral("FCLUT_OPT_file"));
    // The Dyuv dialog is created with 0 instead of 1, which gives the readonly screenshot.
    auto readOnly = dialogs::CreateOptionDialog(dialogs::OptionDialogKind::Dyuv, 0);
    SaveScreenshot(readOnly.get(), QStringLiteral("DYUV_OPTS_readonly"));
    dialogs::DirectoryList::CurrentDirectory() = saved;
}

}  // namespace
}  // namespace pixmill::testing
