#include "host/certificate_probe.h"

#include <utility>

namespace quill {
namespace {

// The engine has just had the server's certificate: a server this slow over a step of the
// handshake is taken as gone.
constexpr guint kStepTimeoutSeconds = 5;

}  // namespace

struct CertificateProbe::State {
  Done done;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  GObjectPtr<GSocketClient> client{g_socket_client_new()};
  std::optional<Verdict> seen;
};

CertificateProbe::CertificateProbe(const std::string& host, int port, Done done)
    : state_(std::make_shared<State>()) {
  state_->done = std::move(done);
  GSocketClient* client = state_->client.get();
  g_socket_client_set_tls(client, TRUE);
  g_socket_client_set_timeout(client, kStepTimeoutSeconds);
  g_signal_connect(client, "event", G_CALLBACK(&CertificateProbe::handshaking), state_.get());
  // The operation keeps the state until it ends, whether or not the probe is still there.
  const GObjectPtr<GSocketConnectable> server(
      g_network_address_new(host.c_str(), static_cast<guint16>(port)));
  g_socket_client_connect_async(client, server.get(), state_->cancellable.get(),
                                &CertificateProbe::connected, new std::shared_ptr<State>(state_));
}

CertificateProbe::~CertificateProbe() {
  state_->done = nullptr;
  g_cancellable_cancel(state_->cancellable.get());
}

void CertificateProbe::handshaking(GSocketClient*, GSocketClientEvent event, GSocketConnectable*,
                                   GIOStream* connection, gpointer state) {
  if (event != G_SOCKET_CLIENT_TLS_HANDSHAKING || !G_IS_TLS_CONNECTION(connection)) return;
  g_signal_connect(connection, "accept-certificate",
                   G_CALLBACK(&CertificateProbe::certificateShown), state);
}

gboolean CertificateProbe::certificateShown(GTlsConnection*, GTlsCertificate* certificate,
                                            GTlsCertificateFlags problems, gpointer state) {
  auto* probe = static_cast<State*>(state);
  if (certificate) {
    probe->seen = Verdict{GObjectPtr<GTlsCertificate>(G_TLS_CERTIFICATE(g_object_ref(certificate))),
                          problems};
  }
  return FALSE;  // what was to be learnt is known: the handshake ends here
}

void CertificateProbe::connected(GObject* client, GAsyncResult* result, gpointer state) {
  std::shared_ptr<State> probe = std::move(*static_cast<std::shared_ptr<State>*>(state));
  delete static_cast<std::shared_ptr<State>*>(state);
  GError* error = nullptr;
  GSocketConnection* connection =
      g_socket_client_connect_finish(G_SOCKET_CLIENT(client), result, &error);
  const GErrorPtr failure(error);
  if (connection) {
    // Only a certificate the system trusts gets this far (any other was turned down above):
    // nothing is wrong with it.
    probe->seen = Verdict{nullptr, {}};
    g_io_stream_close_async(G_IO_STREAM(connection), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
    g_object_unref(connection);
  }
  const std::string why = failure ? failure->message : "the server showed no certificate";
  if (Done done = std::exchange(probe->done, nullptr)) done(std::move(probe->seen), why);
}

}  // namespace quill
