#include "test_certificates.h"

#include <stdexcept>
#include <string>

namespace quill::testing {
namespace {

constexpr const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIByTCCAW6gAwIBAgIUTgo5V9wr8VoD5F2AI5VX97bV1pcwCgYIKoZIzj0EAwIw
MDESMBAGA1UEAwwJMTI3LjAuMC4xMRowGAYDVQQKDBFRdWlsbCBUZXN0IFNlcnZl
cjAgFw0yNzAxMDMwMTU5MDZaGA8yMTI2MTIxMDAxNTkwNlowMDESMBAGA1UEAwwJ
MTI3LjAuMC4xMRowGAYDVQQKDBFRdWlsbCBUZXN0IFNlcnZlcjBZMBMGByqGSM49
AgEGCCqGSM49AwEHA0IABA3QxAzsoW6AILQRUmz1hSRqPKkjgc20GgC+j2eMKg7V
IdIpRlsY0SY2EQwRxh9wTfCDsgrP6xv8mnSoIU4GWsajZDBiMB0GA1UdDgQWBBTb
dZHuGz5gci+mhHRgHSj46TwljTAfBgNVHSMEGDAWgBTbdZHuGz5gci+mhHRgHSj4
6TwljTAPBgNVHRMBAf8EBTADAQH/MA8GA1UdEQQIMAaHBH8AAAEwCgYIKoZIzj0E
AwIDSQAwRgIhAOkw2oA3UI6SlLWyJvKd67q11CCEHeiyHC6OBy9BZV6PAiEAoS7q
fi49agvYPN3+Dx0L67j1WtZu2rNm2arZRytmXfI=
-----END CERTIFICATE-----
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgr/wGpkRAgBss2VhG
ytQZgjjbUFDnWsV/fvq8mbyfRJ6hRANCAAQN0MQM7KFugCC0EVJs9YUkajypI4HN
tBoAvo9njCoO1SHSKUZbGNEmNhEMEcYfcE3wg7IKz+sb/Jp0qCFOBlrG
-----END PRIVATE KEY-----
)";

constexpr const char kOtherCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIB0zCCAXqgAwIBAgIUdkskmfWg+PvTyupWMHXW3tRCbxowCgYIKoZIzj0EAwIw
NjESMBAGA1UEAwwJMTI3LjAuMC4xMSAwHgYDVQQKDBdRdWlsbCBPdGhlciBUZXN0
IFNlcnZlcjAgFw0yNzAxMDMwMTU5MTVaGA8yMTI2MTIxMDAxNTkxNVowNjESMBAG
A1UEAwwJMTI3LjAuMC4xMSAwHgYDVQQKDBdRdWlsbCBPdGhlciBUZXN0IFNlcnZl
cjBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABDt0XgOCfB9iUISQch19QogEa3Q8
AsmjoMQ3Wb8kEZudt2xFKcxuIY8trqghVSgHyT4tTd9wk4kdft7NhxZv6o6jZDBi
MB0GA1UdDgQWBBSSjI2Es4pwQJBVFU1dq1/1uDcEeDAfBgNVHSMEGDAWgBSSjI2E
s4pwQJBVFU1dq1/1uDcEeDAPBgNVHRMBAf8EBTADAQH/MA8GA1UdEQQIMAaHBH8A
AAEwCgYIKoZIzj0EAwIDRwAwRAIgAWhrZLj7U+WrfQktbUfhI9XzEJTZfOQGkBUo
yVA4XHsCIFtkFREjUnKueTPK/1fNkr1uVkGE3FyUZqZnumegNmm5
-----END CERTIFICATE-----
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgUIs1gGeuyaPxl7uQ
DfCOdQhkf/rdFLbGIyTdIgCbouChRANCAAQ7dF4DgnwfYlCEkHIdfUKIBGt0PALJ
o6DEN1m/JBGbnbdsRSnMbiGPLa6oIVUoB8k+LU3fcJOJHX7ezYcWb+qO
-----END PRIVATE KEY-----
)";

GObjectPtr<GTlsCertificate> certificateOf(const char* pem) {
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem, -1, &error);
  if (!certificate) {
    const std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("test certificate: " + message);
  }
  return GObjectPtr<GTlsCertificate>(certificate);
}

}  // namespace

GObjectPtr<GTlsCertificate> selfSignedCertificate() {
  return certificateOf(kCertificate);
}

GObjectPtr<GTlsCertificate> otherSelfSignedCertificate() {
  return certificateOf(kOtherCertificate);
}

}  // namespace quill::testing
