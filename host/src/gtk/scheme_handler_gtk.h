// The private URL scheme on a WebKitWebContext, answered by a SchemeResponder.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "../scheme_responder.h"

namespace charlario::host::gtk {

/// Registers the private scheme on `context` (secure, CORS-enabled) with `responder` answering every request.
/// The context keeps `responder` alive until it drops the handler.
void registerPrivateScheme(WebKitWebContext* context, std::shared_ptr<const SchemeResponder> responder);

} // namespace charlario::host::gtk
