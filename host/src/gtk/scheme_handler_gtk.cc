// Turns SchemeResponder answers into WebKit scheme responses: real status codes, a Content-Type header (fetch()
// sees no type without it) and dropped files streamed off the main thread.
#include "scheme_handler_gtk.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>

#include "../app_context.h"
#include "../request_resolution.h"
#include "file_region_stream.h"
#include "glib_util.h"

namespace charlario::host::gtk {
namespace {

using Holder = std::shared_ptr<const SchemeResponder>;

// Builds the WebKit response around `stream`, with `length` as its declared size. Status, reason
// and media type come from `response`. Each header is appended rather than set, so a name listed
// twice is sent twice.
void finishWithStream(WebKitURISchemeRequest* request, const SchemeResponse& response, GInputStream* stream,
                      gint64 length) {
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), response.reason.c_str());
  webkit_uri_scheme_response_set_content_type(answer, response.mediaType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& h : response.headers) soup_message_headers_append(headers, h.name.c_str(), h.value.c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers); // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
}

// Moves the body onto the heap so the GBytes points at its data without a copy. The free function
// deletes that vector once the last reference to the bytes is gone, which may be after this
// returns, since the memory stream keeps its own.
void finishWithBytes(WebKitURISchemeRequest* request, const SchemeResponse& response, std::vector<std::uint8_t> body) {
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The length is the body's size: the 9 bytes of "Not Found" when called from finishNotFound.
  finishWithStream(request, response, stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The same 404 serves every file that cannot be opened.
void finishNotFound(WebKitURISchemeRequest* request) {
  SchemeResponse response;
  response.status = 404;
  response.reason = "Not Found";
  response.mediaType = "text/plain";
  response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
  finishWithBytes(request, response, {'N', 'o', 't', ' ', 'F', 'o', 'u', 'n', 'd'});
}

// Requires `response.file` to be set. The declared length is `slice.length`, not the file's size.
void answerFile(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  // Streamed for every range, not only to the end of the file: a large part in the middle of an archive must
  // not sit in memory whole either. The web view reads the stream off the main thread.
  const FileSlice& slice = *response.file;
  GError* error = nullptr;
  GInputStream* stream = fileRegionStreamNew(slice.path.c_str(), slice.offset, slice.length, &error);
  // An unreadable or missing file becomes a 404, whatever status the responder chose. The error's
  // detail is dropped.
  if (!stream) {
    g_clear_error(&error);
    finishNotFound(request);
    return;
  }
  finishWithStream(request, response, stream, static_cast<gint64>(slice.length));
  g_object_unref(stream);
}

// `data` is the Holder given at registration. A missing method is treated as GET, and a missing
// Range header is passed as an empty string.
void onRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto& responder = *static_cast<Holder*>(data);
  const bool handled = guarded(false, [&] {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* range = headers ? soup_message_headers_get_one(headers, "Range") : nullptr;
    SchemeRequest req{method ? method : "GET", uriPath(uri ? uri : ""), range ? range : ""};
    SchemeResponse response = responder->respond(req);
    if (response.file) {
      answerFile(request, response);
    } else {
      // `response` goes on as a const reference, so the body is moved out first to avoid copying
      // it.
      std::vector<std::uint8_t> body = std::move(response.body);
      finishWithBytes(request, response, std::move(body));
    }
    return true;
  });
  // The lambda returns true whenever it completes, so false is guarded's fallback. The request is
  // still finished with an error so WebKit does not wait on it.
  if (!handled) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "internal error");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

} // namespace

// The Holder is heap-allocated and deleted by the destroy callback, so the responder lives exactly
// as long as the context keeps the handler.
void registerPrivateScheme(WebKitWebContext* context, std::shared_ptr<const SchemeResponder> responder) {
  const std::string scheme(SCHEME);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), onRequest, new Holder(std::move(responder)),
                                         [](gpointer p) { delete static_cast<Holder*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace charlario::host::gtk
