// The README and docs/ held to the tree they describe: every file they name is there, each name
// the README's "Where to look" sends a reader to is in the file it names, and every preset and
// build setting they show is one the build has. What they show of the programs is run by the
// programs' own tests (corvanhost's and highwater-history's).
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "Documents.h"

namespace fs = std::filesystem;

namespace {

const char* const kDocuments[] = {"README.md",          "docs/storage.md",
                                  "docs/testing.md",    "docs/testing-history.md",
                                  "docs/benchmarks.md", "docs/benchmarks-history.md",
                                  "docs/windows.md",    "store/README.md",
                                  "msvc-abi/README.md", "pluginsdk/README.md"};

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex expression(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

// The repository's files, wherever they are, outside what builds and installs make.
std::vector<fs::path> filesInTree() {
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(REPOSITORY_ROOT); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == "build" || name == "node_modules" || name.starts_with("."))) {
      it.disable_recursion_pending();
    } else {
      files.push_back(it->path());
    }
  }
  return files;
}

bool isSourceFileName(const std::string& word) {
  return std::regex_match(word, std::regex(R"([A-Za-z][\w-]*\.(cpp|h|sh|py|mjs|json|cmake|session|yml|dot|svg))"));
}

// A path from the top of the repository: its first folder is one of the repository's own.
bool isRepositoryPath(const std::string& word) {
  const std::size_t slash = word.find('/');
  if (slash == std::string::npos || slash == 0 || word.starts_with("build/")) return false;
  return fs::is_directory(repositoryFile(word.substr(0, slash)));
}

TEST(Documents, EveryFileTheyNameIsThere) {
  std::set<std::string> names;
  for (const fs::path& file : filesInTree()) names.insert(file.filename().string());
  for (const char* document : kDocuments) {
    for (const std::string& word : matches(documentText(document), "`([^` ]+)`")) {
      if (isRepositoryPath(word)) {
        EXPECT_TRUE(fs::exists(repositoryFile(word))) << document << " names " << word;
      } else if (isSourceFileName(word)) {
        EXPECT_EQ(names.count(word), 1u) << document << " names " << word;
      }
    }
    // A link to a page or a picture, from the document's own folder.
    const fs::path folder = repositoryFile(document).parent_path();
    for (const std::string& target : matches(documentText(document), R"(\]\(([^)#:]+)(?:#[^)]*)?\))")) {
      EXPECT_TRUE(fs::exists(folder / target)) << document << " links to " << target;
    }
  }
}

// Each row of "Where to look" names files and, in backquotes or quotes, what to look for in them.
TEST(Documents, WhereToLookSendsAReaderToWhatIsThere) {
  const auto rows = tableRows(documentText("README.md"), "| To change | Open |");
  ASSERT_GE(rows.size(), 5u);
  for (const std::vector<std::string>& row : rows) {
    const std::string cells = row.at(0) + " " + row.at(1);
    std::string files;
    std::vector<std::string> names = matches(cells, "\"([^\"]+)\"");
    for (const std::string& word : matches(cells, "`([^` ]+)`")) {
      if (isRepositoryPath(word)) {
        files += documentText(word);
      } else if (!isSourceFileName(word)) {
        names.push_back(word);
      }
    }
    ASSERT_FALSE(files.empty()) << row.at(0);
    for (const std::string& name : names) EXPECT_NE(files.find(name), std::string::npos) << row.at(0) << ": " << name;
  }
}

// The presets a document runs (cmake --preset, cmake --build --preset, ctest --preset,
// scripts/test) are presets of their kind, and each build setting it names is one of the build's.
TEST(Documents, ThePresetsAndSettingsTheyShowAreTheBuilds) {
  const std::string presets = documentText("CMakePresets.json");
  auto presetsOfKind = [&](const std::string& kind) {
    const std::size_t from = presets.find("\"" + kind + "\"");
    const std::size_t to = presets.find("Presets\"", from + kind.size() + 2);
    return matches(presets.substr(from, to - from), "\"name\": \"([a-z-]+)\"");
  };
  const std::vector<std::string> configure = presetsOfKind("configurePresets");
  const std::vector<std::string> build = presetsOfKind("buildPresets");
  const std::vector<std::string> test = presetsOfKind("testPresets");
  // scripts/test takes a test preset, or `quick`, its developer's loop.
  std::vector<std::string> scriptWords = test;
  scriptWords.push_back("quick");
  const std::pair<std::string, const std::vector<std::string>*> kinds[] = {{"cmake --preset ", &configure},
                                                                           {"cmake --build --preset ", &build},
                                                                           {"ctest --preset ", &test},
                                                                           {"`scripts/test ", &scriptWords}};
  std::string cmakeFiles;
  for (const fs::path& file : filesInTree()) {
    if (file.filename() == "CMakeLists.txt" || file.extension() == ".cmake") cmakeFiles += readBytes(file);
  }
  int shown = 0;
  for (const char* document : kDocuments) {
    const std::string text = documentText(document);
    for (const auto& [command, names] : kinds) {
      for (const std::string& preset : matches(text, command + "`?([a-z][a-z-]*)")) {
        ++shown;
        EXPECT_TRUE(std::find(names->begin(), names->end(), preset) != names->end())
            << document << ": " << command << preset;
      }
    }
    for (const std::string& setting :
         matches(text, R"((?:^|[^\w])(?:-D)?([A-Z][A-Z0-9]*_[A-Z0-9_]*(?:DIR|FOLDER|HEADERS))\b)")) {
      EXPECT_TRUE(
          std::regex_search(cmakeFiles, std::regex("(set\\(" + setting + " .*CACHE|find_path\\(" + setting + " )")))
          << document << " names the build setting " << setting;
    }
  }
  EXPECT_GT(shown, 0);
}

}  // namespace
