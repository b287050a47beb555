/*
 * Checks what GPU detection concludes from the file names in a device directory, and how that
 * changes GTK's renderer variable and WebKit's acceleration policy. The tests fill temporary
 * directories with empty files and pass them to detect(), so the results do not depend on the
 * machine's own hardware. The renderer checks change the process environment and put GSK_RENDERER
 * back before they return. The policy check runs on the host fixture and reads the setting from
 * newly created views.
 */
#include "host/gpu_presence.h"

#include <glib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host_fixture.h"
#include "main_loop_wait.h"
#include "temp_home.h"

namespace quill {
namespace {

// A directory of stand-in device nodes, removed afterwards.
class DeviceDirectory {
 public:
  DeviceDirectory() {
    gchar* made = g_dir_make_tmp("quill-dri-XXXXXX", nullptr);
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "";
    g_free(made);
  }
  ~DeviceDirectory() {
    std::error_code ignored;
    // The error_code overload reports a filesystem failure without throwing; an exception leaving
    // a destructor would end the test program.
    std::filesystem::remove_all(path_, ignored);
  }
  DeviceDirectory(const DeviceDirectory&) = delete;
  DeviceDirectory& operator=(const DeviceDirectory&) = delete;

  // A subdirectory holding these device names.
  std::filesystem::path with(const std::string& name, const std::vector<std::string>& devices) {
    const std::filesystem::path directory = path_ / name;
    std::filesystem::create_directories(directory);
    for (const std::string& device : devices)
      testing::writeTextFile((directory / device).string(), "");
    return directory;
  }
  std::filesystem::path missing() const { return path_ / "no-such-directory"; }

 private:
  std::filesystem::path path_;
};

// GSK_RENDERER as it was before the test.
class SavedRenderer {
 public:
  SavedRenderer() {
    if (const char* value = g_getenv("GSK_RENDERER")) saved_ = value;
  }
  ~SavedRenderer() {
    if (saved_)
      g_setenv("GSK_RENDERER", saved_->c_str(), TRUE);
    else
      g_unsetenv("GSK_RENDERER");
  }
  SavedRenderer(const SavedRenderer&) = delete;
  SavedRenderer& operator=(const SavedRenderer&) = delete;

 private:
  // Empty means the variable was unset, which differs from being set to an empty string, so the
  // destructor then unsets it.
  std::optional<std::string> saved_;
};

std::optional<std::string> rendererChosenWith(bool gpu, std::optional<std::string> chosen) {
  // Restores the variable only after the return value has been built, and that value is a copy, so
  // (false, nullopt) still yields "cairo" to the caller.
  const SavedRenderer saved;
  if (chosen)
    g_setenv("GSK_RENDERER", chosen->c_str(), TRUE);
  else
    g_unsetenv("GSK_RENDERER");
  DeviceDirectory devices;
  GpuPresence::detect(devices.with("dri", gpu ? std::vector<std::string>{"renderD128"}
                                              : std::vector<std::string>{}))
      .chooseToolkitRenderer();
  const char* renderer = g_getenv("GSK_RENDERER");
  return renderer ? std::optional<std::string>(renderer) : std::nullopt;
}

TEST(GpuPresence, OnlyARenderNodeIsAGpu) {
  DeviceDirectory devices;
  struct Case {
    const char* label;
    std::vector<std::string> devices;
    bool present;
  } cases[] = {
      {"a render node", {"card0", "renderD128"}, true},
      {"a display card alone", {"card0"}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    // The label also names the subdirectory, so the renderD128 of the first case is not seen by
    // the second, which holds only card0.
    EXPECT_EQ(GpuPresence::detect(devices.with(c.label, c.devices)).present(), c.present)
        << c.label;
  }
  EXPECT_FALSE(GpuPresence::detect(devices.missing()).present());
}

TEST(GpuPresence, WithoutAGpuGtkDrawsWithCairoUnlessTheUserChoseARenderer) {
  EXPECT_EQ(rendererChosenWith(false, std::nullopt), "cairo");
  EXPECT_EQ(rendererChosenWith(false, "gl"), "gl");
  // With a render node the variable stays unset, leaving the choice to GTK.
  EXPECT_EQ(rendererChosenWith(true, std::nullopt), std::nullopt);
}

class GpuPresenceHostTest : public testing::HostTest {
 protected:
  WebKitHardwareAccelerationPolicy policyOfANewView(const std::string& tileId) {
    // Nothing loaded, so no web process starts: one told to composite on a machine without a
    // GPU would fail at its start, and WebKit aborts the whole program when one does.
    call("createWebView", Value::map({{"tileId", tileId}}));
    EXPECT_TRUE(testing::iterateUntil([&] { return manager->webView(tileId) != nullptr; }));
    WebKitWebView* view = manager->webView(tileId);
    // Without a view this gives ALWAYS, which the "gpu" check would accept; the expectation above
    // has already failed the test by then.
    return view ? webkit_settings_get_hardware_acceleration_policy(
                      webkit_web_view_get_settings(view))
                : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  }
};

TEST_F(GpuPresenceHostTest, WithoutAGpuPagesAreNeverComposited) {
  DeviceDirectory devices;
  GpuPresence::detect(devices.with("gpu", {"renderD128"})).chooseEngineRendering(*manager);
  EXPECT_EQ(policyOfANewView("gpu"), WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  // The second choice is made on the same manager and read from a view created after it, under a
  // new tile id.
  GpuPresence::detect(devices.missing()).chooseEngineRendering(*manager);
  EXPECT_EQ(policyOfANewView("cpu"), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace
}  // namespace quill
