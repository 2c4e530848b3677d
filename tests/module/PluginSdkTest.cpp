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

TEST(PluginSdk, TheGuideShowsTheExamplesOwnSourceAndOutput) {
  const std::string guide = documentText(kGuide);
  EXPECT_EQ(joined(codeBlockAfter(guide, "## The example")), documentText("pluginsdk/example/MatchCounter.cpp"));
  EXPECT_EQ(joined(codeBlockAfter(guide, "panel; corvanhost prints")), expected::kExampleSessionOutput);
}

// The guide's command that replays the example, run with this build's corvanhost and example.
TEST(PluginSdk, TheExampleModuleReplaysItsSession) {
  const std::vector<std::string> shown = codeBlockAfter(documentText(kGuide), "## Trying it in corvanhost");
  ASSERT_EQ(shown.size(), 1u);
  std::vector<std::string> command = shellWords(shown[0]);
  for (std::string& word : command) {
    if (word.ends_with("/bin/corvanhost")) {
      word = CORVANHOST;
    } else if (word.ends_with("/MatchCounter.so")) {
      word = EXAMPLE_MODULE;
    } else if (word.starts_with("pluginsdk/")) {
      word = pathText(repositoryFile(word));
    }
  }
  TempDir scratch;
  const ProcessResult run = runProcess(command, scratch.path());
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
  const ProcessResult run =
      runProcess({CORVANHOST, "--module", pathText(scratch.path() / "MatchCounter.so"), "--data",
                  pathText(scratch.path()), pathText(repositoryFile("pluginsdk/example/example.session"))},
                 scratch.path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, expected::kExampleSessionOutput);
}
#endif

}  // namespace
