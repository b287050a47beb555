#include "core/app/connection_mark.h"

#include "base/utils/text.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

// A certificate's names come from whoever made it: one line each, and short.
constexpr std::size_t kMaxFactCodePoints = 200;

std::string fact(const std::string& text) {
  return text.empty() ? "unknown" : displayableText(text, kMaxFactCodePoints);
}

std::string problemText(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) {
    std::string sentence = problem == "unknownIssuer"  ? "its issuer is not trusted"
                           : problem == "badIdentity"  ? "it is not for this site"
                           : problem == "notActivated" ? "it is not valid yet"
                           : problem == "expired"      ? "it has expired"
                           : problem == "revoked"      ? "it was revoked"
                           : problem == "insecure"     ? "it uses a weak algorithm"
                                                       : "it could not be checked";
    text += (text.empty() ? "" : "; ") + sentence;
  }
  return text;
}

}  // namespace

ConnectionMark ConnectionMark::of(const std::optional<ConnectionSecurityReport>& report) {
  ConnectionMark mark;
  if (!report) return mark;
  mark.security = report->security;
  const std::optional<ParsedUri> parsed = parseUri(report->url);
  mark.host = parsed ? displayableText(parsed->host, kMaxFactCodePoints) : "";
  switch (report->security) {
    case ConnectionSecurity::local:
      return mark;
    case ConnectionSecurity::notSecure:
      mark.label = "Not secure";
      mark.verdict =
          "The connection is not secure: what you send or see here can be read or "
          "changed on the way.";
      return mark;
    case ConnectionSecurity::secure:
      mark.verdict = "The connection is secure.";
      break;
    case ConnectionSecurity::certificateProblem: {
      mark.label = "Certificate problem";
      const std::string problems =
          report->certificate ? problemText(report->certificate->problems) : "";
      mark.verdict = "The connection is not secure: the site's certificate is not trusted" +
                     (problems.empty() ? std::string(".") : " (" + problems + ").");
      break;
    }
  }
  if (const auto& certificate = report->certificate) {
    mark.certificateLines = {"Subject: " + fact(certificate->subject),
                             "Issued by: " + fact(certificate->issuer),
                             "Valid from: " + fact(certificate->validFrom),
                             "Valid until: " + fact(certificate->validUntil)};
  }
  return mark;
}

}  // namespace quill
