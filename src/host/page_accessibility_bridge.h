#pragma once

#include <gio/gio.h>
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/utils/gobject_ptr.h"

namespace quill {

class HostLog;

// Makes the pages reachable by screen readers. Each web process serves its pages' accessible
// trees on the accessibility bus, but GTK 4.8 cannot hold a remote tree among its widgets, so
// nothing leads to them. This registers an application of its own with the accessibility
// registry whose children are the roots of this program's pages, and tells each root that it
// is embedded there, so a reader walks from the desktop to every page's document and back.
//
// Only the web processes of this program count: the sandbox's bus proxy of each one owns a
// name made of the application id. Whatever a web process answers is bounded.
class PageAccessibilityBridge {
 public:
  PageAccessibilityBridge(std::string applicationId, std::string name, const HostLog& log);
  ~PageAccessibilityBridge();
  PageAccessibilityBridge(const PageAccessibilityBridge&) = delete;
  PageAccessibilityBridge& operator=(const PageAccessibilityBridge&) = delete;

  // Finds the accessibility bus and joins it, unless accessibility is switched off.
  void start();
  // A page was created or loaded: its process may serve a new root.
  void pagesChanged();
  // Looks again whenever the view's page commits or finishes. The bridge outlives the view.
  void watch(WebKitWebView* view);
  // The page roots listed now, as bus name and object path.
  const std::vector<std::pair<std::string, std::string>>& roots() const { return roots_; }

  static constexpr std::size_t kMaxRootsPerProcess = 64;
  static constexpr std::size_t kMaxDescriptionBytes = 256 * 1024;

 private:
  struct Call;

  void connect(const std::string& busAddress);
  void connected(GDBusConnection* connection);
  void registerWithDesktop();
  void listProcesses();
  void processesListed(GVariant* names);
  void introspect(const std::string& uniqueName);
  void introspected(const std::string& uniqueName, const char* xml);
  void publishRoots();
  void tellEmbedded(const std::pair<std::string, std::string>& root);
  void emitChildChange(const char* change, int index,
                       const std::pair<std::string, std::string>& root);
  void callOnBus(const char* destination, const char* path, const char* interface,
                 const char* method, GVariant* parameters, const GVariantType* replyType,
                 std::function<void(GVariant*)> done, const char* doing);

  static void onMethodCall(GDBusConnection*, const char* sender, const char* path,
                           const char* interface, const char* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const char* sender, const char* path,
                                 const char* interface, const char* property, GError** error,
                                 gpointer self);
  static gboolean onSetProperty(GDBusConnection*, const char* sender, const char* path,
                                const char* interface, const char* property, GVariant* value,
                                GError** error, gpointer self);
  static void onNameOwnerChanged(GDBusConnection*, const char* sender, const char* path,
                                 const char* interface, const char* signal, GVariant* parameters,
                                 gpointer self);

  GVariant* ownReference() const;
  GVariant* childReference(int index) const;
  GVariant* children() const;
  GVariant* property(const std::string& interface, const std::string& name) const;

  const std::string processNamePrefix_;
  const std::string name_;
  const HostLog& log_;
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GDBusConnection> sessionBus_;
  std::vector<unsigned int> registrations_;
  unsigned int nameWatch_ = 0;
  std::pair<std::string, std::string> desktop_;
  int applicationIdNumber_ = 0;
  // Each web process's unique name on the bus, with the roots it serves.
  std::map<std::string, std::vector<std::string>> rootsByProcess_;
  std::vector<std::pair<std::string, std::string>> roots_;
  bool listing_ = false;
  bool listAgain_ = false;
};

}  // namespace quill
