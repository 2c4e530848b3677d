// The settings panel of the built module, driven through a host-created Dear ImGui context with
// clicks and keystrokes.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ModuleInHost.h"
#include "ModuleLoader.h"
#include "PanelDriver.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

using expected::kRowOrder;

// The base class is constructed first and destroyed last, so the plug-in is loaded before the
// panel below asks for its settings and outlives the driver that draws them.
class Panel : public ::testing::Test, protected ModuleInHost {
 protected:
  // The host calls a step made, keeping only those that touch variables or files.
  std::vector<std::string> traceOf(const std::function<void()>& step) {
    host.startTrace();
    step();
    std::vector<std::string> trace = host.takeTrace();
    // Every frame reads the seven variables, which would drown the calls of interest. What remains
    // of one store is a setValue followed by the request for the data path its file is written
    // under.
    std::erase_if(trace,
                  [](const std::string& call) { return !call.starts_with("setValue") && call != "GetCorvanModPath"; });
    return trace;
  }

  std::map<std::string, std::string> allFiles() const {
    std::map<std::string, std::string> files;
    for (const char* name : kRowOrder) files[name] = readBytes(file(name));
    files["HighWater.csv"] = readBytes(history());
    return files;
  }

  PanelDriver panel{*plugin.settings()};
};

TEST_F(Panel, ShowsTheSevenPeaksUnderTwoHeadings) {
  host.findVariable("standardMMR")->assign(1500.0f);
  // 812.9 has to show as 812: the panel cuts the fraction off and does not round.
  host.findVariable("snowdayMMR")->assign(812.9f);
  EXPECT_EQ(panel.draw(), (std::vector<std::string>{
                              "Standard Modes",
                              "{ 1500 } 3v3",
                              "{ 0 } 2v2",
                              "{ 0 } 1v1",
                              "--------------------------------",
                              "Extra Modes",
                              "{ 0 } Rumble",
                              "{ 812 } Snow Day",
                              "{ 0 } Dropshot",
                              "{ 0 } Hoops",
                              "--------------------------------",
                              "Developed by @quillmere",
                          }));
}

TEST_F(Panel, OneFrameReadsTheSevenPeaksAndNothingElse) {
  panel.draw();
  const std::size_t logLines = host.logLines().size();
  const auto files = allFiles();
  host.startTrace();
  panel.draw();
  std::vector<std::string> expected;
  // The reads follow the order of registration, not the order on screen, with two calls for each
  // name. No setValue and no path request may appear, so drawing alone writes nothing.
  for (const char* name : expected::kRegistrationOrder) {
    expected.push_back(std::string("getCvar ") + name);
    expected.push_back(std::string("getIntValue ") + name);
  }
  EXPECT_EQ(host.takeTrace(), expected);
  EXPECT_EQ(host.logLines().size(), logLines);
  EXPECT_EQ(allFiles(), files);
}

TEST_F(Panel, EachKeystrokeThatChangesTheNumberStoresIt) {
  // Typing replaces the 0 shown, so the keys 2, 5 and 0 give 2, 25 and 250, and each is stored at
  // once, not only when the field is left.
  EXPECT_EQ(traceOf([&] { panel.type("2v2", "250"); }),
            (std::vector<std::string>{"setValue(int) doublesMMR 2", "GetCorvanModPath", "setValue(int) doublesMMR 25",
                                      "GetCorvanModPath", "setValue(int) doublesMMR 250", "GetCorvanModPath"}));
  EXPECT_EQ(host.findVariable("doublesMMR")->value(), 250.0f);
  EXPECT_EQ(readBytes(file("doublesMMR")), "250");
  EXPECT_EQ(panel.draw()[2], "{ 250 } 2v2");
}

TEST_F(Panel, EmptyOrNonNumericInputStoresNothing) {
  host.findVariable("duelMMR")->assign(900.0f);
  // Variable and file both start at 900, so a 0 stored for an empty field would show in either. A
  // lone minus sign is not a number yet.
  writeBytes(file("duelMMR"), "900");
  for (const std::function<void()>& step : std::vector<std::function<void()>>{
           [&] { panel.clear("1v1"); }, [&] { panel.type("1v1", "abc"); }, [&] { panel.type("1v1", "-"); }}) {
    EXPECT_TRUE(traceOf(step).empty());
    EXPECT_EQ(host.findVariable("duelMMR")->value(), 900.0f);
    EXPECT_EQ(readBytes(file("duelMMR")), "900");
  }
}

TEST_F(Panel, ValuesOutsideTheBoundsReachTheFileAsTyped) {
  const std::tuple<const char*, const char*, const char*, float> cases[] = {
      {"Rumble", "rumbleMMR", "-40", 0.0f},
      {"Hoops", "hoopsMMR", "12345", 10000.0f},
  };
  for (const auto& [label, name, typed, held] : cases) {
    std::vector<std::string> trace = traceOf([&] { panel.type(label, typed); });
    // Guards the index below: with fewer than two entries, size minus 2 would wrap around.
    ASSERT_GE(trace.size(), 2u);
    // The last entry is the path request, so the one before it is the final store. The call
    // carries the typed number; the variable then holds it to its bounds, so -40 becomes 0 and
    // 12345 becomes 10000, while the file keeps the typed text.
    EXPECT_EQ(trace[trace.size() - 2], std::string("setValue(int) ") + name + " " + typed);
    EXPECT_EQ(readBytes(file(name)), typed);
    EXPECT_EQ(host.findVariable(name)->value(), held);
  }
}

TEST_F(Panel, AnEditTouchesOnlyItsOwnModeAndAddsNoHistory) {
  auto before = allFiles();
  const std::size_t logLines = host.logLines().size();
  std::vector<std::string> trace = traceOf([&] { panel.type("Snow Day", "7"); });
  EXPECT_EQ(trace, (std::vector<std::string>{"setValue(int) snowdayMMR 7", "GetCorvanModPath"}));
  // One entry is changed in the earlier picture and the whole is compared, which covers the other
  // six files and the history together.
  before["snowdayMMR"] = "7";
  EXPECT_EQ(allFiles(), before);
  EXPECT_EQ(host.logLines().size(), logLines);
}

TEST_F(Panel, APeakChangedElsewhereShowsOnTheNextFrame) {
  // Index 3 is the 1v1 line, after the heading, 3v3 and 2v2. The panel keeps no copy of its own:
  // both the match end and a direct assignment show in the next draw.
  EXPECT_EQ(panel.draw()[3], "{ 0 } 1v1");
  host.game.online = true;
  host.game.playlist = 10;
  host.game.ratings[10] = 1333.3f;
  host.game.ranks[10] = SkillRank{16, 0, 20};
  host.deliverEvent(expected::kMatchEndedEvent);
  EXPECT_EQ(panel.draw()[3], "{ 1333 } 1v1");
  host.findVariable("duelMMR")->assign(42.0f);
  EXPECT_EQ(panel.draw()[3], "{ 42 } 1v1");
}

TEST_F(Panel, EveryFieldShowsItsTooltipWhileHovered) {
  const std::pair<const char*, const char*> fields[] = {
      {"3v3", "Manually update 3v3 peak"},           {"2v2", "Manually update 2v2 peak"},
      {"1v1", "Manually update 1v1 peak"},           {"Rumble", "Manually update Rumble peak"},
      {"Snow Day", "Manually update Snow Day peak"}, {"Dropshot", "Manually update Dropshot peak"},
      {"Hoops", "Manually update Hoops peak"},
  };
  for (const auto& [label, tooltip] : fields) EXPECT_EQ(panel.hover(label), std::vector<std::string>{tooltip});
  panel.type("Hoops", "5");
  EXPECT_EQ(panel.hover("Hoops"), std::vector<std::string>{"Manually update Hoops peak"}) << "after a change too";
  EXPECT_THROW(panel.hover("Standard Modes"), std::invalid_argument) << "a text is no field";
}

TEST_F(Panel, NothingButTheFieldsHasATooltip) {
  // Sweep the pointer down the whole host window: a tooltip shows exactly while a field is hovered.
  panel.draw();
  // The driver has a context of its own, and the direct ImGui calls below work on whichever
  // context is current. The window can only be found by name once a frame has been drawn.
  ImGui::SetCurrentContext(panel.context());
  ImGuiWindow* window = ImGui::FindWindowByName(panel.title().c_str());
  std::vector<ImGuiID> fields;
  for (const char* label : {"3v3", "2v2", "1v1", "Rumble", "Snow Day", "Dropshot", "Hoops"}) {
    // GetID derives the same id from the label as the field does when drawn in this window, so the
    // labels must match the panel's exactly.
    fields.push_back(window->GetID(label));
  }
  int fieldFrames = 0;
  int otherFrames = 0;
  // A step of two pixels is smaller than the height of a field, so the sweep cannot jump over one.
  for (float y = window->Pos.y; y < window->Pos.y + window->Size.y; y += 2.0f) {
    ImGui::GetIO().MousePos = ImVec2(window->Pos.x + 40.0f, y);
    panel.frame();
    // The hovered id is settled while the frame is drawn, so it is read after frame().
    const bool onField = std::find(fields.begin(), fields.end(), GImGui->HoveredId) != fields.end();
    ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    // ImGui keeps a tooltip window after its first use, so finding it is not enough: Active tells
    // whether this frame showed it. Before the first tooltip the pointer is null.
    const bool tooltipShown = tooltip != nullptr && tooltip->Active;
    EXPECT_EQ(tooltipShown, onField) << "y " << y;
    (onField ? fieldFrames : otherFrames)++;
  }
  // Without both kinds of frame the comparison in the loop would prove nothing, for instance if
  // the sweep missed the fields altogether.
  EXPECT_GT(fieldFrames, 0);
  EXPECT_GT(otherFrames, 0);
}

}  // namespace
