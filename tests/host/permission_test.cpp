/*
 * Lets pages ask for notifications, location, camera and microphone, and plays the app's part: it
 * waits for the "permissionRequest" event, answers it by its request id and reads from the page
 * what came of it. Scripts leave their result in a window property, since the browser's answers
 * come through promises and callbacks after the script itself has returned. The length of the
 * event list is taken before a script runs, so that a request raised at once is still found. Other
 * tests cover requests withdrawn by navigation and grants set for a profile ahead of its pages.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "base/channel/webview_calls.h"
#include "host_fixture.h"

namespace quill {
namespace {

using testing::HostTest;
using testing::iterateUntil;
using testing::TestHttpServer;

// Pages that ask for permissions, answered by the test as the app would.
class PermissionTest : public HostTest {
 protected:
  PermissionTest() {
    server.handle("/app", [](SoupServerMessage* m) {
      TestHttpServer::respond(m, 200, "<title>Mail</title><p>app</p>");
    });
  }

  // The scheme, host and port without a path: notification grants are given per origin, while a
  // request carries the page's full address.
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

  void open(const std::string& tileId, ProfileId profileId = ProfileId()) {
    embed(tileId, server.url("/app"), profileId);
    ASSERT_TRUE(waitForState(tileId, "finish"));
  }

  // The next request the host passes on, from the given event on.
  std::optional<MethodCall> nextRequest(const std::string& tileId, std::size_t from) {
    // Nothing is consumed: asking again with the same `from` finds the same request. The result is
    // empty when none comes in time, so check it before answering.
    return waitForEvent(
        [&](const MethodCall& event) {
          return event.method == "permissionRequest" &&
                 event.arguments.stringOr("tileId") == tileId;
        },
        from);
  }

  // Sends the tile and request ids back just as they came, which ties the answer to that one
  // request.
  void answer(const MethodCall& request, bool allow) {
    call("answerPermission", Value::map({{"tileId", request.arguments["tileId"]},
                                         {"requestId", request.arguments["requestId"]},
                                         {"allow", allow}}));
  }

  // Runs a script that ends by setting window.outcome, and waits for it.
  std::string outcomeOf(const std::string& tileId, const std::string& script,
                        const std::function<void(std::size_t from)>& meanwhile = nullptr) {
    const std::size_t from = events.size();
    // The property is set to '' first because String(undefined) is "undefined", which is not empty
    // and would end the wait below at once. The closing 'started' makes the evaluation yield a
    // plain text instead of the script's promise.
    evaluate(tileId, "window.outcome = ''; " + script + "; 'started'");
    // Runs before the polling starts: a page waiting for a permission has no outcome until
    // `meanwhile` has answered.
    if (meanwhile) meanwhile(from);
    std::string outcome;
    iterateUntil([&] {
      outcome = evaluate(tileId, "String(window.outcome)");
      return !outcome.empty();
    });
    return outcome;
  }
};

TEST_F(PermissionTest, TheAppsAnswerReachesThePage) {
  struct Case {
    std::string name;
    std::string script;
    std::vector<std::string> permissions;
    bool allow;
    std::string outcome;  // "" : anything but the denial
  };
  // Code 1 is the geolocation standard's denial. The timeout makes the page report an error if it
  // may ask for its position but none arrives within five seconds.
  const std::string location =
      "navigator.geolocation.getCurrentPosition(() => window.outcome = 'position', "
      "e => window.outcome = 'error ' + e.code, {timeout: 5000})";
  const std::vector<Case> cases = {
      {"notifications allowed",
       "Notification.requestPermission().then(p => window.outcome = p)",
       {"notifications"},
       true,
       "granted"},
      {"notifications denied",
       "Notification.requestPermission().then(p => window.outcome = p)",
       {"notifications"},
       false,
       "denied"},
      {"location denied", location, {"geolocation"}, false, "error 1"},
      // Without a location service the engine reports an error, but not the denial.
      {"location allowed", location, {"geolocation"}, true, ""},
  };
  int tile = 0;
  for (const Case& c : cases) {
    // A new tile for each case, so none reads the page state of the one before. The origin stays
    // the same, so the second notification case also shows that the grant given in the first does
    // not keep the app from being asked again.
    const std::string tileId = "t" + std::to_string(++tile);
    open(tileId);
    std::optional<MethodCall> request;
    const std::string outcome = outcomeOf(tileId, c.script, [&](std::size_t from) {
      request = nextRequest(tileId, from);
      if (request) answer(*request, c.allow);
    });
    ASSERT_TRUE(request) << c.name;
    EXPECT_EQ(request->arguments["url"], Value(server.url("/app"))) << c.name;
    ValueList expected;
    for (const std::string& permission : c.permissions) expected.emplace_back(permission);
    EXPECT_EQ(request->arguments["permissions"], Value(expected)) << c.name;
    // For the allowed location, "position" or any error code but 1 passes. An empty outcome fails
    // too, since it means that the page never heard back.
    if (c.outcome.empty()) {
      EXPECT_NE(outcome, "error 1") << c.name;
      EXPECT_FALSE(outcome.empty()) << c.name;
    } else {
      EXPECT_EQ(outcome, c.outcome) << c.name;
    }
  }
}

TEST_F(PermissionTest, OneRequestWaitsPerTileAndFurtherOnesAreDeniedAtOnce) {
  open("t");
  const std::size_t from = events.size();
  // Stored in window.first because outcomeOf clears and reuses window.outcome for the second
  // request while this one is still waiting.
  evaluate("t", "Notification.requestPermission().then(p => window.first = p); 'asked'");
  const std::optional<MethodCall> first = nextRequest("t", from);
  ASSERT_TRUE(first);
  // No `meanwhile` is passed, so the test answers nothing: the denial must come from the host
  // itself.
  const std::string second =
      outcomeOf("t",
                "navigator.geolocation.getCurrentPosition(() => window.outcome = 'position', "
                "e => window.outcome = 'error ' + e.code)");
  EXPECT_EQ(second, "error 1");
  // Counted after the second outcome is known. A count of one shows that the denied request was
  // never passed on to the app.
  const std::size_t requests = static_cast<std::size_t>(
      std::count_if(events.begin() + static_cast<std::ptrdiff_t>(from), events.end(),
                    [](const MethodCall& event) { return event.method == "permissionRequest"; }));
  EXPECT_EQ(requests, 1u);
  // The refusal of the second request must leave the first one open, so its answer still has to
  // reach the page.
  answer(*first, true);
  EXPECT_TRUE(iterateUntil([&] { return evaluate("t", "String(window.first)") == "granted"; }));
}

TEST_F(PermissionTest, ARequestIsWithdrawnWhenItsPageGoes) {
  open("t");
  const std::size_t from = events.size();
  evaluate("t", "Notification.requestPermission(); 'asked'");
  const std::optional<MethodCall> request = nextRequest("t", from);
  ASSERT_TRUE(request);
  // The changed query string makes this a load of a new document, which ends the page that asked.
  call("navigate", Value::map({{"tileId", "t"}, {"url", server.url("/app?next")}}));
  const auto withdrawn = waitForEvent(
      [&](const MethodCall& event) { return event.method == "permissionWithdrawn"; }, from);
  ASSERT_TRUE(withdrawn);
  EXPECT_EQ(withdrawn->arguments["requestId"], request->arguments["requestId"]);
  // The app's answer to the prompt that just went is still on its way as the test ends: the
  // teardown answers it as unavailable, never through the dispatcher it deletes.
  channel.appEnd().sendEvent(
      AnswerPermissionArguments::kMethod,
      AnswerPermissionArguments{"t", withdrawn->arguments["requestId"].asInt(), false}.encode());
}

TEST_F(PermissionTest, NotificationGrantsReachOnlyTheirProfilesPagesBeforeTheyAsk) {
  // Set before either tile is opened, and for profile 1 only. Both tiles then load the same
  // origin, so any difference between them comes from the profile.
  call("setNotificationPermissions", Value::map({{"tileId", ""},
                                                 {"profileId", "1"},
                                                 {"allowed", Value::list({origin()})},
                                                 {"denied", Value::list({})}}));
  open("work", ProfileId(1));
  open("home", ProfileId(2));
  // Reading this property raises no prompt. "default" means that the user has not decided yet.
  EXPECT_EQ(evaluate("work", "Notification.permission"), "granted");
  EXPECT_EQ(evaluate("home", "Notification.permission"), "default");

  // A granted page's notification reaches the app; its click reaches the page.
  const std::size_t from = events.size();
  // The notification is kept on window so that later scripts can reach the same object, both for
  // its click handler's result and to close it.
  evaluate("work",
           "window.note = new Notification('New mail', {body: 'From Ada'}); "
           "window.note.onclick = () => window.clicked = 'yes'; 'shown'");
  const auto shown = waitForEvent(
      [](const MethodCall& event) {
        return event.method == "webNotification" && event.arguments.stringOr("event") == "show";
      },
      from);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->arguments["tileId"], Value("work"));
  EXPECT_EQ(shown->arguments["title"], Value("New mail"));
  EXPECT_EQ(shown->arguments["body"], Value("From Ada"));
  EXPECT_EQ(shown->arguments["pageTitle"], Value("Mail"));
  EXPECT_EQ(shown->arguments["url"], Value(server.url("/app")));
  // The id from the "show" event leads the click back to the page's own notification object, whose
  // onclick then runs.
  call("notificationClicked",
       Value::map({{"tileId", "work"}, {"notificationId", shown->arguments["notificationId"]}}));
  EXPECT_TRUE(iterateUntil([&] { return evaluate("work", "String(window.clicked)") == "yes"; }));

  // Showing and closing arrive under the same method name, so the wait that follows tells them
  // apart by the "event" argument and can search from the same mark.
  evaluate("work", "window.note.close(); 'closed'");
  EXPECT_TRUE(waitForEvent(
      [](const MethodCall& event) {
        return event.method == "webNotification" && event.arguments.stringOr("event") == "close";
      },
      from));
}

TEST_F(PermissionTest, AllowedCameraAndMicrophoneReachThePageWithoutHanging) {
  open("t");
  // A cursor into the event list, moved on across the polls below so that each request is answered
  // just once.
  std::size_t seen = events.size();
  evaluate("t",
           "window.outcome = ''; navigator.mediaDevices.enumerateDevices().then(list => "
           "navigator.mediaDevices.getUserMedia({video: true, audio: true}).then("
           "s => window.outcome = 'stream', e => window.outcome = 'error ' + e.name), "
           "e => window.outcome = 'list error ' + e.name); 'started'");
  // Every request (the device list, then the devices) is allowed as it comes.
  std::vector<std::string> asked;
  std::string outcome;
  EXPECT_TRUE(iterateUntil([&] {
    for (; seen < events.size(); ++seen) {
      // Copied, not referenced: answering makes a call during which further events may be added to
      // the list.
      const MethodCall event = events[seen];
      if (event.method != "permissionRequest") continue;
      // Joins the names in the order given, so a request for "camera" and "microphone" becomes
      // "camera+microphone".
      std::string names;
      for (const Value& name : event.arguments["permissions"].asList())
        names += (names.empty() ? "" : "+") + name.asString();
      asked.push_back(names);
      answer(event, true);
    }
    outcome = evaluate("t", "String(window.outcome)");
    return !outcome.empty();
  }));
  // Without a camera or microphone the engine reports that none fits (which of its two errors
  // depends on its version), never a hang.
  EXPECT_TRUE(outcome == "stream" || outcome == "error NotFoundError" ||
              outcome == "error OverconstrainedError")
      << outcome;
  // Checks only the requests that did come. Neither kind is required, but a request for the camera
  // or the microphone alone would fail.
  for (const std::string& names : asked)
    EXPECT_TRUE(names == "deviceInfo" || names == "camera+microphone") << names;
}

}  // namespace
}  // namespace quill
