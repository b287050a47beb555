/*
 * Offers saved logins to login forms and asks whether to save those that are submitted. The script
 * added by watch() sends messages from its own script world: a found form leads to a keyring
 * search and an offer, a pick request to a list of user names. A submitted login waits in the
 * view's record until WebKit's own submit signal confirms it, then passes the checks on origin,
 * profile and the never-save list before the user is asked. Keyring answers may arrive later, so
 * their callbacks check alive_ and look the view up again before using either.
 */
#include "host/form_login_keeper.h"

#include <glib/gi18n.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/popover.h>

#include <algorithm>

#include "base/async/guarded_callback.h"
#include "base/utils/json.h"
#include "base/utils/text_with.h"
#include "host/browser_webview_manager.h"
#include "host/credential_key.h"
#include "host/login_form_script.h"

namespace quill {
namespace {

// A value that is not a string counts as empty: the number 5 gives "", not "5". The property value
// and its text are owned here and released on the way out.
std::string stringProperty(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (value && jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw ? raw : "";
    g_free(raw);
  }
  if (value) g_object_unref(value);
  return text;
}

double numberProperty(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  const double number = value && jsc_value_is_number(value) ? jsc_value_to_double(value) : 0;
  if (value) g_object_unref(value);
  return number;
}

// Only a real true counts, not a truthy value such as 1. Without a proper sameOrigin flag a
// submitted login is therefore never saved.
bool boolProperty(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  const bool flag = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  return flag;
}

// The longest user name or password taken from a page, in bytes.
constexpr std::size_t kMaxFieldBytes = 4096;

// Runs in the same world as the injected script, apart from the page's own scripts. No callback is
// given, so the result or an error is dropped.
void runInFormWorld(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      login_form_script::kWorldName, nullptr, nullptr, nullptr,
                                      nullptr);
}

std::string loginText(const SavedLogin& login) {
  // Translators: a user name on a site's address.
  return login.user.empty() ? login.origin : textWith(_("%s on %s"), login.user, login.origin);
}

}  // namespace

// What is kept for one view, from watch() until viewDisposed(). The stored content manager
// identifies the view when a message arrives and lets the handlers be removed without asking the
// view for it.
struct FormLoginKeeper::Watched {
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* contentManager = nullptr;
  gulong messageHandler = 0;
  gulong submitHandler = 0;
  // The login the script reported, waiting for formSubmitted() to confirm it; a newer report
  // replaces it.
  std::optional<Submitted> submitted;
  std::unique_ptr<HostTileQuestion> question;
  // In the order the logins were sent to the script, because choose() passes back an index rather
  // than a name.
  std::vector<std::string> offeredUsers;
  Gtk::Popover* pickList = nullptr;
  std::vector<std::string> pickListUsers;

  // The popover is taken off its parent before it is deleted. Clearing the pointer makes a second
  // call do nothing, as happens when both the click and the closing signal have scheduled one.
  void closePickList() {
    if (!pickList) return;
    pickList->popdown();
    pickList->unparent();
    delete pickList;
    pickList = nullptr;
    pickListUsers.clear();
  }
};

FormLoginKeeper::FormLoginKeeper(BrowserWebViewManager& manager, const EventLoop& loop,
                                 LoginKeyring* keyring, NeverSaveLogins& neverSave)
    : manager_(manager), loop_(loop), keyring_(keyring), neverSave_(neverSave) {
  if (!neverSave_.loadError().empty())
    manager_.log().write("Logins: Reading %s failed: %s", neverSave_.path().c_str(),
                         neverSave_.loadError().c_str());
}

FormLoginKeeper::~FormLoginKeeper() {
  // First, so that from here on pending keyring and timer callbacks see the keeper as gone and
  // leave `this` alone.
  alive_.reset();
  if (manager_.formLogins() == this) manager_.setFormLogins(nullptr);
  while (!views_.empty()) viewDisposed(views_.begin()->first);
}

void FormLoginKeeper::watch(WebKitWebView* view) {
  auto watched = std::make_unique<Watched>();
  watched->view = view;
  watched->contentManager = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(
      watched->contentManager, login_form_script::kHandlerName, login_form_script::kWorldName);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      login_form_script::kSource, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, login_form_script::kWorldName, nullptr, nullptr);
  webkit_user_content_manager_add_script(watched->contentManager, script);
  webkit_user_script_unref(script);
  const std::string signal =
      std::string("script-message-received::") + login_form_script::kHandlerName;
  watched->messageHandler = g_signal_connect(watched->contentManager, signal.c_str(),
                                             G_CALLBACK(&FormLoginKeeper::messageReceived), this);
  watched->submitHandler =
      g_signal_connect(view, "submit-form", G_CALLBACK(&FormLoginKeeper::formSubmitted), this);
  views_[view] = std::move(watched);
}

// Disconnects the handlers watch() connected and drops the view's question and list along with its
// record. A view that was not watched, or was already dropped, is ignored.
void FormLoginKeeper::viewDisposed(WebKitWebView* view) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  Watched& watched = *it->second;
  g_signal_handler_disconnect(watched.contentManager, watched.messageHandler);
  g_signal_handler_disconnect(view, watched.submitHandler);
  webkit_user_content_manager_unregister_script_message_handler(
      watched.contentManager, login_form_script::kHandlerName, login_form_script::kWorldName);
  watched.closePickList();
  views_.erase(it);
}

FormLoginKeeper::Watched* FormLoginKeeper::watched(WebKitWebView* view) const {
  auto it = views_.find(view);
  return it == views_.end() ? nullptr : it->second.get();
}

std::optional<std::string> FormLoginKeeper::pageOrigin(WebKitWebView* view) const {
  const char* uri = webkit_web_view_get_uri(view);
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
  if (!parsed) return std::nullopt;
  const std::string scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  int port = g_uri_get_port(parsed);
  std::optional<std::string> origin;
  if ((scheme == "http" || scheme == "https") && host && *host) {
    if (port < 0) port = scheme == "https" ? 443 : 80;
    origin = CredentialKey::of(scheme, host, port, "", "").origin();
  }
  g_uri_unref(parsed);
  return origin;
}

void FormLoginKeeper::messageReceived(WebKitUserContentManager* contentManager, JSCValue* message,
                                      gpointer data) {
  guardCallback("Taking a login form's message", [&] {
    auto* self = static_cast<FormLoginKeeper*>(data);
    auto found = std::find_if(self->views_.begin(), self->views_.end(), [&](const auto& entry) {
      return entry.second->contentManager == contentManager;
    });
    if (found == self->views_.end() || !jsc_value_is_object(message)) return;
    Watched& watched = *found->second;
    const std::string type = stringProperty(message, "type");
    if (type == "submitted") {
      Submitted submitted{stringProperty(message, "user"), stringProperty(message, "password"),
                          boolProperty(message, "sameOrigin")};
      // An overlong field drops the whole message: 4096 bytes pass, 4097 do not. A shortened
      // password would be saved as a wrong one.
      if (submitted.user.size() > kMaxFieldBytes || submitted.password.size() > kMaxFieldBytes)
        return;
      // Taken when WebKit confirms the form is really being submitted.
      watched.submitted = std::move(submitted);
    } else if (type == "formFound") {
      self->offerSavedLogins(watched.view);
    } else if (type == "pick") {
      self->showPickList(watched, numberProperty(message, "x"), numberProperty(message, "y"),
                         numberProperty(message, "width"), numberProperty(message, "height"));
    }
  });
}

// The request is not kept: WebKit goes on with the submission when its last reference is released,
// whichever way this returns.
void FormLoginKeeper::formSubmitted(WebKitWebView* view, WebKitFormSubmissionRequest* request,
                                    gpointer data) {
  guardCallback("Taking a submitted login form", [&] {
    auto* self = static_cast<FormLoginKeeper*>(data);
    Watched* watched = self->watched(view);
    if (!watched || !watched->submitted) return;
    // Taken out before anything can fail, so one report confirms at most one submission and cannot
    // be matched against a later form.
    Submitted submitted = std::move(*watched->submitted);
    watched->submitted.reset();
    GPtrArray* names = nullptr;
    GPtrArray* values = nullptr;
    if (!webkit_form_submission_request_list_text_fields(request, &names, &values)) return;
    bool hasPassword = false;
    // A form without a user name has nothing to match, so the password alone decides. With user
    // "ann" and password "x1", the fields "ann" and "x1" confirm the login, "ann" alone does not.
    bool hasUser = submitted.user.empty();
    for (guint i = 0; values && i < values->len; ++i) {
      const auto* value = static_cast<const char*>(g_ptr_array_index(values, i));
      if (!value) continue;
      hasPassword = hasPassword || submitted.password == value;
      hasUser = hasUser || submitted.user == value;
    }
    // The form WebKit submits is the one the form's world saw.
    if (hasPassword && hasUser) self->submissionConfirmed(*watched, std::move(submitted));
  });
}

void FormLoginKeeper::submissionConfirmed(Watched& watched, Submitted submitted) {
  const auto origin = pageOrigin(watched.view);
  if (!origin || !submitted.toOwnOrigin || !keyring_) return;
  const ProfileId profileId = manager_.profileIdOf(watched.view);
  // A private profile keeps nothing, its logins included.
  if (manager_.sessions().isPrivate(profileId)) return;
  if (neverSave_.contains(profileId, *origin)) return;
  SavedLogin login{profileId, SavedLogin::kForm, *origin, submitted.user, "", ""};
  keyring_->find(SavedLoginQuery::exactly(login), true,
                 [this, view = watched.view, login, password = std::move(submitted.password),
                  alive = std::weak_ptr(alive_)](LoginKeyring::Result result) {
                   // alive is tested first, since after the keeper's end even the look-up through
                   // `this` is not allowed.
                   if (alive.expired() || !this->watched(view)) return;
                   if (result.error) {
                     sayLoginsCannotBeSaved(view, *result.error);
                     return;
                   }
                   // Nothing is asked when the stored password is the submitted one; a different
                   // one leads to the update question, no stored login to the save question.
                   if (!result.logins.empty() && result.logins.front().password == password) return;
                   askToSave(view, login, password, !result.logins.empty());
                 });
}

void FormLoginKeeper::askToSave(WebKitWebView* view, const SavedLogin& login,
                                const std::string& password, bool update) {
  Watched* watched = this->watched(view);
  if (!watched) return;
  watched->question = std::make_unique<HostTileQuestion>(loop_);
  const std::string message = textWith(
      update ? _("Update the password for %s?") : _("Save the password for %s?"), loginText(login));
  const std::string detail = textWith(_("In profile %s"), manager_.profileLabel(login.profileId));
  auto alive = std::weak_ptr(alive_);
  // The same store call serves saving and updating; `update` changes only the wording. The log
  // gets the origin, not the user name or password.
  auto save = [this, view, login, password, alive] {
    if (alive.expired()) return;
    keyring_->store(
        login, password, [this, view, origin = login.origin, alive](LoginKeyring::Result stored) {
          if (alive.expired()) return;
          if (stored.error) {
            sayLoginsCannotBeSaved(view, *stored.error);
            return;
          }
          manager_.log().write("Logins: Saved a login for %s in the keyring", origin.c_str());
        });
  };
  auto never = [this, login, alive] {
    if (alive.expired()) return;
    try {
      neverSave_.add(login.profileId, login.origin);
    } catch (const std::exception& error) {
      manager_.log().write("Logins: Remembering never to save for %s failed: %s",
                           login.origin.c_str(), error.what());
    }
  };
  watched->question->ask(GTK_WIDGET(view), message, detail,
                         {{_("Never for this site"), never},
                          {_("Not now"), [] {}},
                          {update ? _("Update") : _("Save"), save, true}},
                         [] {});
}

void FormLoginKeeper::sayLoginsCannotBeSaved(WebKitWebView* view, const std::string& reason) {
  manager_.log().write("Logins: The keyring cannot keep logins: %s", reason.c_str());
  Watched* watched = this->watched(view);
  // The log gets each failure, but the user is told once per keeper. The flag is set only when
  // there is a view to show the message on, so a closed one does not use it up.
  if (unavailableShown_ || !watched) return;
  unavailableShown_ = true;
  watched->question = std::make_unique<HostTileQuestion>(loop_);
  watched->question->ask(GTK_WIDGET(view), _("Logins cannot be saved"),
                         _("The desktop's keyring is not available; nothing was stored."),
                         {{_("OK"), [] {}, true}}, [] {});
}

void FormLoginKeeper::offerSavedLogins(WebKitWebView* view) {
  const auto origin = pageOrigin(view);
  if (!origin || !keyring_ || manager_.sessions().isPrivate(manager_.profileIdOf(view))) return;
  SavedLoginQuery query = SavedLoginQuery::ofProfile(manager_.profileIdOf(view));
  query.kind = SavedLogin::kForm;
  query.origin = *origin;
  keyring_->find(
      query, true,
      [this, view, origin = *origin, alive = std::weak_ptr(alive_)](LoginKeyring::Result result) {
        Watched* watched = alive.expired() ? nullptr : this->watched(view);
        // The page may have moved on meanwhile: its successor gets only its own
        // origin's logins.
        if (!watched || result.logins.empty() || pageOrigin(view) != origin) return;
        Json logins = Json::array();
        watched->offeredUsers.clear();
        for (const LoginKeyring::Found& found : result.logins) {
          logins.push_back({{"user", found.login.user}, {"password", found.password}});
          watched->offeredUsers.push_back(found.login.user);
        }
        // dump() quotes and escapes the texts, so a quotation mark in a name or password stays
        // inside its string instead of ending it.
        runInFormWorld(view, "window.__quillOffer(" + logins.dump() + ");");
      });
}

void FormLoginKeeper::showPickList(Watched& watched, double x, double y, double width,
                                   double height) {
  // A page calling focus() in a loop cannot make the list flicker or take the keyboard: it
  // opens for a tile the user is typing in, and once while it is open.
  if (watched.pickList || watched.offeredUsers.size() < 2 ||
      !gtk_widget_has_focus(GTK_WIDGET(watched.view)))
    return;
  const double zoom = webkit_web_view_get_zoom_level(watched.view);
  auto* list = new Gtk::Popover();
  list->set_parent(*Glib::wrap(GTK_WIDGET(watched.view)));
  list->set_autohide(true);
  list->set_has_arrow(false);
  list->set_position(Gtk::PositionType::BOTTOM);
  // The field's page coordinates are scaled by the zoom: an x of 100 at zoom 1.25 is 125. A width
  // of 0.5 would be cut to 0, so 1 is used.
  const Gdk::Rectangle field(static_cast<int>(x * zoom), static_cast<int>(y * zoom),
                             std::max(1, static_cast<int>(width * zoom)),
                             std::max(1, static_cast<int>(height * zoom)));
  list->set_pointing_to(field);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  for (std::size_t i = 0; i < watched.offeredUsers.size(); ++i) {
    auto* button = Gtk::make_managed<Gtk::Button>(watched.offeredUsers[i]);
    button->set_has_frame(false);
    // Carries the index, which stays distinct if two names are alike. It needs no alive check: the
    // button goes with the list, which the keeper's destructor deletes.
    button->signal_clicked().connect([this, view = watched.view, i] { choose(view, i); });
    box->append(*button);
  }
  list->set_child(*box);
  // Closed by a click elsewhere or Escape: gone on a later turn, so that the field's next
  // focus shows it again.
  list->signal_closed().connect([this, view = watched.view, alive = std::weak_ptr(alive_)] {
    Glib::signal_timeout().connect_once(
        [this, view, alive] {
          if (alive.expired()) return;
          if (Watched* open = this->watched(view)) open->closePickList();
        },
        0);
  });
  watched.pickList = list;
  watched.pickListUsers = watched.offeredUsers;
  list->popup();
}

void FormLoginKeeper::choose(WebKitWebView* view, std::size_t index) {
  Watched* watched = this->watched(view);
  if (!watched || index >= watched->offeredUsers.size()) return;
  runInFormWorld(view, "window.__quillChoose(" + std::to_string(index) + ");");
  if (!watched->pickList) return;
  watched->pickList->popdown();
  watched->pickListUsers.clear();
  // Destroyed on a later turn: its own button is still in its signal.
  Glib::signal_timeout().connect_once(
      [this, view, alive = std::weak_ptr(alive_)] {
        if (alive.expired()) return;
        if (Watched* open = this->watched(view)) open->closePickList();
      },
      0);
}

// Clears only the profiles' never-save sites; keyring entries are not touched here. Each profile
// has its own try, so one failure does not keep the others from being cleared.
void FormLoginKeeper::forgetSavedLogins(const std::vector<ProfileId>& profileIds) {
  for (ProfileId profileId : profileIds) {
    try {
      neverSave_.forget(profileId);
    } catch (const std::exception& error) {
      manager_.log().write("Logins: Forgetting the never-save sites failed: %s", error.what());
    }
  }
}

// Null when the held question is no longer asking, even though the record still has it. The keeper
// keeps ownership, and a new question for the view replaces the object.
HostTileQuestion* FormLoginKeeper::question(WebKitWebView* view) const {
  Watched* watched = this->watched(view);
  return watched && watched->question && watched->question->asking() ? watched->question.get()
                                                                     : nullptr;
}

// Empty for an unknown view, while no list is open, and after a choice, which clears the names
// before the list itself is deleted.
std::vector<std::string> FormLoginKeeper::pickListUsers(WebKitWebView* view) const {
  Watched* watched = this->watched(view);
  return watched ? watched->pickListUsers : std::vector<std::string>{};
}

}  // namespace quill
