#pragma once

#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async/event_loop.h"
#include "host/host_tile_question.h"
#include "host/login_keyring.h"
#include "host/never_save_logins.h"

namespace quill {

class BrowserWebViewManager;

// Login forms of the tiles' top frames (see login_form_script.h): after a login form is
// submitted to the page's own origin, the tile asks "Save the password for USER on ORIGIN?"
// ("Update" for a changed one; "Never for this site" is remembered per profile and site);
// when a page with a login form loads, the profile's saved logins for exactly that origin are
// offered to the form's world, with a pick list under the user-name field when there are
// several. The submitted password stays in this process until the answer, and is stored only
// in the keyring. Without a working keyring the tile says once that logins cannot be saved.
class FormLoginKeeper {
 public:
  FormLoginKeeper(BrowserWebViewManager& manager, const EventLoop& loop, LoginKeyring* keyring,
                  NeverSaveLogins& neverSave);
  ~FormLoginKeeper();
  FormLoginKeeper(const FormLoginKeeper&) = delete;
  FormLoginKeeper& operator=(const FormLoginKeeper&) = delete;

  // Called for each new tile view, before its first load.
  void watch(WebKitWebView* view);
  void viewDisposed(WebKitWebView* view);
  // Forgets the profiles' saved form logins and their "never" sites (their data was reset).
  void forgetSavedLogins(const std::vector<ProfileId>& profileIds);

  // For tests: the view's open question, and its pick list's user names (empty when none is
  // shown).
  HostTileQuestion* question(WebKitWebView* view) const;
  std::vector<std::string> pickListUsers(WebKitWebView* view) const;
  void choose(WebKitWebView* view, std::size_t index);

 private:
  struct Submitted {
    std::string user;
    std::string password;
    bool toOwnOrigin = false;
  };
  struct Watched;

  static void messageReceived(WebKitUserContentManager* manager, JSCValue* message, gpointer self);
  static void formSubmitted(WebKitWebView* view, WebKitFormSubmissionRequest* request,
                            gpointer self);
  Watched* watched(WebKitWebView* view) const;
  void submissionConfirmed(Watched& watched, Submitted submitted);
  void askToSave(WebKitWebView* view, const SavedLogin& login, const std::string& password,
                 bool update);
  void offerSavedLogins(WebKitWebView* view);
  void showPickList(Watched& watched, double x, double y, double width, double height);
  void sayLoginsCannotBeSaved(WebKitWebView* view, const std::string& reason);
  // "https://bank:443" for the view's current page; nothing for a page of no web origin.
  std::optional<std::string> pageOrigin(WebKitWebView* view) const;

  BrowserWebViewManager& manager_;
  const EventLoop& loop_;
  LoginKeyring* keyring_;
  NeverSaveLogins& neverSave_;
  bool unavailableShown_ = false;
  std::map<WebKitWebView*, std::unique_ptr<Watched>> views_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quill
