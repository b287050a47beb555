/*
 * Swaps a tile's page for a second web view that draws the page's article, and swaps it back.
 * show() starts an extraction; its answer arrives later and goes to present(), which builds the
 * view, loads the text of documentOf() into it, hides the page and puts the reader in the same
 * box. leave() undoes this. reader_ doubles as the state: it is set just while a reader exists.
 * Outcomes go out as ReaderState events through report().
 */
#include "host/reader_view.h"

#include <glib/gi18n.h>

#include "base/async/guarded_callback.h"
#include "base/channel/webview_events.h"
#include "base/utils/text.h"
#include "base/utils/text_with.h"

namespace quill {
namespace {

// Only the first load, the article itself: a link clicked in the reader goes nowhere.
gboolean refuseNavigation(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // Loading the article's HTML counts as OTHER, so it passes, while link clicks, form posts and
  // reloads have types of their own and are refused. A new window is refused whatever its type.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER &&
      type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

ReaderView::ReaderView(WebKitWebView* page, std::string tileId, EventSender send)
    : page_(page), tileId_(std::move(tileId)), send_(std::move(send)) {}

// Puts the page back as leave() does, but sends no event. page_ is not owned and is used here, so
// it must outlive a reader that is showing.
ReaderView::~ReaderView() {
  if (reader_) {
    GtkWidget* widget = GTK_WIDGET(reader_.get());
    if (GtkWidget* parent = gtk_widget_get_parent(widget); parent && GTK_IS_BOX(parent))
      gtk_box_remove(GTK_BOX(parent), widget);
    gtk_widget_set_visible(GTK_WIDGET(page_), TRUE);
  }
}

std::string ReaderView::documentOf(const ReaderArticle& article, const ShowReaderArguments& look) {
  const char* background = look.dark ? "#1d2327" : "#fbfaf7";
  const char* text = look.dark ? "#e4e6e7" : "#1f2328";
  const char* link = look.dark ? "#6fc3b8" : "#13776b";
  // The title and byline are plain text and get escaped; the content goes in as HTML and must
  // already be inert. The policy needs 'unsafe-inline' for the style element written here.
  return "<!DOCTYPE html><html><head><meta charset='utf-8'>"
         "<meta http-equiv='Content-Security-Policy' content=\"default-src 'none'; "
         "img-src http: https: data:; style-src 'unsafe-inline'\">"
         "<style>body{margin:0;background:" +
         std::string(background) + ";color:" + text +
         ";font-family:serif;font-size:" + std::to_string(look.fontSize) +
         "px;line-height:1.6}main{max-width:40em;margin:0 auto;padding:2em 1.5em}"
         "h1{font-family:sans-serif;line-height:1.2}a{color:" +
         link +
         "}img,video,figure{max-width:100%;height:auto}.byline{opacity:.7;font-style:italic}"
         "</style><title>" +
         htmlEscaped(article.title) + "</title></head><body><main><h1>" +
         htmlEscaped(article.title) + "</h1>" +
         (article.byline.empty() ? ""
                                 : "<p class='byline'>" + htmlEscaped(article.byline) + "</p>") +
         article.content + "</main></body></html>";
}

void ReaderView::show(const ShowReaderArguments& look) {
  if (reader_) return;
  // `look` is copied because the answer comes after show() has returned. A second show() before
  // then ends the first extraction, so one reader is made, in the later look.
  extraction_.extract(page_, [this, look](ReaderArticle article, std::string error) {
    if (!error.empty()) {
      report(false, textWith(_("The article could not be read: %s"), error));
    } else if (!article.found) {
      report(false, _("This page has no article to read"));
    } else {
      present(article, look);
    }
  });
}

void ReaderView::present(const ReaderArticle& article, const ShowReaderArguments& look) {
  GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(page_));
  if (!parent || !GTK_IS_BOX(parent)) {
    report(false, _("The tile is not on screen"));
    return;
  }
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, FALSE);
  webkit_settings_set_enable_javascript_markup(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  // Related to the page, so that it uses the page's profile and process and nothing else.
  reader_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", page_, "settings", settings, nullptr))));
  g_object_unref(settings);
  g_signal_connect(reader_.get(), "decide-policy", G_CALLBACK(refuseNavigation), nullptr);
  webkit_web_view_set_zoom_level(reader_.get(), webkit_web_view_get_zoom_level(page_));
  // Relative image addresses in the article resolve against the page's own address.
  const char* base = webkit_web_view_get_uri(page_);
  webkit_web_view_load_html(reader_.get(), documentOf(article, look).c_str(), base);
  GtkWidget* widget = GTK_WIDGET(reader_.get());
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_vexpand(widget, TRUE);
  gtk_widget_set_visible(GTK_WIDGET(page_), FALSE);
  gtk_box_append(GTK_BOX(parent), widget);
  report(true, "");
}

void ReaderView::leave() {
  if (!reader_) return;
  GtkWidget* widget = GTK_WIDGET(reader_.get());
  // reader_ still holds a reference while the box lets go of its own, so the widget lives through
  // its removal.
  if (GtkWidget* parent = gtk_widget_get_parent(widget); parent && GTK_IS_BOX(parent))
    gtk_box_remove(GTK_BOX(parent), widget);
  reader_.reset();
  gtk_widget_set_visible(GTK_WIDGET(page_), TRUE);
  report(false, "");
}

// Shown means the reader is up; not shown with an empty problem means it was left, and not shown
// with a problem that it could not open.
void ReaderView::report(bool shown, std::string problem) {
  send_(ReaderState::kEvent, ReaderState{tileId_, shown, std::move(problem)}.encode());
}

}  // namespace quill
