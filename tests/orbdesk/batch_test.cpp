// The batch loop's outcome: the files that failed, and the last output written (what a shell
// previews after a batch).
#include "orbdesk/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "pixmill/image/writers.h"
#include "tests/support/temp_dir.h"

namespace pixmill {
namespace {

TEST(Batch, ReportsTheFailedFilesAndTheLastOutputWritten) {
    testing::TempDir dir;
    const std::vector<std::uint8_t> rgb(8 * 4 * 3, 90);
    ASSERT_EQ(ImageWriteRgb888(dir.file("a.888").c_str(), 8, 4, rgb), 0);
    testing::WriteFileBytes(dir.file("junk.bin"), {1, 2, 3});
    BatchRequest request;
    request.inputDirectory = dir.path().string() + "/";
    request.names = {"a.888", "junk.bin"};
    request.outputDirectory = dir.path().string() + "/";
    request.outputPattern = "*.PNG";
    request.rememberedExtension = "PNG";
    request.outputType = 17;
    const BatchOutcome outcome = RunBatch(request);
    EXPECT_EQ(outcome.failed, std::vector<std::string>{dir.file("junk.bin")});
    EXPECT_EQ(outcome.lastWritten, dir.file("a.PNG"));
    EXPECT_TRUE(std::filesystem::exists(outcome.lastWritten));
}

}  // namespace
}  // namespace pixmill
