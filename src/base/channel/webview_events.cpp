/*
 * Turns each of the host's event records into the map sent on the channel, and reads such a map
 * back into its record. An `encode` writes the fields under fixed keys and leaves out an optional
 * that holds nothing. Each `decode` first checks what kind of value it was given, then reads the
 * same keys through the `record_fields` helpers. Enum values travel as names, and one table per
 * enum serves both directions, so writer and reader cannot drift apart. The functions keep no
 * state between calls, so records can be coded in whatever order they come.
 */
#include "base/channel/webview_events.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quill {
namespace {

namespace fields = record_fields;

using fields::NameTable;

// These strings are what goes over the channel under "state", so changing one changes what the
// peer must send. A new enumerator needs a row here and a larger count in the type, since both
// `nameOf` and `NavigationEvent::decode` look it up in this table.
constexpr NameTable<NavigationState, 9> kNavigationStates{{
    {NavigationState::request, "request"},
    {NavigationState::start, "start"},
    {NavigationState::provisional, "provisional"},
    {NavigationState::response, "response"},
    {NavigationState::commit, "commit"},
    {NavigationState::finish, "finish"},
    {NavigationState::urlChanged, "urlChanged"},
    {NavigationState::download, "download"},
    {NavigationState::nativePing, "nativePing"},
}};

// Sent under the key "event", not "action". `WebNotificationEvent::encode` also branches on the
// action to decide which other fields go along.
constexpr NameTable<WebNotificationAction, 2> kNotificationActions{{
    {WebNotificationAction::show, "show"},
    {WebNotificationAction::close, "close"},
}};

// The stage travels under the key "state", the same key a navigation event uses, but with its own
// set of names: "started" here against "start" there.
constexpr NameTable<DownloadStage, 5> kDownloadStages{{
    {DownloadStage::started, "started"},
    {DownloadStage::progress, "progress"},
    {DownloadStage::finished, "finished"},
    {DownloadStage::failed, "failed"},
    {DownloadStage::cancelled, "cancelled"},
}};

// Names for the "security" key of a connection report.
constexpr NameTable<ConnectionSecurity, 4> kConnectionSecurities{{
    {ConnectionSecurity::local, "local"},
    {ConnectionSecurity::notSecure, "notSecure"},
    {ConnectionSecurity::secure, "secure"},
    {ConnectionSecurity::certificateProblem, "certificateProblem"},
}};

// The map of an event whose record needs one: null or another kind is refused.
const Value& requireMap(const Value& arguments, std::string_view record) {
  // The record's name leads the message, as in "navigationEvent: arguments must be a map", so that
  // a refusal can be traced to its event. The explicit `std::string` is needed because a
  // `string_view` cannot be joined to a literal with `+`.
  if (!arguments.isMap()) throw RecordError(std::string(record) + ": arguments must be a map");
  return arguments;
}

// Reads an error code from a number or from decimal text, without ever throwing RecordError
// itself: the integer 404 and the text "404" both give 404, while null gives none. A bad code thus
// costs only the code, and the rest of the error still reaches the app.
std::optional<std::int64_t> codeOf(const Value& arguments) {
  const Value& value = arguments["code"];
  if (value.isInt()) return value.asInt();
  if (value.isNull()) return std::nullopt;
  const std::string text = value.toText();
  std::int64_t code = 0;
  // `from_chars` stops at the first character that is no digit and still reports success, so the
  // end must be compared too: "12abc" yields 12 with `end` at the "a" and is refused. It takes a
  // leading minus but no plus sign or space. Empty text and a number too large for 64 bits set
  // `error`.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return code;
}

// A list of texts only; anything else asks for nothing.
std::vector<std::string> permissionNames(const Value& list) {
  if (!list.isList()) return {};
  std::vector<std::string> names;
  for (const Value& element : list.asList()) {
    // One element of another kind drops the whole list, names already collected included: a text
    // followed by a number gives no names, not one. A request is therefore never shown as asking
    // for less than the page asked for.
    if (!element.isString()) return {};
    names.push_back(element.asString());
  }
  return names;
}

// A profile id as its text, or as a number from a peer that sends one.
std::optional<ProfileId> requestedProfile(const Value& arguments) {
  const Value& value = arguments["profileId"];
  // The number is tried first, since `encode` sends only the text form and the shared reader below
  // handles that. Only new-tile requests go through here; a download's profile is read by
  // `fields::profileId` directly.
  if (value.isInt()) return ProfileId(value.asInt());
  return fields::profileId(arguments, "profileId");
}

}  // namespace

std::string_view nameOf(NavigationState state) {
  return fields::nameIn(kNavigationStates, state);
}
std::string_view nameOf(WebNotificationAction action) {
  return fields::nameIn(kNotificationActions, action);
}
std::string_view nameOf(DownloadStage stage) {
  return fields::nameIn(kDownloadStages, stage);
}

std::string_view nameOf(ConnectionSecurity security) {
  return fields::nameIn(kConnectionSecurities, security);
}

Value NavigationEvent::encode() const {
  Value arguments = Value::map({{"tileId", tileId}, {"url", url}, {"state", nameOf(state)}});
  // No "status" key is sent for a state that has no HTTP status, so the reader gets an empty
  // optional and not a 0.
  if (status) arguments.set("status", *status);
  return arguments;
}

NavigationEvent NavigationEvent::decode(const Value& arguments) {
  requireMap(arguments, kEvent);
  // The values fill the struct by position, so their order must be that of the members in the
  // header. Two texts swapped here would still compile. The same holds for the other decoders that
  // return a braced list.
  return {fields::text(arguments, "tileId"), fields::text(arguments, "url"),
          fields::namedIn(kNavigationStates, arguments, "state", kEvent),
          fields::integer(arguments, "status")};
}

Value NavigationError::encode() const {
  Value arguments = Value::map(
      {{"tileId", tileId}, {"url", url}, {"failingUrl", failingUrl}, {"domain", domain}});
  // Sent as a number, though `codeOf` reads text as well; without a code the key is missing and
  // reads back as none.
  if (code) arguments.set("code", *code);
  arguments.set("message", message);
  return arguments;
}

NavigationError NavigationError::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId"),
          fields::text(arguments, "url"),
          fields::text(arguments, "failingUrl"),
          fields::text(arguments, "domain"),
          codeOf(arguments),
          fields::text(arguments, "message")};
}

// Carries no tile id, because it is about the window; `PageFullScreenChange` is the counterpart
// for one tile's page.
Value FullScreenChange::encode() const {
  return Value::map({{"isFullScreen", isFullScreen}});
}

FullScreenChange FullScreenChange::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::boolean(arguments, "isFullScreen", false, kEvent)};
}

Value WebViewFocus::encode() const {
  return Value::map({{"tileId", tileId}});
}

WebViewFocus WebViewFocus::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId")};
}

Value PageScroll::encode() const {
  return Value::map({{"tileId", tileId}});
}

PageScroll PageScroll::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId")};
}

Value NewTileRequest::encode() const {
  Value arguments =
      Value::map({{"sourceTileId", sourceTileId}, {"url", url}, {"background", background}});
  // A missing key tells the reader to use the source tile's profile, so an unset choice must not
  // be sent as some default id.
  if (profileId) arguments.set("profileId", profileId->text());
  return arguments;
}

NewTileRequest NewTileRequest::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "sourceTileId"), fields::text(arguments, "url"),
          fields::isTrue(arguments, "background"), requestedProfile(arguments)};
}

Value PermissionRequest::encode() const {
  return Value::map({{"tileId", tileId},
                     {"requestId", requestId},
                     {"url", url},
                     {"permissions", fields::stringList(permissions)}});
}

PermissionRequest PermissionRequest::decode(const Value& arguments) {
  requireMap(arguments, kEvent);
  // A request without a usable id is refused, since no answer could be matched to it, whereas a
  // malformed permission list only reads as empty.
  return {fields::string(arguments, "tileId"),
          fields::requiredInteger(arguments, "requestId", kEvent), fields::string(arguments, "url"),
          permissionNames(arguments["permissions"])};
}

Value PermissionWithdrawal::encode() const {
  return Value::map({{"tileId", tileId}, {"requestId", requestId}});
}

PermissionWithdrawal PermissionWithdrawal::decode(const Value& arguments) {
  requireMap(arguments, kEvent);
  // The id must be present: falling back to the member's default of 0 could withdraw a request
  // other than the one meant.
  return {fields::string(arguments, "tileId"),
          fields::requiredInteger(arguments, "requestId", kEvent)};
}

Value WebNotificationEvent::encode() const {
  Value arguments = Value::map(
      {{"tileId", tileId}, {"notificationId", notificationId}, {"event", nameOf(action)}});
  // A closed notification is sent with its three identifying keys only, even if the record's texts
  // are filled. Such a record does not come back equal after `decode`.
  if (action == WebNotificationAction::close) return arguments;
  arguments.set("url", url);
  arguments.set("title", title);
  arguments.set("body", body);
  arguments.set("pageTitle", pageTitle);
  return arguments;
}

// Reads the four texts whatever the action is, so a close event from `encode` simply finds none of
// them. A missing id or an unknown action, by contrast, is refused.
WebNotificationEvent WebNotificationEvent::decode(const Value& arguments) {
  requireMap(arguments, kEvent);
  return {fields::string(arguments, "tileId"),
          fields::requiredInteger(arguments, "notificationId", kEvent),
          fields::namedIn(kNotificationActions, arguments, "event", kEvent),
          fields::string(arguments, "url"),
          fields::string(arguments, "title"),
          fields::string(arguments, "body"),
          fields::string(arguments, "pageTitle")};
}

// The id and the stage are sent in every report; the rest goes only when set, so that a progress
// report stays small.
Value DownloadEvent::encode() const {
  Value arguments = Value::map({{"downloadId", downloadId}, {"state", nameOf(stage)}});
  // An empty text is not sent, which makes empty and missing the same thing to the reader. The
  // lambda writes into `arguments` by reference, so it must be used before the map is returned.
  const auto setText = [&](const char* key, const std::string& text) {
    if (!text.empty()) arguments.set(key, text);
  };
  setText("tileId", tileId);
  if (profileId) arguments.set("profileId", profileId->text());
  setText("url", url);
  setText("suggestedName", suggestedName);
  setText("mimeType", mimeType);
  // These test whether a value is held, not whether it is nonzero: 0 received bytes and a total of
  // -1 are both sent.
  if (receivedBytes) arguments.set("receivedBytes", *receivedBytes);
  if (totalBytes) arguments.set("totalBytes", *totalBytes);
  // A flag is sent only when true; a missing key reads back as false.
  if (userGesture) arguments.set("userGesture", true);
  if (askWhereToSave) arguments.set("askWhereToSave", true);
  setText("pageUrl", pageUrl);
  setText("message", message);
  return arguments;
}

DownloadEvent DownloadEvent::decode(const Value& arguments) {
  requireMap(arguments, kEvent);
  DownloadEvent event;
  event.downloadId = fields::string(arguments, "downloadId");
  event.stage = fields::namedIn(kDownloadStages, arguments, "state", kEvent);
  event.tileId = fields::string(arguments, "tileId");
  event.profileId = fields::profileId(arguments, "profileId");
  event.url = fields::string(arguments, "url");
  event.suggestedName = fields::string(arguments, "suggestedName");
  event.mimeType = fields::string(arguments, "mimeType");
  // Both counts are taken as they come, without a range check. A total of -1 stays -1 and means an
  // unknown size, which differs from no value at all, when the stage did not report one.
  event.totalBytes = fields::integer(arguments, "totalBytes");
  event.receivedBytes = fields::integer(arguments, "receivedBytes");
  event.userGesture = fields::isTrue(arguments, "userGesture");
  event.askWhereToSave = fields::isTrue(arguments, "askWhereToSave");
  event.pageUrl = fields::string(arguments, "pageUrl");
  event.message = fields::string(arguments, "message");
  return event;
}

Value FindResult::encode() const {
  // `Value` holds its integers as 64 bits, so the `int` is widened here and narrowed again in
  // `decode`.
  return Value::map({{"tileId", tileId},
                     {"query", query},
                     {"matchCount", static_cast<std::int64_t>(matchCount)}});
}

FindResult FindResult::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  const std::optional<std::int64_t> count = fields::integer(arguments, "matchCount");
  // The count is clamped while still 64 bits wide, because narrowing first could turn a large
  // count into a wrong or negative one. For example, 3000000000 becomes 2147483647, -5 becomes 0,
  // and a missing count is 0.
  return {
      fields::text(arguments, "tileId"), fields::text(arguments, "query"),
      count ? static_cast<int>(std::clamp<std::int64_t>(*count, 0, std::numeric_limits<int>::max()))
            : 0};
}

Value ZoomStep::encode() const {
  // Sends the steps as they are; the reduction to a single step happens on reading, so a record
  // with 3 steps comes back with 1.
  return Value::map({{"tileId", tileId}, {"steps", static_cast<std::int64_t>(steps)}});
}

ZoomStep ZoomStep::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  const std::int64_t steps = fields::integer(arguments, "steps").value_or(0);
  // Keeps only the direction: 3 gives 1, -120 gives -1, and 0 or a missing value gives 0, which is
  // no zoom.
  return {fields::text(arguments, "tileId"), steps > 0 ? 1 : steps < 0 ? -1 : 0};
}

Value PageFullScreenChange::encode() const {
  return Value::map({{"tileId", tileId}, {"isFullScreen", isFullScreen}});
}

PageFullScreenChange PageFullScreenChange::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId"), fields::isTrue(arguments, "isFullScreen")};
}

Value PageResponsiveness::encode() const {
  return Value::map({{"tileId", tileId}, {"responsive", responsive}});
}

PageResponsiveness PageResponsiveness::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  // Null passes the check above but not this one, as the flag has no fallback. Guessing it could
  // mark a hung page as answering, or the other way round.
  return {fields::text(arguments, "tileId"),
          fields::requiredBoolean(arguments, "responsive", kEvent)};
}

Value PageDialogWaiting::encode() const {
  return Value::map({{"tileId", tileId}, {"waiting", waiting}});
}

PageDialogWaiting PageDialogWaiting::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId"), fields::requiredBoolean(arguments, "waiting", kEvent)};
}

Value LoginWaiting::encode() const {
  return Value::map({{"tileId", tileId}, {"waiting", waiting}});
}

LoginWaiting LoginWaiting::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId"), fields::requiredBoolean(arguments, "waiting", kEvent)};
}

Value TitleChange::encode() const {
  return Value::map({{"tileId", tileId}, {"title", title}});
}

TitleChange TitleChange::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId"), fields::text(arguments, "title")};
}

Value FaviconChange::encode() const {
  return Value::map({{"tileId", tileId}, {"png", pngBase64}});
}

FaviconChange FaviconChange::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  // The icon travels under "png" although the member is named `pngBase64`.
  FaviconChange change{fields::text(arguments, "tileId"), fields::text(arguments, "png")};
  // Too large an icon is dropped whole, as a cut one would no longer be a valid PNG, and then
  // reads like a page without an icon. Exactly 65536 characters still pass, which is about 48 KiB
  // of image. The limit is applied here whatever the sender did; `encode` does not check it.
  if (change.pngBase64.size() > kMaxPngBase64Bytes) change.pngBase64.clear();
  return change;
}

Value LinkHover::encode() const {
  return Value::map({{"tileId", tileId}, {"url", url}});
}

LinkHover LinkHover::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId"), fields::text(arguments, "url")};
}

Value LoadProgress::encode() const {
  return Value::map({{"tileId", tileId}, {"progress", progress}, {"loading", loading}});
}

LoadProgress LoadProgress::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  // A missing progress starts at 0. The bounds then turn 1.7 into 1 and -0.2 into 0, so that
  // whoever draws the progress need not check the range.
  const double progress = fields::number(arguments, "progress").value_or(0.0);
  // NaN compares false both ways and so ends as 0.
  const double bounded = progress >= 0 ? std::min(progress, 1.0) : 0.0;
  return {fields::text(arguments, "tileId"), bounded,
          fields::boolean(arguments, "loading", false, kEvent)};
}

Value AudioState::encode() const {
  return Value::map({{"tileId", tileId}, {"playing", playing}, {"muted", muted}});
}

AudioState AudioState::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId"), fields::boolean(arguments, "playing", false, kEvent),
          fields::boolean(arguments, "muted", false, kEvent)};
}

Value ReaderState::encode() const {
  return Value::map({{"tileId", tileId}, {"shown", shown}, {"problem", problem}});
}

ReaderState ReaderState::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId"), fields::boolean(arguments, "shown", false, kEvent),
          fields::string(arguments, "problem")};
}

Value ReaderAvailability::encode() const {
  return Value::map({{"tileId", tileId}, {"available", available}});
}

ReaderAvailability ReaderAvailability::decode(const Value& arguments) {
  fields::requireNullOrMap(arguments, kEvent);
  return {fields::text(arguments, "tileId"),
          fields::boolean(arguments, "available", false, kEvent)};
}

Value ConnectionSecurityReport::encode() const {
  Value arguments = Value::map({{"tileId", tileId}, {"url", url}, {"security", nameOf(security)}});
  // The certificate is a map nested under its own key, left out entirely when there is none, so
  // the reader can tell no certificate from one with empty fields.
  if (certificate) {
    arguments.set("certificate",
                  Value::map({{"subject", certificate->subject},
                              {"issuer", certificate->issuer},
                              {"validFrom", certificate->validFrom},
                              {"validUntil", certificate->validUntil},
                              {"problems", fields::stringList(certificate->problems)}}));
  }
  return arguments;
}

ConnectionSecurityReport ConnectionSecurityReport::decode(const Value& arguments) {
  requireMap(arguments, kEvent);
  ConnectionSecurityReport report{
      fields::string(arguments, "tileId"), fields::string(arguments, "url"),
      fields::namedIn(kConnectionSecurities, arguments, "security", kEvent), std::nullopt};
  // Anything but a map, a missing key included, leaves the certificate unset and does not refuse
  // the report: the security level is still worth delivering without it. The level itself is
  // required and must be one of the known names.
  if (const Value& certificate = arguments["certificate"]; certificate.isMap()) {
    report.certificate = CertificateFacts{
        fields::string(certificate, "subject"), fields::string(certificate, "issuer"),
        fields::string(certificate, "validFrom"), fields::string(certificate, "validUntil"),
        fields::strings(certificate, "problems")};
  }
  return report;
}

}  // namespace quill
