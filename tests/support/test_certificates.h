#pragma once

#include <gio/gio.h>

#include "base/utils/gobject_ptr.h"

namespace quill::testing {

// Self-signed certificates for 127.0.0.1 (valid for a hundred years), with their keys, for an
// https test server no engine trusts. Two, so that accepting one can be told from accepting any.
GObjectPtr<GTlsCertificate> selfSignedCertificate();
GObjectPtr<GTlsCertificate> otherSelfSignedCertificate();

}  // namespace quill::testing
