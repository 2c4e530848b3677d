// The guide for plug-in authors, pluginsdk/README.md, held to its example module: the code it
// shows is the example's, the example built in this build replays its session as the guide says,
// and on Linux the guide's own build line makes a module that does the same.
#include <gtest/gtest.h>

#include "Documents.h"
#include "Expected.h"
#include "Process.h"
#include "TestFiles.h"
#include "Utf8.h"

namespace fs = std::filesystem;

namespace {

const char* const kGuide = "pluginsdk/README.md";

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// corvanhost replaying the example's session against `module`.
ProcessResult replayExample(const fs::path& module, const TempDir& scratch) {
  return runProcess({CORVANHOST, "--module", pathText(module), "--data", pathText(scratch.path()),
                     pathText(repositoryFile("pluginsdk/example/example.session"))},
                    scratch.path());
}

TEST(PluginSdk, TheGuideShowsTheExamplesOwnSourceAndOutput) {
  const std::string guide = documentText(kGuide);
  EXPECT_EQ(joined(codeBlockAfter(guide, "## The example")), documentText("pluginsdk/example/MatchCounter.cpp"));
  EXPECT_EQ(joined(codeBlockAfter(guide, "panel; corvanhost prints:")), expected::kExampleSessionOutput);
}

TEST(PluginSdk, TheExampleModuleReplaysItsSession) {
  TempDir scratch;
  const ProcessResult run = replayExample(EXAMPLE_MODULE, scratch);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, expected::kExampleSessionOutput);
}

#if !defined(_WIN32)
// The guide's Linux build line as it stands, its paths from the top of this checkout, writing the
// module into a folder of the test's own.
TEST(PluginSdk, TheGuidesLinuxBuildLineMakesTheExample) {
  const std::vector<std::string> build = codeBlockAfter(documentText(kGuide), "**Linux**");
  ASSERT_FALSE(build.empty());
  std::string command = joined(build);
  for (std::size_t at = 0; (at = command.find("pluginsdk/", at)) != std::string::npos; at += 10) {
    command.insert(at, std::string(REPOSITORY_ROOT) + "/");
    at += std::string(REPOSITORY_ROOT).size() + 1;
  }
  TempDir scratch;
  const ProcessResult built =
      runProcess({"sh", "-c", "cd \"$0\" && " + command, pathText(scratch.path())}, scratch.path());
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const ProcessResult run = replayExample(scratch.path() / "MatchCounter.so", scratch);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, expected::kExampleSessionOutput);
}
#endif

}  // namespace
