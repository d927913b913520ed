// The tray wired into the app window: its host over the app's parts and the parts' tray calls.
#include "app/win/app_tray.h"

#include "app/app_controller.h"
#include "app/settings_store.h"
#include "app/win/switch_toast.h"
#include "app/win/updater_win.h"

namespace sln::app {

namespace {

// Needs a live controller: the pointer is followed unchecked, which holds because tray() builds an
// AppTray only once the runtime has one.
TrayStatus statusOf(AppParts& parts) {
  AppController& c = *parts.runtime->controller;
  return {c.trayState, c.vietnameseShown, c.iconAdded, c.iconVersion4};
}

}  // namespace

AppTrayHost::AppTrayHost(AppParts& parts)
    : WinTrayHostBase(parts.runtime->window, parts.runtime->instance), parts_(parts) {}

void AppTrayHost::trackTextToolTarget(TrayWindow window) {
  parts_.trackTextToolTarget(reinterpret_cast<HWND>(window));
}

void AppTrayHost::startTextTool(uint32_t tool) { parts_.startTrayTextTool(tool); }

bool AppTrayHost::rememberedLanguage(const std::string& appKey) {
  return parts_.storedAppLanguage(appKey, parts_.runtime->defaultVietnamese.load());
}

// Acts in one of the four cases only: registered but not enabled. An unregistered profile has
// nothing to add, and an enabled one is in the list already.
void AppTrayHost::addProfileWhenMissing() {
  ProfileState profile = parts_.queryProfile();
  if (profile.registered && !profile.enabled) parts_.addKeyboard();
}

void AppTrayHost::rememberPreviousKeyboard() {
  // The keyboard to go back to is the one of the window the user typed in.
  if (controller && controller->rememberedForeground && isWindow(controller->rememberedForeground)) {
    // Set before the call below. When the remembered window has closed since, the runtime keeps
    // its earlier value.
    parts_.runtime->rememberedForeground = reinterpret_cast<HWND>(controller->rememberedForeground);
  }
  parts_.rememberPreviousKeyboard();
}

ProfileSelect AppTrayHost::selectAppProfile() {
  return parts_.selectKeyboard() ? ProfileSelect::Ok : ProfileSelect::Failed;
}

// Goes straight to the settings store, past the settings record in memory.
void AppTrayHost::setReselectOnStart() { writeSettingFlag(*parts_.runtime->store, u"reselectOnStart", true); }

bool AppTrayHost::toastAllowed() {
  ToastInputs in;
  in.switchIndicator = parts_.settings().switchIndicator;
  in.typingSuspended = parts_.typingSuspended();
  // A failed query is passed on as a flag, so toastRule can tell it from a real state.
  in.notificationQueryOk = parts_.notificationState(in.notificationState);
  in.iconAdded = parts_.runtime->controller->iconAdded;
  return toastRule(in);
}

void AppTrayHost::saveAndApplySettings() { parts_.runtime->controller->saveAndApplySettings(); }

// Posted, not sent, so the tray call that is running can return before WM_CLOSE destroys the
// window.
void AppTrayHost::closeAppWindow() { PostMessageW(window_, WM_CLOSE, 0, 0); }

// Widens the label byte by byte, which is right for plain ASCII labels; a null label gives an
// empty string.
std::u16string AppTrayHost::addTonesLabel() {
  const char* label = findAddTonesHotkey(parts_.settings().addTonesHotkey).label;
  std::u16string out;
  for (const char* p = label; p && *p; ++p) out += static_cast<char16_t>(*p);
  return out;
}

// The host is declared first, so it exists when the controller takes its reference.
// host.controller is still null while the controller is being constructed, and the foreground
// target is set last, when both are complete.
AppTray::AppTray(AppParts& parts) : host(parts), controller(host, parts.runtime->portable, statusOf(parts)) {
  host.controller = &controller;
  setTrayForegroundTarget(&controller);
}

// The target is cleared before the hook goes, so no foreground event reaches a controller about to
// be destroyed.
AppTray::~AppTray() {
  setTrayForegroundTarget(nullptr);
  host.removeForegroundHook();
}

void AppTray::rememberAtStart(HWND window) { controller.rememberForeground(reinterpret_cast<TrayWindow>(window)); }

DefaultAppParts::DefaultAppParts() = default;
// Defined here, not in the header, because unique_ptr needs the full AppTray and Updater types to
// delete them.
DefaultAppParts::~DefaultAppParts() = default;

// Retries on every call until window and controller exist, so callers must take null. Once made,
// the tray stays, even after WM_DESTROY has cleared runtime->window.
AppTray* DefaultAppParts::tray() {
  if (!tray_ && runtime && runtime->window && runtime->controller) tray_ = std::make_unique<AppTray>(*this);
  return tray_.get();
}

void DefaultAppParts::updateTrayIcon() {
  if (AppTray* t = tray()) t->controller.updateTrayIcon();
}

void DefaultAppParts::showTrayMenu() {
  if (AppTray* t = tray()) t->controller.showTrayMenu();
}

void DefaultAppParts::trayClick() {
  if (AppTray* t = tray()) t->controller.onTrayClick();
}

void DefaultAppParts::deleteBalloonIcon() {
  if (AppTray* t = tray()) t->controller.onBalloonTimer();
}

void DefaultAppParts::onTrayRetryTimer() {
  if (AppTray* t = tray()) t->controller.onRetryTimer();
}

void DefaultAppParts::removeTrayIcon() {
  // Uses tray_ and not tray(), so clean-up never builds a tray just to remove its icon.
  if (tray_) tray_->controller.removeTrayIcon();
}

void DefaultAppParts::showToast(bool vietnamese) { showSwitchToast(vietnamese ? L"V" : L"E"); }

void DefaultAppParts::destroyToast() { destroySwitchToast(); }

}  // namespace sln::app
