/*
 * Drives a probe that connects to a local server and answers through a callback, either with the
 * server's certificate and its problems or with a failure text. The probe tests start a server,
 * hold the probe in a local and turn the main loop until the callback has filled an Answer. A
 * last, table-driven test needs neither server nor loop: it checks which failed loads count as
 * having lost their certificate verdict.
 */
#include "host/certificate_probe.h"

#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "host/lost_certificate_verdict.h"
#include "main_loop_wait.h"
#include "test_certificates.h"
#include "test_http_server.h"

namespace quill {
namespace {

using testing::TestHttpServer;

// What one probe answered, once it has.
struct Answer {
  // Kept apart from the verdict because an empty verdict is an answer too: a refused connection
  // gives came true and no verdict.
  bool came = false;
  std::optional<CertificateProbe::Verdict> verdict;
  std::string failure;
};

// The callback keeps a reference to the answer, so the tests declare the Answer before the probe;
// locals are destroyed in reverse order, and the probe goes first.
std::unique_ptr<CertificateProbe> probe(int port, Answer& answer) {
  return std::make_unique<CertificateProbe>(
      "127.0.0.1", port,
      [&answer](std::optional<CertificateProbe::Verdict> verdict, const std::string& failure) {
        answer.came = true;
        answer.verdict = std::move(verdict);
        answer.failure = failure;
      });
}

TEST(CertificateProbeTest, LearnsTheServersCertificateAndItsProblemWithoutAskingForAnything) {
  TestHttpServer https{testing::selfSignedCertificate().get()};
  Answer answer;
  const auto running = probe(https.port(), answer);
  ASSERT_TRUE(testing::iterateUntil([&] { return answer.came; }));
  ASSERT_TRUE(answer.verdict);
  ASSERT_TRUE(answer.verdict->certificate);
  EXPECT_TRUE(g_tls_certificate_is_same(answer.verdict->certificate.get(),
                                        testing::selfSignedCertificate().get()));
  EXPECT_EQ(answer.verdict->problems, G_TLS_CERTIFICATE_UNKNOWN_CA);
  // The certificate came from the TLS handshake alone, with no HTTP request for the page.
  EXPECT_EQ(https.requestCount("/"), 0);
}

// A port nothing listens on, once the server there is gone.
int closedPort() {
  TestHttpServer gone;
  return gone.port();
}

TEST(CertificateProbeTest, NoServerAnswersNothing) {
  Answer answer;
  const auto running = probe(closedPort(), answer);
  ASSERT_TRUE(testing::iterateUntil([&] { return answer.came; }));
  EXPECT_FALSE(answer.verdict);
  EXPECT_NE(answer.failure.find("refused"), std::string::npos) << answer.failure;
}

TEST(CertificateProbeTest, AProbeGivenUpNeverAnswers) {
  TestHttpServer https{testing::selfSignedCertificate().get()};
  Answer givenUp;
  // The probe is destroyed before this test turns the main loop, so its callback must not run in
  // the wait below.
  probe(https.port(), givenUp).reset();
  // A second probe to the same server, started after, answers after the first would have.
  Answer later;
  const auto running = probe(https.port(), later);
  ASSERT_TRUE(testing::iterateUntil([&] { return later.came; }));
  EXPECT_FALSE(givenUp.came);
}

TEST(LostCertificateVerdictTest, OnlyAnUnstoppedHttpsLoadCancelledInItsNavigationTimeIsOne) {
  // This error and the next both mean cancelled and differ in their domain: the table expects a
  // loss for the G_IO_ERROR one and none for WebKit's own.
  const GErrorPtr cancelled(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "cancelled"));
  const GErrorPtr stopped(g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED,
                                              "Load request cancelled"));
  const GErrorPtr refused(
      g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "Connection refused"));
  struct Case {
    const char* what;
    const GError* error;
    std::string url;
    bool withinNavigationTime;
    bool lost;
  } cases[] = {
      {"dropped by the engine", cancelled.get(), "https://127.0.0.1:8443/", true, true},
      {"no port written", cancelled.get(), "https://example.test/", true, true},
      {"after the navigation time: a silent server", cancelled.get(), "https://a.test/", false,
       false},
      {"plain http has no certificate", cancelled.get(), "http://a.test/", true, false},
      {"stopped by the user or a time-out", stopped.get(), "https://a.test/", true, false},
      {"another failure", refused.get(), "https://a.test/", true, false},
      {"no error", nullptr, "https://a.test/", true, false},
      {"no address", cancelled.get(), "", true, false},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(LostCertificateVerdict::isLost(each.error, each.url, each.withinNavigationTime),
              each.lost)
        << each.what;
  }
}

}  // namespace
}  // namespace quill
