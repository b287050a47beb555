#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>

#include "base/channel/navigation_error_codes.h"
#include "base/channel/webview_channel_names.h"
#include "base/channel/webview_events.h"
#include "screen_test.h"

namespace quill {
namespace {

constexpr const char* kSecure = "https://bank.example/account";
constexpr const char* kRefused = "https://router.lan/";

// The real screen over the coordinator on virtual time: the mark at the left of the address
// field, its popover, and the answer on a refused certificate's error page.
class ConnectionMarkTest : public testing::ScreenTest {
 protected:
  // The factory is registered before the tile opens, so it is in place when the tile's view asks
  // for its embedded web view.
  ConnectionMarkTest() : ScreenTest(AppConfig()) {
    views.registerFactory(webview_channel::kEmbeddedViewType,
                          [](const EmbeddedViewParameters& parameters) -> Gtk::Widget* {
                            // A managed widget belongs to the container it is put in, so the raw
                            // pointer needs no delete.
                            return Gtk::make_managed<Gtk::Label>("web:" + parameters.tileId);
                          });
    harness->run(harness->app().browserController().openTile(std::string(kSecure)));
    tileId = *harness->app().tileManager().activeTileId();
    // A fatal assertion cannot be used in a constructor: a failure here is recorded and the test
    // body still runs.
    EXPECT_TRUE(until([&] { return screen->tileArea().tileView(tileId) != nullptr; }));
  }

  TileView& view() { return *screen->tileArea().tileView(tileId); }

  // The wait compares only the security, so a report with the same security as the one before
  // would pass at once, perhaps before it was taken in. Callers change the security with each
  // report.
  void report(const ConnectionSecurityReport& report) {
    harness->host.sendEvent(ConnectionSecurityReport::kEvent, report.encode());
    EXPECT_TRUE(until([&] { return view().connectionMark().mark().security == report.security; }));
  }

  int acceptances() const {
    int count = 0;
    // The comparison adds 1 for an acceptance sent for this tile and 0 for any other call.
    for (const auto& call : harness->host.calls())
      count += call.method == webview_method::kAcceptCertificate &&
               call.arguments.stringOr("tileId") == tileId;
    return count;
  }

  std::string tileId;
};

TEST_F(ConnectionMarkTest, TheMarkTellsPlainFromSecureFromACertificateProblemAndListsTheFacts) {
  harness->settle();
  EXPECT_FALSE(view().connectionMark().get_visible()) << "nothing reported yet";
  const CertificateFacts trusted{
      "CN=bank.example", "CN=Trusted Root", "2026-01-01T00:00:00Z", "2028-01-01T00:00:00Z", {}};
  // The first line of the facts is the address's host. Without a certificate the lines from
  // Subject on are left out, and an empty date reads "unknown". The secure case has an empty
  // label, yet its mark must be visible.
  struct Case {
    ConnectionSecurityReport report;
    std::string label;
    std::string facts;
  } cases[] = {
      {{tileId, "http://bank.example/", ConnectionSecurity::notSecure, std::nullopt},
       "Not secure",
       "bank.example\nThe connection is not secure: what you send or see here can be read or "
       "changed on the way.\n"},
      {{tileId, kSecure, ConnectionSecurity::secure, trusted},
       "",
       "bank.example\nThe connection is secure.\nSubject: CN=bank.example\nIssued by: CN=Trusted "
       "Root\nValid from: 2026-01-01T00:00:00Z\nValid until: 2028-01-01T00:00:00Z\n"},
      {{tileId, kRefused, ConnectionSecurity::certificateProblem,
        CertificateFacts{"CN=router.lan", "CN=router.lan", "", "", {"unknownIssuer", "expired"}}},
       "Certificate problem",
       "router.lan\nThe connection is not secure: the site's certificate is not trusted (its "
       "issuer is not trusted; it has expired).\nSubject: CN=router.lan\nIssued by: "
       "CN=router.lan\nValid from: unknown\nValid until: unknown\n"},
  };
  for (const Case& c : cases) {
    report(c.report);
    EXPECT_TRUE(view().connectionMark().get_visible()) << c.label;
    EXPECT_EQ(view().connectionMark().mark().label, c.label);
    EXPECT_EQ(view().connectionMark().factsText(), c.facts);
  }
  // Sent last, when the mark is showing, so this checks that a local page hides it again.
  report({tileId, "about:blank", ConnectionSecurity::local, std::nullopt});
  EXPECT_FALSE(view().connectionMark().get_visible());
}

TEST_F(ConnectionMarkTest, OnlyARefusedCertificatesErrorPageOffersToAcceptItAndOnlyAClickDoes) {
  // Only the code and the message differ between calls, so a change in what the error page offers
  // comes from them.
  const auto fail = [&](std::int64_t code, const std::string& message) {
    harness->host.sendEvent(
        NavigationError::kEvent,
        NavigationError{tileId, kSecure, kRefused, kUrlErrorDomain, code, message}.encode());
    harness->settle();
  };
  // The lookup failure goes first, so the certificate error then has to add its button to an error
  // page that is already up.
  fail(url_error::kDnsLookupFailed, "A server with the specified hostname could not be found.");
  // The reload button proves the error page is there; without this wait the missing acceptance
  // button would prove nothing.
  ASSERT_TRUE(until([&] { return view().errorReloadButton().is_drawable(); }));
  EXPECT_FALSE(view().acceptCertificateButton().get_visible());
  fail(url_error::kCertificateUntrusted, "Unacceptable TLS certificate");
  ASSERT_TRUE(until([&] { return view().acceptCertificateButton().is_drawable(); }));
  EXPECT_EQ(acceptances(), 0) << "never without the user";
  g_signal_emit_by_name(view().acceptCertificateButton().gobj(), "clicked");
  EXPECT_TRUE(until([&] { return acceptances() == 1; }));
}

// The error page is built when a tile first fails: a refused certificate as its first failure
// offers the acceptance too.
TEST_F(ConnectionMarkTest, ATilesFirstFailureARefusedCertificateOffersToAcceptIt) {
  harness->host.sendEvent(
      NavigationError::kEvent,
      NavigationError{tileId, kSecure, kRefused, kUrlErrorDomain, url_error::kCertificateUntrusted,
                      "Unacceptable TLS certificate"}
          .encode());
  harness->settle();
  EXPECT_TRUE(until([&] { return view().acceptCertificateButton().is_drawable(); }));
}

}  // namespace
}  // namespace quill
