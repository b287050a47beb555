#include "core/app/connection_mark.h"

#include <glib/gi18n.h>

#include "base/utils/text.h"
#include "base/utils/text_with.h"
#include "base/utils/url_utils.h"

namespace quill {
namespace {

// A certificate's names come from whoever made it: one line each, and short.
constexpr std::size_t kMaxFactCodePoints = 200;

std::string fact(const std::string& text) {
  return text.empty() ? _("unknown") : displayableText(text, kMaxFactCodePoints);
}

std::string problemText(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) {
    std::string sentence = problem == "unknownIssuer"  ? _("its issuer is not trusted")
                           : problem == "badIdentity"  ? _("it is not for this site")
                           : problem == "notActivated" ? _("it is not valid yet")
                           : problem == "expired"      ? _("it has expired")
                           : problem == "revoked"      ? _("it was revoked")
                           : problem == "insecure"     ? _("it uses a weak algorithm")
                                                       : _("it could not be checked");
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
      mark.label = _("Not secure");
      mark.verdict =
          _("The connection is not secure: what you send or see here can be read or "
            "changed on the way.");
      return mark;
    case ConnectionSecurity::secure:
      mark.verdict = _("The connection is secure.");
      break;
    case ConnectionSecurity::certificateProblem: {
      mark.label = _("Certificate problem");
      const std::string problems =
          report->certificate ? problemText(report->certificate->problems) : "";
      mark.verdict =
          problems.empty()
              ? std::string(
                    _("The connection is not secure: the site's certificate is not trusted."))
              : textWith(_("The connection is not secure: the site's certificate is not trusted "
                           "(%s)."),
                         problems);
      break;
    }
  }
  if (const auto& certificate = report->certificate) {
    mark.certificateLines = {textWith(_("Subject: %s"), fact(certificate->subject)),
                             textWith(_("Issued by: %s"), fact(certificate->issuer)),
                             textWith(_("Valid from: %s"), fact(certificate->validFrom)),
                             textWith(_("Valid until: %s"), fact(certificate->validUntil))};
  }
  return mark;
}

}  // namespace quill
