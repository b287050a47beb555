/*
 * Serves an accessible application object on the accessibility bus whose children are the page
 * roots found in web processes. Control runs through asynchronous D-Bus calls: start() finds the
 * bus, connected() registers the objects, and each listing goes from bus names to their owners,
 * then to an introspection of each owner. The results gather in rootsByProcess_, which
 * publishRoots() flattens into roots_, the list that readers' queries are answered from. Calls on
 * the bus pass through callOnBus(), and one cancellable shared by the pending operations lets the
 * object be destroyed while replies are outstanding.
 */
#include "host/page_accessibility_bridge.h"

#include <glib/gi18n.h>
#include <webkit/webkit.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "host/host_log.h"

namespace quill {
namespace {

constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
// Stands for "no object" in a reference: given for a child index out of range, and for the parent
// until the registry has answered.
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
// The object introspected in every page process; the nodes directly below it are taken as that
// process's page roots.
constexpr const char* kPageRootsPath = "/org/a11y/webkit/accessible";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr int kCallTimeoutMs = 5000;
// The answer to GetRole; it has to agree with the "application" that GetRoleName gives.
constexpr unsigned int kRoleApplication = 75;

// What GDBus lets callers reach on kRootPath. A method added here also needs a branch in
// onMethodCall(), and a property one in property(), or callers get the unknown-method or
// unknown-property error.
constexpr const char* kInterfacesXml = R"xml(<node>
  <interface name="org.a11y.atspi.Accessible">
    <property name="Name" type="s" access="read"/>
    <property name="Description" type="s" access="read"/>
    <property name="Parent" type="(so)" access="read"/>
    <property name="ChildCount" type="i" access="read"/>
    <property name="Locale" type="s" access="read"/>
    <property name="AccessibleId" type="s" access="read"/>
    <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
    <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
    <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
    <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
    <method name="GetRole"><arg direction="out" type="u"/></method>
    <method name="GetRoleName"><arg direction="out" type="s"/></method>
    <method name="GetLocalizedRoleName"><arg direction="out" type="s"/></method>
    <method name="GetState"><arg direction="out" type="au"/></method>
    <method name="GetAttributes"><arg direction="out" type="a{ss}"/></method>
    <method name="GetApplication"><arg direction="out" type="(so)"/></method>
    <method name="GetInterfaces"><arg direction="out" type="as"/></method>
  </interface>
  <interface name="org.a11y.atspi.Application">
    <property name="ToolkitName" type="s" access="read"/>
    <property name="Version" type="s" access="read"/>
    <property name="AtspiVersion" type="s" access="read"/>
    <property name="Id" type="i" access="readwrite"/>
    <method name="GetLocale"><arg direction="in" type="u"/><arg direction="out" type="s"/></method>
  </interface>
</node>)xml";

// Readers ask every application for its cache of objects; this one keeps none.
constexpr const char* kCacheXml = R"xml(<node>
  <interface name="org.a11y.atspi.Cache">
    <method name="GetItems"><arg direction="out" type="a((so)(so)(so)iiassusau)"/></method>
  </interface>
</node>)xml";

// Accepts a null error and then returns false, so callbacks can ask before they know whether the
// call succeeded.
bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Builds a floating (so) pair, which the container it is put into takes over. The path must be a
// valid object path, since g_variant_new requires that for "o"; introspected() therefore checks
// the paths it gets from page processes.
GVariant* reference(const std::string& busName, const std::string& path) {
  return g_variant_new("(so)", busName.c_str(), path.c_str());
}

// Passing null to setlocale only queries the current setting and changes nothing.
std::string localeName() {
  const char* locale = setlocale(LC_MESSAGES, nullptr);
  return locale ? locale : "C";
}

}  // namespace

// The context of one asynchronous operation, allocated with new and taken back into a unique_ptr
// by its callback, which frees it on every path. "doing" is a bare pointer used in the failure
// message, so it must outlive the call, as a string literal does. "done" stays null for the two
// connection steps, whose callbacks don't use it.
struct PageAccessibilityBridge::Call {
  PageAccessibilityBridge* bridge;
  std::function<void(GVariant*)> done;
  const char* doing;
};

// Only stores its arguments; nothing touches a bus before start(). With the id "org.example.App"
// the prefix becomes "org.example.App.Sandboxed.WebProcess-". The log is held by reference and
// must outlive the bridge.
PageAccessibilityBridge::PageAccessibilityBridge(std::string applicationId, std::string name,
                                                 const HostLog& log)
    : processNamePrefix_(applicationId + ".Sandboxed.WebProcess-"),
      name_(std::move(name)),
      log_(log) {}

PageAccessibilityBridge::~PageAccessibilityBridge() {
  // Every pending reply comes back cancelled and no longer reaches this object.
  g_cancellable_cancel(cancellable_.get());
  // Without an accessibility bus nothing was registered or subscribed. Otherwise the objects and
  // the signal handler carry a plain pointer to this bridge, so they have to go before it does.
  if (!bus_) return;
  if (nameWatch_) g_dbus_connection_signal_unsubscribe(bus_.get(), nameWatch_);
  for (unsigned int id : registrations_) g_dbus_connection_unregister_object(bus_.get(), id);
}

// Tries the address in AT_SPI_BUS_ADDRESS first, and otherwise asks org.a11y.Bus on the session
// bus for it. Both ways end in connect(). It returns before the bus is joined, and a failure on
// the way is logged and leaves the bridge without a bus.
void PageAccessibilityBridge::start() {
  const char* toolkitChoice = g_getenv("GTK_A11Y");
  if (toolkitChoice && std::strcmp(toolkitChoice, "none") == 0) return;
  const char* address = g_getenv("AT_SPI_BUS_ADDRESS");
  if (address && *address) {
    connect(address);
    return;
  }
  auto* call = new Call{this, nullptr, "Finding the session bus for the pages' accessibility"};
  g_bus_get(
      G_BUS_TYPE_SESSION, cancellable_.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GDBusConnection* session = g_bus_get_finish(result, &error);
        GErrorPtr owned(error);
        // This test comes before any use of call->bridge, because a cancelled operation means the
        // bridge may already be destroyed.
        if (cancelled(error)) return;
        if (!session) {
          call->bridge->log_.write("%s failed: %s", call->doing, error->message);
          return;
        }
        PageAccessibilityBridge& bridge = *call->bridge;
        // Has to be set before callOnBus(), which falls back to the session connection while bus_
        // is empty.
        bridge.sessionBus_.reset(session);
        bridge.callOnBus(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
            G_VARIANT_TYPE("(s)"),
            [&bridge](GVariant* reply) {
              if (!reply) return;
              const char* busAddress = nullptr;
              // "&s" borrows the text from the reply, which is released after this callback;
              // connect() gets its own std::string.
              g_variant_get(reply, "(&s)", &busAddress);
              bridge.connect(busAddress);
            },
            "Finding the accessibility bus");
      },
      call);
}

// Opens a private connection to the given bus. The MESSAGE_BUS_CONNECTION flag makes GDBus say
// Hello to the bus, which gives the connection the unique name that the references to this
// application are built from.
void PageAccessibilityBridge::connect(const std::string& busAddress) {
  auto* call = new Call{this, nullptr, "Joining the accessibility bus"};
  g_dbus_connection_new_for_address(
      busAddress.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable_.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
        GErrorPtr owned(error);
        if (cancelled(error)) return;
        if (!connection) {
          call->bridge->log_.write("%s failed: %s", call->doing, error->message);
          return;
        }
        call->bridge->connected(connection);
      },
      call);
}

// Takes ownership of the connection and sets everything up in a fixed order: the objects first, so
// they can answer once the registry learns of them, then the signal subscription, and the listing
// last, so that a process appearing after the listing is still noticed.
void PageAccessibilityBridge::connected(GDBusConnection* connection) {
  bus_.reset(connection);
  GError* error = nullptr;
  std::unique_ptr<GDBusNodeInfo, decltype(&g_dbus_node_info_unref)> node(
      g_dbus_node_info_new_for_xml(kInterfacesXml, &error), g_dbus_node_info_unref);
  GErrorPtr owned(error);
  if (!node) {
    log_.write("Describing the pages' accessible application failed: %s", error->message);
    return;
  }
  static const GDBusInterfaceVTable vtable{&PageAccessibilityBridge::onMethodCall,
                                           &PageAccessibilityBridge::onGetProperty,
                                           &PageAccessibilityBridge::onSetProperty,
                                           {}};
  // The array ends with a null pointer. Each interface is registered separately on the same path
  // and has its own id, kept for the destructor.
  for (GDBusInterfaceInfo** interface = node->interfaces; *interface; ++interface) {
    const unsigned int id = g_dbus_connection_register_object(bus_.get(), kRootPath, *interface,
                                                              &vtable, this, nullptr, &error);
    if (!id) {
      log_.write("Offering the pages' accessible application failed: %s", error->message);
      g_clear_error(&error);
      return;
    }
    registrations_.push_back(id);
  }
  std::unique_ptr<GDBusNodeInfo, decltype(&g_dbus_node_info_unref)> cache(
      g_dbus_node_info_new_for_xml(kCacheXml, nullptr), g_dbus_node_info_unref);
  static const GDBusInterfaceVTable cacheVtable{
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
          GDBusMethodInvocation* invocation, gpointer) {
        // An empty array has no element to take its type from, so the element type is spelled out.
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(@a((so)(so)(so)iiassusau))",
                                      g_variant_new_array(G_VARIANT_TYPE("((so)(so)(so)iiassusau)"),
                                                          nullptr, 0)));
      },
      nullptr,
      nullptr,
      {}};
  if (const unsigned int id = g_dbus_connection_register_object(
          bus_.get(), kCachePath, cache->interfaces[0], &cacheVtable, nullptr, nullptr, &error))
    registrations_.push_back(id);
  else
    log_.write("Offering the pages' empty object cache failed: %s", error->message);
  // Clears the error from a failed cache registration, which is only logged: the steps below go on
  // without the cache. With no error set this does nothing.
  g_clear_error(&error);
  nameWatch_ = g_dbus_connection_signal_subscribe(
      bus_.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &PageAccessibilityBridge::onNameOwnerChanged, this, nullptr);
  registerWithDesktop();
  listProcesses();
}

// Offers this connection's root object to the registry as an embedded application. The reply names
// the object that becomes the parent; until it arrives desktop_ is empty and "Parent" is answered
// with the null path.
void PageAccessibilityBridge::registerWithDesktop() {
  const char* own = g_dbus_connection_get_unique_name(bus_.get());
  callOnBus(
      kRegistry, kRootPath, "org.a11y.atspi.Socket", "Embed",
      g_variant_new("(@(so))", reference(own, kRootPath)), G_VARIANT_TYPE("((so))"),
      [this](GVariant* reply) {
        if (!reply) return;
        const char* busName = nullptr;
        const char* path = nullptr;
        g_variant_get(reply, "((&s&o))", &busName, &path);
        desktop_ = {busName, path};
      },
      "Registering the pages with the accessibility registry");
}

// Before the bus is joined there is nothing to ask, and no change is lost by ignoring it:
// connected() makes a listing of its own.
void PageAccessibilityBridge::pagesChanged() {
  if (bus_) listProcesses();
}

// The handler keeps a plain pointer to the bridge and is not disconnected here, so it lasts as
// long as the view does.
void PageAccessibilityBridge::watch(WebKitWebView* view) {
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED)
                       static_cast<PageAccessibilityBridge*>(self)->pagesChanged();
                   }),
                   this);
}

// Asks the bus for all its names and passes them to processesListed(). Changes arriving meanwhile
// are merged: three calls during one listing set listAgain_ three times but cause a single further
// listing.
void PageAccessibilityBridge::listProcesses() {
  // One listing at a time; a change during it lists once more after.
  if (listing_) {
    listAgain_ = true;
    return;
  }
  listing_ = true;
  callOnBus(
      "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr,
      G_VARIANT_TYPE("(as)"),
      [this](GVariant* reply) {
        // Cleared on failure too, since callOnBus() then runs this with a null reply; otherwise
        // one failed call would block later listings. The flag covers ListNames only, not the
        // owner and introspection calls that follow it.
        listing_ = false;
        if (reply) processesListed(reply);
        if (listAgain_) {
          listAgain_ = false;
          listProcesses();
        }
      },
      "Listing the pages' processes on the accessibility bus");
}

// Picks the names of this program's page processes and asks for the unique name behind each one.
// The roots arrive later, one process at a time, through introspect().
void PageAccessibilityBridge::processesListed(GVariant* reply) {
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  std::set<std::string> present;
  const char* name = nullptr;
  while (g_variant_iter_loop(names, "&s", &name)) {
    // rfind with position 0 can match only at the start, so this is a "starts with" test that
    // doesn't search the rest of the name.
    if (std::string_view(name).rfind(processNamePrefix_, 0) != 0) continue;
    const std::string processName = name;
    callOnBus(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"),
        [this](GVariant* owner) {
          // The name may have lost its owner since it was listed; the process is then skipped.
          if (!owner) return;
          const char* uniqueName = nullptr;
          g_variant_get(owner, "(&s)", &uniqueName);
          introspect(uniqueName);
        },
        "Finding a page process on the accessibility bus");
    present.insert(processName);
  }
  g_variant_iter_free(names);
  // Only the case of no page process at all is settled here. When a single one leaves,
  // onNameOwnerChanged() removes its roots.
  if (present.empty() && !rootsByProcess_.empty()) {
    rootsByProcess_.clear();
    publishRoots();
  }
}

// Asks one process which objects lie below kPageRootsPath. The name is captured by value because
// the caller's string may be gone when the reply comes.
void PageAccessibilityBridge::introspect(const std::string& uniqueName) {
  callOnBus(
      uniqueName.c_str(), kPageRootsPath, "org.freedesktop.DBus.Introspectable", "Introspect",
      nullptr, G_VARIANT_TYPE("(s)"),
      [this, uniqueName](GVariant* reply) {
        if (!reply) return;
        const char* xml = nullptr;
        g_variant_get(reply, "(&s)", &xml);
        introspected(uniqueName, xml);
      },
      "Finding the roots of a page process's accessible trees");
}

// Replaces what is known of one process with the roots in its description. An answer that is too
// long or can't be parsed leaves "found" empty, so roots known earlier from that process are
// dropped as well. The length is checked before parsing, against a limit of 256 * 1024 = 262144
// bytes.
void PageAccessibilityBridge::introspected(const std::string& uniqueName, const char* xml) {
  std::vector<std::string> found;
  if (std::strlen(xml) > kMaxDescriptionBytes) {
    log_.write("Page accessibility: a page process described %zu bytes of objects, refused",
               std::strlen(xml));
  } else {
    GError* error = nullptr;
    std::unique_ptr<GDBusNodeInfo, decltype(&g_dbus_node_info_unref)> node(
        g_dbus_node_info_new_for_xml(xml, &error), g_dbus_node_info_unref);
    GErrorPtr owned(error);
    if (!node) {
      log_.write("Page accessibility: a page process's objects are unreadable: %s", error->message);
    } else {
      for (GDBusNodeInfo** child = node->nodes; child && *child; ++child) {
        // Counts accepted paths only, so skipped nodes don't use up the limit of 64.
        if (found.size() == kMaxRootsPerProcess) break;
        // A child node "abc" gives "/org/a11y/webkit/accessible/abc". One without a path leaves a
        // trailing slash, which isn't a valid object path, so the next line skips it.
        const std::string path = std::string(kPageRootsPath) + "/" + ((*child)->path ?: "");
        if (g_variant_is_object_path(path.c_str())) found.push_back(path);
      }
    }
  }
  // A process without roots has no entry, never an empty list; processesListed() and
  // onNameOwnerChanged() use an entry's presence to decide whether there is anything to withdraw.
  if (found.empty())
    rootsByProcess_.erase(uniqueName);
  else
    rootsByProcess_[uniqueName] = std::move(found);
  publishRoots();
}

// Flattens the map into the child list and announces the difference. The map sorts by unique name
// as text, so a new process can land in the middle and shift later indexes; hence all old children
// are withdrawn and all new ones added. From {A, B} to {A, C} the signals are remove 1 B, remove 0
// A, add 0 A, add 1 C, and only C is told that it is embedded.
void PageAccessibilityBridge::publishRoots() {
  std::vector<std::pair<std::string, std::string>> now;
  for (const auto& [process, paths] : rootsByProcess_)
    for (const std::string& path : paths) now.emplace_back(process, path);
  // Page loads trigger listings again and again; an unchanged result must not make readers rebuild
  // their view of the tree.
  if (now == roots_) return;
  const std::set<std::pair<std::string, std::string>> before(roots_.begin(), roots_.end());
  // Runs from the last to the first, so that each removal leaves the indexes still to be announced
  // valid. The index is signed because it ends at -1.
  for (int index = static_cast<int>(roots_.size()) - 1; index >= 0; --index)
    emitChildChange("remove", index, roots_[index]);
  roots_ = std::move(now);
  for (int index = 0; index < static_cast<int>(roots_.size()); ++index) {
    if (!before.count(roots_[index])) tellEmbedded(roots_[index]);
    emitChildChange("add", index, roots_[index]);
  }
}

// No reply type is demanded and the reply is ignored; a failure is logged by callOnBus() and the
// root stays listed.
void PageAccessibilityBridge::tellEmbedded(const std::pair<std::string, std::string>& root) {
  // The root takes the caller for its parent, so a reader walks up from a page to here.
  callOnBus(
      root.first.c_str(), root.second.c_str(), "org.a11y.atspi.Socket", "Embedded",
      g_variant_new("(s)", kRootPath), nullptr, [](GVariant*) {},
      "Embedding a page's accessible tree");
}

// Broadcasts one ChildrenChanged signal from the root object, with the index and the child's
// reference. A failure is logged and doesn't stop the remaining announcements.
void PageAccessibilityBridge::emitChildChange(const char* change, int index,
                                              const std::pair<std::string, std::string>& root) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  GError* error = nullptr;
  if (!g_dbus_connection_emit_signal(
          bus_.get(), nullptr, kRootPath, "org.a11y.atspi.Event.Object", "ChildrenChanged",
          g_variant_new("(siiv@a{sv})", change, index, 0, reference(root.first, root.second),
                        g_variant_builder_end(&properties)),
          &error)) {
    log_.write("Announcing a page's accessible tree failed: %s", error->message);
    g_error_free(error);
  }
}

// Makes an asynchronous call and hands the reply to "done", or null after logging a failure.
// "done" is always invoked once, except after cancellation, when neither it nor the bridge may be
// touched. Floating parameters are consumed by the call.
void PageAccessibilityBridge::callOnBus(const char* destination, const char* path,
                                        const char* interface, const char* method,
                                        GVariant* parameters, const GVariantType* replyType,
                                        std::function<void(GVariant*)> done, const char* doing) {
  // The session bus serves only for finding the accessibility bus; once bus_ is set, calls go
  // there.
  GDBusConnection* connection = bus_ ? bus_.get() : sessionBus_.get();
  auto* call = new Call{this, std::move(done), doing};
  g_dbus_connection_call(
      connection, destination, path, interface, method, parameters, replyType,
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        GErrorPtr owned(error);
        if (cancelled(error)) return;
        if (!reply) {
          call->bridge->log_.write("%s failed: %s", call->doing, error->message);
          call->done(nullptr);
          return;
        }
        // The reply is lent for the duration of the callback and released right after, so a
        // callback must copy any text it wants to keep.
        call->done(reply);
        g_variant_unref(reply);
      },
      call);
}

GVariant* PageAccessibilityBridge::ownReference() const {
  return reference(g_dbus_connection_get_unique_name(bus_.get()), kRootPath);
}

// Any index is accepted. With two roots, 0 and 1 give their references, while -1 and 2 give the
// null path under this connection's own name.
GVariant* PageAccessibilityBridge::childReference(int index) const {
  if (index < 0 || index >= static_cast<int>(roots_.size()))
    return reference(g_dbus_connection_get_unique_name(bus_.get()), kNullPath);
  return reference(roots_[index].first, roots_[index].second);
}

GVariant* PageAccessibilityBridge::children() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(so)"));
  for (int index = 0; index < static_cast<int>(roots_.size()); ++index)
    g_variant_builder_add_value(&builder, childReference(index));
  return g_variant_builder_end(&builder);
}

// Returns a new value, or null for an unknown name, which onGetProperty() turns into an error.
// Whatever is not the Application interface is treated as Accessible, as only these two are
// registered with this handler.
GVariant* PageAccessibilityBridge::property(const std::string& interface,
                                            const std::string& name) const {
  if (interface == kApplication) {
    if (name == "ToolkitName") return g_variant_new_string("WebKitGTK");
    if (name == "Version")
      return g_variant_new_take_string(g_strdup_printf("%u.%u.%u", webkit_get_major_version(),
                                                       webkit_get_minor_version(),
                                                       webkit_get_micro_version()));
    if (name == "AtspiVersion") return g_variant_new_string("2.1");
    if (name == "Id") return g_variant_new_int32(applicationIdNumber_);
    return nullptr;
  }
  if (name == "Name") return g_variant_new_string(name_.c_str());
  if (name == "Description") return g_variant_new_string("");
  if (name == "Parent")
    return desktop_.first.empty()
               ? reference(g_dbus_connection_get_unique_name(bus_.get()), kNullPath)
               : reference(desktop_.first, desktop_.second);
  if (name == "ChildCount") return g_variant_new_int32(static_cast<int>(roots_.size()));
  if (name == "Locale") return g_variant_new_string(localeName().c_str());
  if (name == "AccessibleId") return g_variant_new_string("");
  return nullptr;
}

// Answers the methods of both interfaces on the root object. Each branch only builds a result, and
// the end of the method replies exactly once, with that result or with an error if none was built.
void PageAccessibilityBridge::onMethodCall(GDBusConnection*, const char*, const char*,
                                           const char* interface, const char* method,
                                           GVariant* parameters, GDBusMethodInvocation* invocation,
                                           gpointer data) {
  auto& bridge = *static_cast<PageAccessibilityBridge*>(data);
  const std::string name = method;
  GVariant* result = nullptr;
  if (std::strcmp(interface, kApplication) == 0) {
    // The requested locale category is not read; the answer is the messages locale in every case.
    if (name == "GetLocale") result = g_variant_new("(s)", localeName().c_str());
  } else if (name == "GetChildAtIndex") {
    int index = 0;
    g_variant_get(parameters, "(i)", &index);
    result = g_variant_new("(@(so))", bridge.childReference(index));
  } else if (name == "GetChildren") {
    result = g_variant_new("(@a(so))", bridge.children());
  } else if (name == "GetIndexInParent") {
    // The position among the registry's applications is not known here.
    result = g_variant_new("(i)", -1);
  } else if (name == "GetRelationSet") {
    result =
        g_variant_new("(@a(ua(so)))", g_variant_new_array(G_VARIANT_TYPE("(ua(so))"), nullptr, 0));
  } else if (name == "GetRole") {
    result = g_variant_new("(u)", kRoleApplication);
  } else if (name == "GetRoleName") {
    result = g_variant_new("(s)", "application");
  } else if (name == "GetLocalizedRoleName") {
    result = g_variant_new("(s)", _("application"));
  } else if (name == "GetState") {
    // The state set travels as two 32-bit words; both zero means that no state is set.
    const guint32 none[2] = {0, 0};
    result = g_variant_new(
        "(@au)", g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, none, 2, sizeof(guint32)));
  } else if (name == "GetAttributes") {
    result = g_variant_new("(@a{ss})", g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0));
  } else if (name == "GetApplication") {
    result = g_variant_new("(@(so))", bridge.ownReference());
  } else if (name == "GetInterfaces") {
    const char* interfaces[] = {kAccessible, kApplication};
    result = g_variant_new("(@as)", g_variant_new_strv(interfaces, 2));
  }
  if (result)
    g_dbus_method_invocation_return_value(invocation, result);
  else
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "No method %s", method);
}

// GDBus requires the error to be set whenever null is returned.
GVariant* PageAccessibilityBridge::onGetProperty(GDBusConnection*, const char*, const char*,
                                                 const char* interface, const char* property,
                                                 GError** error, gpointer data) {
  GVariant* value = static_cast<PageAccessibilityBridge*>(data)->property(interface, property);
  if (!value)
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return value;
}

gboolean PageAccessibilityBridge::onSetProperty(GDBusConnection*, const char*, const char*,
                                                const char* interface, const char* property,
                                                GVariant* value, GError** error, gpointer data) {
  // The registry numbers each application it embeds.
  if (std::strcmp(interface, kApplication) == 0 && std::strcmp(property, "Id") == 0) {
    // GDBus has already checked the value against the type "i" declared in kInterfacesXml, so it
    // can be read as an int32.
    static_cast<PageAccessibilityBridge*>(data)->applicationIdNumber_ = g_variant_get_int32(value);
    return TRUE;
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", property);
  return FALSE;
}

// Follows names coming and going on the bus. The arguments (":1.42", ":1.42", "") mean that this
// connection left, and its roots are withdrawn without a new listing. Another change to a name
// with the page process prefix, such as a new owner, starts a listing.
void PageAccessibilityBridge::onNameOwnerChanged(GDBusConnection*, const char*, const char*,
                                                 const char*, const char*, GVariant* parameters,
                                                 gpointer data) {
  auto& bridge = *static_cast<PageAccessibilityBridge*>(data);
  const char* name = nullptr;
  const char* oldOwner = nullptr;
  const char* newOwner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
  // A page process's connection went: its roots go with it.
  if (*oldOwner && !*newOwner && bridge.rootsByProcess_.erase(oldOwner)) {
    bridge.publishRoots();
    return;
  }
  if (std::string_view(name).rfind(bridge.processNamePrefix_, 0) == 0) bridge.listProcesses();
}

}  // namespace quill
