/*
 * Turns the records of web view calls and their answers into map values for the channel, and reads
 * them back. An encode builds a map, and in several records leaves out optional fields that are
 * unset. A decode of arguments first runs requireArguments, then reads the fields by the same
 * keys, so a key changed in one direction must change in the other. Answers skip that check and
 * fall back to a fixed result when the peer sent something unusable. Nothing is kept between
 * calls: the only shared data are the constant name tables that give enum values their text on the
 * wire.
 */
#include "base/channel/webview_calls.h"

#include <algorithm>

namespace quill {
namespace {

namespace fields = record_fields;

// Calls are refused unless their arguments are a map with text keys.
const Value& requireArguments(const Value& arguments, std::string_view method) {
  // Must run before a field is read: indexing a Value that is not a map gives null, so without
  // this check a malformed call would look like one whose fields are all absent. The method name
  // is passed on to the check.
  fields::requireStringKeyedMap(arguments, method);
  return arguments;
}

// Used in both directions: nameOf writes these texts and FindInPageArguments::decode looks them
// up. The row count is part of the type, so a new step needs a new row and a higher count, and a
// changed text must change on both sides of the channel.
constexpr fields::NameTable<FindStep, 3> kFindSteps{{
    {FindStep::first, "first"},
    {FindStep::next, "next"},
    {FindStep::previous, "previous"},
}};

// For calls where a missing profile id is no error: they then act on the default-constructed
// ProfileId.
ProfileId profileOrDefault(const Value& arguments) {
  return fields::profileId(arguments, "profileId").value_or(ProfileId());
}

}  // namespace

Value TileArguments::encode() const {
  return Value::map({{"tileId", tileId}});
}

// Several methods share this record, so it has no kMethod and passes a general label to the check
// instead.
TileArguments TileArguments::decode(const Value& arguments) {
  requireArguments(arguments, "tile call");
  return {fields::string(arguments, "tileId")};
}

Value CreateWebViewArguments::encode() const {
  Value arguments = Value::map({{"tileId", tileId}});
  // Unset optionals are left out rather than sent as null, so decode finds no key and gives back
  // nullopt. The profile id, in contrast, is always sent.
  if (url) arguments.set("url", *url);
  arguments.set("profileId", profileId.text());
  if (!sessionState.empty()) arguments.set("sessionState", sessionState);
  if (zoom) arguments.set("zoom", *zoom);
  return arguments;
}

CreateWebViewArguments CreateWebViewArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  // Fills the struct by position, as most decodes here do. Reordering members of the same type in
  // the header would still compile but would swap their values, so keep both orders in step.
  return {fields::string(arguments, "tileId"), fields::optionalString(arguments, "url"),
          profileOrDefault(arguments), fields::string(arguments, "sessionState"),
          fields::number(arguments, "zoom")};
}

Value SessionStateReply::encode() const {
  return Value::map({{"sessionState", sessionState}});
}

SessionStateReply SessionStateReply::decode(const Value& reply) {
  // Both accepted shapes end in one reference: the entry of a map, or the reply itself. A missing
  // key gives null, so the isString test below covers that case too: a map holding the number 5
  // under the key and a reply of plain null both end as an empty state.
  const Value& state = reply.isMap() ? reply["sessionState"] : reply;
  return {state.isString() ? state.asString() : std::string()};
}

namespace {
// SleepWebViewReply writes and reads its reason through this table. "noView" is also what decode
// falls back to, so a caller cannot tell a host that sent it from an answer that could not be
// read.
constexpr fields::NameTable<WakefulReason, 7> kWakefulReasons{
    {{WakefulReason::none, "none"},
     {WakefulReason::noView, "noView"},
     {WakefulReason::audio, "audio"},
     {WakefulReason::dialog, "dialog"},
     {WakefulReason::login, "login"},
     {WakefulReason::question, "question"},
     {WakefulReason::formText, "formText"}}};
}  // namespace

Value SleepWebViewReply::encode() const {
  return Value::map({{"keptAwakeBy", std::string(fields::nameIn(kWakefulReasons, keptAwakeBy))},
                     {"sessionState", sessionState}});
}

SleepWebViewReply SleepWebViewReply::decode(const Value& reply) {
  // The reason is spelled out because a default-made record would hold WakefulReason::none, which
  // asleep() takes to mean that the view is gone.
  if (!reply.isMap()) return {WakefulReason::noView, {}};
  const Value& reason = reply["keptAwakeBy"];
  if (!reason.isString()) return {WakefulReason::noView, {}};
  // Turns the text back into its enum value by a linear search. "audio" returns
  // WakefulReason::audio with the state from the reply; a text that matches no row, such as
  // "busy", leaves the loop and ends as noView with an empty state.
  for (const auto& [value, name] : kWakefulReasons)
    if (reason.asString() == name) return {value, fields::string(reply, "sessionState")};
  return {WakefulReason::noView, {}};
}

Value NavigateArguments::encode() const {
  return Value::map({{"tileId", tileId}, {"url", url}});
}

NavigateArguments NavigateArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::string(arguments, "tileId"), fields::string(arguments, "url")};
}

Value ReloadArguments::encode() const {
  Value arguments = Value::map({{"tileId", tileId}});
  // Sent only when true, since an absent key already stands for the default of false.
  if (bypassCache) arguments.set("bypassCache", true);
  return arguments;
}

ReloadArguments ReloadArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::string(arguments, "tileId"), fields::isTrue(arguments, "bypassCache")};
}

Value SetProfilesArguments::encode() const {
  ValueList list;
  for (const ProfileName& profile : profiles) {
    Value entry = Value::map({{"id", profile.id.text()}, {"label", profile.label}});
    if (profile.isPrivate) entry.set("private", true);
    // A refused route sends its reason in place of a proxy setting, so the two keys never appear
    // together in an entry made here. A route that is not refused and has no setting sends
    // neither.
    if (profile.route.kind == ProxyRoute::Kind::refused) {
      entry.set("proxyRefused", profile.route.reason);
    } else if (const std::optional<std::string> proxy = profile.route.setting()) {
      entry.set("proxy", *proxy);
    }
    // Stands outside the choice above, so the hosts to bypass go along with a refused route as
    // well.
    if (!profile.route.ignoreHosts.empty())
      entry.set("proxyIgnoreHosts", fields::stringList(profile.route.ignoreHosts));
    list.push_back(std::move(entry));
  }
  return Value::map({{"tileId", ""}, {"profiles", std::move(list)}});
}

SetProfilesArguments SetProfilesArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  SetProfilesArguments decoded;
  const Value& list = arguments["profiles"];
  // A missing or mistyped list gives a record without profiles, not an error. Below, an unusable
  // entry is likewise skipped on its own and the other profiles are still read.
  if (!list.isList()) return decoded;
  for (const Value& profile : list.asList()) {
    if (!profile.isStringKeyedMap()) continue;
    const std::optional<ProfileId> id = fields::profileId(profile, "id");
    const std::optional<std::string> label = fields::optionalString(profile, "label");
    if (!id || !label) continue;
    ProfileName name{*id, *label, fields::isTrue(profile, "private")};
    // The route is built from the setting's text and the host list, not copied field by field, so
    // ProxyRoute::parse judges it again on this side.
    name.route = ProxyRoute::parse(fields::optionalString(profile, "proxy"),
                                   fields::strings(profile, "proxyIgnoreHosts"));
    // Has to come after the parse, which assigns the whole route and would wipe the refusal. With
    // "proxyRefused" present, the kind becomes refused whatever the parse found, the uri is
    // emptied so that no address stays in a refused route, and the sender's reason replaces the
    // parsed one.
    if (const std::optional<std::string> reason = fields::optionalString(profile, "proxyRefused")) {
      name.route.kind = ProxyRoute::Kind::refused;
      name.route.uri.clear();
      name.route.reason = *reason;
    }
    decoded.profiles.push_back(std::move(name));
  }
  return decoded;
}

std::string_view nameOf(FindStep step) {
  return fields::nameIn(kFindSteps, step);
}

// The count is sent as it stands; only decode brings it into range. A maxMatches of 0 leaves here
// as 0 and is read as 1.
Value FindInPageArguments::encode() const {
  return Value::map({{"tileId", tileId},
                     {"query", query},
                     {"direction", nameOf(step)},
                     {"maxMatches", static_cast<std::int64_t>(maxMatches)}});
}

FindInPageArguments FindInPageArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  // Names only the first two members, so step and maxMatches start at their defaults, first and
  // 1000, and keep them when the call does not carry the fields.
  FindInPageArguments decoded{fields::string(arguments, "tileId"),
                              fields::string(arguments, "query")};
  // No direction (or one of another kind): a new query.
  if (arguments["direction"].isString())
    decoded.step = fields::namedIn(kFindSteps, arguments, "direction", kMethod);
  // Clamped as a 64-bit number before the cast to int, because casting first could lose the high
  // bits: 4294967296 would become 0 and then 1, while this order gives 100000.
  if (const std::optional<std::int64_t> most = fields::integer(arguments, "maxMatches"))
    decoded.maxMatches = static_cast<int>(std::clamp<std::int64_t>(*most, 1, kMostMatches));
  return decoded;
}

Value SetZoomArguments::encode() const {
  Value arguments = Value::map({{"tileId", tileId}});
  if (zoom) arguments.set("zoom", *zoom);
  return arguments;
}

SetZoomArguments SetZoomArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::string(arguments, "tileId"), fields::number(arguments, "zoom")};
}

Value SetMutedArguments::encode() const {
  // Sent even when false, unlike bypassCache in a reload, because decode refuses a call without
  // this field.
  return Value::map({{"tileId", tileId}, {"muted", muted}});
}

SetMutedArguments SetMutedArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::string(arguments, "tileId"),
          fields::requiredBoolean(arguments, "muted", kMethod)};
}

Value SetSpellingLanguagesArguments::encode() const {
  return Value::map({{"languages", fields::stringList(languages)}});
}

SetSpellingLanguagesArguments SetSpellingLanguagesArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::strings(arguments, "languages")};
}

Value ShowReaderArguments::encode() const {
  return Value::map(
      {{"tileId", tileId}, {"dark", dark}, {"fontSize", static_cast<std::int64_t>(fontSize)}});
}

ShowReaderArguments ShowReaderArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  // The fallback repeats the default of the fontSize member, so change both together. It is
  // applied before the clamp: a missing size gives 18, 4 gives 10 and 72 gives 40.
  const std::int64_t size = fields::integer(arguments, "fontSize").value_or(18);
  return {fields::string(arguments, "tileId"), fields::boolean(arguments, "dark", false, kMethod),
          static_cast<int>(std::clamp<std::int64_t>(size, kSmallestFont, kLargestFont))};
}

Value ClearCredentialsArguments::encode() const {
  Value arguments = Value::map({{"tileId", ""}});
  // Host and port are tested separately, so either can be sent without the other.
  if (host) arguments.set("host", *host);
  if (port) arguments.set("port", *port);
  return arguments;
}

ClearCredentialsArguments ClearCredentialsArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  const std::optional<std::int64_t> port = fields::integer(arguments, "port");
  return {fields::optionalString(arguments, "host"),
          port ? std::optional(static_cast<int>(*port)) : std::nullopt};
}

Value ClearAllWebsiteDataArguments::encode() const {
  ValueList ids;
  for (const ProfileId& id : profileIds) ids.emplace_back(id.text());
  return Value::map({{"tileId", ""}, {"profileIds", std::move(ids)}});
}

ClearAllWebsiteDataArguments ClearAllWebsiteDataArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  ClearAllWebsiteDataArguments decoded;
  // Ids travel as text. One that ProfileId::fromText cannot read is dropped by itself, so the
  // record may hold fewer ids than the call listed.
  for (const std::string& text : fields::strings(arguments, "profileIds")) {
    if (const std::optional<ProfileId> id = ProfileId::fromText(text))
      decoded.profileIds.push_back(*id);
  }
  return decoded;
}

namespace {

// The one map form of a saved login, used for the entry to delete and for the entries of an
// answer. entryOf reads the same three keys back.
Value entryValue(const SavedLoginEntry& entry) {
  return Value::map({{"kind", entry.kind}, {"origin", entry.origin}, {"user", entry.user}});
}

// Does not check the shape of the value itself; both callers test isMap first.
SavedLoginEntry entryOf(const Value& value) {
  return {fields::string(value, "kind"), fields::string(value, "origin"),
          fields::string(value, "user")};
}

}  // namespace

Value ListSavedLoginsArguments::encode() const {
  return Value::map({{"tileId", ""}, {"profileId", profileId.text()}});
}

ListSavedLoginsArguments ListSavedLoginsArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::profileId(arguments, "profileId").value_or(ProfileId())};
}

Value DeleteSavedLoginsArguments::encode() const {
  Value encoded = Value::map({{"tileId", ""}, {"profileId", profileId.text()}});
  // The key has to be there whenever a single login is meant, since its absence stands for all
  // logins of the profile.
  if (only) encoded.set("only", entryValue(*only));
  return encoded;
}

DeleteSavedLoginsArguments DeleteSavedLoginsArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  DeleteSavedLoginsArguments decoded{
      fields::profileId(arguments, "profileId").value_or(ProfileId()), std::nullopt};
  if (const Value& only = arguments["only"]; only.isMap()) decoded.only = entryOf(only);
  return decoded;
}

Value SavedLoginsReply::encode() const {
  ValueList list;
  for (const SavedLoginEntry& entry : logins) list.push_back(entryValue(entry));
  return Value::map({{"logins", std::move(list)}, {"error", error}});
}

SavedLoginsReply SavedLoginsReply::decode(const Value& reply) {
  // Fills in an error text so that the caller can tell this case from a keyring that answered with
  // an empty list.
  if (!reply.isMap()) return {{}, "the host keeps no saved logins"};
  SavedLoginsReply decoded{{}, fields::string(reply, "error")};
  // The error was read first and stays even if the list is missing or of another kind. Entries
  // that are not maps are skipped, the rest keep their order.
  if (const Value& list = reply["logins"]; list.isList()) {
    for (const Value& entry : list.asList()) {
      if (entry.isMap()) decoded.logins.push_back(entryOf(entry));
    }
  }
  return decoded;
}

Value DecideDownloadArguments::encode() const {
  return Value::map({{"tileId", ""}, {"downloadId", downloadId}, {"destination", destination}});
}

DecideDownloadArguments DecideDownloadArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::string(arguments, "downloadId"), fields::string(arguments, "destination")};
}

Value CancelDownloadArguments::encode() const {
  return Value::map({{"tileId", ""}, {"downloadId", downloadId}});
}

CancelDownloadArguments CancelDownloadArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::string(arguments, "downloadId")};
}

Value RetryDownloadArguments::encode() const {
  return Value::map(
      {{"tileId", ""}, {"downloadId", downloadId}, {"url", url}, {"profileId", profileId.text()}});
}

RetryDownloadArguments RetryDownloadArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::string(arguments, "downloadId"), fields::string(arguments, "url"),
          profileOrDefault(arguments)};
}

Value SetLoggingEnabledArguments::encode() const {
  return Value::map({{"enabled", enabled}});
}

SetLoggingEnabledArguments SetLoggingEnabledArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  // Indexing gives null for a missing key, so a missing value and one of another kind take the
  // same path below. The integer 0 is not a boolean either, and so turns logging on.
  const Value& enabled = arguments["enabled"];
  return {enabled.isBool() ? enabled.asBool() : true};
}

Value AnswerPermissionArguments::encode() const {
  Value arguments = Value::map({{"tileId", tileId}});
  // An unset id is left out, so the receiver sees that there is no request to answer. The answer
  // itself is always sent, also when it is a refusal.
  if (requestId) arguments.set("requestId", *requestId);
  arguments.set("allow", allow);
  return arguments;
}

AnswerPermissionArguments AnswerPermissionArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::string(arguments, "tileId"), fields::integer(arguments, "requestId"),
          fields::isTrue(arguments, "allow")};
}

Value SetNotificationPermissionsArguments::encode() const {
  return Value::map({{"tileId", ""},
                     {"profileId", profileId.text()},
                     {"allowed", fields::stringList(allowed)},
                     {"denied", fields::stringList(denied)}});
}

SetNotificationPermissionsArguments SetNotificationPermissionsArguments::decode(
    const Value& arguments) {
  requireArguments(arguments, kMethod);
  // Both lists have the same type and are matched to the members by position: swapping them would
  // compile and turn allowed sites into denied ones.
  return {profileOrDefault(arguments), fields::strings(arguments, "allowed"),
          fields::strings(arguments, "denied")};
}

Value NotificationClickedArguments::encode() const {
  Value arguments = Value::map({{"tileId", tileId}});
  if (notificationId) arguments.set("notificationId", *notificationId);
  return arguments;
}

NotificationClickedArguments NotificationClickedArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::string(arguments, "tileId"), fields::integer(arguments, "notificationId")};
}

Value SavePageArguments::encode() const {
  return Value::map({{"tileId", tileId}, {"path", path}});
}

SavePageArguments SavePageArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {fields::string(arguments, "tileId"), fields::string(arguments, "path")};
}

Value PageSourceReply::encode() const {
  return Value::map({{"url", url}});
}

PageSourceReply PageSourceReply::decode(const Value& reply) {
  // Only a map counts here, unlike in SessionStateReply, where the bare text is accepted too. A
  // missing url or one of another kind gives an empty string.
  return {reply.isMap() ? reply.stringOr("url") : std::string()};
}

Value ScriptArguments::encode() const {
  return Value::map({{"tileId", tileId}, {"script", script}});
}

ScriptArguments ScriptArguments::decode(const Value& arguments) {
  // A general label again, because more than one method sends this record.
  requireArguments(arguments, "script call");
  return {fields::string(arguments, "tileId"), fields::string(arguments, "script")};
}

namespace {

// Accepts 1 to 128 bytes of the listed ASCII characters. The ranges are written out so that the
// result does not depend on the locale, and the bytes of non-ASCII UTF-8 text match none of them.
// "ads_1.0" passes; "ads/1" fails at the slash.
bool isStoreName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

}  // namespace

// Keys and versions are sent unchecked; the name rule is applied in decode, so a list with a bad
// name is dropped by the receiver without an error.
Value SetContentFiltersArguments::encode() const {
  ValueList encodedLists;
  for (const ContentFilterList& list : lists) {
    encodedLists.push_back(Value::map({{"key", list.key},
                                       {"version", list.version},
                                       {"partFiles", fields::stringList(list.partFiles)}}));
  }
  ValueList without;
  for (ProfileId profileId : profilesWithoutBlocking) without.push_back(profileId.text());
  return Value::map({{"tileId", ""},
                     {"lists", std::move(encodedLists)},
                     {"profilesWithoutBlocking", std::move(without)}});
}

SetContentFiltersArguments SetContentFiltersArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  SetContentFiltersArguments decoded;
  if (const Value& lists = arguments["lists"]; lists.isList()) {
    for (const Value& list : lists.asList()) {
      if (!list.isStringKeyedMap()) continue;
      ContentFilterList entry{fields::string(list, "key"), fields::string(list, "version"),
                              fields::strings(list, "partFiles")};
      // Both names have to pass, so a list with a good key but an empty version is left out as
      // well. The test comes before the move, which may leave the strings of entry empty.
      if (isStoreName(entry.key) && isStoreName(entry.version))
        decoded.lists.push_back(std::move(entry));
    }
  }
  for (const std::string& text : fields::strings(arguments, "profilesWithoutBlocking")) {
    if (std::optional<ProfileId> profileId = ProfileId::fromText(text))
      decoded.profilesWithoutBlocking.push_back(*profileId);
  }
  return decoded;
}

Value SetBlockingAllowancesArguments::encode() const {
  return Value::map(
      {{"tileId", ""}, {"profileId", profileId.text()}, {"sites", fields::stringList(sites)}});
}

// The sites are taken over as sent: the lower case that the record expects is up to the caller, as
// nothing here converts them.
SetBlockingAllowancesArguments SetBlockingAllowancesArguments::decode(const Value& arguments) {
  requireArguments(arguments, kMethod);
  return {profileOrDefault(arguments), fields::strings(arguments, "sites")};
}

}  // namespace quill
