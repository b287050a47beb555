#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/browser/network_probes.h"
#include "log_capture.h"
#include "main_loop_wait.h"
#include "test_http_server.h"

namespace quill {
namespace {

using testing::iterateUntil;
using testing::LogCapture;
using testing::TestHttpServer;

// A TCP listener on 127.0.0.1 that accepts connections and never says a word.
class SilentListener {
 public:
  SilentListener() {
    service_ = g_socket_service_new();
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* effective = nullptr;
    g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                  G_SOCKET_PROTOCOL_TCP, nullptr, &effective, nullptr);
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(effective));
    g_object_unref(effective);
    g_object_unref(address);
    g_object_unref(loopback);
    g_signal_connect(service_, "incoming",
                     G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*,
                                    gpointer self) -> gboolean {
                       static_cast<SilentListener*>(self)->held_.push_back(
                           G_SOCKET_CONNECTION(g_object_ref(connection)));
                       return TRUE;
                     }),
                     this);
    g_socket_service_start(service_);
  }
  ~SilentListener() {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    for (auto* connection : held_) g_object_unref(connection);
    g_object_unref(service_);
  }
  int port() const { return port_; }
  std::size_t accepted() const { return held_.size(); }

 private:
  GSocketService* service_;
  int port_ = 0;
  std::vector<GSocketConnection*> held_;
};

// A port on which nothing listens: bound for a moment, then released.
int closedPort() {
  SilentListener listener;
  return listener.port();
}

bool hasLineStartingWith(const LogCapture& log, const std::string& prefix) {
  return std::any_of(log.lines().begin(), log.lines().end(),
                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

TEST(NetworkProbes, ConnectivityProbeLogsSuccessAndFailure) {
  SilentListener listener;
  const int refused = closedPort();
  LogCapture log;
  SystemNetworkProbes probes;
  probes.probeConnectivity("http://127.0.0.1:" + std::to_string(listener.port()) + "/page",
                           ProxyRoute{});
  probes.probeConnectivity("https://127.0.0.1:" + std::to_string(refused) + "/", ProxyRoute{});
  probes.probeConnectivity("not a url", ProxyRoute{});
  probes.probeConnectivity("about:blank", ProxyRoute{});
  const std::string ok = "Connectivity ok 127.0.0.1:" + std::to_string(listener.port());
  const std::string failed = "Connectivity failed 127.0.0.1:" + std::to_string(refused) + " ";
  ASSERT_TRUE(iterateUntil([&] { return log.lines().size() >= 2; }));
  EXPECT_TRUE(hasLineStartingWith(log, ok)) << ::testing::PrintToString(log.lines());
  EXPECT_TRUE(hasLineStartingWith(log, failed)) << ::testing::PrintToString(log.lines());
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(NetworkProbes, HttpProbeAsksOnlyForTheHeadOfTheOrigin) {
  TestHttpServer server;
  std::vector<std::string> methods;
  server.handle("/", [&](SoupServerMessage* message) {
    methods.emplace_back(soup_server_message_get_method(message));
    // A body a GET would have to read without end; a HEAD never gets it.
    TestHttpServer::respond(message, 204, std::string(1 << 20, 'x'));
  });
  LogCapture log;
  SystemNetworkProbes probes;
  probes.probeHttp(
      "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/sign-in?once=abc#top",
      ProxyRoute{});
  probes.probeHttp("https://127.0.0.1:" + std::to_string(server.port()) + "/",
                   ProxyRoute{});  // never probed
  const std::string line = "HTTP probe 127.0.0.1:" + std::to_string(server.port()) + " 204";
  ASSERT_TRUE(iterateUntil([&] { return !log.lines().empty(); }));
  EXPECT_EQ(log.lines(), std::vector<std::string>{line});
  EXPECT_EQ(methods, std::vector<std::string>{"HEAD"});
  EXPECT_EQ(server.requestCount("/sign-in"), 0) << "a one-time link is not spent";
}

TEST(NetworkProbes, RestrictedPortsAreNeverProbed) {
  struct Case {
    std::int64_t port;
    bool restricted;
  } cases[] = {{25, true},    {22, true},    {6667, true},  {10080, true},
               {0, true},     {65535, true}, {80, false},   {443, false},
               {8080, false}, {24, false},   {10081, false}};
  for (const Case& c : cases) EXPECT_EQ(isRestrictedPort(c.port), c.restricted) << c.port;

  SilentListener listener;  // stands in for whatever might listen on a restricted port
  LogCapture log;
  SystemNetworkProbes probes;
  probes.probeConnectivity("http://127.0.0.1:25/", ProxyRoute{});
  probes.probeHttp("http://127.0.0.1:25/", ProxyRoute{});
  probes.probeConnectivity("http://127.0.0.1:" + std::to_string(listener.port()) + "/",
                           ProxyRoute{});
  ASSERT_TRUE(iterateUntil([&] { return !log.lines().empty(); }));
  // A fixed wait, only to show that no refusal from port 25 follows (loopback refuses at once).
  iterateUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
}

TEST(NetworkProbes, HttpProbeGivesUpOnASilentServer) {
  SilentListener listener;
  LogCapture log;
  SystemNetworkProbes probes;
  probes.probeHttp("http://127.0.0.1:" + std::to_string(listener.port()) + "/", ProxyRoute{});
  const std::string failed = "HTTP probe failed 127.0.0.1:" + std::to_string(listener.port()) + " ";
  ASSERT_TRUE(iterateUntil([&] { return !log.lines().empty(); }, std::chrono::seconds(15)));
  EXPECT_TRUE(hasLineStartingWith(log, failed)) << ::testing::PrintToString(log.lines());
  EXPECT_EQ(listener.accepted(), 1u);
}

}  // namespace
}  // namespace quill
