// The page's only way to the settings program: the bridge the program installs.
const bridge = () => window.velmoran;

export const invoke = (cmd, args) => bridge().invoke(cmd, args || {});
export const appVersion = () => bridge().appVersion();

export const win = {
  show: () => bridge().window.show(),
  setTheme: (theme) => bridge().window.setTheme(theme),
  minimize: () => bridge().window.minimize(),
  toggleMaximize: () => bridge().window.toggleMaximize(),
  close: () => bridge().window.close(),
  destroy: () => bridge().window.destroy(),
  onCloseRequested: (fn) => bridge().window.onCloseRequested(fn),
};
