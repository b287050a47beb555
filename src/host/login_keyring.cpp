/*
 * Stores, finds and removes saved logins in the Secret Service through libsecret, without blocking
 * the caller. Each request puts its callback into a heap Operation and goes through withService,
 * which opens the service once and queues requests until it has. The libsecret callback then takes
 * the Operation back, turns the outcome into a Result and calls finish. Callbacks hold a weak
 * reference to alive_, so an answer that arrives after the keyring has gone is dropped.
 */
#include "host/login_keyring.h"

#include <glib/gi18n.h>
#include <utility>

#include "base/async/guarded_callback.h"
#include "base/utils/text_with.h"

namespace quill {
namespace {

// These names are written into the stored items and are what searches match on: after a change
// here, logins stored earlier are no longer found.
constexpr const char* kProfile = "profile";
constexpr const char* kKind = "kind";
constexpr const char* kOrigin = "origin";
constexpr const char* kUser = "user";
constexpr const char* kRealm = "realm";
constexpr const char* kAuthScheme = "authScheme";

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

// The table frees its names and values with g_free, so only g_malloc'd copies may go in, as put()
// makes them.
Attributes newAttributes() {
  return Attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
}

void put(GHashTable* table, const char* name, const std::string& value) {
  g_hash_table_insert(table, g_strdup(name), g_strdup(value.c_str()));
}

// An unset field is left out and so matches any value, while a field set to "" goes in and must
// match as such. A query from ofProfile gives a table of one entry, the profile, and so covers all
// of that profile's logins.
Attributes attributesOf(const SavedLoginQuery& query) {
  Attributes table = newAttributes();
  put(table.get(), kProfile, query.profileId.text());
  const std::pair<const char*, const std::optional<std::string>*> fields[] = {
      {kKind, &query.kind},   {kOrigin, &query.origin},         {kUser, &query.user},
      {kRealm, &query.realm}, {kAuthScheme, &query.authScheme},
  };
  for (const auto& [name, value] : fields) {
    if (*value) put(table.get(), name, **value);
  }
  return table;
}

// A missing attribute reads as "", the same as one stored empty.
std::string attribute(GHashTable* table, const char* name) {
  const auto* value = static_cast<const char*>(g_hash_table_lookup(table, name));
  return value ? value : "";
}

// Gives nothing for an item whose profile attribute is missing or does not parse and, when
// passwords are wanted, for one whose secret is not loaded. A secret that is not text leaves the
// password empty but keeps the login.
std::optional<LoginKeyring::Found> foundOf(SecretItem* item, bool withPassword) {
  Attributes table(secret_item_get_attributes(item));
  auto profileId = ProfileId::fromText(attribute(table.get(), kProfile));
  if (!profileId) return std::nullopt;
  LoginKeyring::Found found{
      SavedLogin{*profileId, attribute(table.get(), kKind), attribute(table.get(), kOrigin),
                 attribute(table.get(), kUser), attribute(table.get(), kRealm),
                 attribute(table.get(), kAuthScheme)},
      {}};
  if (withPassword) {
    // This returns a reference of our own, given back below.
    SecretValue* value = secret_item_get_secret(item);
    if (!value) return std::nullopt;
    if (const char* text = secret_value_get_text(value)) found.password = text;
    secret_value_unref(value);
  }
  return found;
}

std::string errorText(GError* error) {
  return error ? error->message : "unknown error";
}

}  // namespace

SavedLoginQuery SavedLoginQuery::ofProfile(ProfileId profileId) {
  return {profileId, {}, {}, {}, {}, {}};
}

// Sets every field, empty ones too, so the query does not widen to logins that differ in one of
// them.
SavedLoginQuery SavedLoginQuery::exactly(const SavedLogin& login) {
  return {login.profileId, login.kind, login.origin, login.user, login.realm, login.authScheme};
}

// Static, because libsecret may use the pointer after the starting call has returned. With
// SECRET_SCHEMA_NONE the schema's name is matched along with the attributes, so changing it also
// hides the logins stored under the old one. The entry with the null name ends the list.
const SecretSchema* LoginKeyring::schema() {
  static const SecretSchema schema = {"com.larkspire.quillbrowser.Login",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {kProfile, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {kKind, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {kOrigin, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {kUser, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {kRealm, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {kAuthScheme, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// One call into the Secret Service: what to answer, and whether this keyring still exists.
struct LoginKeyring::Operation {
  Done done;
  std::weak_ptr<bool> alive;
  bool withPasswords = false;

  // Does nothing once the keyring has gone, as whoever asked may have gone with it. It does not
  // free the operation: its callers do.
  void finish(Result result) {
    if (alive.expired()) return;
    guardCallback("Answering a keyring request", [&] { done(std::move(result)); });
  }
};

// Travels through the C callback; the plain pointer may be used only after `alive` is found
// unexpired.
struct LoginKeyring::ServiceOpening {
  LoginKeyring* keyring;
  std::weak_ptr<bool> alive;
};

LoginKeyring::~LoginKeyring() {
  alive_.reset();
}

// Either outcome of the opening is kept, the proxy or the error, and later requests get it at
// once. A request may therefore be answered with an error before store, find or remove returns.
void LoginKeyring::withService(
    std::function<void(SecretService*, std::optional<std::string>)> use) {
  if (service_ || serviceError_) {
    use(service_.get(), serviceError_);
    return;
  }
  waitingForService_.push_back(std::move(use));
  // An opening under way will serve the whole queue, this request included.
  if (opening_) return;
  opening_ = true;
  // A proxy of its own, not libsecret's shared one: that one would stay with a bus that went.
  secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr,
                      &LoginKeyring::serviceOpened, new ServiceOpening{this, alive_});
}

void LoginKeyring::serviceOpened(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ServiceOpening> opening(static_cast<ServiceOpening*>(data));
  GError* error = nullptr;
  SecretService* service = secret_service_open_finish(result, &error);
  GErrorPtr owned(error);
  if (opening->alive.expired()) {
    // The proxy arrived for a keyring that has gone, so nobody else would release it.
    if (service) g_object_unref(service);
    return;
  }
  LoginKeyring* self = opening->keyring;
  self->opening_ = false;
  if (service) {
    self->service_.reset(service);
  } else {
    self->serviceError_ = errorText(error);
  }
  // The queue is emptied before its requests run, so none can run twice or change the list being
  // walked.
  for (auto& use : std::exchange(self->waitingForService_, {}))
    use(self->service_.get(), self->serviceError_);
}

void LoginKeyring::store(const SavedLogin& login, const std::string& password, Done done) {
  // A plain pointer, since std::function needs captures it can copy and a unique_ptr is not. It is
  // deleted here when there is no service; otherwise the libsecret callback takes it over.
  auto* operation = new Operation{std::move(done), alive_};
  withService([login, password, operation](SecretService* service,
                                           std::optional<std::string> error) {
    if (!service) {
      operation->finish({{}, error});
      delete operation;
      return;
    }
    // All six attributes identify the item: storing the same login again replaces its password,
    // while another user or realm makes a new item.
    Attributes table = attributesOf(SavedLoginQuery::exactly(login));
    SecretValue* value = secret_value_new(password.c_str(), -1, "text/plain");
    const std::string label =
        textWith(_("Quill Browser login for %s on %s"), login.user, login.origin);
    secret_service_store(
        service, schema(), table.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Operation> operation(static_cast<Operation*>(data));
          GError* error = nullptr;
          const bool stored = secret_service_store_finish(SECRET_SERVICE(source), result, &error);
          GErrorPtr owned(error);
          operation->finish(
              {{}, stored ? std::nullopt : std::optional<std::string>(errorText(error))});
        },
        operation);
    // The store under way holds its own reference to the value.
    secret_value_unref(value);
  });
}

void LoginKeyring::find(const SavedLoginQuery& query, bool withPasswords, Done done) {
  auto* operation = new Operation{std::move(done), alive_, withPasswords};
  withService([query, operation](SecretService* service, std::optional<std::string> error) {
    if (!service) {
      operation->finish({{}, error});
      delete operation;
      return;
    }
    Attributes table = attributesOf(query);
    // Without SECRET_SEARCH_ALL only one match would come back. Unlocking may prompt the user, and
    // foundOf needs the secrets loaded to return anything when passwords are wanted.
    const auto flags = static_cast<SecretSearchFlags>(
        SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
        (operation->withPasswords ? SECRET_SEARCH_LOAD_SECRETS : SECRET_SEARCH_NONE));
    secret_service_search(
        service, schema(), table.get(), flags, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Operation> operation(static_cast<Operation*>(data));
          GError* error = nullptr;
          GList* items = secret_service_search_finish(SECRET_SERVICE(source), result, &error);
          GErrorPtr owned(error);
          Result answer;
          if (error) answer.error = errorText(error);
          // After an error the list is null, so the answer carries the error and no logins. Items
          // that foundOf turns down are left out without an error.
          for (GList* item = items; item; item = item->next) {
            if (auto found = foundOf(SECRET_ITEM(item->data), operation->withPasswords))
              answer.logins.push_back(std::move(*found));
          }
          g_list_free_full(items, g_object_unref);
          operation->finish(std::move(answer));
        },
        operation);
  });
}

// Removes whatever matches the query, so each unset field widens it: ofProfile clears a whole
// profile, exactly a single login.
void LoginKeyring::remove(const SavedLoginQuery& query, Done done) {
  auto* operation = new Operation{std::move(done), alive_};
  withService([query, operation](SecretService* service, std::optional<std::string> error) {
    if (!service) {
      operation->finish({{}, error});
      delete operation;
      return;
    }
    Attributes table = attributesOf(query);
    secret_service_clear(
        service, schema(), table.get(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Operation> operation(static_cast<Operation*>(data));
          GError* error = nullptr;
          // The returned flag is also false when nothing matched, so the error alone decides:
          // removing a login that is not there counts as success.
          secret_service_clear_finish(SECRET_SERVICE(source), result, &error);
          GErrorPtr owned(error);
          operation->finish(
              {{}, error ? std::optional<std::string>(errorText(error)) : std::nullopt});
        },
        operation);
  });
}

}  // namespace quill
