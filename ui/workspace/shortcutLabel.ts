// How the interface writes its keyboard shortcuts: with ⌘ where the platform's modifier is Command, else Ctrl+.

/** The platform the page runs on, as the browser reports it ("Linux x86_64", "MacIntel", "Win32"); "" when unknown. */
function currentPlatform(): string {
  return typeof navigator === 'undefined' ? '' : (navigator.platform ?? '');
}

/** True where the shortcut modifier is Command: macOS and Apple's mobile systems. */
export function usesCommandKey(platform: string = currentPlatform()): boolean {
  return /^(Mac|iPhone|iPad|iPod)/i.test(platform);
}

/** A shortcut with the platform's modifier and `key`: "⌘F" on macOS, "Ctrl+F" elsewhere. */
export function shortcutLabel(key: string, platform: string = currentPlatform()): string {
  return usesCommandKey(platform) ? `⌘${key}` : `Ctrl+${key}`;
}
