#include "host/webview_container.h"

#include "host/browser_webview_manager.h"

#include <webkit/webkit.h>

namespace quill {

WebViewContainer::WebViewContainer(BrowserWebViewManager& manager, std::string tileId)
    : Gtk::Box(Gtk::Orientation::VERTICAL), manager_(&manager), tileId_(std::move(tileId)) {
  set_hexpand(true);
  set_vexpand(true);
}

WebViewContainer::~WebViewContainer() {
  if (manager_) manager_->containerDestroyed(this);
}

void WebViewContainer::adopt(GtkWidget* view) {
  GtkWidget* parent = gtk_widget_get_parent(view);
  if (parent == GTK_WIDGET(gobj())) return;
  if (parent && GTK_IS_BOX(parent)) {
    gtk_box_remove(GTK_BOX(parent), view);
  } else if (parent) {
    gtk_widget_unparent(view);
  }
  gtk_widget_set_hexpand(view, TRUE);
  gtk_widget_set_vexpand(view, TRUE);
  gtk_widget_set_visible(view, TRUE);
  gtk_box_append(GTK_BOX(gobj()), view);
  if (!get_focusable()) return;
  // The focus held for the view goes to it.
  if (is_focus()) gtk_widget_grab_focus(view);
  set_focusable(false);
}

void WebViewContainer::release(GtkWidget* view) {
  if (gtk_widget_get_parent(view) == GTK_WIDGET(gobj())) gtk_box_remove(GTK_BOX(gobj()), view);
}

GtkWidget* WebViewContainer::webView() const {
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(gobj())); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (WEBKIT_IS_WEB_VIEW(child)) return child;
  }
  return nullptr;
}

bool WebViewContainer::grab_focus_vfunc() {
  GtkWidget* view = webView();
  if (!view) {
    // Making it here would stall the window for the whole making of the view and its web
    // process; it comes on the next turns instead.
    if (manager_) manager_->hurryWaitingWebView(tileId_);
    set_focusable(true);
    return Gtk::Box::grab_focus_vfunc();
  }
  // The web view is not focusable by its property but takes the focus through its own grab;
  // GTK's search for a focusable descendant would instead focus a helper widget inside it that
  // keeps every key from the page.
  return gtk_widget_grab_focus(view);
}

}  // namespace quill
