// corvanhost's window: the settings panel and the host log drawn with GLFW and OpenGL 3.
#include "Window.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <stb/stb_image_write.h>

#include <stdexcept>
#include <vector>

#include "PanelDriver.h"

namespace {

// Opens a GLFW window with a Dear ImGui context of its own, lends that context to the plug-in's
// settings, and draws the panel above the host log in every frame. The loop runs until the user
// closes the window or, when not interactive, until the requested screenshot is saved. GlfwWindow
// keeps the OpenGL context alive until runWindow returns, after the ImGui backends have shut down.
void drawLogWindow(const HostRuntime& host, ImVec2 pos, ImVec2 size) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("Host log", nullptr, kFixedWindow);
  for (const std::string& line : host.logLines()) ImGui::TextUnformatted(line.c_str());
  // Follow the log while it is scrolled to its end.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  ImGui::End();
}

void saveScreenshot(const std::filesystem::path& path, int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL's rows run bottom up; a PNG's top down.
  const int stride = width * 4;
  // Starts at the last row and steps backwards: at 640 by 480 the stride is 2560 bytes, so the
  // first row written begins at byte 479 * 2560 = 1226240.
  if (!stbi_write_png(pathText(path).c_str(), width, height, 4, pixels.data() + (height - 1) * stride, -stride)) {
    throw std::runtime_error("cannot write screenshot " + pathText(path));
  }
}

// GLFW set up and torn down with the window.
class GlfwWindow {
 public:
  explicit GlfwWindow(const std::string& title) {
    if (!glfwInit()) throw std::runtime_error("cannot open a window: no display");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    window_ = glfwCreateWindow(static_cast<int>(kWindowSize.x), static_cast<int>(kWindowSize.y), title.c_str(), nullptr,
                               nullptr);
    if (window_ == nullptr) {
      // A constructor that throws gets no destructor call, so GLFW is shut down here.
      glfwTerminate();
      throw std::runtime_error("cannot open a window with OpenGL 3");
    }
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(1);
  }
  GlfwWindow(const GlfwWindow&) = delete;
  GlfwWindow& operator=(const GlfwWindow&) = delete;
  ~GlfwWindow() {
    glfwDestroyWindow(window_);
    glfwTerminate();
  }
  GLFWwindow* get() const { return window_; }

 private:
  GLFWwindow* window_;
};

}  // namespace

void runWindow(HostRuntime& host, CorvanMod::Plugin::PluginSettingsWindow& settings, const WindowOptions& options) {
  const std::string title = settings.SettingsName();
  GlfwWindow window("corvanhost - " + title + " settings");
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* context = ImGui::CreateContext();
  // CreateContext leaves an already current context in place, so the new one must be selected
  // explicitly.
  ImGui::SetCurrentContext(context);
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(window.get(), true);
  ImGui_ImplOpenGL3_Init("#version 130");
  settings.AttachUiContext(reinterpret_cast<uintptr_t>(context));

  // With no screenshot wanted this starts true, so a non-interactive call leaves the loop before
  // drawing anything.
  bool saved = !options.screenshot;
  // A few frames first, so that every window has settled its size and position.
  for (int frame = 0; !glfwWindowShouldClose(window.get()); ++frame) {
    if (saved && !options.interactive) break;
    glfwPollEvents();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The panel keeps its share of the height: of 480 it gets 297.6, and the log the remaining
    // 182.4.
    const ImVec2 panelSize(display.x, display.y * (kWindowPanelSize.y / kWindowSize.y));
    drawSettingsWindow(settings, title, false, ImVec2(0, 0), panelSize);
    drawLogWindow(host, ImVec2(0, panelSize.y), ImVec2(display.x, display.y - panelSize.y));
    ImGui::Render();
    int width = 0;
    int height = 0;
    // The framebuffer is measured in pixels, which can differ from DisplaySize on high-density
    // screens.
    glfwGetFramebufferSize(window.get(), &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.10f, 0.10f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Frames 0 to 2 settle the layout and the fourth is saved, before the swap, since the back
    // buffer's contents are undefined after it.
    if (!saved && frame >= 3) {
      saveScreenshot(*options.screenshot, width, height);
      saved = true;
    }
    glfwSwapBuffers(window.get());
  }

  // The backends keep their state in the current context, so they shut down before it is
  // destroyed.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext(context);
  // Hand the plug-in back the context it drew in before, if the host still has one.
  ImGui::SetCurrentContext(previous);
  settings.AttachUiContext(reinterpret_cast<uintptr_t>(previous));
}
