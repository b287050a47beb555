/*
 * Runs web view tiles against one plain and two https servers and checks the events the host
 * sends: a report of the connection's security, navigation states and navigation errors. Most
 * tests note the size of the event list, act on a tile, then wait for matching events from that
 * index on, so earlier events for the same address are not mistaken for new ones. The usual path
 * is a visit that is refused and reported, an accept for that tile, and then the same address
 * loading to its finish.
 */
#include <string>
#include <variant>

#include "base/channel/navigation_error_codes.h"
#include "base/channel/webview_channel_names.h"
#include "base/channel/webview_events.h"
#include "host_fixture.h"
#include "test_certificates.h"

namespace quill {
namespace {

// Real views against https servers of the test's own with self-signed certificates for
// 127.0.0.1: what the host reports of each page's connection, and what an accepted certificate
// opens.
class ConnectionSecurityTest : public testing::HostTest {
 protected:
  // The https members are already built when this body runs, so their addresses can be used here.
  // All three servers answer "/page" alike, which leaves the connection as the difference between
  // them.
  ConnectionSecurityTest() {
    for (testing::TestHttpServer* each : {&server, &https, &otherHttps}) {
      each->handle("/page", [](SoupServerMessage* m) {
        testing::TestHttpServer::respond(m, 200, "<title>Served</title><p>served</p>");
      });
    }
    // A paused message gets no response, so a load of this address stays provisional.
    server.handle("/never", [](SoupServerMessage* m) { soup_server_message_pause(m); });
  }

  // The next report of the tile's connection for the URL, counting from `from`.
  std::optional<ConnectionSecurityReport> reportFor(const std::string& tileId,
                                                    const std::string& url, std::size_t from) {
    const auto event = waitForEvent(
        [&](const MethodCall& e) {
          return e.method == ConnectionSecurityReport::kEvent &&
                 e.arguments["tileId"] == Value(tileId) && e.arguments["url"] == Value(url);
        },
        from);
    if (!event) return std::nullopt;
    return ConnectionSecurityReport::decode(event->arguments);
  }

  // A tile on a blank page, once its load has ended.
  void openTile(const std::string& tileId, ProfileId profileId = ProfileId()) {
    // Taken before the embed, so that a finish event arriving during that call is still found.
    const std::size_t from = events.size();
    embed(tileId, "about:blank", profileId);
    ASSERT_TRUE(finishedAt(tileId, "about:blank", from));
  }

  // Navigates the tile; a page that loads has finished by then.
  void navigate(const std::string& tileId, const std::string& url) {
    call(webview_method::kNavigate, Value::map({{"tileId", tileId}, {"url", url}}));
  }

  // Navigates the tile and returns the report of its connection; a page that loads has
  // finished by then.
  std::optional<ConnectionSecurityReport> visit(const std::string& tileId, const std::string& url,
                                                bool loads = false) {
    const std::size_t from = events.size();
    navigate(tileId, url);
    // Whichever comes first decides: a report of the connection or a navigation error for the
    // address. A refused certificate therefore has to be reported before its error, or the visit
    // returns nothing.
    const auto outcome = waitForEvent(
        [&](const MethodCall& e) {
          if (e.arguments["tileId"] != Value(tileId)) return false;
          if (e.method == ConnectionSecurityReport::kEvent) return e.arguments["url"] == Value(url);
          return e.method == NavigationError::kEvent && e.arguments["failingUrl"] == Value(url);
        },
        from);
    if (!outcome || outcome->method == NavigationError::kEvent) return std::nullopt;
    // Searches from the same start index, since the finish event may already be in the list by
    // now.
    if (loads && !finishedAt(tileId, url, from)) return std::nullopt;
    return ConnectionSecurityReport::decode(outcome->arguments);
  }

  // Names just the tile, not the certificate: the host must still hold a refused one for that
  // tile, and answers with a MethodFailure otherwise.
  MethodResponse accept(const std::string& tileId) {
    return call(webview_method::kAcceptCertificate, Value::map({{"tileId", tileId}}));
  }

  bool finishedAt(const std::string& tileId, const std::string& url, std::size_t from) {
    return waitForEvent(
               [&](const MethodCall& e) {
                 return e.method == NavigationEvent::kEvent &&
                        e.arguments["tileId"] == Value(tileId) &&
                        e.arguments["url"] == Value(url) && e.arguments["state"] == Value("finish");
               },
               from)
        .has_value();
  }

  // The load failed, and no page of the address committed meanwhile.
  bool refusedAt(const std::string& tileId, const std::string& url, std::size_t from) {
    const auto failure = waitForEvent(
        [&](const MethodCall& e) {
          return e.method == NavigationError::kEvent && e.arguments["tileId"] == Value(tileId) &&
                 e.arguments["failingUrl"] == Value(url);
        },
        from);
    if (!failure) return false;
    // Scans from the start index and not from the failure, so a page that committed before the
    // error also counts as not refused.
    for (std::size_t i = from; i < events.size(); ++i) {
      const MethodCall& e = events[i];
      if (e.method == NavigationEvent::kEvent && e.arguments["tileId"] == Value(tileId) &&
          e.arguments["url"] == Value(url) && e.arguments["state"] == Value("commit"))
        return false;
    }
    return true;
  }

  // Fails the tile's load under way of `url` as the engine does when it hands the page's
  // request the connection it dropped on refusing the certificate: "cancelled", unnamed.
  void failAsDroppedByTheEngine(const std::string& tileId, const std::string& url) {
    // The error stays owned by this function through the emission and is freed after it.
    GError* cancelled =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
    // The "load-failed" signal returns a gboolean, so the emission needs a place to store it,
    // though the value is not used here.
    gboolean handled = FALSE;
    g_signal_emit_by_name(manager->webView(tileId), "load-failed", WEBKIT_LOAD_STARTED, url.c_str(),
                          cancelled, &handled);
    g_error_free(cancelled);
  }

  // A load of the tile's that stays under way.
  void startNeverEndingLoad(const std::string& tileId) {
    const std::size_t from = events.size();
    navigate(tileId, server.url("/never"));
    // Waiting for the provisional state makes sure there is a load under way before a test emits a
    // failure on the tile.
    ASSERT_TRUE(waitForState(tileId, "provisional", from));
  }

  testing::TestHttpServer https{testing::selfSignedCertificate().get()};
  testing::TestHttpServer otherHttps{testing::otherSelfSignedCertificate().get()};
};

TEST_F(ConnectionSecurityTest, EachPageIsReportedPlainOrWithItsRefusedCertificatesFacts) {
  openTile("plain");
  openTile("t");
  const auto plain = visit("plain", server.url("/page"), true);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->security, ConnectionSecurity::notSecure);
  EXPECT_FALSE(plain->certificate);

  // Marks the start for refusedAt below; visit keeps an index of its own that is not visible here.
  const std::size_t from = events.size();
  const auto refused = visit("t", https.url("/page"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->security, ConnectionSecurity::certificateProblem);
  ASSERT_TRUE(refused->certificate);
  EXPECT_EQ(refused->certificate->subject, "CN=127.0.0.1,O=Quill Test Server");
  EXPECT_EQ(refused->certificate->issuer, "CN=127.0.0.1,O=Quill Test Server");
  EXPECT_EQ(refused->certificate->validUntil.substr(0, 4), "2126");
  EXPECT_FALSE(refused->certificate->validFrom.empty());
  EXPECT_EQ(refused->certificate->problems, std::vector<std::string>{"unknownIssuer"});
  EXPECT_TRUE(refusedAt("t", https.url("/page"), from));
}

TEST_F(ConnectionSecurityTest, AnAcceptedCertificateOpensItsHostInItsProfileOnlyAndStaysAProblem) {
  openTile("t");
  openTile("another certificate");
  openTile("other profile", ProfileId(2));
  EXPECT_TRUE(std::holds_alternative<MethodFailure>(accept("t")))
      << "nothing was refused: nothing to accept";
  // The refusal has to be reported first, as it gives the tile a certificate to accept.
  ASSERT_TRUE(visit("t", https.url("/page")));

  std::size_t from = events.size();
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(accept("t")));
  // No navigate call stands between the accept and this wait: accepting is itself what loads the
  // address again.
  const auto accepted = reportFor("t", https.url("/page"), from);
  ASSERT_TRUE(accepted);
  ASSERT_TRUE(finishedAt("t", https.url("/page"), from));
  EXPECT_EQ(evaluate("t", "document.title"), "Served");
  // Accepting lets the page load but does not make the connection count as secure.
  EXPECT_EQ(accepted->security, ConnectionSecurity::certificateProblem);
  ASSERT_TRUE(accepted->certificate);
  EXPECT_EQ(accepted->certificate->subject, "CN=127.0.0.1,O=Quill Test Server");
  EXPECT_TRUE(std::holds_alternative<MethodFailure>(accept("t")))
      << "the acceptance went with the load it was for";

  // Another certificate on the same host, and the same one in another profile, stay refused.
  // (On a loaded machine the engine at times cancels such a load instead of refusing it again:
  // what counts is that it never commits.)
  from = events.size();
  navigate("another certificate", otherHttps.url("/page"));
  EXPECT_TRUE(refusedAt("another certificate", otherHttps.url("/page"), from));
  from = events.size();
  navigate("other profile", https.url("/page"));
  EXPECT_TRUE(refusedAt("other profile", https.url("/page"), from));
}

TEST_F(ConnectionSecurityTest, ResettingAllDataForgetsAnAcceptedCertificate) {
  openTile("t");
  ASSERT_TRUE(visit("t", https.url("/page")));
  std::size_t from = events.size();
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(accept("t")));
  ASSERT_TRUE(finishedAt("t", https.url("/page"), from));

  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(
      call(webview_method::kClearAllWebsiteData,
           Value::map({{"tileId", ""}, {"profileIds", Value::list({"1"})}}))));
  // A new tile in the same default profile: an acceptance that had outlived the reset would let
  // this one load the page too.
  openTile("after");
  from = events.size();
  const auto again = visit("after", https.url("/page"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->security, ConnectionSecurity::certificateProblem);
  // This check tells the two outcomes apart, since an accepted certificate is reported as a
  // certificateProblem as well. Only here must the load fail without a commit.
  EXPECT_TRUE(refusedAt("after", https.url("/page"), from));
}

TEST_F(ConnectionSecurityTest, ALoadTheEngineDroppedUnjudgedStillShowsItsCertificateToAccept) {
  openTile("t");
  startNeverEndingLoad("t");
  std::size_t from = events.size();
  // The tile is really loading "/never"; the emitted failure names the https address, which the
  // view itself has not asked for.
  failAsDroppedByTheEngine("t", https.url("/page"));
  // The certificate in this report was fetched by the host on its own, as the failure it was given
  // carries none.
  const auto refused = reportFor("t", https.url("/page"), from);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->security, ConnectionSecurity::certificateProblem);
  ASSERT_TRUE(refused->certificate);
  EXPECT_EQ(refused->certificate->subject, "CN=127.0.0.1,O=Quill Test Server");
  EXPECT_EQ(refused->certificate->problems, std::vector<std::string>{"unknownIssuer"});
  const auto failure = waitForEvent(
      [&](const MethodCall& e) {
        return e.method == NavigationError::kEvent && e.arguments["tileId"] == Value("t");
      },
      from);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->arguments["failingUrl"], Value(https.url("/page")));
  // The load failed with a bare "cancelled", yet the event names the certificate as the cause once
  // one has been found.
  EXPECT_EQ(failure->arguments["code"], Value(url_error::kCertificateUntrusted));
  EXPECT_EQ(https.requestCount("/page"), 0) << "nothing was asked of the server";

  from = events.size();
  ASSERT_TRUE(std::holds_alternative<MethodSuccess>(accept("t")));
  ASSERT_TRUE(finishedAt("t", https.url("/page"), from));
  EXPECT_EQ(evaluate("t", "document.title"), "Served");
}

TEST_F(ConnectionSecurityTest, ALoadTheEngineDroppedFromAServerGoneSinceFailsAsItCame) {
  openTile("t");
  startNeverEndingLoad("t");
  std::string goneUrl;
  {
    // The inner scope destroys the server, so the address stays well formed while nothing is left
    // to present a certificate.
    testing::TestHttpServer gone{testing::selfSignedCertificate().get()};
    goneUrl = gone.url("/page");
  }
  const std::size_t from = events.size();
  failAsDroppedByTheEngine("t", goneUrl);
  const auto failure = waitForEvent(
      [&](const MethodCall& e) {
        return e.method == NavigationError::kEvent && e.arguments["tileId"] == Value("t");
      },
      from);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->arguments["failingUrl"], Value(goneUrl));
  // With no certificate to be read, the failure is not turned into kCertificateUntrusted as in the
  // test above.
  EXPECT_EQ(failure->arguments["code"], Value(url_error::kDnsLookupFailed));
  // No certificate was found for this load, so the tile has nothing to accept.
  EXPECT_TRUE(std::holds_alternative<MethodFailure>(accept("t")));
}

}  // namespace
}  // namespace quill
