#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/utils/gobject_ptr.h"

namespace quill {

// Learns which certificate an https server shows and what is wrong with it, from a handshake
// that stops at the certificate: the server is sent no request, and nothing of the user's.
class CertificateProbe {
 public:
  struct Verdict {
    // None when the system trusts it.
    GObjectPtr<GTlsCertificate> certificate;
    GTlsCertificateFlags problems{};
  };
  // Runs once, on the main loop: with the certificate the server showed, or with nothing and
  // why, when the server could not be reached or showed none.
  using Done = std::function<void(std::optional<Verdict> verdict, const std::string& failure)>;

  CertificateProbe(const std::string& host, int port, Done done);
  // A probe still under way is given up, and `done` does not run.
  ~CertificateProbe();
  CertificateProbe(const CertificateProbe&) = delete;
  CertificateProbe& operator=(const CertificateProbe&) = delete;

 private:
  struct State;
  static void handshaking(GSocketClient*, GSocketClientEvent event, GSocketConnectable*,
                          GIOStream* connection, gpointer state);
  static gboolean certificateShown(GTlsConnection*, GTlsCertificate* certificate,
                                   GTlsCertificateFlags problems, gpointer state);
  static void connected(GObject* client, GAsyncResult* result, gpointer state);

  std::shared_ptr<State> state_;
};

}  // namespace quill
