/*
 * Pins the contract of the channel records from three sides. Sample records must survive encoding,
 * the trip through bytes and decoding unchanged; chosen records must encode to exact maps; and
 * values with missing, odd or wrong-kind fields must either read as a stated fallback or be
 * refused with RecordError. The round-trip tests pass lists of records to expectRoundTrips, while
 * the last test runs the table from everyDecoder over a fixed set of awkward values. The tests
 * share helpers but no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/channel/message_codec.h"
#include "base/channel/webview_calls.h"
#include "base/channel/webview_events.h"

namespace quill {
namespace {

// Through real bytes, as the channel carries it.
Value overTheWire(const Value& value) {
  // Decoding record.encode() directly would miss anything the codec itself changes, such as the
  // kind of a number or the text of a string.
  return MessageCodec::decode(MessageCodec::encode(value));
}

// Record needs encode(), a static decode() and operator==. A field that operator== leaves out
// could be lost on the way without failing here. Callers name Record explicitly, because a braced
// list gives the compiler nothing to deduce it from.
template <typename Record>
void expectRoundTrips(const std::vector<Record>& records) {
  for (const Record& record : records) {
    const Value wire = overTheWire(record.encode());
    // EXPECT rather than ASSERT, so one bad record does not hide the next. The wire value is
    // printed because it shows whether the field went missing while encoding or while decoding.
    EXPECT_EQ(Record::decode(wire), record) << wire.toText();
  }
}

// Hides the record's type behind a std::function, so decoders of unrelated records fit in one
// vector and one loop.
struct Decoder {
  // Not owned. The callers pass string literals, which live as long as the program.
  const char* record;
  std::function<void(const Value&)> decode;
};

// The name is passed by hand and is not tied to Record: a mismatch compiles and only shows as a
// misleading failure message.
template <typename Record>
Decoder decoderOf(const char* name) {
  // The decoded record is thrown away on purpose. The caller only learns whether decode returned
  // or threw.
  return {name, [](const Value& arguments) { (void)Record::decode(arguments); }};
}

// Kept by hand: a new record has to be added here, or AnyValueDecodesOrIsRefusedCleanly skips it
// without a word.
std::vector<Decoder> everyDecoder() {
  return {
      decoderOf<NavigationEvent>("NavigationEvent"),
      decoderOf<NavigationError>("NavigationError"),
      decoderOf<FullScreenChange>("FullScreenChange"),
      decoderOf<WebViewFocus>("WebViewFocus"),
      decoderOf<PageScroll>("PageScroll"),
      decoderOf<NewTileRequest>("NewTileRequest"),
      decoderOf<PermissionRequest>("PermissionRequest"),
      decoderOf<PermissionWithdrawal>("PermissionWithdrawal"),
      decoderOf<WebNotificationEvent>("WebNotificationEvent"),
      decoderOf<DownloadEvent>("DownloadEvent"),
      decoderOf<FindResult>("FindResult"),
      decoderOf<ZoomStep>("ZoomStep"),
      decoderOf<PageFullScreenChange>("PageFullScreenChange"),
      decoderOf<PageResponsiveness>("PageResponsiveness"),
      decoderOf<PageDialogWaiting>("PageDialogWaiting"),
      decoderOf<LoginWaiting>("LoginWaiting"),
      decoderOf<TitleChange>("TitleChange"),
      decoderOf<FaviconChange>("FaviconChange"),
      decoderOf<LinkHover>("LinkHover"),
      decoderOf<ConnectionSecurityReport>("ConnectionSecurityReport"),
      decoderOf<LoadProgress>("LoadProgress"),
      decoderOf<AudioState>("AudioState"),
      decoderOf<SetMutedArguments>("SetMutedArguments"),
      decoderOf<SetSpellingLanguagesArguments>("SetSpellingLanguagesArguments"),
      decoderOf<ReaderState>("ReaderState"),
      decoderOf<ReaderAvailability>("ReaderAvailability"),
      decoderOf<ShowReaderArguments>("ShowReaderArguments"),
      decoderOf<TileArguments>("TileArguments"),
      decoderOf<CreateWebViewArguments>("CreateWebViewArguments"),
      decoderOf<SessionStateReply>("SessionStateReply"),
      decoderOf<SleepWebViewReply>("SleepWebViewReply"),
      decoderOf<NavigateArguments>("NavigateArguments"),
      decoderOf<ReloadArguments>("ReloadArguments"),
      decoderOf<SetProfilesArguments>("SetProfilesArguments"),
      decoderOf<FindInPageArguments>("FindInPageArguments"),
      decoderOf<SetZoomArguments>("SetZoomArguments"),
      decoderOf<ClearCredentialsArguments>("ClearCredentialsArguments"),
      decoderOf<ClearAllWebsiteDataArguments>("ClearAllWebsiteDataArguments"),
      decoderOf<ListSavedLoginsArguments>("ListSavedLoginsArguments"),
      decoderOf<DeleteSavedLoginsArguments>("DeleteSavedLoginsArguments"),
      decoderOf<SavedLoginsReply>("SavedLoginsReply"),
      decoderOf<DecideDownloadArguments>("DecideDownloadArguments"),
      decoderOf<CancelDownloadArguments>("CancelDownloadArguments"),
      decoderOf<RetryDownloadArguments>("RetryDownloadArguments"),
      decoderOf<SetLoggingEnabledArguments>("SetLoggingEnabledArguments"),
      decoderOf<AnswerPermissionArguments>("AnswerPermissionArguments"),
      decoderOf<SetNotificationPermissionsArguments>("SetNotificationPermissionsArguments"),
      decoderOf<NotificationClickedArguments>("NotificationClickedArguments"),
      decoderOf<ScriptArguments>("ScriptArguments"),
      decoderOf<SetContentFiltersArguments>("SetContentFiltersArguments"),
      decoderOf<SetBlockingAllowancesArguments>("SetBlockingAllowancesArguments"),
      decoderOf<SavePageArguments>("SavePageArguments"),
      decoderOf<PageSourceReply>("PageSourceReply"),
  };
}

// Used for round trips and for two expected maps further down, so a value changed here must be
// changed in those maps too. The stage is not set: those maps expect the state "started", which
// therefore has to be the default.
DownloadEvent startedDownload() {
  DownloadEvent event;
  event.downloadId = "download-1";
  event.tileId = "t";
  // Travels as the text "2", not as a number; a number in this field would read back as no
  // profile.
  event.profileId = ProfileId(2);
  event.url = "https://a.example/file.zip";
  event.suggestedName = "file.zip";
  event.mimeType = "application/zip";
  // A negative total is written as it stands and not left out: the expected maps carry -1.
  event.totalBytes = -1;
  event.userGesture = true;
  event.pageUrl = "https://a.example/";
  return event;
}

// The samples lean towards values that are easily lost: empty texts, absent optionals, both
// settings of a flag and the ends of the integer range.
TEST(ChannelContract, EveryEventRecordRoundTrips) {
  // An absent status must stay apart from a number, and empty tile and address texts must not be
  // taken for missing ones. The fourth address mixes two-byte and four-byte UTF-8 characters, so a
  // length counted in characters instead of bytes would cut it.
  expectRoundTrips<NavigationEvent>({
      {"t", "https://a.example/", NavigationState::request, std::nullopt},
      {"t", "https://a.example/", NavigationState::response, 404},
      {"", "", NavigationState::nativePing, std::nullopt},
      {"t", "https://ü.example/😀", NavigationState::urlChanged, std::nullopt},
      {"t", "u", NavigationState::start, std::nullopt},
      {"t", "u", NavigationState::provisional, std::nullopt},
      {"t", "u", NavigationState::commit, std::nullopt},
      {"t", "u", NavigationState::finish, std::nullopt},
      {"t", "u", NavigationState::download, std::nullopt},
  });
  // An absent code must not come back as 0. The smallest 64-bit integer fails if the code is
  // narrowed to 32 bits anywhere on the way.
  expectRoundTrips<NavigationError>({
      {"t", "https://a/", "https://b/", "NSURLErrorDomain", -1003, "not found"},
      {"", "", "", "", std::nullopt, ""},
      {"t", "u", "u", "WebProcessTerminated", std::numeric_limits<std::int64_t>::min(), "gone"},
  });
  expectRoundTrips<FullScreenChange>({{true}, {false}});
  expectRoundTrips<WebViewFocus>({{"t"}, {""}});
  expectRoundTrips<PageScroll>({{"t"}});
  // Covers a request with no profile beside ones that have one, including a negative id, whose
  // sign has to survive the conversion to text.
  expectRoundTrips<NewTileRequest>({
      {"t", "https://n.example/", true, ProfileId(3)},
      {"t", "https://n.example/", false, std::nullopt},
      {"t", "u", false, ProfileId(-4)},
  });
  // The largest 64-bit id would be rounded if it ever passed through a double, which holds whole
  // numbers exactly only up to 2^53. An empty permission list is a valid record and is not
  // refused.
  expectRoundTrips<PermissionRequest>({
      {"t", 7, "https://a.example/", {"camera", "microphone"}},
      {"t", std::numeric_limits<std::int64_t>::max(), "", {}},
  });
  expectRoundTrips<PermissionWithdrawal>({{"t", 1}, {"", -1}});
  // The closing event is encoded without its four texts, as the map test shows, so decoding has to
  // fill them in as empty for the records to be equal.
  expectRoundTrips<WebNotificationEvent>({
      {"t", 5, WebNotificationAction::show, "https://a/", "Mail", "One new", "Inbox"},
      {"t", 5, WebNotificationAction::close, "", "", "", ""},
  });
  // The later stages set only a few fields. Those left alone must come back at their defaults, or
  // the comparison fails.
  DownloadEvent progress;
  progress.downloadId = "d";
  progress.stage = DownloadStage::progress;
  progress.receivedBytes = 10;
  progress.totalBytes = 100;
  DownloadEvent failed;
  failed.downloadId = "d";
  failed.stage = DownloadStage::failed;
  failed.message = "Disk full";
  DownloadEvent finished;
  finished.stage = DownloadStage::finished;
  // Zero is set explicitly, to show that a count of nothing received comes back equal. The
  // download id is left at its default here.
  finished.receivedBytes = 0;
  DownloadEvent cancelled;
  cancelled.downloadId = "d";
  cancelled.stage = DownloadStage::cancelled;
  // Differs from the plain started download by one flag. That flag is written only when true, so
  // the plain one also checks that a missing key reads as false.
  DownloadEvent savedAs = startedDownload();
  savedAs.askWhereToSave = true;
  expectRoundTrips<DownloadEvent>(
      {startedDownload(), savedAs, progress, failed, finished, cancelled});
  expectRoundTrips<FindResult>({{"t", "query", 3}, {"t", "", 0}});
  // Only single steps round-trip: decoding limits the count to -1 through 1, so a record with 5
  // would come back as 1.
  expectRoundTrips<ZoomStep>({{"t", 1}, {"t", -1}});
  expectRoundTrips<PageFullScreenChange>({{"t", true}, {"t", false}});
  expectRoundTrips<PageResponsiveness>({{"t", true}, {"t", false}});
  expectRoundTrips<PageDialogWaiting>({{"t", true}, {"t", false}});
  expectRoundTrips<LoginWaiting>({{"t", true}, {"t", false}});
  expectRoundTrips<TitleChange>({{"t", "A title"}, {"t", ""}});
  expectRoundTrips<FaviconChange>({{"t", "iVBORw0KGgo="}, {"t", ""}});
  // One byte over the limit turns the icon into the empty text, the same value as a tile without
  // an icon, and does not refuse the whole event. The record skips the byte codec here, and the
  // check does not tell whether encode or decode drops the icon.
  EXPECT_EQ(
      FaviconChange::decode(
          FaviconChange{"t", std::string(FaviconChange::kMaxPngBase64Bytes + 1, 'A')}.encode())
          .pngBase64,
      "")
      << "a larger icon than the host sends is dropped";
  expectRoundTrips<LinkHover>({{"t", "https://x/"}, {"t", ""}});
  // 0.0 and 1.0 are the ends of the range that decoding enforces and must pass unchanged. 0.42 has
  // no exact binary form, yet compares equal because the double is carried bit for bit.
  expectRoundTrips<LoadProgress>({{"t", 0.0, true}, {"t", 0.42, true}, {"t", 1.0, false}});
  expectRoundTrips<ReaderState>({{"t", true, ""}, {"t", false, "No article"}});
  expectRoundTrips<ReaderAvailability>({{"t", true}, {"t", false}});
  expectRoundTrips<AudioState>({{"t", true, false}, {"t", true, true}, {"t", false, false}});
  // A report without a certificate must come back without one, not with empty facts. In the other
  // direction, facts with empty dates or an empty problem list still count as present.
  expectRoundTrips<ConnectionSecurityReport>({
      {"t", "http://a/", ConnectionSecurity::notSecure, std::nullopt},
      {"t", "about:blank", ConnectionSecurity::local, std::nullopt},
      {"t", "https://a/", ConnectionSecurity::secure,
       CertificateFacts{"CN=a", "CN=Root", "2026-01-01T00:00:00Z", "2027-01-01T00:00:00Z", {}}},
      {"t", "https://b/", ConnectionSecurity::certificateProblem,
       CertificateFacts{"CN=b", "CN=b", "", "", {"unknownIssuer", "expired"}}},
  });
}

TEST(ChannelContract, EveryCallRecordRoundTrips) {
  expectRoundTrips<TileArguments>({{"t"}, {""}});
  // The address can be absent or empty, and the two must not be merged: the second record has
  // none, the third has an empty one. A default ProfileId must also survive, since that is what a
  // missing profile reads as.
  expectRoundTrips<CreateWebViewArguments>({
      {"t", "https://a/", ProfileId(3), "", std::nullopt},
      {"t", std::nullopt, ProfileId(), "opaque state", 1.25},
      {"t", "", ProfileId(1), "", std::nullopt},
  });
  expectRoundTrips<SessionStateReply>({{"state"}, {""}});
  // Each reason needs a wire name of its own: if two shared one, the second would decode as the
  // first and fail here.
  expectRoundTrips<SleepWebViewReply>({{WakefulReason::none, "state"},
                                       {WakefulReason::noView, ""},
                                       {WakefulReason::audio, ""},
                                       {WakefulReason::dialog, ""},
                                       {WakefulReason::login, ""},
                                       {WakefulReason::question, ""},
                                       {WakefulReason::formText, ""}});
  expectRoundTrips<NavigateArguments>({{"t", "https://a/"}, {"t", ""}});
  expectRoundTrips<ReloadArguments>({{"t", false}, {"t", true}});
  expectRoundTrips<SetProfilesArguments>(
      {{{{ProfileId(1), "Personal"}, {ProfileId(2), "Work · ü"}}},
       {{{ProfileId(3), "Private", true, ProxyRoute::parse("socks5://127.0.0.1:1080", {"*.lan"})},
         {ProfileId(4), "Direct", false, ProxyRoute::parse("none")},
         {ProfileId(5), "Broken", false, ProxyRoute::parse("ftp://a:1")}}},
       {{}}});
  // The limits 1 and kMostMatches are the smallest and largest that decoding leaves alone;
  // anything outside is pulled to the nearer of them.
  expectRoundTrips<FindInPageArguments>({
      {"t", "needle", FindStep::first, 1000},
      {"t", "needle", FindStep::next, 1},
      {"t", "needle", FindStep::previous, FindInPageArguments::kMostMatches},
  });
  // No zoom is a state of its own and must not turn into 0 or 1.
  expectRoundTrips<SetZoomArguments>({{"t", 1.5}, {"t", std::nullopt}});
  expectRoundTrips<SetMutedArguments>({{"t", true}, {"t", false}});
  expectRoundTrips<SetSpellingLanguagesArguments>({{{}}, {{"en_US", "de_DE"}}});
  // Font sizes have to lie within 10 to 40 to round-trip, because decoding clamps them. 40 checks
  // that the upper end itself is allowed.
  expectRoundTrips<ShowReaderArguments>({{"t", true, 18}, {"t", false, 40}});
  // A host without a port must not come back with port 0, and a record with neither must stay
  // empty rather than gain an empty host.
  expectRoundTrips<ClearCredentialsArguments>(
      {{std::nullopt, std::nullopt}, {"a.example", 8080}, {"a.example", std::nullopt}});
  expectRoundTrips<ClearAllWebsiteDataArguments>({{{ProfileId(1), ProfileId(2)}}, {{}}});
  expectRoundTrips<ListSavedLoginsArguments>({{ProfileId(1)}, {ProfileId(42)}});
  // An absent entry in the first record and an entry whose last text is empty in the third are
  // different requests and must stay so. The bracketed IPv6 address has to pass as plain text.
  expectRoundTrips<DeleteSavedLoginsArguments>(
      {{ProfileId(2), std::nullopt},
       {ProfileId(1), SavedLoginEntry{"form", "https://bank.test:443", "ada"}},
       {ProfileId(3), SavedLoginEntry{"http", "http://[::1]:8080", ""}}});
  // The first and last replies both carry an empty list and differ only in the message, so the
  // message must not depend on there being logins.
  expectRoundTrips<SavedLoginsReply>(
      {{{}, ""},
       {{{"form", "https://bank.test:443", "ada"}, {"http", "http://a:80", "bo"}}, ""},
       {{}, "no Secret Service"}});
  expectRoundTrips<DecideDownloadArguments>({{"d", "/home/u/Downloads/f.zip"}, {"d", ""}});
  expectRoundTrips<CancelDownloadArguments>({{"d"}});
  expectRoundTrips<RetryDownloadArguments>({{"d", "https://a/f", ProfileId(2)}});
  expectRoundTrips<SetLoggingEnabledArguments>({{true}, {false}});
  expectRoundTrips<AnswerPermissionArguments>({{"t", 3, true}, {"t", 4, false}});
  expectRoundTrips<SetNotificationPermissionsArguments>(
      {{ProfileId(2), {"https://a"}, {"https://b", "https://c"}}, {ProfileId(), {}, {}}});
  expectRoundTrips<NotificationClickedArguments>({{"t", 9}});
  expectRoundTrips<ScriptArguments>({{"t", "document.title"}});
  expectRoundTrips<SavePageArguments>({{"t", "/home/u/Downloads/Page.mhtml"}, {"t", ""}});
  expectRoundTrips<PageSourceReply>({{"view-source:https://a/"}, {""}});
  // Names and versions must obey the rule tested below, since a list that breaks it is left out
  // and the record would not compare equal.
  expectRoundTrips<SetContentFiltersArguments>(
      {{{{"easylist", "3f9a", {"/c/easylist-0.json", "/c/easylist-1.json"}}}, {ProfileId(2)}},
       {{}, {}}});
  expectRoundTrips<SetBlockingAllowancesArguments>(
      {{ProfileId(2), {"news.example", "shop.example"}}, {ProfileId(), {}}});
}

TEST(ChannelContract, FilterListsWhoseNamesCouldLeaveTheStoreAreLeftOut) {
  // The first three entries each break one rule: a path in the name, a slash in the version, an
  // empty name. The fourth shows that dots, dashes and underscores are fine in a version. It
  // shares its name with the second, so dropping a bad entry must not take a good one of the same
  // name with it, nor refuse the whole call.
  SetContentFiltersArguments arguments{
      {{"../x", "1", {}}, {"ok", "a/b", {}}, {"", "1", {}}, {"ok", "1.2-b_c", {"/p"}}}, {}};
  EXPECT_EQ(SetContentFiltersArguments::decode(arguments.encode()).lists,
            (std::vector<ContentFilterList>{{"ok", "1.2-b_c", {"/p"}}}));
}

// The maps are those the other end has always read: the same names and keys.
TEST(ChannelContract, RecordsEncodeToTheMapsTheWireCarries) {
  // Keys and values are spelled out here. A key renamed in both encode and decode would still pass
  // every round trip, but it breaks a peer that reads the old name, and this table catches that.
  const struct Case {
    const char* what;
    Value encoded;
    Value expected;
  } cases[] = {
      {"a response", NavigationEvent{"t", "u", NavigationState::response, 200}.encode(),
       Value::map({{"tileId", "t"}, {"url", "u"}, {"state", "response"}, {"status", 200}})},
      {"an error",
       NavigationError{"t", "u", "f", "NSURLErrorDomain", -1001, "Navigation timed out"}.encode(),
       Value::map({{"tileId", "t"},
                   {"url", "u"},
                   {"failingUrl", "f"},
                   {"domain", "NSURLErrorDomain"},
                   {"code", -1001},
                   {"message", "Navigation timed out"}})},
      {"a link in another profile", NewTileRequest{"t", "u", true, ProfileId(2)}.encode(),
       Value::map({{"sourceTileId", "t"}, {"url", "u"}, {"background", true}, {"profileId", "2"}})},
      {"a closed notification",
       WebNotificationEvent{"t", 4, WebNotificationAction::close, "", "", "", ""}.encode(),
       Value::map({{"tileId", "t"}, {"notificationId", 4}, {"event", "close"}})},
      {"a started download", startedDownload().encode(),
       Value::map({{"downloadId", "download-1"},
                   {"state", "started"},
                   {"tileId", "t"},
                   {"profileId", "2"},
                   {"url", "https://a.example/file.zip"},
                   {"suggestedName", "file.zip"},
                   {"mimeType", "application/zip"},
                   {"totalBytes", -1},
                   {"userGesture", true},
                   {"pageUrl", "https://a.example/"}})},
      {"a download the user saves as",
       [] {
         // Built by a lambda called on the spot, since the flag is set after startedDownload
         // returns. The expected map has one key more than the one before it, askWhereToSave,
         // which shows that a false flag is left out rather than written.
         DownloadEvent event = startedDownload();
         event.askWhereToSave = true;
         return event.encode();
       }(),
       Value::map({{"downloadId", "download-1"},
                   {"state", "started"},
                   {"tileId", "t"},
                   {"profileId", "2"},
                   {"url", "https://a.example/file.zip"},
                   {"suggestedName", "file.zip"},
                   {"mimeType", "application/zip"},
                   {"totalBytes", -1},
                   {"userGesture", true},
                   {"askWhereToSave", true},
                   {"pageUrl", "https://a.example/"}})},
      {"a creation", CreateWebViewArguments{"t", "u", ProfileId(3), "s", 1.5}.encode(),
       Value::map({{"tileId", "t"},
                   {"url", "u"},
                   {"profileId", "3"},
                   {"sessionState", "s"},
                   {"zoom", 1.5}})},
      {"the profiles", SetProfilesArguments{{{ProfileId(1), "P"}}}.encode(),
       Value::map({{"tileId", ""},
                   {"profiles", Value::list({Value::map({{"id", "1"}, {"label", "P"}})})}})},
      {"a find", FindInPageArguments{"t", "q", FindStep::previous, 10}.encode(),
       Value::map(
           {{"tileId", "t"}, {"query", "q"}, {"direction", "previous"}, {"maxMatches", 10}})},
  };
  // Details worth keeping when the table grows: profile ids appear as decimal text, the profiles
  // call carries an empty tileId, and a profile with default settings is written with its id and
  // label alone.
  for (const Case& c : cases) EXPECT_EQ(c.encoded, c.expected) << c.what;
}

// Most maps here hold just the field under test, so the other fields also have to do without their
// keys. What a wrong kind reads as is decided field by field, not by one rule for all records.
TEST(ChannelContract, FieldsOfAnotherKindReadAsTheirRecordSays) {
  // The code may come as decimal text and is turned into a number.
  EXPECT_EQ(NavigationError::decode(Value::map({{"code", "-1003"}, {"tileId", 5}})).code, -1003);
  // Text that is no number gives no code, which stays distinguishable from a code of 0.
  EXPECT_EQ(NavigationError::decode(Value::map({{"code", "x"}})).code, std::nullopt);
  // Null counts as an empty record here. NavigationEvent refuses null, because it cannot do
  // without a state.
  EXPECT_EQ(NavigationError::decode(Value()), NavigationError{});
  EXPECT_EQ(WebViewFocus::decode(Value::map({{"tileId", 5}})).tileId, "5");
  // Unlike the error code above, a status given as text is not converted but dropped. The unknown
  // key is ignored, so a peer may add fields.
  EXPECT_EQ(NavigationEvent::decode(
                Value::map({{"state", "finish"}, {"status", "200"}, {"extra", Value::list({})}})),
            (NavigationEvent{"", "", NavigationState::finish, std::nullopt}));

  // This record takes a profile id as a number as well as text, while DownloadEvent and
  // CreateWebViewArguments below accept only text.
  EXPECT_EQ(NewTileRequest::decode(Value::map({{"profileId", 2}})).profileId, ProfileId(2));
  // The whole text has to be a number: "1x" is no id, not profile 1.
  EXPECT_EQ(NewTileRequest::decode(Value::map({{"profileId", "1x"}})).profileId, std::nullopt);
  EXPECT_FALSE(NewTileRequest::decode(Value::map({{"background", "yes"}})).background);

  EXPECT_EQ(FindResult::decode(Value::map({{"matchCount", -3}})).matchCount, 0);
  // 2^40 is 1099511627776, far above the int limit. It must stop at 2147483647; plain narrowing to
  // 32 bits would give 0, which reads as no matches.
  EXPECT_EQ(FindResult::decode(Value::map({{"matchCount", std::int64_t{1} << 40}})).matchCount,
            std::numeric_limits<int>::max());
  EXPECT_EQ(ZoomStep::decode(Value::map({{"steps", 5}})).steps, 1);
  EXPECT_EQ(ZoomStep::decode(Value::map({{"steps", -5}})).steps, -1);
  // A double is another kind than an integer even when it is whole, so 1.0 gives no step at all.
  EXPECT_EQ(ZoomStep::decode(Value::map({{"steps", 1.0}})).steps, 0);
  EXPECT_EQ(LoadProgress::decode(Value::map({{"progress", 7.0}})).progress, 1.0);
  // Sizes out of range move to the nearer end: 900 becomes 40 and 1 becomes 10.
  EXPECT_EQ(ShowReaderArguments::decode(Value::map({{"fontSize", 900}})).fontSize, 40);
  EXPECT_EQ(ShowReaderArguments::decode(Value::map({{"fontSize", 1}})).fontSize, 10);
  // Values below the range and values of the wrong kind both end at 0.0, so progress stays within
  // 0.0 to 1.0 whatever arrives.
  EXPECT_EQ(LoadProgress::decode(Value::map({{"progress", -2}})).progress, 0.0);
  EXPECT_EQ(LoadProgress::decode(Value::map({{"progress", "half"}})).progress, 0.0);

  // One stray element empties the whole permission list. Profile ids further down behave
  // differently: there only the bad elements are skipped.
  EXPECT_TRUE(PermissionRequest::decode(
                  Value::map({{"requestId", 1}, {"permissions", Value::list({"camera", 3})}}))
                  .permissions.empty())
      << "a list with anything but texts asks for nothing";
  // A numeric profile id is dropped, but the event itself is still accepted.
  EXPECT_EQ(DownloadEvent::decode(Value::map({{"state", "started"}, {"profileId", 2}})).profileId,
            std::nullopt);

  // With no usable id the view falls back to the default profile, since this field is not
  // optional.
  EXPECT_EQ(CreateWebViewArguments::decode(Value::map({{"profileId", 2}})).profileId, ProfileId());
  EXPECT_EQ(CreateWebViewArguments::decode(Value::map({{"url", 3}})).url, std::nullopt);
  // A bare text is taken as the state itself, so the reply need not be a map.
  EXPECT_EQ(SessionStateReply::decode(Value("text alone")).sessionState, "text alone");
  EXPECT_EQ(SessionStateReply::decode(Value()).sessionState, "");
  // Only a host that says it let the view go has: anything else keeps the tile awake.
  for (const Value& reply : {Value(), Value("state"), Value::map({{"sessionState", "s"}}),
                             Value::map({{"keptAwakeBy", "sleepy"}, {"sessionState", "s"}})})
    EXPECT_FALSE(SleepWebViewReply::decode(reply).asleep());
  // One map checks two fallbacks: a limit of 0 is raised to 1, and a missing direction means the
  // first match.
  const FindInPageArguments bare = FindInPageArguments::decode(Value::map({{"maxMatches", 0}}));
  EXPECT_EQ(bare.step, FindStep::first);
  EXPECT_EQ(bare.maxMatches, 1);
  // A direction of the wrong kind is treated as missing. An unknown word in its place is refused,
  // as the next test shows.
  EXPECT_EQ(FindInPageArguments::decode(Value::map({{"direction", 3}})).step, FindStep::first);
  EXPECT_EQ(FindInPageArguments::decode(Value::map({{"maxMatches", 1 << 30}})).maxMatches,
            FindInPageArguments::kMostMatches);
  // The text "false" is not a flag and reads as true here, whereas the background flag above reads
  // a text as false. Changing the shared handling of flags would alter one of them.
  EXPECT_TRUE(SetLoggingEnabledArguments::decode(Value::map({{"enabled", "false"}})).enabled);
  // Three entries drop out: one whose id is no number, one without a label and one that is no map.
  // The rest of the list is kept.
  EXPECT_EQ(
      SetProfilesArguments::decode(
          Value::map({{"profiles", Value::list({Value::map({{"id", "x"}, {"label", "X"}}),
                                                Value::map({{"id", "2"}}), Value(3),
                                                Value::map({{"id", "4"}, {"label", "Y"}})})}}))
          .profiles,
      (std::vector<ProfileName>{{ProfileId(4), "Y"}}));
  // The number 2 is skipped just like the text "two", because ids in this list count only as
  // decimal text. What remains is 1 and 3.
  EXPECT_EQ(ClearAllWebsiteDataArguments::decode(
                Value::map({{"profileIds", Value::list({"1", 2, "two", "3"})}}))
                .profileIds,
            (std::vector<ProfileId>{ProfileId(1), ProfileId(3)}));
}

// Covers the fields a record cannot do without, such as a state, an event name, a request id or a
// deciding flag. When one is missing, unknown or of another kind, decoding throws instead of
// choosing a fallback.
TEST(ChannelContract, MapsNoRecordComesFromAreRefused) {
  // Built pair by pair to get a key that is a number. It is declared before the table because one
  // case captures it by reference.
  ValueMap numberKeyed;
  numberKeyed.push_back({Value(1), Value("t")});
  // Each case holds a function, so nothing is decoded while the table is built; the exception
  // arises inside EXPECT_THROW, where it is caught.
  const struct Case {
    const char* what;
    std::function<void()> decode;
  } cases[] = {
      {"an event as a list", [] { NavigationError::decode(Value::list({1})); }},
      {"a navigation without state",
       [] {
         NavigationEvent::decode(Value::map({{"tileId", "t"}}));
       }},
      {"an unknown navigation state",
       [] {
         NavigationEvent::decode(Value::map({{"state", "teleported"}}));
       }},
      {"a state of another kind",
       [] {
         NavigationEvent::decode(Value::map({{"state", 3}}));
       }},
      {"a navigation of null", [] { NavigationEvent::decode(Value()); }},
      {"a full screen flag in words",
       [] {
         // Text is refused for this flag, while NewTileRequest reads a text background flag as
         // false.
         FullScreenChange::decode(Value::map({{"isFullScreen", "yes"}}));
       }},
      {"a focus as a number", [] { WebViewFocus::decode(Value(5)); }},
      {"a link request as text", [] { NewTileRequest::decode(Value("t")); }},
      {"a permission request without id",
       [] {
         PermissionRequest::decode(Value::map({{"tileId", "t"}}));
       }},
      {"a permission request id as text",
       [] {
         // The tile is given and the id even looks like a number, but an id as text is not
         // converted, unlike the code of a NavigationError.
         PermissionRequest::decode(Value::map({{"tileId", "t"}, {"requestId", "1"}}));
       }},
      {"a withdrawal of null", [] { PermissionWithdrawal::decode(Value()); }},
      {"a notification without event",
       [] {
         // The id is present in this case and the next, so the event name alone causes the
         // refusal.
         WebNotificationEvent::decode(Value::map({{"notificationId", 1}}));
       }},
      {"an unknown notification event",
       [] {
         WebNotificationEvent::decode(Value::map({{"notificationId", 1}, {"event", "ring"}}));
       }},
      {"a download without state",
       [] {
         DownloadEvent::decode(Value::map({{"downloadId", "d"}}));
       }},
      {"an unknown download state",
       [] {
         DownloadEvent::decode(Value::map({{"downloadId", "d"}, {"state", "paused"}}));
       }},
      {"an unknown connection security",
       [] {
         ConnectionSecurityReport::decode(Value::map({{"tileId", "t"}, {"security", "green"}}));
       }},
      {"a responsiveness without its flag",
       [] {
         PageResponsiveness::decode(Value::map({{"tileId", "t"}}));
       }},
      {"a responsiveness flag in words",
       [] {
         // The word "no" must not be read as either answer, since the record has no other content
         // than this flag and its tile.
         PageResponsiveness::decode(Value::map({{"tileId", "t"}, {"responsive", "no"}}));
       }},
      {"a waiting dialog without its flag",
       [] {
         PageDialogWaiting::decode(Value::map({{"tileId", "t"}}));
       }},
      {"a waiting login without its flag",
       [] {
         LoginWaiting::decode(Value::map({{"tileId", "t"}}));
       }},
      {"a call without a map", [] { NavigateArguments::decode(Value()); }},
      {"a call with number keys", [&] { TileArguments::decode(Value(numberKeyed)); }},
      {"an unknown find direction",
       [] {
         FindInPageArguments::decode(Value::map({{"direction", "sideways"}}));
       }},
  };
  // The type matters: an exception other than RecordError fails the case just as no exception
  // does.
  for (const Case& c : cases) EXPECT_THROW(c.decode(), RecordError) << c.what;
}

// A peer may send anything: each record either comes out or is refused, and nothing else
// happens.
TEST(ChannelContract, AnyValueDecodesOrIsRefusedCleanly) {
  ValueMap numberKeyed;
  numberKeyed.push_back({Value(7), Value("seven")});
  // A proper text key beside the number key: a decoder that looks up "state" has to get past the
  // first pair without assuming its key is text.
  numberKeyed.push_back({Value("state"), Value("finish")});
  // One map gives wrong kinds or extreme numbers to keys that many different records read. The
  // 64-bit limits test narrowing to smaller integers, and NaN tests conversion from a double,
  // which C++ leaves undefined when the result has no integer value.
  const Value wrongKinds = Value::map({{"tileId", Value::list({1})},
                                       {"state", Value::map({})},
                                       {"requestId", 1.5},
                                       {"permissions", "camera"},
                                       {"profileId", Value::map({{"x", 1}})},
                                       {"profiles", "none"},
                                       {"profileIds", Value::list({Value()})},
                                       {"zoom", "big"},
                                       {"port", std::numeric_limits<std::int64_t>::max()},
                                       {"maxMatches", std::numeric_limits<std::int64_t>::min()},
                                       {"code", std::numeric_limits<double>::quiet_NaN()}});
  const std::vector<Value> inputs = {
      Value(),        Value(false),       Value(-1),
      Value(0.5),     Value("map"),       Value::list({Value::map({})}),
      Value::map({}), Value(numberKeyed), wrongKinds,
  };
  // Every decoder meets all nine inputs, since a value that one record refuses may be a valid, if
  // empty, record of another.
  for (const Decoder& decoder : everyDecoder()) {
    for (const Value& input : inputs) {
      try {
        decoder.decode(input);
      } catch (const RecordError&) {
      } catch (const std::exception& other) {
        // RecordError is an accepted outcome and is swallowed by the handler before this one. Any
        // other standard exception is reported with the record and input that caused it, and the
        // loop goes on to the next pair.
        ADD_FAILURE() << decoder.record << " on " << input.toText() << ": " << other.what();
      }
    }
  }
}

}  // namespace
}  // namespace quill
