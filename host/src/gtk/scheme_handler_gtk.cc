// Turns SchemeResponder answers into WebKit scheme responses: real status codes, a Content-Type header (fetch()
// sees no type without it) and dropped files read off the main thread.
#include "scheme_handler_gtk.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>

#include "../app_context.h"
#include "../request_resolution.h"
#include "glib_util.h"

namespace charlario::host::gtk {
namespace {

using Holder = std::shared_ptr<const SchemeResponder>;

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

void finishWithBytes(WebKitURISchemeRequest* request, const SchemeResponse& response, std::vector<std::uint8_t> body) {
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  finishWithStream(request, response, stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finishNotFound(WebKitURISchemeRequest* request) {
  SchemeResponse response;
  response.status = 404;
  response.reason = "Not Found";
  response.mediaType = "text/plain";
  response.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
  finishWithBytes(request, response, {'N', 'o', 't', ' ', 'F', 'o', 'u', 'n', 'd'});
}

/// A slice that ends before the end of the file: read into memory on a worker thread.
struct SliceJob {
  SchemeResponse response;
  std::optional<std::vector<std::uint8_t>> bytes;
};

void readSliceInThread(GTask* task, gpointer, gpointer taskData, GCancellable*) {
  auto* job = static_cast<SliceJob*>(taskData);
  guarded([&] { job->bytes = readFileSlice(*job->response.file); });
  g_task_return_boolean(task, TRUE);
}

void onSliceRead(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  guarded([&] {
    auto* job = static_cast<SliceJob*>(g_task_get_task_data(G_TASK(result)));
    if (job->bytes && job->bytes->size() == job->response.file->length) {
      finishWithBytes(request, job->response, std::move(*job->bytes));
    } else {
      finishNotFound(request);
    }
  });
  g_object_unref(request);
}

void answerFile(WebKitURISchemeRequest* request, SchemeResponse response) {
  const FileSlice& slice = *response.file;
  if (!slice.toEnd) {
    GTask* task = g_task_new(nullptr, nullptr, onSliceRead, g_object_ref(request));
    g_task_set_task_data(task, new SliceJob{std::move(response), std::nullopt},
                         [](gpointer p) { delete static_cast<SliceJob*>(p); });
    g_task_run_in_thread(task, readSliceInThread);
    g_object_unref(task);
    return;
  }
  // To the end of the file: stream it, so a whole large archive never sits in memory.
  auto file = Ref<GFile>::adopt(g_file_new_for_path(slice.path.c_str()));
  auto stream = Ref<GFileInputStream>::adopt(g_file_read(file.get(), nullptr, nullptr));
  if (!stream || (slice.offset > 0 && !g_seekable_seek(G_SEEKABLE(stream.get()), static_cast<goffset>(slice.offset),
                                                       G_SEEK_SET, nullptr, nullptr))) {
    finishNotFound(request);
    return;
  }
  finishWithStream(request, response, G_INPUT_STREAM(stream.get()), static_cast<gint64>(slice.length));
}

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
      answerFile(request, std::move(response));
    } else {
      std::vector<std::uint8_t> body = std::move(response.body);
      finishWithBytes(request, response, std::move(body));
    }
    return true;
  });
  if (!handled) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "internal error");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

} // namespace

void registerPrivateScheme(WebKitWebContext* context, std::shared_ptr<const SchemeResponder> responder) {
  const std::string scheme(SCHEME);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), onRequest, new Holder(std::move(responder)),
                                         [](gpointer p) { delete static_cast<Holder*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace charlario::host::gtk
