// The GTK 3 + WebKitGTK shell: application and menu bar, the main window, its web view and the event loop.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "../app_context.h"
#include "../crash_recovery.h"
#include "../navigation.h"
#include "../shell.h"
#include "appearance_gtk.h"
#include "context_menu_gtk.h"
#include "downloads_gtk.h"
#include "file_drop_gtk.h"
#include "glib_util.h"
#include "sandbox_gtk.h"
#include "scheme_handler_gtk.h"
#include "test_hooks.h"

namespace charlario::host {
namespace gtk {
namespace {

TestHooks gHooks;

/// Everything that lives as long as the event loop runs.
struct ShellState {
  AppContext* context = nullptr;
  GtkApplication* app = nullptr;
  DropTokenTable dropTokens;       // before the web context, whose scheme handler refers to it
  SandboxProbe* sandbox = nullptr; ///< under way since the start, asked when the web context is made
  Ref<WebKitWebContext> webContext;
  struct MainWindow* window = nullptr;
  std::optional<std::string> failure; ///< why the application could not start; ends the event loop
};

/// The one window: its view and page are made at startup, the GtkWindow at activation. Deleted when its GtkWindow
/// is destroyed; disconnects from the view first.
struct MainWindow {
  ShellState* shell = nullptr;
  GtkWindow* window = nullptr; ///< null until activation
  WebKitWebView* view = nullptr;
  std::unique_ptr<FileDropGlue> fileDrop;
  CrashRecovery recovery;
  SignalConnection policy, create, contextMenu, terminated, scroll, windowState, destroy;
};

void openExternally(GtkWindow* parent, const char* link) {
  const std::string uri = uriForSystemHandler(link);
  if (gHooks.openExternal) {
    gHooks.openExternal(uri.c_str());
    return;
  }
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(parent, uri.c_str(), GDK_CURRENT_TIME, &error)) {
    g_warning("could not open %s: %s", uri.c_str(), error ? error->message : "unknown error");
    g_clear_error(&error);
  }
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  return guarded(FALSE, [&]() -> gboolean {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE; // responses: the web view's default handling
    }
    auto* main = static_cast<MainWindow*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const NavigationVerdict verdict = classifyNavigation(uri ? uri : "", main->shell->context->pageOrigin);
    if (verdict == NavigationVerdict::allow && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // The page's own blob: URLs are its documents, contact cards and archives: they are saved through the save
    // dialog (a download link would be anyway, also when the page clicks it once an archive has arrived); shown
    // in the window they would replace the app and every open chat.
    if (verdict == NavigationVerdict::download) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    // New windows never open inside the app; links elsewhere go to the system's browser or mail program, but
    // only when the user asked (a click): a script alone, or a frame, cannot launch programs.
    webkit_policy_decision_ignore(decision);
    if (verdict == NavigationVerdict::openExternally && webkit_navigation_action_is_user_gesture(action)) {
      openExternally(main->window, uri);
    }
    return TRUE;
  });
}

GtkWidget* onCreateWebView(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  // window.open() asks for a new view directly, without a new-window policy decision: the same rule applies
  // (the web view already refuses it without a click), and no view is ever created, so the page keeps no
  // reference (window.open returns null).
  guarded([&] {
    auto* main = static_cast<MainWindow*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (classifyNavigation(uri ? uri : "", main->shell->context->pageOrigin) == NavigationVerdict::openExternally &&
        webkit_navigation_action_is_user_gesture(action)) {
      openExternally(main->window, uri);
    }
  });
  return nullptr;
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return guarded(TRUE, [&]() -> gboolean {
    pruneContextMenu(menu);
    if (gHooks.onContextMenu) gHooks.onContextMenu(menu);
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
  });
}

/// Says that the window gave up reloading its page; closing the message closes the window, which has nothing
/// left to show.
void reportCrashLoop(MainWindow* main) {
  const std::string title{CRASH_LOOP_TITLE};
  if (gHooks.reportCrashLoop) {
    gHooks.reportCrashLoop(title.c_str());
    return;
  }
  GtkWidget* dialog = gtk_message_dialog_new(
      main->window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_ERROR,
      GTK_BUTTONS_NONE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", std::string{CRASH_LOOP_DETAIL}.c_str());
  // Our own words on the button: the stock label follows the system's locale, the interface is Spanish.
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cerrar", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint, gpointer window) {
                     gtk_widget_destroy(GTK_WIDGET(self));
                     gtk_window_close(GTK_WINDOW(window));
                   }),
                   main->window);
  gtk_widget_show(dialog);
}

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // A crash (or the system's memory limit) leaves the view on its last frame, dead: load the page again, and
  // let it say that the open chats were lost. A page whose process dies at every load is not reloaded forever.
  guarded([&] {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* main = static_cast<MainWindow*>(data);
    if (!main->recovery.shouldReload(CrashRecovery::Clock::now())) {
      g_printerr("charlario: the page's process keeps ending; the window is not reloaded again\n");
      reportCrashLoop(main);
      return;
    }
    webkit_web_view_load_uri(view, recoveredPageUrl(main->shell->context->startUrl).c_str());
  });
}

gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  // Control + wheel must not zoom the page; the wheel without Control scrolls as usual.
  return (event->state & GDK_CONTROL_MASK) ? TRUE : FALSE;
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // Keep the View menu's check mark true to the window, whoever changed full screen.
  guarded([&] {
    auto* main = static_cast<MainWindow*>(data);
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(main->shell->app), "fullscreen");
    const bool full = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if (action) g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(full ? TRUE : FALSE));
  });
  return FALSE;
}

void onWindowDestroy(GtkWidget*, gpointer data) {
  guarded([&] {
    auto* main = static_cast<MainWindow*>(data);
    if (main->shell->window == main) main->shell->window = nullptr;
    delete main;
  });
}

WebKitSettings* makeSettings(const AppContext& context) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, context.devServer.empty() ? FALSE : TRUE);
  // A video's own controls may enlarge it to the whole window.
  webkit_settings_set_enable_fullscreen(settings, TRUE);
  // The page is a scrolling list of text and images, drawn well without compositing. Composited tiles cost the
  // web process 50-57 MB at the first chat view, a slower first paint and longer frames on long chats.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  followInterfaceFont(settings);
  return settings;
}

/// Makes the view and starts loading the page, before the menus and the window: the web process is launched by the
/// first load (with the sandbox, 15-20 ms of that launch block this thread), and it starts while they are made.
void createPage(ShellState& shell) {
  const AppContext& context = *shell.context;
  auto* main = new MainWindow;
  main->shell = &shell;
  shell.window = main;
  WebKitSettings* settings = makeSettings(context);
  main->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.webContext.get(), "settings",
                                            settings, "is-controlled-by-automation",
                                            gHooks.controlledByAutomation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_ref_sink(main->view); // held here until the window holds it

  main->policy = {main->view, g_signal_connect(main->view, "decide-policy", G_CALLBACK(onDecidePolicy), main)};
  main->create = {main->view, g_signal_connect(main->view, "create", G_CALLBACK(onCreateWebView), main)};
  main->contextMenu = {main->view, g_signal_connect(main->view, "context-menu", G_CALLBACK(onContextMenu), main)};
  main->terminated = {main->view,
                      g_signal_connect(main->view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), main)};
  main->scroll = {main->view, g_signal_connect(main->view, "scroll-event", G_CALLBACK(onScroll), main)};
  main->fileDrop = std::make_unique<FileDropGlue>(main->view, shell.dropTokens, std::string(APP_ORIGIN));

  if (context.startPage.empty()) {
    webkit_web_view_load_uri(main->view, context.startUrl.c_str());
  } else {
    webkit_web_view_load_html(main->view, context.startPage.c_str(), context.startUrl.c_str());
  }
}

/// Puts the page made by createPage in the application's window and shows it.
void createMainWindow(ShellState& shell) {
  const AppContext& context = *shell.context;
  const WindowConfig& config = context.window;
  MainWindow* main = shell.window;
  main->window = GTK_WINDOW(gtk_application_window_new(shell.app));
  const std::string title(config.title), label(config.label);
  gtk_window_set_title(main->window, title.c_str());
  gtk_window_set_role(main->window, label.c_str());
  gtk_widget_set_name(GTK_WIDGET(main->window), label.c_str());
  gtk_window_set_default_size(main->window, config.width, config.height);
  gtk_window_set_resizable(main->window, config.resizable ? TRUE : FALSE);
  GdkGeometry hints{};
  hints.min_width = config.minWidth;
  hints.min_height = config.minHeight;
  gtk_window_set_geometry_hints(main->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (context.icon.size() == 32 * 32 * 4) {
    GdkPixbuf* icon =
        gdk_pixbuf_new_from_data(context.icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4, nullptr, nullptr);
    gtk_window_set_icon(main->window, icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(main->window), GTK_WIDGET(main->view));
  g_object_unref(main->view); // the window holds it now
  main->windowState = {main->window,
                       g_signal_connect(main->window, "window-state-event", G_CALLBACK(onWindowState), main)};
  main->destroy = {main->window, g_signal_connect(main->window, "destroy", G_CALLBACK(onWindowDestroy), main)};

  gtk_widget_show_all(GTK_WIDGET(main->window));
  if (config.focus) {
    gtk_window_present(main->window);
    gtk_widget_grab_focus(GTK_WIDGET(main->view));
  }
}

/// The page of a start that failed before its window was made.
void dropPage(MainWindow* main) {
  WebKitWebView* view = main->view;
  delete main;
  if (view) {
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
  }
}

// ---- menu bar and its actions -------------------------------------------------------------------------------

MainWindow* windowOf(gpointer data) {
  return static_cast<ShellState*>(data)->window;
}

void runEditingCommand(gpointer data, const char* command) {
  if (MainWindow* main = windowOf(data)) webkit_web_view_execute_editing_command(main->view, command);
}

void onUndo(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] { runEditingCommand(d, WEBKIT_EDITING_COMMAND_UNDO); });
}
void onRedo(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] { runEditingCommand(d, WEBKIT_EDITING_COMMAND_REDO); });
}
void onCut(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] { runEditingCommand(d, WEBKIT_EDITING_COMMAND_CUT); });
}
void onCopy(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] { runEditingCommand(d, WEBKIT_EDITING_COMMAND_COPY); });
}
void onPaste(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] { runEditingCommand(d, WEBKIT_EDITING_COMMAND_PASTE); });
}
void onSelectAll(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] { runEditingCommand(d, WEBKIT_EDITING_COMMAND_SELECT_ALL); });
}

// The page opens its own file dialog (the drop screen's) when told; run from here, the script counts as the
// person's gesture, which a file dialog needs.
void onOpenChats(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] {
    static constexpr std::string_view SCRIPT = "window.dispatchEvent(new CustomEvent('charlario:open-chats'));";
    if (MainWindow* main = windowOf(d)) {
      webkit_web_view_evaluate_javascript(main->view, SCRIPT.data(), static_cast<gssize>(SCRIPT.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  });
}

void onCloseWindow(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] {
    if (MainWindow* main = windowOf(d)) gtk_window_close(main->window);
  });
}

void onQuit(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] { g_application_quit(G_APPLICATION(static_cast<ShellState*>(d)->app)); });
}

void onFullScreen(GSimpleAction* action, GVariant*, gpointer d) {
  guarded([&] {
    MainWindow* main = windowOf(d);
    if (!main) return;
    GVariant* state = g_action_get_state(G_ACTION(action));
    const bool full = !g_variant_get_boolean(state);
    g_variant_unref(state);
    if (full) {
      gtk_window_fullscreen(main->window);
    } else {
      gtk_window_unfullscreen(main->window);
    }
    // Without a window manager nothing reports the change back; set the state now, the event confirms it.
    g_simple_action_set_state(action, g_variant_new_boolean(full ? TRUE : FALSE));
  });
}

void onMinimize(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] {
    if (MainWindow* main = windowOf(d)) gtk_window_iconify(main->window);
  });
}

void onAbout(GSimpleAction*, GVariant*, gpointer d) {
  guarded([&] {
    MainWindow* main = windowOf(d);
    const AppContext& context = *static_cast<ShellState*>(d)->context;
    const std::string name(PRODUCT_NAME), version(VERSION), description(DESCRIPTION);
    GdkPixbuf* logo =
        gdk_pixbuf_new_from_data(context.icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4, nullptr, nullptr);
    gtk_show_about_dialog(main ? main->window : nullptr, "program-name", name.c_str(), "version", version.c_str(),
                          "comments", description.c_str(), "logo", logo, nullptr);
    g_object_unref(logo);
  });
}

void addMenuBar(ShellState& shell) {
  static const GActionEntry ACTIONS[] = {
      {"quit", onQuit, nullptr, nullptr, nullptr, {}},
      {"open-chats", onOpenChats, nullptr, nullptr, nullptr, {}},
      {"close-window", onCloseWindow, nullptr, nullptr, nullptr, {}},
      {"undo", onUndo, nullptr, nullptr, nullptr, {}},
      {"redo", onRedo, nullptr, nullptr, nullptr, {}},
      {"cut", onCut, nullptr, nullptr, nullptr, {}},
      {"copy", onCopy, nullptr, nullptr, nullptr, {}},
      {"paste", onPaste, nullptr, nullptr, nullptr, {}},
      {"select-all", onSelectAll, nullptr, nullptr, nullptr, {}},
      {"fullscreen", onFullScreen, nullptr, "false", nullptr, {}},
      {"minimize", onMinimize, nullptr, nullptr, nullptr, {}},
      {"about", onAbout, nullptr, nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(shell.app), ACTIONS, G_N_ELEMENTS(ACTIONS), &shell);

  struct Accel {
    const char* action;
    const char* keys[3];
  };
  static const Accel ACCELS[] = {
      {"app.open-chats", {"<Primary>o", nullptr}},
      {"app.quit", {"<Primary>q", nullptr}},
      {"app.close-window", {"<Primary>w", nullptr}},
      {"app.undo", {"<Primary>z", nullptr}},
      {"app.redo", {"<Primary><Shift>z", "<Primary>y", nullptr}},
      {"app.cut", {"<Primary>x", nullptr}},
      {"app.copy", {"<Primary>c", nullptr}},
      {"app.paste", {"<Primary>v", nullptr}},
      {"app.select-all", {"<Primary>a", nullptr}},
      {"app.fullscreen", {"F11", nullptr}},
      {"app.minimize", {"<Primary>m", nullptr}},
  };
  for (const auto& a : ACCELS) gtk_application_set_accels_for_action(shell.app, a.action, a.keys);

  GMenu* bar = g_menu_new();
  auto submenu = [&](const char* label, std::initializer_list<std::pair<const char*, const char*>> items) {
    GMenu* menu = g_menu_new();
    for (const auto& [text, action] : items) g_menu_append(menu, text, action);
    g_menu_append_submenu(bar, label, G_MENU_MODEL(menu));
    g_object_unref(menu);
  };
  submenu("_Archivo",
          {{"_Abrir chats…", "app.open-chats"}, {"_Cerrar ventana", "app.close-window"}, {"_Salir", "app.quit"}});
  submenu("_Editar", {{"_Deshacer", "app.undo"},
                      {"_Rehacer", "app.redo"},
                      {"Cor_tar", "app.cut"},
                      {"_Copiar", "app.copy"},
                      {"_Pegar", "app.paste"},
                      {"Seleccionar _todo", "app.select-all"}});
  submenu("_Ver", {{"_Pantalla completa", "app.fullscreen"}});
  submenu("Ven_tana", {{"_Minimizar", "app.minimize"}});
  submenu("Ay_uda", {{"_Acerca de Charlario", "app.about"}});
  gtk_application_set_menubar(shell.app, G_MENU_MODEL(bar));
  g_object_unref(bar);
}

// ---- application --------------------------------------------------------------------------------------------

void createWebContext(ShellState& shell) {
  const AppContext& context = *shell.context;
  const std::string id(IDENTIFIER);
  gchar* dataDir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
  gchar* cacheDir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  auto manager = Ref<WebKitWebsiteDataManager>::adopt(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", dataDir, "base-cache-directory", cacheDir, nullptr)));
  g_free(dataDir);
  g_free(cacheDir);
  shell.webContext = Ref<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  if (!shell.webContext) throw std::runtime_error("no web context");
  enableSandbox(shell.webContext.get(), *shell.sandbox);
  // The interface speaks Rioplatense Spanish whatever the system's locale: the page's language (and with it the
  // web view's own date fields and defaults) follows it, not LANG, which may well be "C".
  static const gchar* const LANGUAGES[] = {"es-AR", nullptr};
  webkit_web_context_set_preferred_languages(shell.webContext.get(), LANGUAGES);
  const std::string corsOrigin = context.devServer;
  registerPrivateScheme(shell.webContext.get(), std::make_shared<SchemeResponder>(context.assets, shell.dropTokens,
                                                                                  corsOrigin, context.pagePolicy));
  followDownloads(shell.webContext.get(), &mainWindow);
  if (gHooks.onWebContext) gHooks.onWebContext(shell.webContext.get());
}

/// Runs a step of the start; a failure ends the event loop, and run() reports it, instead of leaving a blank
/// window or none.
template <typename Step>
void startStep(ShellState& shell, const char* what, Step&& step) noexcept {
  std::string failure;
  try {
    step();
    return;
  } catch (const std::exception& e) {
    failure = std::string(what) + ": " + e.what();
  } catch (...) {
    failure = what;
  }
  if (!shell.failure) shell.failure = std::move(failure);
  g_application_quit(G_APPLICATION(shell.app));
}

void onStartup(GApplication*, gpointer data) {
  auto& shell = *static_cast<ShellState*>(data);
  startStep(shell, "cannot set up the web view", [&] {
    followSystemAppearance();
    createWebContext(shell);
    createPage(shell);
    addMenuBar(shell);
  });
}

void onActivate(GApplication*, gpointer data) {
  auto& shell = *static_cast<ShellState*>(data);
  if (shell.failure || !shell.window) return;
  startStep(shell, "cannot open the main window", [&] {
    if (shell.window->window) {
      gtk_window_present(shell.window->window);
    } else {
      createMainWindow(shell);
    }
  });
}

ShellState* gShell = nullptr;

class GtkShell final : public Shell {
 public:
  std::optional<std::string> run(AppContext& context) override {
    // Bubblewrap's try runs while GTK starts.
    SandboxProbe sandbox(gHooks.sandboxLauncher);
    if (!gtk_init_check(nullptr, nullptr)) {
      const char* display = g_getenv("DISPLAY");
      return std::string("cannot open display: ") +
             (display && *display ? display : "(no DISPLAY or WAYLAND_DISPLAY set)");
    }
    const std::string id(IDENTIFIER), name(PRODUCT_NAME);
    g_set_application_name(name.c_str());
    ShellState shell;
    shell.context = &context;
    shell.sandbox = &sandbox;
    shell.app = gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
    gShell = &shell;
    const gulong startup = g_signal_connect(shell.app, "startup", G_CALLBACK(onStartup), &shell);
    const gulong activate = g_signal_connect(shell.app, "activate", G_CALLBACK(onActivate), &shell);
    const int status = g_application_run(G_APPLICATION(shell.app), 0, nullptr);
    g_signal_handler_disconnect(shell.app, startup);
    g_signal_handler_disconnect(shell.app, activate);
    if (MainWindow* main = shell.window; main && main->window) {
      gtk_widget_destroy(GTK_WIDGET(main->window)); // deletes `main` with it
    } else if (main) {
      dropPage(main);
    }
    gShell = nullptr;
    g_object_unref(shell.app);
    if (shell.failure) return shell.failure;
    if (status != 0) return "the event loop ended with status " + std::to_string(status);
    return std::nullopt;
  }
};

} // namespace

void setTestHooks(const TestHooks& hooks) {
  gHooks = hooks;
}

const TestHooks& testHooks() {
  return gHooks;
}

GtkWindow* mainWindow() {
  return gShell && gShell->window ? gShell->window->window : nullptr;
}

WebKitWebView* mainWebView() {
  return gShell && gShell->window ? gShell->window->view : nullptr;
}

} // namespace gtk

std::unique_ptr<Shell> createShell() {
  return std::make_unique<gtk::GtkShell>();
}

} // namespace charlario::host
