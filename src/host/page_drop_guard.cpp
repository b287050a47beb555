#include "host/page_drop_guard.h"

#include <gio/gio.h>

#include "base/async/guarded_callback.h"

namespace quill {
namespace {

constexpr const char* kUriList = "text/uri-list";
constexpr const char* kNetscapeUrl = "_NETSCAPE_URL";

std::string schemeOf(std::string_view link) {
  const char* scheme = g_uri_peek_scheme(std::string(link).c_str());
  return scheme ? scheme : "";
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

// One read of the drop's data in one format. It outlives a guard that goes meanwhile: a
// cancelled read ends without reaching the guard.
struct PageDropGuard::Read {
  PageDropGuard* guard;
  GObjectPtr<GCancellable> cancellable;
  std::string mimeType;

  bool cancelled() const { return g_cancellable_is_cancelled(cancellable.get()); }
};

struct PageDropGuard::Callbacks {
  static PageDropGuard& of(gpointer data) { return *static_cast<PageDropGuard*>(data); }

  static gboolean accept(GtkDropTargetAsync*, GdkDrop* drop, gpointer data) {
    of(data).begin(drop);
    return TRUE;  // every drop is judged when it lands
  }

  // The engine's drop target answers what the drop would do; this one never does.
  static GdkDragAction noAction(GtkDropTargetAsync*, GdkDrop*, double, double, gpointer) {
    return static_cast<GdkDragAction>(0);
  }

  static gboolean dropped(GtkDropTargetAsync*, GdkDrop* drop, double, double, gpointer data) {
    PageDropGuard& guard = of(data);
    if (guard.allowed(drop)) {
      finishAfterEngine(drop);
      return FALSE;  // on to the engine's own drop target
    }
    guard.log_.write("Tile %s: refused a drop that carries an address other than a web page's",
                     guard.tileId_.c_str());
    gdk_drop_finish(drop, static_cast<GdkDragAction>(0));
    return TRUE;
  }

  // The engine finishes a drop with every action the drag offered, which GDK refuses when that
  // is more than one: the drag would never end, and it holds the page it came from. Finished
  // here as a copy once the engine is done with it.
  static void finishAfterEngine(GdkDrop* drop) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* drop = GDK_DROP(data);
          const GdkDragAction actions = gdk_drop_get_actions(drop);
          if (!gdk_drag_action_is_unique(actions))
            gdk_drop_finish(drop, (actions & GDK_ACTION_COPY)   ? GDK_ACTION_COPY
                                  : (actions & GDK_ACTION_MOVE) ? GDK_ACTION_MOVE
                                                                : GDK_ACTION_LINK);
          return G_SOURCE_REMOVE;
        },
        g_object_ref(drop), g_object_unref);
  }

  static void streamRead(GObject* drop, GAsyncResult* result, gpointer data) {
    auto* read = static_cast<Read*>(data);
    GInputStream* stream = gdk_drop_read_finish(GDK_DROP(drop), result, nullptr, nullptr);
    if (read->cancelled() || !stream) {
      if (stream) g_object_unref(stream);
      finish(read, nullptr);
      return;
    }
    GOutputStream* memory = g_memory_output_stream_new_resizable();
    g_output_stream_splice_async(
        memory, stream,
        static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                              G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
        G_PRIORITY_DEFAULT, read->cancellable.get(),
        guardedCallback<"Reading a drop's data", &Callbacks::spliced>, read);
    g_object_unref(stream);
  }

  static void spliced(GObject* memory, GAsyncResult* result, gpointer data) {
    auto* read = static_cast<Read*>(data);
    const gssize size = g_output_stream_splice_finish(G_OUTPUT_STREAM(memory), result, nullptr);
    GBytes* bytes =
        size > 0 ? g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(memory)) : nullptr;
    g_object_unref(memory);
    finish(read, bytes);
    if (bytes) g_bytes_unref(bytes);
  }

  static void finish(Read* read, GBytes* bytes) {
    if (!read->cancelled()) {
      gsize size = 0;
      const auto* text = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : "";
      read->guard->received(read->mimeType, std::string_view(text ? text : "", size));
    }
    delete read;
  }
};

PageDropGuard::PageDropGuard(GtkWidget* view, std::string tileId, const HostLog& log)
    : tileId_(std::move(tileId)), log_(log) {
  GtkDropTargetAsync* target = gtk_drop_target_async_new(
      nullptr, static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  target_.reset(GTK_EVENT_CONTROLLER(target));
  connections_.emplace_back(target, connectGuarded<"Noting a drop on a page", &Callbacks::accept>(
                                        target, "accept", this));
  connections_.emplace_back(
      target, g_signal_connect(target, "drag-enter", G_CALLBACK(Callbacks::noAction), this));
  connections_.emplace_back(
      target, g_signal_connect(target, "drag-motion", G_CALLBACK(Callbacks::noAction), this));
  // A drop it could not judge is refused.
  connections_.emplace_back(
      target,
      connectGuarded<"Judging a drop on a page", &Callbacks::dropped, TRUE>(target, "drop", this));
  // Ahead of the engine's drop target, which takes the drop in the bubble phase.
  gtk_event_controller_set_propagation_phase(target_.get(), GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(view, GTK_EVENT_CONTROLLER(g_object_ref(target)));
}

PageDropGuard::~PageDropGuard() {
  if (reads_) g_cancellable_cancel(reads_.get());
  connections_.clear();
  if (GtkWidget* view = gtk_event_controller_get_widget(target_.get()))
    gtk_widget_remove_controller(view, target_.get());
}

bool PageDropGuard::linkAllowed(std::string_view link, bool fromOutside) {
  const std::string scheme = schemeOf(link);
  return scheme == "http" || scheme == "https" || (fromOutside && scheme == "file");
}

void PageDropGuard::begin(GdkDrop* drop) {
  if (reads_) g_cancellable_cancel(reads_.get());
  reads_.reset(g_cancellable_new());
  drop_ = drop;
  pendingReads_ = 0;
  links_.clear();
  GdkContentFormats* formats = gdk_drop_get_formats(drop);
  for (const char* mimeType : {kUriList, kNetscapeUrl}) {
    if (gdk_content_formats_contain_mime_type(formats, mimeType)) read(mimeType);
  }
}

void PageDropGuard::read(const char* mimeType) {
  ++pendingReads_;
  auto* read =
      new Read{this, GObjectPtr<GCancellable>(G_CANCELLABLE(g_object_ref(reads_.get()))), mimeType};
  const char* mimeTypes[] = {mimeType, nullptr};
  gdk_drop_read_async(drop_, mimeTypes, G_PRIORITY_DEFAULT, reads_.get(),
                      guardedCallback<"Reading a drop's data", &Callbacks::streamRead>, read);
}

void PageDropGuard::received(const std::string& mimeType, std::string_view data) {
  --pendingReads_;
  while (!data.empty()) {
    const auto end = data.find('\n');
    const std::string_view line = trimmed(data.substr(0, end));
    data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    links_.emplace_back(line);
    // The rest of a link's entry is its title.
    if (mimeType == kNetscapeUrl) break;
  }
}

bool PageDropGuard::allowed(GdkDrop* drop) const {
  // Its data still on the way: judged unseen, it is refused.
  if (drop != drop_ || pendingReads_ > 0) return false;
  const bool fromOutside = gdk_drop_get_drag(drop) == nullptr;
  for (const std::string& link : links_) {
    if (!linkAllowed(link, fromOutside)) return false;
  }
  return true;
}

}  // namespace quill
