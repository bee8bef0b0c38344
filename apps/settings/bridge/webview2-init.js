window.__velmoranHost = "webview2";
