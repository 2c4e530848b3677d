// Driving a plug-in's settings panel as a user does, in frames of the host's Dear ImGui context.
#include "PanelDriver.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <stdexcept>

namespace {

// Works a settings panel without a screen by feeding mouse and key state to its own Dear ImGui
// context and running frames so the panel reacts. Text comes out through ImGui's log: a capturing
// frame logs the window, and the clipboard callback stores the text for lines to split. A field is
// found by moving the pointer down the window until ImGui reports it hovered, so type, clear,
// hover and locate start with pointAt. They end with the pointer off the window, so no hover
// carries over into the next step.
const ImVec2 kNowhere(-FLT_MAX, -FLT_MAX);

// Trims trailing spaces and carriage returns and drops lines left empty, so the blank lines of a
// layout do not reach the caller.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) result.push_back(line);
    start = end + 1;
  }
  return result;
}

}  // namespace

void drawSettingsWindow(CorvanMod::Plugin::PluginSettingsWindow& settings, const std::string& title, bool logText,
                        ImVec2 pos, ImVec2 size) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin(title.c_str(), nullptr, kFixedWindow);
  // Started after Begin, so the window's title is not logged. End closes the log, which hands the
  // text to the clipboard callback.
  if (logText) ImGui::LogToClipboard();
  settings.DrawSettings();
  ImGui::End();
}

PanelDriver::PanelDriver(CorvanMod::Plugin::PluginSettingsWindow& settings, ImVec2 displaySize)
    : settings_(settings), context_(ImGui::CreateContext()), title_(settings.SettingsName()) {
  // CreateContext makes the new context current only when there was none before.
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = displaySize;
  io.DeltaTime = 1.0f / 60.0f;
  io.MousePos = kNowhere;
  // Maps the key to its own number, so pressKey can index KeysDown with ImGuiKey_Backspace.
  io.KeyMap[ImGuiKey_Backspace] = ImGuiKey_Backspace;
  // Dear ImGui's log hands its text to the clipboard callback: that is how the host reads what
  // a frame showed.
  io.ClipboardUserData = this;
  // ImGui takes a plain function pointer, so the driver comes back through user and must keep its
  // address. The first text of a capture is kept, so captured_ has to be cleared beforehand.
  io.SetClipboardTextFn = [](void* user, const char* text) {
    auto* driver = static_cast<PanelDriver*>(user);
    if (driver->capturing_ && driver->captured_.empty()) driver->captured_ = text;
  };
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  // Called for its side effect of building the font atlas, which NewFrame requires; the pixels are
  // not used.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  settings_.AttachUiContext(reinterpret_cast<uintptr_t>(context_));
}

PanelDriver::~PanelDriver() { ImGui::DestroyContext(context_); }

void PanelDriver::frame() {
  ImGui::SetCurrentContext(context_);
  ImGui::NewFrame();
  drawSettingsWindow(settings_, title_, capturing_, ImVec2(0, 0), ImGui::GetIO().DisplaySize);
  ImGui::Render();
}

std::vector<std::string> PanelDriver::draw() {
  ImGui::SetCurrentContext(context_);
  ImGui::GetIO().MousePos = kNowhere;  // no tooltip may cut the text short
  captured_.clear();
  capturing_ = true;
  frame();
  capturing_ = false;
  return lines(captured_);
}

void PanelDriver::pointAt(const std::string& label) {
  ImGui::SetCurrentContext(context_);
  // The window must have been drawn once before it can be found by name.
  frame();
  ImGuiWindow* window = ImGui::FindWindowByName(title_.c_str());
  // The id is hashed at the window's top level, so a field drawn inside a PushID does not match.
  const ImGuiID id = window->GetID(label.c_str());
  ImGuiIO& io = ImGui::GetIO();
  const float x = window->Pos.x + window->WindowPadding.x + ImGui::GetStyle().FramePadding.x + 1.0f;
  // Smaller than the height of a line of text, so no field is stepped over: a 13 pixel font gives
  // steps of 3.25.
  const float step = ImGui::GetFontSize() / 4.0f;
  for (float y = window->Pos.y; y < window->Pos.y + window->Size.y; y += step) {
    io.MousePos = ImVec2(x, y);
    frame();
    // Leaves the pointer on the field, where click and hover need it.
    if (GImGui->HoveredId == id) return;
  }
  io.MousePos = kNowhere;
  throw std::invalid_argument("the settings panel has no field \"" + label + "\"");
}

ImVec2 PanelDriver::locate(const std::string& label) {
  pointAt(label);
  const ImVec2 point = ImGui::GetIO().MousePos;
  ImGui::GetIO().MousePos = kNowhere;
  frame();
  return point;
}

void PanelDriver::click() {
  ImGuiIO& io = ImGui::GetIO();
  io.MouseDown[0] = true;
  // Press and release take a frame each, because ImGui sees a click as a change between frames.
  frame();
  io.MouseDown[0] = false;
  frame();
}

void PanelDriver::clickAway() {
  // The bottom corner of the host window holds no item.
  ImGuiWindow* window = ImGui::FindWindowByName(title_.c_str());
  ImGui::GetIO().MousePos = ImVec2(window->Pos.x + window->Size.x - window->WindowPadding.x,
                                   window->Pos.y + window->Size.y - window->WindowPadding.x);
  frame();
  click();
  ImGui::GetIO().MousePos = kNowhere;
  frame();
}

void PanelDriver::pressKey(int key) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeysDown[key] = true;
  frame();
  io.KeysDown[key] = false;
  frame();
}

void PanelDriver::type(const std::string& label, const std::string& text) {
  pointAt(label);
  click();
  ImGuiIO& io = ImGui::GetIO();
  for (char c : text) {
    // Each byte goes in as one character, so the text must be ASCII. The cast keeps a byte above
    // 127 from turning negative.
    io.AddInputCharacter(static_cast<unsigned char>(c));
    frame();
  }
  // Ends the edit: a field that stays active would keep others from reporting hover to pointAt.
  clickAway();
}

void PanelDriver::clear(const std::string& label) {
  pointAt(label);
  click();
  // Relies on the click having selected the field's whole text; without a selection, Backspace
  // removes a single character.
  pressKey(ImGuiKey_Backspace);
  clickAway();
}

std::vector<std::string> PanelDriver::hover(const std::string& label) {
  pointAt(label);
  captured_.clear();
  capturing_ = true;
  frame();
  capturing_ = false;
  std::vector<std::string> shown;
  // A tooltip is a window of its own; its end closes the log, so its text comes last.
  ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
  // ImGui keeps a tooltip window after its first use, so Active tells whether this frame drew it.
  if (tooltip != nullptr && tooltip->Active) {
    std::vector<std::string> captured = lines(captured_);
    // Takes the last line alone, so a tooltip of several lines yields its final one.
    if (!captured.empty()) shown.push_back(captured.back());
  }
  ImGui::GetIO().MousePos = kNowhere;
  frame();
  return shown;
}
